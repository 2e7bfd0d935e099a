/*
 * Reads and writes the acquisition function and the observation noise of Bayesian optimisation as
 * JSON. Each alternative has a json_schema overload that lists its keys, and one constexpr
 * description per variant ties the alternatives to their tags by position. The read_part and
 * write_part overloads hand that same description to json::read_as and json::write_as, so the two
 * directions cannot drift apart in tags or keys.
 */
#include "config/bo.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

using json::field;
using json::type_t;
using json::variant_record;

namespace acquisition {
// The two kinds without keys refuse any member beside the tag, as every record without
// keys does: an "xi" given to the expected improvement would otherwise be dropped unseen.
constexpr auto json_schema(type_t<ExpectedImprovement>) {
    return variant_record<ExpectedImprovement>("Acquisition", "ExpectedImprovement");
}
constexpr auto json_schema(type_t<LogExpectedImprovement>) {
    return variant_record<LogExpectedImprovement>("Acquisition", "LogExpectedImprovement");
}
constexpr auto json_schema(type_t<ProbabilityOfImprovement>) {
    return variant_record<ProbabilityOfImprovement>("Acquisition", "ProbabilityOfImprovement",
                                                    field("xi", &ProbabilityOfImprovement::xi));
}
constexpr auto json_schema(type_t<UpperConfidenceBound>) {
    return variant_record<UpperConfidenceBound>("Acquisition", "UpperConfidenceBound",
                                                field("beta", &UpperConfidenceBound::beta));
}
}  // namespace acquisition

namespace noise {
// Stands in namespace noise because argument-dependent lookup on type_t<Fixed> searches the
// namespace of Fixed; de::Fixed has its own overload there.
constexpr auto json_schema(type_t<Fixed>) {
    return variant_record<Fixed>("NoiseConfig", "Fixed", field("variance", &Fixed::variance));
}
constexpr auto json_schema(type_t<Learned>) {
    return variant_record<Learned>("NoiseConfig", "Learned", field("min", &Learned::min));
}
}  // namespace noise

namespace {
// A tag's place is the index of its alternative: "probability_of_improvement" is third, so index
// 2, ProbabilityOfImprovement. Two tags swapped here would exchange the meaning of their kinds.
constexpr auto acquisition_description =
    json::tagged<Acquisition>("Acquisition", "expected_improvement", "log_expected_improvement",
                              "probability_of_improvement", "upper_confidence_bound");
constexpr auto noise_description = json::tagged<NoiseConfig>("NoiseConfig", "fixed", "learned");
}  // namespace

json::ReadStatus read_part(json::Source& source, Acquisition& out) {
    return json::read_as(source, out, acquisition_description);
}
void write_part(json::Writer& writer, const Acquisition& value) {
    json::write_as(writer, value, acquisition_description);
}

json::ReadStatus read_part(json::Source& source, NoiseConfig& out) { return json::read_as(source, out, noise_description); }
void write_part(json::Writer& writer, const NoiseConfig& value) { json::write_as(writer, value, noise_description); }

template json::Read<Acquisition> from_text<Acquisition>(std::string_view);
template json::Read<NoiseConfig> from_text<NoiseConfig>(std::string_view);
// Fantasy is a plain enum, so it has no schema above; this only emits its from_text for other
// translation units to link.
template json::Read<Fantasy> from_text<Fantasy>(std::string_view);

}  // namespace quorlane::config
