/*
 * Gives the JSON form of the acceptance rules, the restart pair and the Nelder-Mead coefficients.
 * The custom schemas of config/reading.hpp lead to read_part and write_part, which pass the value
 * to a description held here. Restart alone has no description: its pair is read and written by
 * hand.
 */
#include "config/local.hpp"

#include <limits>

#include "config/reading.hpp"

namespace quorlane::config {

using json::field;
using json::type_t;

namespace acceptance {
constexpr auto json_schema(type_t<Improving>) { return json::variant_record<Improving>("Acceptance", "Improving"); }
constexpr auto json_schema(type_t<NotWorse>) { return json::variant_record<NotWorse>("Acceptance", "NotWorse"); }
constexpr auto json_schema(type_t<Annealing>) {
    return json::variant_record<Annealing>("Acceptance", "Annealing",
                                           field("initial_temperature", &Annealing::initial_temperature),
                                           field("cooling", &Annealing::cooling));
}
constexpr auto json_schema(type_t<Tabu>) {
    return json::variant_record<Tabu>("Acceptance", "Tabu", field("tenure", &Tabu::tenure, json::usize));
}
}  // namespace acceptance

constexpr auto json_schema(type_t<CustomCoefficients>) {
    return json::record<CustomCoefficients>("CustomCoefficients", field("reflection", &CustomCoefficients::reflection),
                                            field("expansion", &CustomCoefficients::expansion),
                                            field("contraction", &CustomCoefficients::contraction),
                                            field("shrink", &CustomCoefficients::shrink));
}

namespace {
// Tags pair with the variant's alternatives by position, "tabu" with the fourth, so a new kind
// takes the same place in both lists.
constexpr auto acceptance_description =
    json::tagged<Acceptance>("Acceptance", "improving", "not_worse", "annealing", "tabu");
// No tag tells the two forms apart: the string "adaptive" matches the name, while an object falls
// through to CustomCoefficients.
constexpr auto coefficients_description = json::untagged<NelderMeadCoefficients>("NelderMeadCoefficients");
}  // namespace

// The description is passed explicitly because Acceptance's own json_schema is the custom one that
// leads back here.
json::ReadStatus read_part(json::Source& source, Acceptance& out) {
    return json::read_as(source, out, acceptance_description);
}
void write_part(json::Writer& writer, const Acceptance& value) {
    json::write_as(writer, value, acceptance_description);
}

json::ReadStatus read_part(json::Source& source, NelderMeadCoefficients& out) {
    return json::read_as(source, out, coefficients_description);
}
void write_part(json::Writer& writer, const NelderMeadCoefficients& value) {
    json::write_as(writer, value, coefficients_description);
}

// The pair's two counts name themselves differently in messages ("u64", then "usize").
json::ReadStatus read_part(json::Source& source, Restart& out) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    return source.tuple(2, "a tuple of size 2", [&](std::size_t i, json::Source& s) -> json::ReadStatus {
        // [50, 3] gives patience 50 and kicks 3. Each value is stored once read, so a failure on
        // the second can leave out half changed.
        auto v = s.unsigned_integer(max, i == 0 ? "u64" : "usize");
        if (!v) return std::unexpected(std::move(v.error()));
        (i == 0 ? out.patience : out.kicks) = *v;
        return {};
    });
}
// Patience goes first, as read_part tells the two counts apart by index alone.
void write_part(json::Writer& writer, const Restart& value) {
    writer.begin_array();
    writer.unsigned_integer(value.patience);
    writer.unsigned_integer(value.kicks);
    writer.end_array();
}

}  // namespace quorlane::config
