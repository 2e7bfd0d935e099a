/*
 * Reads and writes the strategy, control and restart settings of differential evolution, whose
 * JSON carries no tag. Each record's json_schema lists its keys, and an untagged description per
 * variant lets json::read_as try the alternatives in the order they are declared. The keys alone
 * tell the forms apart, so a new form needs keys that no earlier form would accept.
 */
#include "config/de.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace de {
using json::field;
using json::record;
using json::type_t;
// The names of these records never reach a message: a form that does not match is only
// passed over for the next.
constexpr auto json_schema(type_t<CurrentToPBest>) {
    // Shares "archive" with the random-p form below; "p" against "max_p" is what separates the
    // two.
    return record<CurrentToPBest>("CurrentToPBest", field("p", &CurrentToPBest::p),
                                  field("archive", &CurrentToPBest::archive));
}
constexpr auto json_schema(type_t<CurrentToPBestRandomP>) {
    return record<CurrentToPBestRandomP>("CurrentToPBestRandomP", field("max_p", &CurrentToPBestRandomP::max_p),
                                         field("archive", &CurrentToPBestRandomP::archive));
}
constexpr auto json_schema(type_t<Fixed>) {
    return record<Fixed>("Fixed", field("f", &Fixed::f), field("cr", &Fixed::cr));
}
// "cr" also belongs to Fixed, which is tried first; "min_f" and "max_f" in place of "f" lead here.
constexpr auto json_schema(type_t<Dither>) {
    return record<Dither>("Dither", field("min_f", &Dither::min_f), field("max_f", &Dither::max_f),
                          field("cr", &Dither::cr));
}
constexpr auto json_schema(type_t<Jade>) { return record<Jade>("Jade", field("c", &Jade::c)); }
constexpr auto json_schema(type_t<Shade>) {
    return record<Shade>("Shade", field("memory", &Shade::memory, json::usize));
}
constexpr auto json_schema(type_t<OnStagnation>) {
    return record<OnStagnation>("OnStagnation", field("tolerance", &OnStagnation::tolerance),
                                field("patience", &OnStagnation::patience));
}
}  // namespace de

namespace {
// The named strategies come first: "rand1" is taken as a DeStrategyName, while an object passes on
// to the two records.
constexpr auto strategy_description = json::untagged<DeStrategy>("DeStrategy");
// For {"c": 0.1}, Fixed and Dither are passed over for want of their keys, and Jade, the third
// form, takes it.
constexpr auto control_description = json::untagged<DeControl>("DeControl");
constexpr auto restarts_description = json::untagged<DeRestarts>("DeRestarts");
}  // namespace

json::ReadStatus read_part(json::Source& source, DeStrategy& out) {
    return json::read_as(source, out, strategy_description);
}
void write_part(json::Writer& writer, const DeStrategy& value) { json::write_as(writer, value, strategy_description); }

json::ReadStatus read_part(json::Source& source, DeControl& out) { return json::read_as(source, out, control_description); }
void write_part(json::Writer& writer, const DeControl& value) { json::write_as(writer, value, control_description); }

json::ReadStatus read_part(json::Source& source, DeRestarts& out) {
    return json::read_as(source, out, restarts_description);
}
void write_part(json::Writer& writer, const DeRestarts& value) { json::write_as(writer, value, restarts_description); }

// Explicit instantiation emits these from_text functions in this translation unit, where the
// descriptions that read_part uses are visible.
template json::Read<DeStrategy> from_text<DeStrategy>(std::string_view);
template json::Read<DeControl> from_text<DeControl>(std::string_view);

}  // namespace quorlane::config
