/*
 * Checks how typed problem descriptions become problems, with no JSON text involved. The templates
 * at the top put together a Config from a kind's code and its field values, and build_problem
 * turns that into either a BuiltProblem or a message, which the tests compare word for word. One
 * test walks the whole table of kinds with records that should build, another feeds in records
 * that must be refused, and the rest look at limits, defaults, seeds, nested wrappers, knapsacks
 * and whole-number genes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "problems/binary/knapsack.hpp"
#include "problems/binary/nk_landscape.hpp"
#include "problems/binary/trap.hpp"
#include "problems/catalog/build.hpp"
#include "problems/classic.hpp"
#include "problems/constrained.hpp"
#include "problems/rotated.hpp"
#include "problems/shifted.hpp"

namespace quorlane::problems::build_test {
namespace {

namespace ck = config_kind;

// The record type of a kind.
template <DescriptionCode C>
using Record = std::variant_alternative_t<static_cast<std::size_t>(description_kind(C).shape), ck::Shape>;

// Values go in the record's own field order, and a kind without fields takes none. The braces
// don't allow narrowing, which is why callers pass counts as std::uint64_t and not as plain int.
template <DescriptionCode C, class... A>
Config make(A&&... args) {
    // Record uses the number of the kind's shape as an index into the ck::Shape variant, so the
    // enumerators of DescriptionShape and the variant's alternatives have to stay in the same
    // order.
    return Config::create(C, Record<C>{std::forward<A>(args)...});
}

// Used as a template argument, the call runs at compile time, so a tag that no kind has stops
// compilation instead of dereferencing an empty result.
constexpr DescriptionCode code(std::string_view tag) { return *description_code(tag); }

// Takes a Config but returns a ProblemConfig, so wrapping a wrapper means taking the Config out
// again with std::get<Config>, as the nested cases below do.
template <DescriptionCode C>
ProblemConfig wrap(Config inner, std::uint64_t seed) {
    // The inner description moves to the heap and the wrapper's record owns it from then on.
    return ProblemConfig(make<C>(std::make_unique<ProblemConfig>(std::move(inner)), seed));
}

// A record that every kind accepts, by its shape.
template <DescriptionCode C>
Config valid() {
    // Starts from a value-initialized record and fills in only what the shape needs; a shape with
    // no branch below, such as the optional tolerance, keeps its defaults. The branches are if
    // constexpr because the records have different fields, so kind.bits compiles only for a record
    // that has it.
    Record<C> kind{};
    constexpr DescriptionShape shape = description_kind(C).shape;
    // Eight meets the strictest size rule, Powell's multiple of 4, along with smaller minimums
    // such as Rosenbrock's 2.
    if constexpr (shape == DescriptionShape::dimensions || shape == DescriptionShape::quartic) kind.dimensions = 8;
    // Wrappers refuse bit-string and integer problems, so the wrapped problem has to be a
    // real-coded one.
    if constexpr (shape == DescriptionShape::wrapper) kind.problem = std::make_unique<ProblemConfig>(make<DescriptionCode::sphere>(std::uint64_t{4}));
    if constexpr (shape == DescriptionShape::bits) kind.bits = 20;
    // The optional a, b and z stay unset, so the build derives them from k = 4.
    if constexpr (shape == DescriptionShape::trap) {
        kind.blocks = 3;
        kind.k = 4;
    }
    // Four blocks is a power of 2, so the record would pass with hierarchical set or not.
    if constexpr (shape == DescriptionShape::royal_road) {
        kind.blocks = 4;
        kind.block_size = 3;
    }
    // k has to be below n, and k = 0 would be allowed too.
    if constexpr (shape == DescriptionShape::nk_landscape) {
        kind.n = 10;
        kind.k = 2;
    }
    // The class keeps its default, and the instance is number 1 in a series of 1.
    if constexpr (shape == DescriptionShape::knapsack) {
        kind.items = 10;
        kind.range = 100;
        kind.instance = 1;
        kind.instances = 1;
    }
    // Both lists need the same length, one profit for each weight.
    if constexpr (shape == DescriptionShape::knapsack_items) {
        kind.weights = {1, 2};
        kind.profits = {3, 4};
        kind.capacity = 2;
    }
    return Config::create(C, std::move(kind));
}

// The comma fold runs from left to right over the indices 0, 1, 2 and so on, so out[i] holds the
// kind with code i. The test below relies on this when it pairs the result with description_kinds
// by position.
template <std::size_t... C>
std::vector<Config> every_kind(std::index_sequence<C...>) {
    std::vector<Config> out;
    (out.push_back(valid<static_cast<DescriptionCode>(C)>()), ...);
    return out;
}

// A CheckedMultiConfig is held directly and keeps its name in its summary, while the other
// alternatives are reached through a pointer. The result is a view that owns no characters, so use
// it while the built problem is still alive.
std::string_view name_of(const BuiltProblem& built) {
    return std::visit(
        [](const auto& p) -> std::string_view {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(p)>, CheckedMultiConfig>) return p.summary().name;
            else return p->name();
        },
        built);
}

TEST(BuildProblem, EveryKindBuildsItsProblem) {
    std::vector<Config> configs = every_kind(std::make_index_sequence<description_kind_count>{});
    for (std::size_t c = 0; c < configs.size(); ++c) {
        const DescriptionKind kind = description_kinds[c];
        auto built = build_problem(std::move(configs[c]));
        ASSERT_TRUE(built) << kind.tag << ": " << built.error();
        // Stays empty for a kind found in neither function table, and the name check is then
        // skipped. The classic table is asked first.
        std::string_view expected;
        if (const auto* classic = find_classic_function(kind.tag)) expected = classic->name;
        else if (const auto* constrained = find_constrained_function(kind.tag)) expected = constrained->name;
        if (!expected.empty()) {
            EXPECT_TRUE(built->real_coded()) << kind.tag;
            EXPECT_EQ(name_of(*built), expected);
        }
        // Depends on the order of the codes: one_max and every kind after it must be a bit string.
        // A kind with another coding, added at the end of the table, would fail here.
        if (c >= static_cast<std::size_t>(code("one_max"))) {
            EXPECT_TRUE(built->bit_string()) << kind.tag;
        }
        // A wrapper reports the name of the problem inside it, here the sphere that valid() puts
        // there.
        if (kind.shape == DescriptionShape::wrapper) {
            EXPECT_EQ(name_of(*built), "Sphere");
        }
    }
    // The loop shows that this kind builds but says nothing about integer coding, so that is
    // checked here.
    EXPECT_TRUE(build_problem(valid<code("gear_train")>())->integer_coded());
    EXPECT_EQ(name_of(*build_problem(valid<code("gear_train")>())), "GearTrain");
}

TEST(BuildProblem, SizesAndDefaults) {
    // 16777216 is 2^24, the limit itself, and is still accepted; Refusals covers 16777217.
    EXPECT_EQ(*check_dimensions(16777216, 1, "Sphere"), 16777216u);
    auto powell = build_problem(make<code("powell")>(std::uint64_t{8}));
    ASSERT_TRUE(powell);
    EXPECT_EQ(std::get<BoxedProblem>(*powell)->bounds().len(), 8u);
    // The noisy quartic has no gradient.
    auto noisy = build_problem(make<code("quartic")>(std::uint64_t{5}, true));
    ASSERT_TRUE(noisy);
    EXPECT_FALSE(std::get<BoxedProblem>(*noisy)->provides().gradient);
    EXPECT_TRUE(std::get<BoxedProblem>(*build_problem(make<code("quartic")>(std::uint64_t{5}, false)))->provides().gradient);
    // Trap defaults come from k; given values win.
    auto trap = build_problem(make<code("trap")>(std::uint64_t{10}, std::uint64_t{5}, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(trap);
    // A cast to a reference throws when the type doesn't match, so a trap tag that built some
    // other class would fail the test here.
    const auto& t = dynamic_cast<const binary::Trap&>(*std::get<BoxedBinaryProblem>(*trap));
    // With k = 5 and nothing else given, a is k − 1 = 4, b is k = 5 and z is k − 1 = 4.
    EXPECT_EQ(t.a(), 4.0);
    EXPECT_EQ(t.b(), 5.0);
    EXPECT_EQ(t.z(), 4u);
    auto given = build_problem(make<code("trap")>(std::uint64_t{10}, std::uint64_t{5}, std::nullopt, 7.0, std::nullopt));
    ASSERT_TRUE(given);
    const auto& g = dynamic_cast<const binary::Trap&>(*std::get<BoxedBinaryProblem>(*given));
    // Only b was given, as 7. The others still follow from k = 5, so each default is filled in
    // separately.
    EXPECT_EQ(g.a(), 4.0);
    EXPECT_EQ(g.b(), 7.0);
    EXPECT_EQ(g.z(), 4u);
    // Tolerances: unset is 0.0001; 0 and -0 are accepted.
    EXPECT_EQ(*equality_tolerance(std::nullopt), 0.0001);
    EXPECT_EQ(*equality_tolerance(0.0), 0.0);
    // -0.0 compares equal to 0.0, so comparing values could not tell the two apart; the check is
    // only that it is accepted.
    EXPECT_TRUE(equality_tolerance(-0.0));
    EXPECT_EQ(*equality_tolerance(1.0), 1.0);
    EXPECT_TRUE(build_problem(make<code("g03")>(std::optional<double>(-0.0))));
    // Royal roads at the limits.
    EXPECT_TRUE(build_problem(make<code("royal_road")>(std::uint64_t{4096}, std::uint64_t{4096}, false)));
    // One block counts as a power of 2, being 2^0, so it may be hierarchical. The road before it
    // has 4096 × 4096 = 2^24 bits, exactly the limit.
    EXPECT_TRUE(build_problem(make<code("royal_road")>(std::uint64_t{1}, std::uint64_t{8}, true)));
    // The smallest landscape: one site, for which k = 0 is the only value below n.
    EXPECT_TRUE(build_problem(make<code("nk_landscape")>(std::uint64_t{1}, std::uint64_t{0}, binary::Neighborhood::adjacent, std::uint64_t{0})));
}

TEST(BuildProblem, Refusals) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // The largest count there is; its message must show all twenty digits, with no wrap to a
    // negative number and no rounding.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    using U = std::uint64_t;
    // A row holds a function, so its config is made only when the loop reaches it and goes to
    // build_problem as a temporary, although the rows are const.
    struct Case {
        std::function<ProblemConfig()> config;
        std::string message;
    };
    // Where a row breaks two rules, its message fixes which check comes first: z before a and b in
    // the trap with z = 4, a = -1 and b = -2, and block size before the power of 2 in the road of
    // 6 blocks. Sizes are judged by their product: 4097 × 4096 = 16781312 bits is over 2^24, and
    // 2^20 sites with K = 4 need 2^20 × 2^5 = 2^25 values. In nested wrappers the innermost
    // refusal comes out unchanged.
    const Case cases[] = {
        {[] { return make<code("sphere")>(U{0}); }, "Sphere needs at least 1 dimensions, not 0"},
        {[] { return make<code("rosenbrock")>(U{1}); }, "Rosenbrock needs at least 2 dimensions, not 1"},
        {[] { return make<code("schwefel_1_2")>(U{0}); }, "Schwefel1_2 needs at least 1 dimensions, not 0"},
        {[] { return make<code("schaffer_f7")>(U{1}); }, "SchafferF7 needs at least 2 dimensions, not 1"},
        {[] { return make<code("sphere")>(U{16777217}); },
         "Sphere takes at most 16777216 (2^24) dimensions, not 16777217"},
        {[max] { return make<code("rastrigin")>(max); },
         "Rastrigin takes at most 16777216 (2^24) dimensions, not 18446744073709551615"},
        {[] { return make<code("powell")>(U{2}); }, "Powell needs at least 4 dimensions, not 2"},
        {[] { return make<code("powell")>(U{6}); }, "Powell needs a multiple of 4 dimensions, not 6"},
        {[] { return make<code("quartic")>(U{0}, true); }, "Quartic needs at least 1 dimensions, not 0"},
        {[] { return make<code("g03")>(std::optional<double>(-1.0)); },
         "the equality tolerance is a finite number of at least 0, not -1"},
        {[nan] { return make<code("g05")>(std::optional<double>(nan)); },
         "the equality tolerance is a finite number of at least 0, not NaN"},
        {[inf] { return make<code("g23")>(std::optional<double>(inf)); },
         "the equality tolerance is a finite number of at least 0, not inf"},
        {[] { return make<code("one_max")>(U{0}); }, "OneMax needs at least 1 bits, not 0"},
        {[] { return make<code("leading_ones")>(U{16777217}); },
         "LeadingOnes takes at most 16777216 (2^24) bits, not 16777217"},
        {[] { return make<code("trap")>(U{3}, U{1}, std::nullopt, std::nullopt, std::nullopt); }, "invalid setting `k`: a block has at least 2 bits, not 1"},
        {[] { return make<code("trap")>(U{10}, U{0}, std::nullopt, std::nullopt, std::nullopt); }, "invalid setting `k`: a block has at least 2 bits, not 0"},
        {[] { return make<code("trap")>(U{0}, U{4}, std::nullopt, std::nullopt, std::nullopt); }, "invalid setting `blocks`: a trap needs at least 1 block"},
        {[] { return make<code("trap")>(U{3}, U{4}, -1.0, -2.0, U{4}); },
         "invalid setting `z`: must be between 1 and k − 1 = 3, got 4"},
        {[] { return make<code("trap")>(U{3}, U{4}, 4.0, 4.0, std::nullopt); },
         "invalid setting `a`: a and b must be finite with 0 ≤ a < b, got a = 4 and b = 4"},
        {[] { return make<code("royal_road")>(U{0}, U{4}, false); }, "RoyalRoad needs at least 1 blocks, not 0"},
        {[] { return make<code("royal_road")>(U{4}, U{0}, false); }, "RoyalRoad needs at least 1 bits per block, not 0"},
        {[] { return make<code("royal_road")>(U{16777217}, U{1}, false); },
         "RoyalRoad takes at most 16777216 (2^24) blocks, not 16777217"},
        {[] { return make<code("royal_road")>(U{1}, U{16777217}, false); },
         "RoyalRoad takes at most 16777216 (2^24) bits per block, not 16777217"},
        {[] { return make<code("royal_road")>(U{4097}, U{4096}, false); },
         "RoyalRoad takes at most 16777216 (2^24) bits, not 16781312"},
        {[] { return make<code("royal_road")>(U{6}, U{4}, true); },
         "a hierarchical royal road needs a power of 2 blocks, not 6"},
        {[] { return make<code("royal_road")>(U{6}, U{0}, true); }, "RoyalRoad needs at least 1 bits per block, not 0"},
        {[] { return make<code("nk_landscape")>(U{5}, U{5}, binary::Neighborhood::adjacent, U{0}); }, "invalid setting `k`: must be below n = 5, got 5"},
        {[] { return make<code("nk_landscape")>(U{0}, U{0}, binary::Neighborhood::adjacent, U{0}); }, "invalid setting `n`: must be between 1 and 2^24, got 0"},
        {[] { return make<code("nk_landscape")>(U{1} << 20, U{4}, binary::Neighborhood::adjacent, U{0}); },
         "invalid setting `k`: the tables of N = 1048576 sites with K = 4 would have N 2^(K+1) values, more than 2^24"},
        {[] { return make<code("knapsack")>(binary::KnapsackClassConfig{}, U{0}, U{10}, U{1}, U{1}, U{0}); },
         "invalid setting `items`: must be between 1 and 2^24, got 0"},
        {[] { return make<code("knapsack")>(binary::KnapsackClassConfig{binary::knapsack_class::Circle{0, 1}}, U{5},
                                            U{10}, U{1}, U{1}, U{0}); },
         "invalid setting `class`: circle(d) needs d's numerator and denominator from 1 to 2^16"},
        {[] { return make<code("knapsack_items")>(std::vector<U>{}, std::vector<U>{}, U{1}); },
         "invalid setting `weights`: must have 1 to 2^24 items, got 0"},
        {[] { return make<code("knapsack_items")>(std::vector<U>{1, 2, 3}, std::vector<U>{1, 2}, U{1}); },
         "invalid setting `profits`: must have a profit per item, 3, got 2"},
        {[] { return wrap<code("shifted")>(make<code("one_max")>(U{8}), 1); },
         "Shifted wraps a single-objective problem on real genomes"},
        {[] { return wrap<code("rotated")>(make<code("gear_train")>(), 1); },
         "Rotated wraps a single-objective problem on real genomes"},
        {[] { return wrap<code("rotated")>(make<code("sphere")>(U{0}), 1); }, "Sphere needs at least 1 dimensions, not 0"},
        {[] { return wrap<code("shifted")>(std::get<Config>(wrap<code("rotated")>(make<code("trap")>(U{1}, U{2}, std::nullopt, std::nullopt, std::nullopt), 1)), 1); },
         "Rotated wraps a single-objective problem on real genomes"},
        {[] { return wrap<code("rotated")>(make<code("sphere")>(U{5000}), 1); },
         "invalid setting `problem`: a rotation of 5000 genes would need a matrix of 25000000 values, more than 2^24 "
         "(at most 4096 genes)"},
    };
    for (const Case& c : cases) {
        auto built = build_problem(c.config());
        // Stops at the first row that builds, because error() may only be read from a refusal.
        ASSERT_FALSE(built) << c.message;
        EXPECT_EQ(built.error(), c.message);
    }
}

TEST(BuildProblem, WrappersAreSeededAndNest) {
    using U = std::uint64_t;
    auto a = build_problem(wrap<code("shifted")>(make<code("rastrigin")>(U{6}), 7));
    auto b = build_problem(wrap<code("shifted")>(make<code("rastrigin")>(U{6}), 7));
    ASSERT_TRUE(a && b);
    const auto& sa = dynamic_cast<const Shifted&>(*std::get<BoxedProblem>(*a));
    const auto& sb = dynamic_cast<const Shifted&>(*std::get<BoxedProblem>(*b));
    // Two separate builds from the same description and seed must agree exactly, so no tolerance
    // is used.
    EXPECT_EQ(sa.shift(), sb.shift());
    EXPECT_EQ(sa.seed(), 7u);
    // A rotated wrapping a shifted wrapping a sphere builds and turns about the moved optimum.
    auto nested = build_problem(wrap<code("rotated")>(std::get<Config>(wrap<code("shifted")>(make<code("sphere")>(U{4}), 3)), 3));
    ASSERT_TRUE(nested);
    const auto& rotated = dynamic_cast<const Rotated&>(*std::get<BoxedProblem>(*nested));
    const auto& inner = dynamic_cast<const Shifted&>(rotated.inner());
    // The rotation takes its centre from the shift of the problem inside it, not from the origin.
    EXPECT_EQ(rotated.center(), inner.shift());
    // A rotation leaves its own centre in place, so this evaluates the sphere at its moved
    // optimum, where the sum of squares is exactly 0.
    EXPECT_EQ(rotated.evaluate(rotated.center()).value, 0.0);
}

TEST(BuildProblem, KnapsackDescriptions) {
    using U = std::uint64_t;
    const Config generated = make<code("knapsack")>(binary::KnapsackClassConfig{binary::knapsack_class::SubsetSum{}},
                                                    U{20}, U{100}, U{1}, U{3}, U{5});
    auto made = build_knapsack(generated);
    // The result has two layers, and both must hold a value before the triple dereference below:
    // the outer one tells success from refusal, and the inner one could still be empty.
    ASSERT_TRUE(made && *made);
    const auto& k = dynamic_cast<const binary::Knapsack&>(***made);
    // In the subset-sum class each item's profit equals its weight.
    EXPECT_EQ(k.weights(), k.profits());
    // Calling the generator directly with the same numbers, in the record's order of items, range,
    // instance, instances and seed, must give the same weights.
    EXPECT_EQ(k.weights(), binary::Knapsack::generate(binary::knapsack_class::SubsetSum{}, 20, 100, 1, 3, 5)->weights());
    EXPECT_FALSE(build_knapsack(make<code("sphere")>(U{3})));
}

TEST(BuildProblem, WholeNumberGenes) {
    EXPECT_EQ(*whole_number_gene("GearTrain", 12.0), 12);
    EXPECT_EQ(*whole_number_gene("GearTrain", -3.0), -3);
    // −2^63 is the smallest 64-bit integer and a double holds it exactly, so the lower end of the
    // range is included.
    EXPECT_EQ(*whole_number_gene("GearTrain", -0x1p63), std::numeric_limits<std::int64_t>::min());
    // 2^63 is whole but one past the largest 64-bit integer, so the upper end is excluded. Its
    // message shows the shortest digits that read back as the same double, padded with zeros,
    // which gives 9223372036854776000 rather than 9223372036854775808.
    struct Case {
        double value;
        const char* message;
    } cases[] = {
        {12.5, "GearTrain takes whole numbers as genes, not 12.5"},
        {std::numeric_limits<double>::infinity(), "GearTrain takes whole numbers as genes, not inf"},
        {std::nan(""), "GearTrain takes whole numbers as genes, not NaN"},
        {0x1p63, "GearTrain takes whole numbers as genes, not 9223372036854776000"},
    };
    for (const Case& c : cases) EXPECT_EQ(whole_number_gene("GearTrain", c.value).error(), c.message);
}

}  // namespace
}  // namespace quorlane::problems
