/*
 * Reads and writes the crossover setting as JSON, one record per kind under a shared "type" tag.
 * The json_schema overloads give the keys of each kind, crossover_description orders the tags like
 * the alternatives of Crossover, and read_part and write_part both work from that description. A
 * new kind therefore needs an alternative in the variant, a schema here and a tag at the matching
 * place.
 */
#include "config/crossover.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace crossover {

using json::field;
using json::type_t;
using json::usize;
using json::variant_record;

constexpr auto json_schema(type_t<Uniform>) { return variant_record<Uniform>("Crossover", "Uniform"); }
// The count is held as std::uint64_t and described with json::usize, where the real-valued
// parameters of the other kinds take the plain field form.
constexpr auto json_schema(type_t<Point>) {
    return variant_record<Point>("Crossover", "Point", field("points", &Point::points, usize));
}
constexpr auto json_schema(type_t<None>) { return variant_record<None>("Crossover", "None"); }
constexpr auto json_schema(type_t<SimulatedBinary>) {
    return variant_record<SimulatedBinary>("Crossover", "SimulatedBinary", field("eta", &SimulatedBinary::eta));
}
constexpr auto json_schema(type_t<Blend>) {
    return variant_record<Blend>("Crossover", "Blend", field("alpha", &Blend::alpha));
}
constexpr auto json_schema(type_t<Arithmetic>) { return variant_record<Arithmetic>("Crossover", "Arithmetic"); }
constexpr auto json_schema(type_t<Order>) { return variant_record<Order>("Crossover", "Order"); }
constexpr auto json_schema(type_t<PartiallyMapped>) {
    return variant_record<PartiallyMapped>("Crossover", "PartiallyMapped");
}
constexpr auto json_schema(type_t<Cycle>) { return variant_record<Cycle>("Crossover", "Cycle"); }
constexpr auto json_schema(type_t<EdgeRecombination>) {
    return variant_record<EdgeRecombination>("Crossover", "EdgeRecombination");
}
// internal_rate is an optional, so a record without a rate stays distinct from one with a rate of
// 0.
constexpr auto json_schema(type_t<Subtree>) {
    return variant_record<Subtree>("Crossover", "Subtree", field("internal_rate", &Subtree::internal_rate));
}
constexpr auto json_schema(type_t<OnePoint>) { return variant_record<OnePoint>("Crossover", "OnePoint"); }
// f and cr are plain doubles while repair is an optional enum, so only repair can be held as
// unset.
constexpr auto json_schema(type_t<DifferentialEvolution>) {
    return variant_record<DifferentialEvolution>("Crossover", "DifferentialEvolution",
                                                 field("f", &DifferentialEvolution::f),
                                                 field("cr", &DifferentialEvolution::cr),
                                                 field("repair", &DifferentialEvolution::repair));
}

}  // namespace crossover

namespace {
// Tags follow the variant's alternatives, counted from 0: "point" is 1 and takes "points",
// "one_point" is 11 and has no keys, "differential_evolution" is 12. A tag inserted in the middle
// shifts all that follow, so the variant must change at the same place.
constexpr auto crossover_description =
    json::tagged<Crossover>("Crossover", "uniform", "point", "none", "simulated_binary", "blend", "arithmetic", "order",
                            "partially_mapped", "cycle", "edge_recombination", "subtree", "one_point",
                            "differential_evolution");
}  // namespace

json::ReadStatus read_part(json::Source& source, Crossover& out) { return json::read_as(source, out, crossover_description); }
void write_part(json::Writer& writer, const Crossover& value) { json::write_as(writer, value, crossover_description); }

template json::Read<Crossover> from_text<Crossover>(std::string_view);

}  // namespace quorlane::config
