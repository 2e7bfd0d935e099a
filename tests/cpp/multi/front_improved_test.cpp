/*
 * Checks the test for progress between two fronts: it holds when some new point is neither the
 * same as an old point nor dominated by one. The tables cover objective senses, constraint
 * violations, invalid points and NaN, and the last test repeats a set of comparisons with constant
 * objectives added.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "config/enums.hpp"
#include "multi/pareto/front_improved.hpp"

namespace quorlane::multi::pareto::front_improved_test {
namespace {

using config::Objective;
constexpr auto Min = Objective::Minimize;
constexpr auto Max = Objective::Maximize;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A violation of 0, the default, makes the point feasible.
MultiFitness<2> p(double a, double b, double violation = 0) { return {{a, b}, violation}; }
const MultiFitness<2> bad = MultiFitness<2>::invalid();

TEST(FrontImproved, WorkedCases) {
    struct Case {
        std::vector<MultiFitness<2>> fresh, old;
        std::array<Objective, 2> senses;
        bool improved;
        const char* why;
    };
    // Violation is compared before the values: (9, 9) with violation 0.5 beats (0, 0) with
    // violation 1. Under (Max, Min), (0, 1) is worse than (1, 1) in the first value and equal in
    // the second, so it is dominated. Where a case has several new points, one uncovered point is
    // enough for true.
    const Case cases[] = {
        {{}, {}, {Min, Min}, false, "no new points, no old points"},
        {{}, {p(1, 1)}, {Min, Min}, false, "no new points"},
        {{p(1, 1)}, {}, {Min, Min}, true, "new points, no old points"},
        {{p(1, 2), p(2, 1)}, {p(1, 2), p(2, 1)}, {Min, Min}, false, "unchanged"},
        {{p(2, 1), p(1, 2)}, {p(1, 2), p(2, 1)}, {Min, Min}, false, "the same points in another order"},
        {{p(0.0, 1)}, {p(-0.0, 1)}, {Min, Min}, false, "0 and -0 are the same"},
        {{p(0, 1)}, {p(1, 1)}, {Max, Min}, false, "dominated under the senses"},
        {{p(2, 1)}, {p(1, 1)}, {Max, Min}, true, "better in a maximised objective"},
        {{p(1, 1), p(0, 1)}, {p(1, 1)}, {Max, Min}, false, "the same, then dominated"},
        {{p(5, 5)}, {p(0, 0, 0.5), p(1, 1, 2)}, {Min, Min}, true, "feasible against infeasible old points"},
        {{p(0, 0, 1)}, {p(9, 9, 0.5)}, {Min, Min}, false, "a smaller violation dominates"},
        {{p(0, 0, 1)}, {bad}, {Min, Min}, true, "an invalid old point dominates nothing"},
        {{p(0, 0, 1)}, {p(1, 1, 1)}, {Min, Min}, true, "equal positive violations: no dominance"},
        {{bad}, {p(9, 9, 3)}, {Min, Min}, false, "any valid old point dominates an invalid new one"},
        {{bad}, {bad}, {Min, Min}, false, "two invalid points are the same"},
        {{bad, p(1, 1)}, {bad}, {Min, Min}, true, "the valid new point is undominated"},
        {{p(1, nan)}, {p(1, nan)}, {Min, Min}, true, "a NaN past the first value makes points differ"},
        {{p(2, 2)}, {p(1, nan)}, {Min, Min}, false, "a NaN counts as no worse, so the old point dominates"},
        {{p(3, 3), p(1, 1)}, {p(1, 1), p(2, 2)}, {Min, Min}, false, "dominated, then the same as the old point at the cursor"},
    };
    for (const auto& c : cases) EXPECT_EQ(front_improved<2>(c.fresh, c.old, c.senses), c.improved) << c.why;
}

TEST(FrontImproved, SamePoint) {
    struct Case {
        MultiFitness<2> a, b;
        bool same;
    };
    // Two invalid points count as the same, yet (1, NaN) is not the same as itself, since NaN
    // compares unequal. The violation is part of the identity too: equal values with violations
    // 0.5 and 0.25 differ.
    const Case cases[] = {
        {bad, bad, true},           {bad, p(1, 1), false},         {p(1, 1), bad, false},
        {p(0.0, 1), p(-0.0, 1), true}, {p(1, 1, 0.5), p(1, 1, 0.25), false}, {p(1, nan), p(1, nan), false},
        {p(1, 2), p(1, 2), true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_point<2>(c.a, c.b), c.same);
}

TEST(FrontImproved, EveryKCopyAgreesOnPaddedPoints) {
    auto pad = [](const MultiFitness<2>& q) {
        MultiFitness<5> r;
        // The real values go to positions 0 and 2, which carry the senses Max and Min in the call
        // below. The constant 3 elsewhere is equal for all valid points, so it can neither cause
        // nor prevent dominance.
        r.values = {q.values[0], 3.0, q.values[1], 3.0, 3.0};
        // An invalid point gets NaN throughout, so that the padding does not leave ordinary
        // numbers in it.
        if (q.is_invalid()) r.values.fill(nan);
        r.violation = q.violation;
        return r;
    };
    const std::vector<std::vector<MultiFitness<2>>> sets{
        {p(1, 1)}, {p(0, 1)}, {p(2, 1)}, {p(1, 1), p(0, 1)}, {bad}, {p(0, 0, 1)}, {p(3, 0), p(1, 1)}};
    // Each set meets each other set in both roles, and itself. The order matters: (2, 1) improves
    // on (1, 1) when the first value is maximised, but not the reverse.
    for (const auto& fresh : sets)
        for (const auto& old : sets) {
            std::vector<MultiFitness<5>> f5, o5;
            for (const auto& q : fresh) f5.push_back(pad(q));
            for (const auto& q : old) o5.push_back(pad(q));
            EXPECT_EQ(front_improved<5>(f5, o5, std::array{Max, Min, Min, Max, Min}),
                      front_improved<2>(fresh, old, std::array{Max, Min}));
        }
}

}  // namespace
}  // namespace quorlane::multi::pareto
