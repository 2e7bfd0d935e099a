/*
 * Reads and writes the optimiser that applies the search gradient of "open_es", through one schema
 * per kind and a single tagged description used in both directions.
 */
#include "config/es.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace optimizer {
using json::field;
using json::type_t;
constexpr auto json_schema(type_t<Adam>) {
    return json::variant_record<Adam>("Optimizer", "Adam", field("learning_rate", &Adam::learning_rate),
                                      field("beta1", &Adam::beta1), field("beta2", &Adam::beta2));
}
constexpr auto json_schema(type_t<Sgd>) {
    return json::variant_record<Sgd>("Optimizer", "Sgd", field("learning_rate", &Sgd::learning_rate),
                                     field("momentum", &Sgd::momentum));
}
}  // namespace optimizer

namespace {
// The order must match the variant: "adam" is index 0, "sgd" index 1. Both kinds have
// "learning_rate", so the tag decides between them.
constexpr auto es_description = json::tagged<Optimizer>("Optimizer", "adam", "sgd");
}  // namespace

json::ReadStatus read_part(json::Source& source, Optimizer& out) { return json::read_as(source, out, es_description); }
void write_part(json::Writer& writer, const Optimizer& value) { json::write_as(writer, value, es_description); }

}  // namespace quorlane::config
