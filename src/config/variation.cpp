/*
 * Describes the offspring settings as one JSON record, used alike for reading and writing; the
 * crossover and the mutation are nested parts with forms of their own.
 */
#include "config/variation.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace {
using json::field;
// The last three fields are optionals, so an unset rate stays distinguishable from a rate of 0
// until defaults are filled in.
constexpr auto variation_description =
    json::record<Variation>("Variation", field("crossover", &Variation::crossover), field("mutate", &Variation::mutate),
                            field("crossover_rate", &Variation::crossover_rate),
                            field("mutation_rate", &Variation::mutation_rate),
                            field("eliminate_duplicates", &Variation::eliminate_duplicates));
}  // namespace

json::ReadStatus read_part(json::Source& source, Variation& out) { return json::read_as(source, out, variation_description); }
void write_part(json::Writer& writer, const Variation& value) { json::write_as(writer, value, variation_description); }

}  // namespace quorlane::config
