/*
 * Reads and writes the genome setting as a JSON record whose tag picks one alternative of the
 * Genome variant. Each alternative has a schema with its own keys, and the tag list joins them
 * into one description that read_part and write_part share, so both directions use the same form.
 * The gp alternative goes deeper, as its primitive set is built while it is read.
 */
#include "config/genome.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

using json::field;
using json::type_t;
using json::usize;
using json::variant_record;

namespace genome {
constexpr auto json_schema(type_t<Binary>) {
    return variant_record<Binary>("Genome", "Binary", field("length", &Binary::length, usize));
}
constexpr auto json_schema(type_t<Integer>) {
    return variant_record<Integer>("Genome", "Integer", field("bounds", &Integer::bounds));
}
constexpr auto json_schema(type_t<Real>) { return variant_record<Real>("Genome", "Real", field("bounds", &Real::bounds)); }
constexpr auto json_schema(type_t<Permutation>) {
    return variant_record<Permutation>("Genome", "Permutation", field("length", &Permutation::length, usize));
}
constexpr auto json_schema(type_t<AdaptiveReal>) {
    return variant_record<AdaptiveReal>("Genome", "AdaptiveReal", field("bounds", &AdaptiveReal::bounds),
                                         field("initial_step", &AdaptiveReal::initial_step));
}
constexpr auto json_schema(type_t<Network>) {
    return variant_record<Network>("Genome", "Network", field("inputs", &Network::inputs, usize),
                                   field("outputs", &Network::outputs, usize));
}
}  // namespace genome

// Gp belongs to config and not to genome, so its schema stands here, where lookup through the
// type's namespace finds it.
constexpr auto json_schema(type_t<Gp>) {
    return json::record<Gp>("Gp", field("primitives", &Gp::primitives), field("max_depth", &Gp::max_depth, usize),
                            field("max_size", &Gp::max_size, usize), field("init", &Gp::init));
}

namespace {
// Tags pair with the alternatives of Genome by position: "real" is third and so stands for index
// 2, genome::Real. Binary and Permutation have the same key, so swapping their tags would still
// compile but read the wrong kind.
constexpr auto genome_description = json::tagged<Genome>("Genome", "binary", "integer", "real", "permutation",
                                                  "adaptive_real", "network", "gp");
}  // namespace

json::ReadStatus read_part(json::Source& source, Genome& out) { return json::read_as(source, out, genome_description); }
void write_part(json::Writer& writer, const Genome& value) { json::write_as(writer, value, genome_description); }

template json::Read<Genome> from_text<Genome>(std::string_view);

}  // namespace quorlane::config
