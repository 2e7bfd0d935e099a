/*
 * Gives the nine parent selection kinds their JSON form and compares the one kind that nests
 * another. Each kind has a schema of its fields, and a tagged description gathers them under their
 * names for read_part and write_part. Ranges are not tested here, so a size of 0 is not turned
 * away by these schemas.
 */
#include "config/selection.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

namespace select {

// Comparing the nested selections can lead back here when both are Tarpeian too. The rates compare
// as plain doubles, so a NaN rate makes a value unequal even to itself.
bool operator==(const Tarpeian& a, const Tarpeian& b) { return a.select == b.select && a.rate == b.rate; }

using json::field;
using json::type_t;
using json::usize;
using json::variant_record;

constexpr auto json_schema(type_t<Tournament>) {
    return variant_record<Tournament>("Select", "Tournament", field("size", &Tournament::size, usize));
}
constexpr auto json_schema(type_t<Rank>) {
    return variant_record<Rank>("Select", "Rank", field("pressure", &Rank::pressure));
}
constexpr auto json_schema(type_t<Roulette>) { return variant_record<Roulette>("Select", "Roulette"); }
constexpr auto json_schema(type_t<StochasticUniversalSampling>) {
    return variant_record<StochasticUniversalSampling>("Select", "StochasticUniversalSampling");
}
constexpr auto json_schema(type_t<Truncation>) {
    return variant_record<Truncation>("Select", "Truncation", field("fraction", &Truncation::fraction));
}
constexpr auto json_schema(type_t<Random>) { return variant_record<Random>("Select", "Random"); }
// The ratio is optional, so leaving it unset stays distinct from setting it to 0.
constexpr auto json_schema(type_t<LexicographicTournament>) {
    return variant_record<LexicographicTournament>("Select", "LexicographicTournament",
                                                   field("size", &LexicographicTournament::size, usize),
                                                   field("bucket_ratio", &LexicographicTournament::bucket_ratio));
}
constexpr auto json_schema(type_t<DoubleTournament>) {
    return variant_record<DoubleTournament>("Select", "DoubleTournament",
                                            field("fitness_size", &DoubleTournament::fitness_size, usize),
                                            field("parsimony", &DoubleTournament::parsimony),
                                            field("size_first", &DoubleTournament::size_first));
}
// The select field holds a whole Select, which makes the description recursive: a Tarpeian may
// wrap any of the nine kinds, itself included.
constexpr auto json_schema(type_t<Tarpeian>) {
    return variant_record<Tarpeian>("Select", "Tarpeian", field("select", &Tarpeian::select),
                                    field("rate", &Tarpeian::rate));
}

}  // namespace select

namespace {
// Listed in the order of Select's alternatives, since a tag's position decides its kind: "random"
// is sixth, variant index 5.
constexpr auto selection_description =
    json::tagged<Select>("Select", "tournament", "rank", "roulette", "stochastic_universal_sampling", "truncation",
                         "random", "lexicographic_tournament", "double_tournament", "tarpeian");
}  // namespace

json::ReadStatus read_part(json::Source& source, Select& out) { return json::read_as(source, out, selection_description); }
void write_part(json::Writer& writer, const Select& value) { json::write_as(writer, value, selection_description); }

// The definition behind the extern template in config/text.hpp; callers that see that declaration
// link to this instantiation.
template json::Read<Select> from_text<Select>(std::string_view);

}  // namespace quorlane::config
