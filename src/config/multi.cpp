/*
 * Reads and writes the scalarising function of MOEA/D as a tagged record, where only "pbi" carries
 * a value, its theta.
 */
#include "config/multi.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace decomposition {
constexpr auto json_schema(json::type_t<Tchebycheff>) {
    return json::variant_record<Tchebycheff>("Decomposition", "Tchebycheff");
}
constexpr auto json_schema(json::type_t<Pbi>) {
    return json::variant_record<Pbi>("Decomposition", "Pbi", json::field("theta", &Pbi::theta));
}
}  // namespace decomposition

namespace {
// The tag order must follow the alternatives of Decomposition; swapping one list alone would read
// "pbi" as Tchebycheff.
constexpr auto multi_description = json::tagged<Decomposition>("Decomposition", "tchebycheff", "pbi");
}  // namespace

json::ReadStatus read_part(json::Source& source, Decomposition& out) { return json::read_as(source, out, multi_description); }
void write_part(json::Writer& writer, const Decomposition& value) { json::write_as(writer, value, multi_description); }

}  // namespace quorlane::config
