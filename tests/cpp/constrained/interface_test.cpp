// The Problem contract as the constrained problems keep it: names, tags and registry
// order, bounds, dimensions and constraint counts, what evaluate_with writes, the
// tolerance setting, broken invariants and citations; and the gear train's interface.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "constrained/constrained_test_support.hpp"
#include "internal_failure.hpp"
#include "problems/cec2006/member.hpp"
#include "problems/engineering/gear_train.hpp"

namespace quorlane::problems::interface_test {
namespace {

using test_support::build;
using test_support::same_bits;
using test_support::TestRandom;

// Parentheses pick vector's count constructor, so rep(3, 0, 10) is three equal ranges of 0 to 10.
std::vector<Bound> rep(std::size_t n, double low, double high) { return std::vector<Bound>(n, Bound{low, high}); }
// Takes the first list by value and appends to that copy, so calls can nest and the caller's
// second list is left alone.
std::vector<Bound> join(std::vector<Bound> a, const std::vector<Bound>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The expected interface of one registered problem. The counts are the lengths of the two lists
// that constraints returns, which can differ from what provides announces.
struct Shape {
    std::string_view name;
    std::string_view tag;
    std::size_t inequalities;
    std::size_t equalities;
    std::vector<Bound> bounds;
};

// The rows must stand in registry order, because the registry test pairs row i with entry i. A
// newly registered problem needs its row at the same position. The table is built on the first
// call and lives to the end of the program, so references into it stay valid.
const std::vector<Shape>& shapes() {
    // Limits are compared with ==, so each literal must be the very double the problem uses; the
    // tiny lower limits of G02 and G14 are not interchangeable with 0. Composed rows list the
    // genes in order: G01 is nine ranges of 0 to 1, three of 0 to 100 and one of 0 to 1, 13 genes
    // in all.
    static const std::vector<Shape> table = {
        {"G01", "g01", 9, 0, join(rep(9, 0, 1), join(rep(3, 0, 100), rep(1, 0, 1)))},
        {"G02", "g02", 2, 0, rep(20, 1.5e-154, 10)},
        {"G03", "g03", 0, 1, rep(10, 0, 1)},
        {"G04", "g04", 6, 0, {{78, 102}, {33, 45}, {27, 45}, {27, 45}, {27, 45}}},
        {"G05", "g05", 2, 3, {{0, 1200}, {0, 1200}, {-0.55, 0.55}, {-0.55, 0.55}}},
        {"G06", "g06", 2, 0, {{13, 100}, {0, 100}}},
        {"G07", "g07", 8, 0, rep(10, -10, 10)},
        {"G08", "g08", 2, 0, rep(2, 0, 10)},
        {"G09", "g09", 4, 0, rep(7, -10, 10)},
        {"G10", "g10", 6, 0, join({{100, 10000}, {1000, 10000}, {1000, 10000}}, rep(5, 10, 1000))},
        {"G11", "g11", 0, 1, rep(2, -1, 1)},
        {"G12", "g12", 1, 0, rep(3, 0, 10)},
        {"G13", "g13", 0, 3, join(rep(2, -2.3, 2.3), rep(3, -3.2, 3.2))},
        {"G14", "g14", 0, 3, rep(10, 0x1p-1022, 10)},
        {"G15", "g15", 0, 2, rep(3, 0, 10)},
        {"G16", "g16", 38, 0, {{704.4148, 906.3855}, {68.6, 288.88}, {0, 134.75}, {193, 287.0966}, {25, 84.1988}}},
        {"G17", "g17", 0, 4, {{0, 400}, {0, 1000}, {340, 420}, {340, 420}, {-1000, 1000}, {0, 0.5236}}},
        {"G18", "g18", 13, 0, join(rep(8, -10, 10), rep(1, 0, 20))},
        {"G19", "g19", 5, 0, rep(15, 0, 10)},
        {"G20", "g20", 6, 14, rep(24, 0, 10)},
        {"G21", "g21", 1, 5, {{0, 1000}, {0, 40}, {0, 40}, {100, 300}, {6.3, 6.7}, {5.9, 6.4}, {4.5, 6.25}}},
        {"G22", "g22", 1, 19,
         join({{0, 20000}, {0, 1e6}, {0, 1e6}, {0, 1e6}, {0, 4e7}, {0, 4e7}, {0, 4e7}, {100, 299.99},
               {100, 399.99}, {100.01, 300}, {100, 400}, {100, 600}, {0, 500}, {0, 500}, {0, 500}, {0.01, 300},
               {0.01, 400}},
              rep(5, -4.7, 6.25))},
        {"G23", "g23", 2, 4,
         {{0, 300}, {0, 300}, {0, 100}, {0, 200}, {0, 100}, {0, 300}, {0, 100}, {0, 200}, {0.01, 0.03}}},
        {"G24", "g24", 2, 0, {{0, 3}, {0, 4}}},
        {"WeldedBeam", "welded_beam", 7, 0, {{0.1, 2}, {0.1, 10}, {0.1, 10}, {0.1, 2}}},
        {"WeldedBeamRagsdell", "welded_beam_ragsdell", 5, 0, {{0.125, 10}, {0.1, 10}, {0.1, 10}, {0.1, 10}}},
        {"PressureVessel", "pressure_vessel", 4, 0, {{0.0625, 6.1875}, {0.0625, 6.1875}, {10, 200}, {10, 200}}},
        {"TensionCompressionSpring", "tension_compression_spring", 4, 0, {{0.05, 2}, {0.25, 1.3}, {2, 15}}},
        {"SpeedReducer", "speed_reducer", 11, 0,
         {{2.6, 3.6}, {0.7, 0.8}, {17, 28}, {7.3, 8.3}, {7.8, 8.3}, {2.9, 3.9}, {5, 5.5}}},
        {"ThreeBarTruss", "three_bar_truss", 3, 0, rep(2, 0, 1)},
        {"CantileverBeam", "cantilever_beam", 1, 0, rep(5, 0.01, 100)},
        {"CarSideImpact", "car_side_impact", 10, 0,
         {{0.5, 1.5}, {0.45, 1.35}, {0.5, 1.5}, {0.5, 1.5}, {0.875, 2.625}, {0.4, 1.2}, {0.4, 1.2}}},
    };
    return table;
}

TEST(ConstrainedInterface, RegistryOrderNamesBoundsAndCounts) {
    const auto entries = constrained_functions();
    // Fatal on purpose: with more entries than rows, the loop below would index past the end of
    // the table.
    ASSERT_EQ(entries.size(), shapes().size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Shape& s = shapes()[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(entries[i].name, s.name);
        EXPECT_EQ(entries[i].tag, s.tag);
        // Compares addresses, not contents: a lookup by tag or by name has to return the
        // registry's own element rather than a copy of it.
        EXPECT_EQ(find_constrained_function(s.tag), &entries[i]);
        EXPECT_EQ(find_constrained_function(s.name), &entries[i]);
        // Exactly the CEC 2006 members with equalities take the tolerance.
        EXPECT_EQ(entries[i].takes_tolerance, s.equalities > 0);
        // Built with the default tolerance, so the checks below see the problem as an ordinary
        // caller gets it.
        const BoxedProblem problem = make_default(entries[i]);
        EXPECT_EQ(problem->name(), s.name);
        EXPECT_TRUE(problem->minimize());
        EXPECT_EQ(problem->bounds().bounds(), s.bounds);
        const std::vector<double> x = test_support::golden_point(0.0, 1.0, s.bounds.size());
        std::vector<double> inside(x.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            // Turns a fraction of the range into a gene. A fraction of 0.5 on G05's third range,
            // -0.55 to 0.55, would give 0.
            inside[k] = s.bounds[k].low + (s.bounds[k].high - s.bounds[k].low) * x[k];
        }
        // The counts are read from a real evaluation of the constraints, so the lists themselves
        // are checked and not just an announced number.
        const ConstraintValues c = problem->constraints(inside);
        EXPECT_EQ(c.inequalities.size(), s.inequalities);
        EXPECT_EQ(c.equalities.size(), s.equalities);
        // Members with equalities announce no values, so a solver of inequalities alone
        // cannot overlook them.
        const Provides expected{s.equalities > 0 ? 0 : s.inequalities, false};
        // G01 with 9 inequalities and no equalities announces 9. G05 with 2 inequalities and 3
        // equalities announces 0, although constraints still returns both of its lists.
        EXPECT_EQ(problem->provides(), expected);
    }
    // The gear train has integer genes and is made through make_gear_train, so the lookup for this
    // registry must answer with a null pointer, as it does for an unconstrained problem.
    EXPECT_EQ(find_constrained_function("gear_train"), nullptr);
    EXPECT_EQ(find_constrained_function("sphere"), nullptr);
}

// evaluate_with gives exactly evaluate's pair; a problem announcing m values fills a
// slice of m with the inequality list of constraints (NaN included), one announcing none
// leaves every slice alone, and gradients and Jacobians are never touched.
TEST(ConstrainedInterface, EvaluateWithFillsOnlyTheAnnouncedValues) {
    // A marker value put in every slot beforehand; a slot that still equals it afterwards counts
    // as untouched.
    constexpr double leftover = 12345.678;
    TestRandom random(7);
    for (const ConstrainedFunction& entry : constrained_functions()) {
        SCOPED_TRACE(entry.name);
        const BoxedProblem problem = make_default(entry);
        const std::size_t m = problem->provides().inequalities;
        const std::size_t n = problem->bounds().len();
        // One ordinary point and one made of NaN genes, so both a normal and an invalid evaluation
        // go through the same comparison.
        std::vector<std::vector<double>> points = {test_support::random_inside(*problem, random),
                                                   std::vector<double>(n, std::numeric_limits<double>::quiet_NaN())};
        for (const std::vector<double>& x : points) {
            // A problem that announces nothing still gets three slots, since an empty slice could
            // not show a stray write.
            const std::size_t slots = m > 0 ? m : 3;
            // Made afresh for each point, so no values from the previous point can pass for new
            // ones. The Jacobian has one row of n slots per constraint slot: 9 * 13 = 117 for G01.
            std::vector<double> values(slots, leftover), gradient(n, leftover), jacobian(slots * n, leftover);
            ExtrasSlices extras;
            // The slices only view the vectors above, which therefore have to outlive the
            // evaluate_with call.
            extras.inequalities = std::span<double>(values);
            extras.gradient = std::span<double>(gradient);
            extras.jacobian = std::span<double>(jacobian);
            const Fitness with = problem->evaluate_with(x, extras);
            const Fitness plain = problem->evaluate(x);
            // Bits are compared because NaN is unequal to itself under ==, and the second point
            // makes the value NaN.
            EXPECT_TRUE(same_bits(with.value, plain.value));
            EXPECT_TRUE(same_bits(with.violation, plain.violation));
            // Asking for no extras at all must not change the value either.
            EXPECT_TRUE(same_bits(problem->evaluate_with(x, ExtrasSlices{}).value, plain.value));
            if (m > 0) {
                const std::vector<double> g = problem->constraints(x).inequalities;
                for (std::size_t k = 0; k < m; ++k) EXPECT_TRUE(same_bits(values[k], g[k])) << k;
            } else {
                // Plain equality is enough here: the marker is an ordinary number, and a NaN
                // written over it would compare unequal and fail.
                for (double v : values) EXPECT_EQ(v, leftover);
            }
            for (double v : gradient) EXPECT_EQ(v, leftover);
            for (double v : jacobian) EXPECT_EQ(v, leftover);
        }
    }
}

// A NaN gene that reaches a formula gives the invalid pair (NaN, 0); a feasible point
// whose active values are exactly 0 reports +0 violation.
TEST(ConstrainedInterface, InvalidAndFeasibleOutcomes) {
    for (const ConstrainedFunction& entry : constrained_functions()) {
        SCOPED_TRACE(entry.name);
        const BoxedProblem problem = make_default(entry);
        const Fitness f = problem->evaluate(std::vector<double>(problem->bounds().len(), std::nan("")));
        EXPECT_TRUE(std::isnan(f.value));
        // An ordinary comparison would accept -0 as well; the bit comparison insists on +0.
        EXPECT_TRUE(same_bits(f.violation, 0.0));
    }
    // G01 at its optimum: three inequalities exactly 0, three at -5, three exactly 0.
    const BoxedProblem g01 = build("G01");
    const std::vector<double> best = g01->optimum()->solutions.at(0);
    // The whole list is compared, so the order of the constraints is pinned along with their
    // values.
    EXPECT_EQ(g01->constraints(best).inequalities, (std::vector<double>{0, 0, 0, -5, -5, -5, 0, 0, 0}));
    const Fitness at_best = g01->evaluate(best);
    EXPECT_EQ(at_best.value, -15.0);
    EXPECT_TRUE(same_bits(at_best.violation, 0.0));
    // Products that come out -0 are reported +0.
    EXPECT_TRUE(same_bits(build("G18")->evaluate(std::vector<double>(9, 0.0)).value, 0.0));
    EXPECT_TRUE(same_bits(build("G24")->evaluate(std::vector<double>(2, 0.0)).value, 0.0));
}

// Constraint values come out as numbers everywhere inside the bounds, corners included,
// except where a formula itself is 0/0 there: G20 while x1..x12 or x13..x24 are all 0,
// the three-bar truss with both areas 0; those give the invalid evaluation.
TEST(ConstrainedInterface, NoNanConstraintValuesInsideTheBounds) {
    TestRandom random(123);
    for (const ConstrainedFunction& entry : constrained_functions()) {
        SCOPED_TRACE(entry.name);
        const BoxedProblem problem = make_default(entry);
        const Real real = problem->bounds();
        std::vector<std::vector<double>> points;
        // The low corner, the high corner and the centre of the box. For G24, with ranges 0 to 3
        // and 0 to 4, the centre is (1.5, 2).
        std::vector<double> low(real.len()), high(real.len()), middle(real.len());
        for (std::size_t k = 0; k < real.len(); ++k) {
            low[k] = real.bounds()[k].low;
            high[k] = real.bounds()[k].high;
            middle[k] = 0.5 * (low[k] + high[k]);
        }
        // For these two problems every lower limit is 0, so the low corner is the very point where
        // the formulas are 0/0. The loop over the two names further down checks it separately.
        if (entry.name != "G20" && entry.name != "ThreeBarTruss") points.push_back(low);
        points.push_back(high);
        points.push_back(middle);
        for (int i = 0; i < 2000; ++i) points.push_back(test_support::random_inside(*problem, random));
        for (const std::vector<double>& x : points) {
            const ConstraintValues c = problem->constraints(x);
            // Fatal assertions stop at the first NaN, where thousands of points could otherwise
            // repeat the same failure.
            for (double v : c.inequalities) ASSERT_FALSE(std::isnan(v));
            for (double v : c.equalities) ASSERT_FALSE(std::isnan(v));
            // Only the violation is checked, not the value: an objective may be NaN inside the
            // bounds while the constraints are numbers, as G08 shows at the end of this test.
            ASSERT_FALSE(std::isnan(problem->evaluate(x).violation));
        }
    }
    // The origin is the low corner left out above. The evaluation must turn the NaN constraints
    // into the pair (NaN, +0) and not let them leak into the violation.
    for (std::string_view name : {"G20", "ThreeBarTruss"}) {
        SCOPED_TRACE(name);
        const BoxedProblem problem = build(name);
        const std::vector<double> origin(problem->bounds().len(), 0.0);
        const Fitness f = problem->evaluate(origin);
        EXPECT_TRUE(std::isnan(f.value));
        EXPECT_TRUE(same_bits(f.violation, 0.0));
    }
    // G20 at the origin: h1..h12 are 0/0, the last two equalities are numbers.
    const ConstraintValues g20 = build("G20")->constraints(std::vector<double>(24, 0.0));
    for (std::size_t k = 0; k < 12; ++k) EXPECT_TRUE(std::isnan(g20.equalities[k]));
    // The list counts from 0, so indices 12 and 13 are the thirteenth and fourteenth equalities.
    EXPECT_EQ(g20.equalities[12], -1.0);
    EXPECT_EQ(g20.equalities[13], -1.671);
    // G08's objective is 0/0 on the bound x1 = 0, though its constraints are numbers.
    const Fitness g08 = build("G08")->evaluate(std::vector<double>{0.0, 5.0});
    EXPECT_TRUE(std::isnan(g08.value));
}

// Runs each tolerance through valid_tolerance and through the factory of every entry that takes
// one, so the two cannot disagree about what is allowed.
TEST(ConstrainedInterface, ToleranceSetting) {
    EXPECT_EQ(cec2006::default_tolerance, 0.0001);
    struct Case {
        double tolerance;
        bool valid;
        // How the rejected number is printed at the end of the failure message. For valid rows it
        // serves only as the trace label, which is why 1e300 can leave it empty.
        const char* shown;
    };
    // The edges of the rule: -0.0 passes because it compares equal to 0, 1e300 passes because it
    // is finite, and NaN and both infinities are refused.
    const Case cases[] = {
        {0.0001, true, "0.0001"},
        {0.0, true, "0"},
        {-0.0, true, "-0"},
        {1e300, true, ""},
        {-0.0001, false, "-0.0001"},
        {std::numeric_limits<double>::quiet_NaN(), false, "NaN"},
        {std::numeric_limits<double>::infinity(), false, "inf"},
        {-std::numeric_limits<double>::infinity(), false, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(cec2006::valid_tolerance(c.tolerance), c.valid);
        for (const ConstrainedFunction& entry : constrained_functions()) {
            // Entries without equalities ignore the argument, so an invalid tolerance would not
            // make them throw.
            if (!entry.takes_tolerance) continue;
            if (c.valid) {
                EXPECT_NO_THROW(entry.make(c.tolerance));
            } else {
                // Written out instead of using EXPECT_THROW because the message text is compared
                // too.
                try {
                    entry.make(c.tolerance);
                    // Reached only if make did not throw; without this line the missing exception
                    // would pass unnoticed.
                    ADD_FAILURE() << entry.name << " took an invalid tolerance";
                } catch (const InternalFailure& failure) {
                    // For -0.0001 the whole message has to end in "not -0.0001", so a change to
                    // the wording or to the number format shows up here.
                    EXPECT_EQ(std::string(failure.what()),
                              std::string("the equality tolerance is a finite number of at least 0, not ") + c.shown);
                }
            }
        }
    }
    // Members without equalities ignore the argument.
    EXPECT_NO_THROW(test_support::constrained("G01").make(std::numeric_limits<double>::quiet_NaN()));
}

// Records tied to the default tolerance appear only for exactly 0.0001; G16, G18, G19
// and G24 always have theirs.
TEST(ConstrainedInterface, StoredRecordsBelongToTheDefaultTolerance) {
    for (std::string_view name : {"G05", "G13", "G14", "G15", "G17", "G20", "G21", "G22", "G23"}) {
        SCOPED_TRACE(name);
        const ConstrainedFunction& entry = test_support::constrained(name);
        EXPECT_TRUE(entry.make(0.0001)->optimum().has_value());
        // The last value is the next double above 0.0001, so the test for the default must be
        // exact equality; a comparison with a margin would wrongly attach the record.
        for (double t : {0.0, -0.0, 0.001, 0.00010000000000000002}) EXPECT_FALSE(entry.make(t)->optimum().has_value());
    }
    for (std::string_view name : {"G16", "G18", "G19", "G24"}) EXPECT_TRUE(build(name)->optimum().has_value());
}

TEST(ConstrainedInterface, ShortGenomesAreBrokenInvariants) {
    for (const ConstrainedFunction& entry : constrained_functions()) {
        SCOPED_TRACE(entry.name);
        const BoxedProblem problem = make_default(entry);
        // One gene too few, which is the closest miss: G24 gets a single gene instead of two.
        const std::vector<double> short_point(problem->bounds().len() - 1, 1.0);
        EXPECT_THROW(problem->evaluate(short_point), InternalFailure);
        EXPECT_THROW(problem->constraints(short_point), InternalFailure);
        EXPECT_THROW(problem->evaluate_with(short_point, ExtrasSlices{}), InternalFailure);
        // Genes beyond the problem's are never read.
        std::vector<double> inside = test_support::golden_point(0.0, 1.0, problem->bounds().len());
        for (std::size_t k = 0; k < inside.size(); ++k) {
            const Bound b = problem->bounds().bounds()[k];
            // Maps the fractions into the bounds, so that the longer genome and the wrong slice
            // below are tested at an otherwise valid point.
            inside[k] = b.low + (b.high - b.low) * inside[k];
        }
        std::vector<double> longer = inside;
        // The surplus gene is NaN so that reading it into the objective would spoil the value and
        // break the equality below.
        longer.push_back(std::nan(""));
        EXPECT_TRUE(same_bits(problem->evaluate(longer).value, problem->evaluate(inside).value));
        const std::size_t m = problem->provides().inequalities;
        if (m > 0) {
            // One slot more than announced, 10 instead of 9 for G01. The slice has to match the
            // count exactly; extra room is refused. Problems that announce nothing are skipped
            // because they leave a slice of any size alone.
            std::vector<double> wrong(m + 1);
            ExtrasSlices extras;
            extras.inequalities = std::span<double>(wrong);
            EXPECT_THROW(problem->evaluate_with(inside, extras), InternalFailure);
        }
    }
    // The integer problem keeps the same rule: three teeth counts where it needs four.
    EXPECT_THROW(engineering::GearTrain().evaluate(std::vector<std::int64_t>{16, 19, 43}), InternalFailure);
}

TEST(ConstrainedInterface, Citations) {
    // The set keeps views, not copies, while each problem is destroyed at the end of its loop
    // pass. The texts behind reference therefore have to outlive the problem object.
    std::set<std::string_view> texts;
    for (const ConstrainedFunction& entry : constrained_functions()) {
        SCOPED_TRACE(entry.name);
        const BoxedProblem problem = make_default(entry);
        const std::string_view text = problem->reference();
        const std::optional<std::string_view> url = problem->reference_url();
        // The first letter separates the two families, which works only while no engineering
        // problem in this registry has a name starting with G.
        if (entry.name.front() == 'G') {
            EXPECT_NE(text.find(" (2006). Problem Definitions and Evaluation Criteria for the CEC 2006 Special "
                                "Session on Constrained Real-Parameter Optimization. Technical report, Nanyang "
                                "Technological University, Singapore."),
                      std::string_view::npos);
            EXPECT_TRUE(url.has_value());
            // The CEC 2006 members share one citation and one link, so each is compared with
            // G01's.
            EXPECT_EQ(text, build("G01")->reference());
            EXPECT_EQ(url, build("G01")->reference_url());
        } else {
            texts.insert(text);
            // Three engineering sources have no link; a new problem without one has to be added to
            // this condition.
            const bool has_doi = entry.name != "WeldedBeam" && entry.name != "TensionCompressionSpring" &&
                                 entry.name != "ThreeBarTruss";
            EXPECT_EQ(url.has_value(), has_doi);
            if (url) {
                // 16 is the length of the expected prefix.
                EXPECT_EQ(url->substr(0, 16), "https://doi.org/");
            }
        }
    }
    // One distinct text for each of the eight engineering problems, so two of them sharing a
    // citation by mistake would lower the count.
    EXPECT_EQ(texts.size(), 8u);
    const BoxedProblem vessel = build("PressureVessel");
    EXPECT_EQ(vessel->reference_url(), "https://doi.org/10.1115/1.2912596");
    EXPECT_NE(vessel->reference().find(" (1990). Nonlinear integer and discrete programming in mechanical design "
                                       "optimization. Journal of Mechanical Design 112(2): 223-229."),
              std::string_view::npos);
    EXPECT_EQ(build("SpeedReducer")->reference_url(), "https://doi.org/10.1016/0022-2569(70)90064-9");
    EXPECT_EQ(build("WeldedBeamRagsdell")->reference_url(), "https://doi.org/10.1115/1.3438995");
    EXPECT_EQ(build("CantileverBeam")->reference_url(), "https://doi.org/10.1002/nme.1620230307");
    EXPECT_EQ(build("CarSideImpact")->reference_url(), "https://doi.org/10.1504/IJVD.2001.005210");
    const engineering::GearTrain train;
    // The gear train and the pressure vessel cite the same paper, so their text and link must stay
    // equal.
    EXPECT_EQ(train.reference(), vessel->reference());
    EXPECT_EQ(train.reference_url(), vessel->reference_url());
}

// The gear train is outside the constrained registry, so the loops above never reach it and its
// interface is checked here by itself.
TEST(ConstrainedInterface, GearTrain) {
    const BoxedIntegerProblem train = make_gear_train();
    EXPECT_EQ(train->name(), "GearTrain");
    EXPECT_TRUE(train->minimize());
    EXPECT_EQ(train->bounds().bounds(), std::vector<IntegerBound>(4, IntegerBound{12, 60}));
    // Swapping the teeth of a driver pair or a driven pair leaves the ratio alone.
    const double v = train->evaluate(std::vector<std::int64_t>{20, 30, 40, 50}).value;
    EXPECT_EQ(train->evaluate(std::vector<std::int64_t>{30, 20, 40, 50}).value, v);
    EXPECT_EQ(train->evaluate(std::vector<std::int64_t>{20, 30, 50, 40}).value, v);
    // The squared distance of the ratio 0.3 from the target 1 / 6.931, about 0.0242. The
    // comparison is exact, so the formula must round in the same way as this expression.
    EXPECT_EQ(v, (0.14427932477276006 - 600.0 / 2000.0) * (0.14427932477276006 - 600.0 / 2000.0));
    // Outside the bounds: n / 0 is an infinite value, 0 / 0 the invalid evaluation;
    // products that overflow wrap rather than trap.
    const Fitness infinite = train->evaluate(std::vector<std::int64_t>{2, 3, 0, 5});
    EXPECT_EQ(infinite.value, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(same_bits(infinite.violation, 0.0));
    const Fitness invalid = train->evaluate(std::vector<std::int64_t>{0, 3, 0, 5});
    EXPECT_TRUE(std::isnan(invalid.value));
    EXPECT_TRUE(same_bits(invalid.violation, 0.0));
    // The square of the largest 64-bit integer is 1 modulo 2^64, so a wrapped product gives the
    // ratio 1 / 15. The check asks only that the value is not NaN.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    EXPECT_FALSE(std::isnan(train->evaluate(std::vector<std::int64_t>{big, big, 3, 5}).value));
}

}  // namespace
}  // namespace quorlane::problems
