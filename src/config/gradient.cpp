/*
 * Reads and writes a first-order step rule as a tagged JSON record. Each rule has a schema in
 * namespace step with its own keys, and the tag chooses which of them applies. read_part and
 * write_part share one description, so a written rule has the form that is read back.
 */
#include "config/gradient.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace step {
using json::field;
using json::type_t;
using json::variant_record;
constexpr auto json_schema(type_t<Gradient>) {
    return variant_record<Gradient>("FirstOrderStep", "Gradient", field("learning_rate", &Gradient::learning_rate));
}
constexpr auto json_schema(type_t<Momentum>) {
    return variant_record<Momentum>("FirstOrderStep", "Momentum", field("learning_rate", &Momentum::learning_rate),
                                    field("momentum", &Momentum::momentum));
}
// The keys are the same two as for Momentum, so only the tag tells the rules apart.
constexpr auto json_schema(type_t<Nesterov>) {
    return variant_record<Nesterov>("FirstOrderStep", "Nesterov", field("learning_rate", &Nesterov::learning_rate),
                                    field("momentum", &Nesterov::momentum));
}
constexpr auto json_schema(type_t<Adam>) {
    return variant_record<Adam>("FirstOrderStep", "Adam", field("learning_rate", &Adam::learning_rate),
                                field("beta1", &Adam::beta1), field("beta2", &Adam::beta2),
                                field("epsilon", &Adam::epsilon));
}
constexpr auto json_schema(type_t<Adamw>) {
    return variant_record<Adamw>("FirstOrderStep", "Adamw", field("learning_rate", &Adamw::learning_rate),
                                 field("beta1", &Adamw::beta1), field("beta2", &Adamw::beta2),
                                 field("epsilon", &Adamw::epsilon), field("weight_decay", &Adamw::weight_decay));
}
}  // namespace step

namespace {
// Tags match the alternatives of FirstOrderStep by position and must keep that order. Swapping
// "momentum" and "nesterov" would still compile, and a record would be read as the other rule
// without an error.
constexpr auto gradient_description =
    json::tagged<FirstOrderStep>("FirstOrderStep", "gradient", "momentum", "nesterov", "adam", "adamw");
}  // namespace

json::ReadStatus read_part(json::Source& source, FirstOrderStep& out) {
    return json::read_as(source, out, gradient_description);
}
void write_part(json::Writer& writer, const FirstOrderStep& value) { json::write_as(writer, value, gradient_description); }

}  // namespace quorlane::config
