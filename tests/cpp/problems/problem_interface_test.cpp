// The Problem contract as every classic function keeps it: evaluate_with against
// evaluate, what it writes into the caller's slices, the size and range of each
// function's genes, the constructors' size checks, and the references.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "internal_failure.hpp"
#include "problems/benchmark_suite.hpp"
#include "problems/classic.hpp"
#include "problems/classic_scalable.hpp"
#include "problems/problem_test_support.hpp"

namespace quorlane::problems::problem_interface_test {
namespace {

using test_support::golden_point;
using test_support::same_bits;

// Runs the classic functions through the Problem interface and checks the rules a caller relies
// on: evaluation with and without extra outputs, refusals of wrong sizes, gene ranges, and
// references. Most tests walk classic_functions(), build a problem with make, and evaluate it at a
// point from inside. Output slices are filled with the marker value below beforehand, so that a
// later look at them shows which elements were written. Refusals are expected as InternalFailure,
// in several tests with the exact message.
constexpr double leftover = 12345.678;

// Throws on an unknown name, so callers can chain on the result without a null check.
const ClassicFunction& entry(std::string_view name) {
    const ClassicFunction* found = find_classic_function(name);
    if (found == nullptr) throw std::runtime_error("no classic function " + std::string(name));
    return *found;
}

// A point spread inside the problem's bounds.
std::vector<double> inside(const Problem& problem) {
    const Real real = problem.bounds();
    std::vector<double> x = golden_point(0.0, 1.0, real.len());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const Bound b = real.bounds()[i];
        // Scales each fraction by that gene's own range, because ranges can differ within one
        // problem: a fraction of 0.5 becomes 2.5 for Branin's first gene (-5 to 10) and 7.5 for
        // its second (0 to 15).
        x[i] = b.low + (b.high - b.low) * x[i];
    }
    return x;
}

// evaluate_with returns exactly what evaluate returns, with or without a gradient slice;
// a problem with a gradient overwrites every element of the slice, one without leaves it
// as it was; the constraint slices are never touched.
TEST(ProblemInterface, EvaluateWithKeepsToItsContract) {
    for (const ClassicFunction& f : classic_functions()) {
        SCOPED_TRACE(f.name);
        const BoxedProblem problem = f.make(f.default_dimensions);
        const std::vector<double> x = inside(*problem);
        const Fitness plain = problem->evaluate(x);
        EXPECT_TRUE(same_bits(plain.violation, 0.0));

        // Default slices request nothing, so this is the path on which no gradient is asked for.
        const Fitness bare = problem->evaluate_with(x, ExtrasSlices{});
        EXPECT_TRUE(same_bits(bare.value, plain.value));

        std::vector<double> gradient(x.size(), leftover);
        // Offers room for two inequalities and their derivatives for each gene, although none are
        // provided, so that a stray write would show.
        std::vector<double> inequalities(2, leftover);
        std::vector<double> jacobian(2 * x.size(), leftover);
        ExtrasSlices extras{std::span<double>(gradient), std::span<double>(inequalities), std::span<double>(jacobian)};
        const Fitness with = problem->evaluate_with(x, extras);
        EXPECT_TRUE(same_bits(with.value, plain.value));
        EXPECT_TRUE(same_bits(with.violation, 0.0));
        const bool untouched = std::all_of(gradient.begin(), gradient.end(), [](double v) { return v == leftover; });
        // Not the opposite of untouched: a slice written only in part makes both flags false and
        // fails whichever one applies. The check needs a point where no partial derivative happens
        // to equal the marker.
        const bool overwritten = std::none_of(gradient.begin(), gradient.end(), [](double v) { return v == leftover; });
        EXPECT_TRUE(problem->provides().gradient ? overwritten : untouched);
        EXPECT_TRUE(std::all_of(inequalities.begin(), inequalities.end(), [](double v) { return v == leftover; }));
        EXPECT_TRUE(std::all_of(jacobian.begin(), jacobian.end(), [](double v) { return v == leftover; }));

        EXPECT_EQ(problem->provides().inequalities, 0u);
        // The constraint lists must agree with the count of zero that provides() announces.
        const ConstraintValues constraints = problem->constraints(x);
        EXPECT_TRUE(constraints.inequalities.empty());
        EXPECT_TRUE(constraints.equalities.empty());
    }
}

// Passes a slice one element short. A problem with a gradient must throw, and the marker values
// must still be in place afterwards, which shows that the length is checked before the first
// write.
TEST(ProblemInterface, GradientSliceOfTheWrongLengthIsRefusedBeforeWriting) {
    for (const ClassicFunction& f : classic_functions()) {
        SCOPED_TRACE(f.name);
        const BoxedProblem problem = f.make(f.default_dimensions);
        const std::vector<double> x = inside(*problem);
        std::vector<double> gradient(x.size() - 1, leftover);
        ExtrasSlices extras;
        extras.gradient = std::span<double>(gradient);
        if (problem->provides().gradient) {
            try {
                problem->evaluate_with(x, extras);
                // Reached only if the call returned normally. An exception of another type is not
                // caught here and fails the test as well.
                ADD_FAILURE() << "a short gradient slice was accepted";
            } catch (const InternalFailure& failure) {
                EXPECT_NE(std::string(failure.what()).find("a gradient has a value per gene"), std::string::npos);
            }
        } else {
            // Without a gradient the slice is ignored, whatever its length.
            EXPECT_TRUE(same_bits(problem->evaluate_with(x, extras).value, problem->evaluate(x).value));
        }
        // Holds for both branches: a refused slice and an ignored one are equally left alone.
        EXPECT_TRUE(std::all_of(gradient.begin(), gradient.end(), [](double v) { return v == leftover; }));
    }
}

// Compares the whole Provides value, so the count of inequalities must be zero too. A function
// that gains or loses its gradient must be moved in or out of this set; the gradient test's count
// of checked functions changes with it, now 56 - 6 = 50.
TEST(ProblemInterface, ProvidesAGradientExceptForTheNonSmoothFunctions) {
    const std::set<std::string_view> without = {"Schwefel2_21", "Schwefel2_22",          "Eggholder",
                                                "Step",         "NonContinuousRastrigin", "Katsuura"};
    for (const ClassicFunction& f : classic_functions()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.make(f.default_dimensions)->provides(), (Provides{0, !without.contains(f.name)}));
    }
}

