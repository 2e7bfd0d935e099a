/*
 * Maps the fifteen mutation kinds to and from JSON. Each kind has a json_schema listing its keys,
 * one tagged description joins them under Mutate, and read_part and write_part apply that
 * description for the records that hold a mutation. The kinds are recursive, since a weighted mix
 * holds further Mutate values, which come back through the same two functions.
 */
#include "config/mutation.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace mutate {

// Compares the lists element by element, so order and exact weights count: weights 1 and 1 differ
// from 2 and 2, although both mixes draw each mutation half the time.
bool operator==(const Mutations& a, const Mutations& b) { return a.mutations == b.mutations; }

using json::field;
using json::type_t;
using json::usize;
using json::variant_record;

constexpr auto json_schema(type_t<BitFlip>) {
    return variant_record<BitFlip>("Mutate", "BitFlip", field("rate", &BitFlip::rate),
                                   field("count", &BitFlip::count, usize));
}
constexpr auto json_schema(type_t<Uniform>) {
    return variant_record<Uniform>("Mutate", "Uniform", field("rate", &Uniform::rate),
                                   field("count", &Uniform::count, usize));
}
constexpr auto json_schema(type_t<Gaussian>) {
    return variant_record<Gaussian>("Mutate", "Gaussian", field("rate", &Gaussian::rate),
                                    field("count", &Gaussian::count, usize), field("sigma", &Gaussian::sigma));
}
constexpr auto json_schema(type_t<Polynomial>) {
    return variant_record<Polynomial>("Mutate", "Polynomial", field("rate", &Polynomial::rate),
                                      field("count", &Polynomial::count, usize), field("eta", &Polynomial::eta));
}
constexpr auto json_schema(type_t<Swap>) {
    return variant_record<Swap>("Mutate", "Swap", field("count", &Swap::count, usize));
}
constexpr auto json_schema(type_t<Inversion>) { return variant_record<Inversion>("Mutate", "Inversion"); }
constexpr auto json_schema(type_t<Insertion>) { return variant_record<Insertion>("Mutate", "Insertion"); }
constexpr auto json_schema(type_t<Scramble>) { return variant_record<Scramble>("Mutate", "Scramble"); }
constexpr auto json_schema(type_t<SelfAdaptive>) {
    return variant_record<SelfAdaptive>("Mutate", "SelfAdaptive", field("learning_rate", &SelfAdaptive::learning_rate),
                                        field("min_step", &SelfAdaptive::min_step));
}
constexpr auto json_schema(type_t<Subtree>) {
    return variant_record<Subtree>("Mutate", "Subtree", field("max_depth", &Subtree::max_depth, usize));
}
constexpr auto json_schema(type_t<Point>) {
    return variant_record<Point>("Mutate", "Point", field("rate", &Point::rate), field("count", &Point::count, usize));
}
constexpr auto json_schema(type_t<Hoist>) { return variant_record<Hoist>("Mutate", "Hoist"); }
constexpr auto json_schema(type_t<Shrink>) { return variant_record<Shrink>("Mutate", "Shrink"); }
constexpr auto json_schema(type_t<Constant>) {
    return variant_record<Constant>("Mutate", "Constant", field("sigma", &Constant::sigma));
}
// Each entry is a pair of weight and boxed Mutate. The box's schema resets the box and reads into
// its content, which leads to read_part again, so a mix may itself contain a mix.
constexpr auto json_schema(type_t<Mutations>) {
    return variant_record<Mutations>("Mutate", "Mutations", field("mutations", &Mutations::mutations));
}

}  // namespace mutate

namespace {
// The position of a tag selects the alternative: "bit_flip" is index 0 and "mutations" index 14.
// Adding a kind means inserting its type and its tag at the same index.
constexpr auto mutation_description =
    json::tagged<Mutate>("Mutate", "bit_flip", "uniform", "gaussian", "polynomial", "swap", "inversion", "insertion",
                         "scramble", "self_adaptive", "subtree", "point", "hoist", "shrink", "constant", "mutations");
}  // namespace

json::ReadStatus read_part(json::Source& source, Mutate& out) { return json::read_as(source, out, mutation_description); }
void write_part(json::Writer& writer, const Mutate& value) { json::write_as(writer, value, mutation_description); }

// Emits the whole-text reader for Mutate in this translation unit, so that code seeing only a
// declaration of from_text can link to it.
template json::Read<Mutate> from_text<Mutate>(std::string_view);

}  // namespace quorlane::config
