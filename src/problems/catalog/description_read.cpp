// How problem descriptions are read from JSON: the schema of every kind of Config and
// of the knapsack classes, and the entry that reads a description's text.

#include <array>

#include <fmt/format.h>

#include "json/schema.hpp"
#include "problems/coded_reading.hpp"
#include "problems/catalog/description.hpp"

namespace quorlane::problems {

namespace binary {

// The argument is an unnamed tag: its type alone picks this overload among the json_schema
// functions, and its value is not used.
constexpr auto json_schema(json::type_t<Neighborhood>) { return json::names<Neighborhood>("adjacent", "random"); }

// Three plain names, spelled like the first three tags of KnapsackClassConfig below; the classes
// that carry parameters appear there and not here.
constexpr auto json_schema(json::type_t<KnapsackClassName>) {
    return json::names<KnapsackClassName>("uncorrelated", "weakly_correlated", "strongly_correlated");
}

namespace knapsack_class {

// Shared by the records of this namespace and by the tagged choice below, so that a record and the
// choice it belongs to go by the same name.
constexpr std::string_view choice = "KnapsackClassConfig";

// A record without fields: the class is told by its tag alone. The second name is the record's
// own, while the snake_case tag stands in the list of KnapsackClassConfig.
constexpr auto json_schema(json::type_t<Uncorrelated>) { return json::variant_record<Uncorrelated>(choice, "Uncorrelated"); }
constexpr auto json_schema(json::type_t<WeaklyCorrelated>) {
    return json::variant_record<WeaklyCorrelated>(choice, "WeaklyCorrelated");
}
constexpr auto json_schema(json::type_t<StronglyCorrelated>) {
    return json::variant_record<StronglyCorrelated>(choice, "StronglyCorrelated");
}
constexpr auto json_schema(json::type_t<InverseStronglyCorrelated>) {
    return json::variant_record<InverseStronglyCorrelated>(choice, "InverseStronglyCorrelated");
}
constexpr auto json_schema(json::type_t<AlmostStronglyCorrelated>) {
    return json::variant_record<AlmostStronglyCorrelated>(choice, "AlmostStronglyCorrelated");
}
constexpr auto json_schema(json::type_t<SubsetSum>) { return json::variant_record<SubsetSum>(choice, "SubsetSum"); }
constexpr auto json_schema(json::type_t<UncorrelatedSimilarWeights>) {
    return json::variant_record<UncorrelatedSimilarWeights>(choice, "UncorrelatedSimilarWeights");
}
// The third argument of a field picks how it is read: v is read as a size, while m and
// distribution go by the types of their members.
constexpr auto json_schema(json::type_t<Spanner>) {
    return json::variant_record<Spanner>(choice, "Spanner", json::field("v", &Spanner::v, json::usize),
                                         json::field("m", &Spanner::m), json::field("distribution", &Spanner::distribution));
}
// The alias only shortens the member pointers; the JSON keys are the quoted names.
constexpr auto json_schema(json::type_t<MultipleStronglyCorrelated>) {
    using K = MultipleStronglyCorrelated;
    return json::variant_record<K>(choice, "MultipleStronglyCorrelated", json::field("k1", &K::k1),
                                   json::field("k2", &K::k2), json::field("d", &K::d));
}
constexpr auto json_schema(json::type_t<ProfitCeiling>) {
    return json::variant_record<ProfitCeiling>(choice, "ProfitCeiling", json::field("d", &ProfitCeiling::d));
}
constexpr auto json_schema(json::type_t<Circle>) {
    return json::variant_record<Circle>(choice, "Circle", json::field("numerator", &Circle::numerator),
                                        json::field("denominator", &Circle::denominator));
}

}  // namespace knapsack_class

// The tags stand here without their types, so their order carries meaning. It follows the order of
// the records above, from uncorrelated to circle; a new class needs both a record and a tag in the
// matching place.
constexpr auto json_schema(json::type_t<KnapsackClassConfig>) {
    return json::tagged<KnapsackClassConfig>(knapsack_class::choice, "uncorrelated", "weakly_correlated",
                                             "strongly_correlated", "inverse_strongly_correlated",
                                             "almost_strongly_correlated", "subset_sum", "uncorrelated_similar_weights",
                                             "spanner", "multiple_strongly_correlated", "profit_ceiling", "circle");
}

}  // namespace binary

namespace config_kind {

// The counterpart of knapsack_class::choice for whole descriptions; read_config passes it on as
// well, so the records and the reader agree on it.
constexpr std::string_view choice = "Config";

// The record of each shape, under the name of the kind it is read for.
constexpr auto shape_schema(json::type_t<Dimensions>, std::string_view name) {
    return json::variant_record<Dimensions>(choice, name, json::field("dimensions", &Dimensions::dimensions, json::usize));
}
// Such a kind has nothing to give beyond its type, yet the record still takes the kind's name,
// since many kinds may share the one C++ type.
constexpr auto shape_schema(json::type_t<Fieldless>, std::string_view name) {
    return json::variant_record<Fieldless>(choice, name);
}
constexpr auto shape_schema(json::type_t<Tolerance>, std::string_view name) {
    return json::variant_record<Tolerance>(choice, name, json::field("tolerance", &Tolerance::tolerance));
}
constexpr auto shape_schema(json::type_t<Quartic>, std::string_view name) {
    return json::variant_record<Quartic>(choice, name, json::field("dimensions", &Quartic::dimensions, json::usize),
                                         json::field("noisy", &Quartic::noisy));
}
// Neither field names a reading of its own, so problem is read by whatever schema its member type
// has, as is seed.
constexpr auto shape_schema(json::type_t<Wrapper>, std::string_view name) {
    return json::variant_record<Wrapper>(choice, name, json::field("problem", &Wrapper::problem),
                                         json::field("seed", &Wrapper::seed));
}
constexpr auto shape_schema(json::type_t<Bits>, std::string_view name) {
    return json::variant_record<Bits>(choice, name, json::field("bits", &Bits::bits, json::usize));
}
// blocks, k and z are sizes; a and b are read by their member types. Where the elements follow the
// tag instead of being named, the order of the fields here is the order of the elements.
constexpr auto shape_schema(json::type_t<Trap>, std::string_view name) {
    return json::variant_record<Trap>(choice, name, json::field("blocks", &Trap::blocks, json::usize),
                                      json::field("k", &Trap::k, json::usize), json::field("a", &Trap::a),
                                      json::field("b", &Trap::b), json::field("z", &Trap::z, json::usize));
}
constexpr auto shape_schema(json::type_t<RoyalRoad>, std::string_view name) {
    return json::variant_record<RoyalRoad>(choice, name, json::field("blocks", &RoyalRoad::blocks, json::usize),
                                           json::field("block_size", &RoyalRoad::block_size, json::usize),
                                           json::field("hierarchical", &RoyalRoad::hierarchical));
}
// n and k are read as sizes, while neighborhood and seed go by the types of their members.
constexpr auto shape_schema(json::type_t<NkLandscape>, std::string_view name) {
    return json::variant_record<NkLandscape>(choice, name, json::field("n", &NkLandscape::n, json::usize),
                                             json::field("k", &NkLandscape::k, json::usize),
                                             json::field("neighborhood", &NkLandscape::neighborhood),
                                             json::field("seed", &NkLandscape::seed));
}
// The JSON key is "class", a reserved word in C++, so the member behind it is called kind.
// Renaming the member leaves the format alone; renaming the key breaks existing descriptions.
constexpr auto shape_schema(json::type_t<Knapsack>, std::string_view name) {
    return json::variant_record<Knapsack>(choice, name, json::field("class", &Knapsack::kind),
                                          json::field("items", &Knapsack::items, json::usize),
                                          json::field("range", &Knapsack::range),
                                          json::field("instance", &Knapsack::instance),
                                          json::field("instances", &Knapsack::instances),
                                          json::field("seed", &Knapsack::seed));
}
// Here the items are written out as weights and profits, where Knapsack describes them by class,
// range and seed.
constexpr auto shape_schema(json::type_t<KnapsackItems>, std::string_view name) {
    return json::variant_record<KnapsackItems>(choice, name, json::field("weights", &KnapsackItems::weights),
                                               json::field("profits", &KnapsackItems::profits),
                                               json::field("capacity", &KnapsackItems::capacity));
}

}  // namespace config_kind

namespace {

// Built at compile time from the tag column of description_kinds. The position in the array is the
// kind's code: config_tags[3] is the tag of description_kinds[3], so reordering that table changes
// which code means which kind.
constexpr std::array<std::string_view, description_kind_count> config_tags = [] {
    std::array<std::string_view, description_kind_count> tags{};
    for (std::size_t code = 0; code < description_kind_count; ++code) tags[code] = description_kinds[code].tag;
    return tags;
}();

// Tagged by "type" (a kind's tag or its code); the other members, or the elements after
// the tag, are the record of the kind's shape.
json::ReadStatus read_config(json::Source& source, Config& out) {
    // shape_schema is a set of overloads and can't be passed by itself; the generic lambda wraps
    // it, and the type handed in for the kind's shape picks the overload.
    return coded::read(source, config_kind::choice, config_tags, out,
                       [](auto type, std::string_view name) { return config_kind::shape_schema(type, name); });
}

// Uses the same shape_schema as read_config, so the keys and their order agree in both directions.
// No tag table is passed, because the config already knows its kind.
void write_config(json::Writer& writer, const Config& config) {
    coded::write(writer, config,
                 [](auto type, std::string_view name) { return config_kind::shape_schema(type, name); });
}

}  // namespace

// A custom pair of functions rather than a fixed record, since the members depend on the kind that
// is read first.
constexpr auto json_schema(json::type_t<Config>) { return json::custom<Config>(&read_config, &write_config); }

// In multi_description_read.cpp.
json::ReadStatus read_multi_config(json::Source& source, MultiConfig& out);
// These declarations have to keep the exact signatures of the definitions; a differing parameter
// type would declare another overload and fail at link time.
void write_multi_config(json::Writer& writer, const MultiConfig& config);

// Needs just the addresses of the two functions, so this file knows nothing of the multi-objective
// records.
constexpr auto json_schema(json::type_t<MultiConfig>) {
    return json::custom<MultiConfig>(&read_multi_config, &write_multi_config);
}

// Tried kind by kind on the value as a whole; a text that no kind accepts gets the one
// message "data did not match any variant of untagged enum Config".
constexpr auto json_schema(json::type_t<ProblemConfig>) { return json::untagged<ProblemConfig>("Config"); }

// The fault keeps the place in the JSON and the reason as two texts, so a caller can word its own
// message. On success the description is moved out of the local result instead of being copied.
std::expected<ProblemConfig, DescriptionFault> read_problem_description(std::string_view text) {
    auto read = json::read_first<ProblemConfig>(text);
    if (!read) return std::unexpected(DescriptionFault{read.error().path.text(), read.error().text()});
    return std::move(*read);
}

// The same reading with the fault folded into one line: a path p and a reason r give "invalid
// problem `p`: r".
std::expected<ProblemConfig, std::string> read_problem_config(std::string_view text) {
    auto read = read_problem_description(text);
    if (!read) return std::unexpected(fmt::format("invalid problem `{}`: {}", read.error().path, read.error().reason));
    return std::move(*read);
}

// Goes through the schemas above, so the text has the member names that the reader looks for.
std::string problem_config_json(const ProblemConfig& config) { return json::to_json(config); }

}  // namespace quorlane::problems