// The range of every gene, at the registry's size (Trid's range grows with n^2).
TEST(ProblemInterface, BoundsGiveEachFunctionItsRanges) {
    // One range stands for all genes of a function. Branin has no row because its two genes
    // differ; it is checked after the loop.
    struct Case {
        std::string_view name;
        double low;
        double high;
    };
    const Case cases[] = {
        {"Sphere", -100, 100},         {"AxisParallelEllipsoid", -5.12, 5.12},
        {"Schwefel1_2", -100, 100},    {"Rastrigin", -5.12, 5.12},
        {"Rosenbrock", -30, 30},       {"Ackley", -32, 32},
        {"Griewank", -600, 600},       {"Schwefel2_26", -500, 500},
        {"Levy", -10, 10},             {"Zakharov", -5, 10},
        {"StyblinskiTang", -5, 5},     {"Michalewicz", 0, 3.141592653589793},
        {"Himmelblau", -5, 5},         {"GoldsteinPrice", -2, 2},
        {"SixHumpCamel", -5, 5},       {"Hartmann3", 0, 1},
        {"Hartmann6", 0, 1},           {"Shekel5", 0, 10},
        {"Shekel7", 0, 10},            {"Shekel10", 0, 10},
        {"Easom", -100, 100},          {"Eggholder", -512, 512},
        {"SchafferF6", -100, 100},     {"Schwefel2_21", -100, 100},
        {"Schwefel2_22", -10, 10},     {"DixonPrice", -10, 10},
        {"Trid", -100, 100},           {"Powell", -4, 5},
        {"Beale", -4.5, 4.5},          {"Booth", -10, 10},
        {"Matyas", -10, 10},           {"Bohachevsky1", -100, 100},
        {"Bohachevsky2", -100, 100},   {"Bohachevsky3", -100, 100},
        {"ThreeHumpCamel", -5, 5},     {"Langermann", 0, 10},
        {"ShekelFoxholes", -65.536, 65.536}, {"Kowalik", -5, 5},
        {"SumOfDifferentPowers", -1, 1},     {"Step", -100, 100},
        {"Quartic", -1.28, 1.28},      {"Penalized1", -50, 50},
        {"Penalized2", -50, 50},       {"HighConditionedElliptic", -100, 100},
        {"BentCigar", -100, 100},      {"Discus", -100, 100},
        {"DifferentPowers", -5, 5},    {"BucheRastrigin", -5, 5},
        {"NonContinuousRastrigin", -5.12, 5.12}, {"Weierstrass", -0.5, 0.5},
        {"Katsuura", -5, 5},           {"HappyCat", -5, 5},
        {"HgBat", -5, 5},              {"SchafferF7", -100, 100},
        {"RotatedHyperEllipsoid", -65.536, 65.536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassicFunction& f = entry(c.name);
        const Real real = f.make(f.default_dimensions)->bounds();
        // Without the right length the loop over the bounds could pass after seeing too few genes,
        // or none.
        ASSERT_EQ(real.len(), f.default_dimensions);
        for (const Bound& b : real.bounds()) EXPECT_EQ(b, (Bound{c.low, c.high}));
    }
    EXPECT_EQ(entry("Branin").make(2)->bounds().bounds(), (Bounds{{-5, 10}, {0, 15}}));
    // Trid's range is -n^2 to n^2: 9 for 3 genes and 1000000 for 1000. The index picks the last
    // gene in each case.
    EXPECT_EQ(entry("Trid").make(3)->bounds().bounds()[2], (Bound{-9, 9}));
    EXPECT_EQ(entry("Trid").make(1000)->bounds().bounds()[999], (Bound{-1000000, 1000000}));
}

// Turns a refusal into its message and a successful construction into nullopt, so both outcomes
// can be compared with EXPECT_EQ. The built problem is dropped at once, and exceptions other than
// InternalFailure pass through to the test.
std::optional<std::string> construction_failure(const ClassicFunction& f, std::uint64_t n) {
    try {
        f.make(n);
    } catch (const InternalFailure& failure) {
        return std::string(failure.what());
    }
    return std::nullopt;
}

TEST(ProblemInterface, ScalableConstructorsRefuseTooFewDimensions) {
    std::map<std::string_view, std::uint64_t> minimum;
    for (const ClassicFunction& f : classic_functions()) {
        if (!f.scalable) continue;
        SCOPED_TRACE(f.name);
        // Recorded before Powell is skipped, so Powell still counts towards the total of 34 below.
        minimum[f.name] = f.min_dimensions;
        // Powell's rule is a multiple of 4 and its message is worded differently, so it has its
        // own cases further down.
        if (f.name == "Powell") continue;
        // Tries the size just below the limit: Rosenbrock, with a minimum of 2, must say
        // "Rosenbrock needs at least 2 dimensions, got 1". The minimum has to be at least 1, as
        // subtracting from an unsigned 0 would wrap round.
        EXPECT_EQ(construction_failure(f, f.min_dimensions - 1),
                  std::string(f.name) + " needs at least " + std::to_string(f.min_dimensions) + " dimensions, got " +
                      std::to_string(f.min_dimensions - 1));
        EXPECT_EQ(construction_failure(f, f.min_dimensions), std::nullopt);
    }
    // Has to come before the lookups below, because operator[] inserts a missing name and would
    // change the size.
    EXPECT_EQ(minimum.size(), 34u);
    for (std::string_view name : {"Rosenbrock", "Trid", "DixonPrice", "Discus", "DifferentPowers",
                                  "HighConditionedElliptic", "BentCigar", "BucheRastrigin", "SchafferF7"}) {
        // A name that is not among the scalable functions reads as 0 here and fails.
        EXPECT_EQ(minimum[name], 2u) << name;
    }
    // 0 is a multiple of 4 but not a positive one, 2 lies below the first valid size, and 6 and 10
    // fall between multiples.
    for (std::uint64_t n : {0, 2, 6, 10}) {
        EXPECT_EQ(construction_failure(entry("Powell"), n),
                  "Powell needs a positive multiple of 4 dimensions, got " + std::to_string(n));
    }
    EXPECT_EQ(construction_failure(entry("Powell"), 4), std::nullopt);
    EXPECT_EQ(construction_failure(entry("Powell"), 12), std::nullopt);
    try {
        // Calls the constructor directly with its second argument set, so that the noisy form is
        // held to the same size check as the catalogue's functions.
        Quartic(0, true);
        ADD_FAILURE() << "a noisy quartic of 0 dimensions was built";
    } catch (const InternalFailure& failure) {
        EXPECT_STREQ(failure.what(), "Quartic needs at least 1 dimensions, got 0");
    }
}

// The constructors set no upper limit; the bounds of a size the genome kind refuses are
// a broken invariant, not a crash.
TEST(ProblemInterface, BoundsBeyondTheGenomeLimitAreABrokenInvariant) {
    // Stands outside the try block: building the object must succeed, and only the call to
    // bounds() may fail. 16777217 is 2^24 + 1.
    const Sphere sphere(16777217);
    try {
        sphere.bounds();
        ADD_FAILURE() << "bounds of 2^24 + 1 genes were built";
    } catch (const InternalFailure& failure) {
        EXPECT_STREQ(failure.what(), "valid bounds");
    }
}

// A genome shorter than a fixed-dimension function reads stops cleanly.
TEST(ProblemInterface, ShortGenomesOfFixedFunctionsStop) {
    for (const ClassicFunction& f : classic_functions()) {
        if (f.scalable) continue;
        SCOPED_TRACE(f.name);
        // Fixed functions must build even when asked for 0 genes. A throw here would fail the
        // test, since only the evaluation below is expected to throw.
        const BoxedProblem problem = f.make(0);
        // One gene fewer than the function needs, so a two-gene function receives a single gene.
        const std::vector<double> x(f.default_dimensions - 1, 0.5);
        EXPECT_THROW(problem->evaluate(x), InternalFailure);
    }
}

// First gathers the text and link of each function by name, then compares them within groups. A
// function given a link must leave the set of those without one, and a changed citation must be
// changed for its whole group.
TEST(ProblemInterface, ReferencesAndLinks) {
    const std::set<std::string_view> without_link = {
        "AxisParallelEllipsoid", "Schwefel1_2", "Schwefel2_26", "Michalewicz",   "Schwefel2_21",
        "Schwefel2_22",          "Himmelblau",  "SixHumpCamel", "Shekel5",       "Shekel7",
        "Shekel10",              "Easom",       "SchafferF6",   "Beale",         "SumOfDifferentPowers",
        "SchafferF7",            "RotatedHyperEllipsoid"};
    std::map<std::string_view, std::string_view> text;
    std::map<std::string_view, std::optional<std::string_view>> link;
    for (const ClassicFunction& f : classic_functions()) {
        SCOPED_TRACE(f.name);
        const BoxedProblem problem = f.make(f.default_dimensions);
        EXPECT_FALSE(problem->reference().empty());
        // The maps keep views that are read after the problem is destroyed at the end of this
        // pass, so the text behind reference() and reference_url() must outlive the object.
        text[f.name] = problem->reference();
        link[f.name] = problem->reference_url();
        if (without_link.contains(f.name)) {
            EXPECT_EQ(problem->reference_url(), std::nullopt);
        } else {
            // Stops the test when the link is absent, because the next line dereferences it.
            ASSERT_TRUE(problem->reference_url().has_value());
            EXPECT_TRUE(problem->reference_url()->starts_with("https://"));
        }
    }
    // Reaches 56 only if no two functions share a name, since a repeated name would overwrite its
    // entry.
    EXPECT_EQ(link.size(), 56u);
    // Functions that cite one source share its text (and its link).
    const std::vector<std::vector<std::string_view>> shared_texts = {
        {"Trid", "Zakharov"},
        {"Shekel5", "Shekel7", "Shekel10"},
        {"Hartmann3", "Hartmann6"},
        {"SchafferF6", "SchafferF7"},
        {"Booth", "Matyas", "ThreeHumpCamel"},
        {"Bohachevsky1", "Bohachevsky2", "Bohachevsky3"},
        {"Step", "Penalized1", "Penalized2"},
        {"HighConditionedElliptic", "Weierstrass"},
        {"BentCigar", "Discus", "DifferentPowers", "BucheRastrigin", "Katsuura"},
        {"SumOfDifferentPowers", "RotatedHyperEllipsoid", "AxisParallelEllipsoid"},
    };
    // Each member is compared with the first of its group. Two absent links count as equal, so the
    // Shekel group passes although none of its functions has a link.
    for (const auto& group : shared_texts) {
        for (std::string_view name : group) {
            EXPECT_EQ(text[name], text[group[0]]) << name;
            EXPECT_EQ(link[name], link[group[0]]) << name;
        }
    }
    // Some sources are cited differently but linked alike.
    EXPECT_EQ(link["ShekelFoxholes"], link["Sphere"]);
    EXPECT_EQ(link["Quartic"], link["Sphere"]);
    EXPECT_NE(text["Quartic"], text["Sphere"]);
    EXPECT_EQ(link["Kowalik"], link["Penalized1"]);
    EXPECT_NE(text["Kowalik"], text["Penalized1"]);
}

}  // namespace
}  // namespace quorlane::problems
