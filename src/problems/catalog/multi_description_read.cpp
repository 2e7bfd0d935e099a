// How multi-objective descriptions are read from JSON: the record of every shape under
// the name of the kind it is read for.

#include <array>

#include "json/schema.hpp"
#include "problems/coded_reading.hpp"
#include "problems/catalog/description.hpp"

namespace quorlane::problems {

namespace multi_kind_record {

// The enum name that every schema below and the reader share, so messages about any shape start
// from the same "MultiConfig".
constexpr std::string_view choice = "MultiConfig";

// Overloads are picked by record type, not by kind, so kinds of one shape share a schema and
// differ only in `name`: zdt1 and mw1 both come here. Every alternative of `Shape` needs its own
// overload, because the generic lambdas below call `shape_schema` with whichever record type they
// are given.
constexpr auto shape_schema(json::type_t<Variables>, std::string_view name) {
    return json::variant_record<Variables>(choice, name, json::field("variables", &Variables::variables, json::usize));
}
constexpr auto shape_schema(json::type_t<Zdt5>, std::string_view name) {
    return json::variant_record<Zdt5>(choice, name, json::field("first_bits", &Zdt5::first_bits, json::usize),
                                      json::field("substrings", &Zdt5::substrings, json::usize));
}
// `variables` is a std::optional member, so an unset key stays distinct from a written 0;
// `objectives` is a plain integer and has no such empty state.
constexpr auto shape_schema(json::type_t<Scalable>, std::string_view name) {
    return json::variant_record<Scalable>(choice, name, json::field("objectives", &Scalable::objectives, json::usize),
                                          json::field("variables", &Scalable::variables, json::usize));
}
constexpr auto shape_schema(json::type_t<Scaled>, std::string_view name) {
    return json::variant_record<Scaled>(choice, name, json::field("objectives", &Scaled::objectives, json::usize),
                                        json::field("variables", &Scaled::variables, json::usize),
                                        json::field("factor", &Scaled::factor));
}
// Only `position` is optional here; `distance` is a plain integer although it follows it.
constexpr auto shape_schema(json::type_t<Wfg>, std::string_view name) {
    return json::variant_record<Wfg>(choice, name, json::field("objectives", &Wfg::objectives, json::usize),
                                     json::field("position", &Wfg::position, json::usize),
                                     json::field("distance", &Wfg::distance, json::usize));
}
constexpr auto shape_schema(json::type_t<Radius>, std::string_view name) {
    return json::variant_record<Radius>(choice, name, json::field("objectives", &Radius::objectives, json::usize),
                                        json::field("variables", &Radius::variables, json::usize),
                                        json::field("radius", &Radius::radius));
}
constexpr auto shape_schema(json::type_t<DcDtlz>, std::string_view name) {
    return json::variant_record<DcDtlz>(choice, name, json::field("objectives", &DcDtlz::objectives, json::usize),
                                        json::field("variables", &DcDtlz::variables, json::usize),
                                        json::field("a", &DcDtlz::a), json::field("b", &DcDtlz::b));
}
// Unlike in the scalable shapes, `variables` is a plain integer here, and `difficulty` is one
// optional array of exactly three doubles, so it is set as a whole or not at all.
constexpr auto shape_schema(json::type_t<DasCmop>, std::string_view name) {
    return json::variant_record<DasCmop>(choice, name, json::field("variables", &DasCmop::variables, json::usize),
                                         json::field("difficulty", &DasCmop::difficulty));
}
constexpr auto shape_schema(json::type_t<Fieldless>, std::string_view name) {
    return json::variant_record<Fieldless>(choice, name);
}

}  // namespace multi_kind_record

namespace {

// Copied from `multi_kinds` at compile time, so a tag's index equals its MultiCode: "zdt6" is 4
// and "zdt5" is 5. Reordering the kind list therefore changes the numeric codes as well.
constexpr std::array<std::string_view, multi_kind_count> multi_tags = [] {
    std::array<std::string_view, multi_kind_count> tags{};
    for (std::size_t code = 0; code < multi_kind_count; ++code) tags[code] = multi_kinds[code].tag;
    return tags;
}();

}  // namespace

// Values are not checked here, so call `validate` on `out` before building from it. The lambda is
// needed because an overload set cannot be passed as an argument by itself.
json::ReadStatus read_multi_config(json::Source& source, MultiConfig& out) {
    return coded::read(source, multi_kind_record::choice, multi_tags, out,
                       [](auto type, std::string_view name) { return multi_kind_record::shape_schema(type, name); });
}

// Uses the same schemas as reading, so a key changed in one changes in both.
void write_multi_config(json::Writer& writer, const MultiConfig& config) {
    coded::write(writer, config,
                 [](auto type, std::string_view name) { return multi_kind_record::shape_schema(type, name); });
}

}  // namespace quorlane::problems
