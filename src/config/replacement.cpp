/*
 * Ties each replacement kind to its JSON form. One schema per kind lists its single count, and a
 * tagged description joins the four kinds under their names. Reading and writing both go through
 * that description, so they share one set of names.
 */
#include "config/replacement.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace scheme {

using json::field;
using json::type_t;
using json::usize;
using json::variant_record;

constexpr auto json_schema(type_t<Generational>) {
    return variant_record<Generational>("Scheme", "Generational", field("elitism", &Generational::elitism, usize));
}
constexpr auto json_schema(type_t<SteadyState>) {
    return variant_record<SteadyState>("Scheme", "SteadyState", field("replacements", &SteadyState::replacements, usize));
}
constexpr auto json_schema(type_t<MuPlusLambda>) {
    return variant_record<MuPlusLambda>("Scheme", "MuPlusLambda", field("lambda", &MuPlusLambda::lambda, usize));
}
constexpr auto json_schema(type_t<MuCommaLambda>) {
    return variant_record<MuCommaLambda>("Scheme", "MuCommaLambda", field("lambda", &MuCommaLambda::lambda, usize));
}

}  // namespace scheme

namespace {
// Tags pair with the alternatives of Scheme by position: "mu_plus_lambda", third here, names
// variant index 2. Reordering one list without the other would give kinds the wrong names.
constexpr auto replacement_description =
    json::tagged<Scheme>("Scheme", "generational", "steady_state", "mu_plus_lambda", "mu_comma_lambda");
}  // namespace

json::ReadStatus read_part(json::Source& source, Scheme& out) { return json::read_as(source, out, replacement_description); }
void write_part(json::Writer& writer, const Scheme& value) { json::write_as(writer, value, replacement_description); }

}  // namespace quorlane::config
