// How problem descriptions are read from JSON: the schema of every kind of Config and
// of the knapsack classes, and the entry that reads a description's text.

#include <array>

#include <fmt/format.h>

#include "json/schema.hpp"
#include "problems/description.hpp"

namespace quorlane::problems {

namespace binary {

// Each schema overload stands in the namespace of the type it describes, where argument-dependent
// lookup can find it through the argument of json::type_t. Only strings are passed here, so names
// and enumerators are matched by position: reordering one side alone changes what a text means.
constexpr auto json_schema(json::type_t<Neighborhood>) { return json::names<Neighborhood>("adjacent", "random"); }

constexpr auto json_schema(json::type_t<KnapsackClassName>) {
    return json::names<KnapsackClassName>("uncorrelated", "weakly_correlated", "strongly_correlated");
}

namespace knapsack_class {

// The part before "::" in the record names of messages, as in KnapsackClassConfig::Spanner; the
// tagged choice below carries it too.
constexpr std::string_view choice = "KnapsackClassConfig";

// A record without fields: the tag alone says everything about this class, and the record name
// serves messages.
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
constexpr auto json_schema(json::type_t<Spanner>) {
    // The reader json::usize is passed for `v` alone; `m` and `distribution` are read by the types
    // of their members.
    return json::variant_record<Spanner>(choice, "Spanner", json::field("v", &Spanner::v, json::usize),
                                         json::field("m", &Spanner::m), json::field("distribution", &Spanner::distribution));
}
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

// The tags stand in the order of the variant's alternatives, since nothing else links a tag to its
// record. A new class needs its tag here at the same position as its alternative.
constexpr auto json_schema(json::type_t<KnapsackClassConfig>) {
    return json::tagged<KnapsackClassConfig>(knapsack_class::choice, "uncorrelated", "weakly_correlated",
                                             "strongly_correlated", "inverse_strongly_correlated",
                                             "almost_strongly_correlated", "subset_sum", "uncorrelated_similar_weights",
                                             "spanner", "multiple_strongly_correlated", "profit_ceiling", "circle");
}

}  // namespace binary

namespace config_kind {

// Separate from the constant of the same name for the knapsack classes, so that the records of
// each choice are reported under their own.
constexpr std::string_view choice = "Config";

// One template serves all rows of this shape. C leads back to the table for the record name, so C
// = 0 is reported as Sphere, and a new row of the shape needs no new schema.
template <std::size_t C>
constexpr auto json_schema(json::type_t<Dimensions<C>>) {
    return json::variant_record<Dimensions<C>>(choice, description_kinds[C].record,
                                               json::field("dimensions", &Dimensions<C>::dimensions, json::usize));
}
template <std::size_t C>
constexpr auto json_schema(json::type_t<Fieldless<C>>) {
    return json::variant_record<Fieldless<C>>(choice, description_kinds[C].record);
}
// The member is a std::optional, which is how the key may be left out.
template <std::size_t C>
constexpr auto json_schema(json::type_t<Tolerance<C>>) {
    return json::variant_record<Tolerance<C>>(choice, description_kinds[C].record,
                                              json::field("tolerance", &Tolerance<C>::tolerance));
}
// The record name is a literal here because the type carries no code; it has to agree with the
// row's record in description_kinds.
constexpr auto json_schema(json::type_t<Quartic>) {
    return json::variant_record<Quartic>(choice, "Quartic", json::field("dimensions", &Quartic::dimensions, json::usize),
                                         json::field("noisy", &Quartic::noisy));
}
template <std::size_t C>
constexpr auto json_schema(json::type_t<Wrapper<C>>) {
    // The member points to a ProblemConfig, so reading it goes through the whole schema again.
    // With "type" "shifted" around a "sphere" of 3 dimensions, the outer record is Wrapper<56> and
    // its pointer leads to a Config at alternative 0 with dimensions 3.
    return json::variant_record<Wrapper<C>>(choice, description_kinds[C].record,
                                            json::field("problem", &Wrapper<C>::problem),
                                            json::field("seed", &Wrapper<C>::seed));
}
template <std::size_t C>
constexpr auto json_schema(json::type_t<Bits<C>>) {
    return json::variant_record<Bits<C>>(choice, description_kinds[C].record,
                                         json::field("bits", &Bits<C>::bits, json::usize));
}
constexpr auto json_schema(json::type_t<Trap>) {
    // Here json::usize is also given for the optional `z`, while `a` and `b` are optional doubles
    // and go without it.
    return json::variant_record<Trap>(choice, "Trap", json::field("blocks", &Trap::blocks, json::usize),
                                      json::field("k", &Trap::k, json::usize), json::field("a", &Trap::a),
                                      json::field("b", &Trap::b), json::field("z", &Trap::z, json::usize));
}
constexpr auto json_schema(json::type_t<RoyalRoad>) {
    return json::variant_record<RoyalRoad>(choice, "RoyalRoad", json::field("blocks", &RoyalRoad::blocks, json::usize),
                                           json::field("block_size", &RoyalRoad::block_size, json::usize),
                                           json::field("hierarchical", &RoyalRoad::hierarchical));
}
constexpr auto json_schema(json::type_t<NkLandscape>) {
    return json::variant_record<NkLandscape>(choice, "NkLandscape", json::field("n", &NkLandscape::n, json::usize),
                                             json::field("k", &NkLandscape::k, json::usize),
                                             json::field("neighborhood", &NkLandscape::neighborhood),
                                             json::field("seed", &NkLandscape::seed));
}
constexpr auto json_schema(json::type_t<Knapsack>) {
    // The JSON key and the member differ in name: "class" fills `kind`, whose tags come from the
    // schema of KnapsackClassConfig.
    return json::variant_record<Knapsack>(choice, "Knapsack", json::field("class", &Knapsack::kind),
                                          json::field("items", &Knapsack::items, json::usize),
                                          json::field("range", &Knapsack::range),
                                          json::field("instance", &Knapsack::instance),
                                          json::field("instances", &Knapsack::instances),
                                          json::field("seed", &Knapsack::seed));
}
constexpr auto json_schema(json::type_t<KnapsackItems>) {
    return json::variant_record<KnapsackItems>(choice, "KnapsackItems", json::field("weights", &KnapsackItems::weights),
                                               json::field("profits", &KnapsackItems::profits),
                                               json::field("capacity", &KnapsackItems::capacity));
}

}  // namespace config_kind

namespace {

// Copies the tags out of the table at compile time, in row order. A tag found at position i thus
// selects alternative i of Config, and the table stays the one place where tags are written.
constexpr std::array<std::string_view, description_kind_count> config_tags = [] {
    std::array<std::string_view, description_kind_count> tags{};
    for (std::size_t code = 0; code < description_kind_count; ++code) tags[code] = description_kinds[code].tag;
    return tags;
}();

}  // namespace

// Takes the finished array where the knapsack classes list their tags as arguments. The name is
// the same "Config" that the records use in messages.
constexpr auto json_schema(json::type_t<Config>) { return json::Tagged<Config, description_kind_count>{"Config", config_tags}; }

// Tried kind by kind on the value as a whole; a text that no kind accepts gets the one
// message "data did not match any variant of untagged enum Config".
constexpr auto json_schema(json::type_t<ProblemConfig>) { return json::untagged<ProblemConfig>("Config"); }

std::expected<ProblemConfig, std::string> read_problem_config(std::string_view text) {
    auto read = json::read_first<ProblemConfig>(text);
    // The error carries the key path to the offending value and the reason separately; both go
    // into the one message promised in the header.
    if (!read) return std::unexpected(fmt::format("invalid problem `{}`: {}", read.error().path.text(), read.error().text()));
    // The move is required: `*read` is an lvalue, and a ProblemConfig cannot be copied because a
    // wrapped description is held by unique_ptr.
    return std::move(*read);
}

}  // namespace quorlane::problems
