/*
 * Checks when a stop condition ends a run and which reason it gives. Conditions form a tree:
 * leaves compare one figure of a `Progress` snapshot with a limit, and any-of and all-of nodes
 * combine their members. Most tests are tables whose rows pair a condition with the expected
 * answer and a text that names the row on failure. Besides the check itself they cover validation,
 * joining with `or_`, the questions asked about a whole tree, and the stall rule that builds on
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/stop_condition.hpp"

namespace quorlane::engine::stop_condition_test {
namespace {

using C = StopCondition;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The best fitness is not set here, so conditions that look at it need `with_best` or their own
// snapshot.
Progress at(std::uint64_t generation, std::uint64_t evaluations = 0, Duration elapsed = {},
            std::uint64_t last_improvement = 0) {
    Progress p;
    p.generation = generation;
    p.evaluations = evaluations;
    p.elapsed = elapsed;
    p.last_improvement = last_improvement;
    return p;
}

Progress with_best(double value, double violation, bool minimize) {
    Progress p;
    p.best = Fitness{value, violation};
    p.minimize = minimize;
    return p;
}

// Turns an empty result into "none", so a table row can state a stop and its absence in the same
// column.
std::string reason_text(std::optional<StopReason> reason) {
    return reason ? std::string(stop_reason_name(*reason)) : std::string("none");
}

TEST(StopCondition, LeavesAndCombinations) {
    const Duration two_s{2, 0};
    struct Case {
        const char* why;
        StopCondition condition;
        Progress progress;
        const char* reason;
    };
    // Limits are inclusive: 100 evaluations reach a limit of 100, 99 do not. Time compares seconds
    // and then nanoseconds, so 2 s passes 1.999999999 s but not 2 s plus 1 ns. Stagnation counts
    // generations since the last improvement: 10 - 7 = 3 reaches 3, 10 - 8 = 2 does not, and an
    // improvement at 5 seen from generation 2 counts as 0, where an unsigned difference would wrap
    // to a huge number. An empty all-of does not hold, although logic alone would call it true.
    const Case cases[] = {
        {"generations reached", C::generations(5), at(5), "generations"},
        {"generations not yet", C::generations(5), at(4), "none"},
        {"zero generations hold at once", C::generations(0), at(0), "generations"},
        {"evaluations reached", C::evaluations(100), at(0, 100), "evaluations"},
        {"evaluations not yet", C::evaluations(100), at(9, 99), "none"},
        {"zero evaluations hold at once", C::evaluations(0), at(0, 0), "evaluations"},
        {"time by seconds", C::time({1, 999999999}), at(0, 0, two_s), "time"},
        {"time by nanoseconds", C::time({2, 1}), at(0, 0, two_s), "none"},
        {"zero time holds at once", C::time({}), at(0), "time"},
        {"stagnation reached", C::stagnation(3), at(10, 0, {}, 7), "stagnation"},
        {"stagnation not yet", C::stagnation(3), at(10, 0, {}, 8), "none"},
        {"improvement after generation counts 0", C::stagnation(1), at(2, 0, {}, 5), "none"},
        {"custom true", C::custom([](const Progress& p) { return p.generation == 4; }), at(4), "other"},
        {"custom false", C::custom([](const Progress& p) { return p.generation == 4; }), at(3), "none"},
        {"empty any", C::any({}), at(100, 100), "none"},
        {"empty all", C::all({}), at(100, 100), "none"},
        {"any gives its first member's reason", C::any({C::time({10, 0}), C::generations(5)}),
         at(7, 0, {11, 0}), "time"},
        {"any skips members that do not hold", C::any({C::time({10, 0}), C::generations(5)}), at(7), "generations"},
        {"all gives the last member's reason", C::all({C::generations(5), C::time({1, 0})}), at(7, 0, two_s), "time"},
        {"all needs every member", C::all({C::generations(5), C::time({1, 0})}), at(7), "none"},
        {"nested", C::any({C::all({C::generations(2), C::evaluations(10)}), C::stagnation(50)}), at(3, 10),
         "evaluations"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_text(c.condition.check(c.progress)), c.reason) << c.why;
}

TEST(StopCondition, TargetNeedsAFeasibleNumericBest) {
    struct Case {
        const char* why;
        double target;
        std::optional<Fitness> best;
        bool minimize;
        bool reached;
    };
    // The target is inclusive in both directions: a best of 1.0 reaches 1.0 whether minimising or
    // maximising. A violation of 0.1 blocks even a better value, and a NaN best reaches nothing in
    // either direction. Infinities compare as usual, so minimising towards +inf is met by 1e308
    // while maximising is not.
    const Case cases[] = {
        {"no best", 1.0, std::nullopt, true, false},
        {"equal value, minimising", 1.0, Fitness{1.0, 0.0}, true, true},
        {"better value but infeasible", 1.0, Fitness{0.5, 0.1}, true, false},
        {"NaN best", 1.0, Fitness{nan, 0.0}, true, false},
        {"NaN best, maximising", 1.0, Fitness{nan, 0.0}, false, false},
        {"worse value, minimising", 1.0, Fitness{1.5, 0.0}, true, false},
        {"equal value, maximising", 1.0, Fitness{1.0, 0.0}, false, true},
        {"worse value, maximising", 1.0, Fitness{0.99, 0.0}, false, false},
        {"negative zero target is zero", -0.0, Fitness{0.0, 0.0}, true, true},
        {"negative zero target is zero, maximising", -0.0, Fitness{0.0, 0.0}, false, true},
        {"infinite best is an ordinary number", 1e300, Fitness{-inf, 0.0}, true, true},
        {"infinite target", inf, Fitness{1e308, 0.0}, true, true},
        {"infinite target not reached when maximising", inf, Fitness{1e308, 0.0}, false, false},
    };
    for (const Case& c : cases) {
        Progress p;
        p.best = c.best;
        p.minimize = c.minimize;
        const std::optional<StopReason> reason = C::target(c.target).check(p);
        EXPECT_EQ(reason_text(reason), c.reached ? "target" : "none") << c.why;
    }
    // A target reached by its value alone still waits for feasibility.
    EXPECT_FALSE(C::target(1.0).check(with_best(0.0, 1e-300, true)));
}

TEST(StopCondition, ValidateRefusesNanTargetAndZeroStagnationDepthFirst) {
    struct Case {
        const char* why;
        StopCondition condition;
        const char* message;  // empty: valid
    };
    // Validation walks the tree in list order and enters a nested list before going on to its next
    // sibling. In the sibling row the NaN target two levels down is therefore reported ahead of
    // the zero stagnation beside its parent. Limits of 0 pass for generations, evaluations and
    // time, since those simply hold at once.
    const Case cases[] = {
        {"nan target", C::target(nan), "invalid setting `stop_when`: the target is NaN"},
        {"zero stagnation", C::stagnation(0), "invalid setting `stop_when`: stagnation must be at least 1 generation"},
        {"nested nan target", C::any({C::generations(3), C::all({C::time({}), C::target(nan)})}),
         "invalid setting `stop_when`: the target is NaN"},
        {"first error in list order",
         C::all({C::generations(1), C::stagnation(0), C::target(nan)}),
         "invalid setting `stop_when`: stagnation must be at least 1 generation"},
        {"depth first: a nested error before a later sibling",
         C::any({C::any({C::target(nan)}), C::stagnation(0)}), "invalid setting `stop_when`: the target is NaN"},
        {"zero counts and time are valid", C::any({C::generations(0), C::evaluations(0), C::time({})}), ""},
        {"empty lists are valid", C::all({C::any({}), C::all({})}), ""},
        {"infinite target is valid", C::target(-inf), ""},
        {"custom is valid", C::custom([](const Progress&) { return false; }), ""},
    };
    for (const Case& c : cases) {
        Status status = c.condition.validate();
        if (*c.message == '\0') {
            EXPECT_TRUE(status.has_value()) << c.why;
        } else {
            // An assertion rather than an expectation, because the next lines read the error,
            // which exists only if validation failed.
            ASSERT_FALSE(status.has_value()) << c.why;
            EXPECT_EQ(status.error().kind(), Error::Kind::InvalidSetting) << c.why;
            EXPECT_EQ(status.error().message(), c.message) << c.why;
        }
    }
}

TEST(StopCondition, OrAppendsToAnExistingAnyWithoutFlattening) {
    // The first operand is a leaf, so a new any-of is made around both. Order is kept, since the
    // first member that holds supplies the reason.
    C joined = C::or_(C::generations(3), C::time({1, 0}));
    ASSERT_EQ(joined.kind(), C::Kind::Any);
    ASSERT_EQ(joined.members().size(), 2u);
    EXPECT_EQ(joined.members()[0].kind(), C::Kind::Generations);
    EXPECT_EQ(joined.members()[1].kind(), C::Kind::Time);

    // An any-of in first place takes the new condition as a further member: the count goes from 2
    // to 3 instead of nesting the old node in a new one.
    joined = C::or_(std::move(joined), C::evaluations(9));
    ASSERT_EQ(joined.members().size(), 3u);
    EXPECT_EQ(joined.members()[2].kind(), C::Kind::Evaluations);

    // An any-of given second becomes one member.
    joined = C::or_(std::move(joined), C::any({C::stagnation(2), C::target(0.0)}));
    ASSERT_EQ(joined.members().size(), 4u);
    EXPECT_EQ(joined.members()[3].kind(), C::Kind::Any);
    EXPECT_EQ(joined.members()[3].members().size(), 2u);

    // An all-of first is wrapped, not appended to.
    C wrapped = C::or_(C::all({C::generations(1)}), C::generations(2));
    ASSERT_EQ(wrapped.kind(), C::Kind::Any);
    // Appending to the all-of would have made generation 2 an additional demand instead of an
    // alternative, so the node has to be wrapped.
    EXPECT_EQ(wrapped.members()[0].kind(), C::Kind::All);

    // Joined in the order generations, evaluations: both hold, the first added wins.
    EXPECT_EQ(C::or_(C::generations(1), C::evaluations(1)).check(at(5, 5)), StopReason::Generations);
}

TEST(StopCondition, HasTargetAndNeedsEvaluations) {
    struct Case {
        const char* why;
        StopCondition condition;
        bool has_target;
        bool needs_evaluations;
    };
    // `has_target` finds a target at any depth. `needs_evaluations` asks whether the condition can
    // be met without evaluations going on: an any-of needs them if every member does, an all-of if
    // at least one does. So evaluations beside time gives false under any-of and true under
    // all-of. The same rule over no members yields true for the empty any-of and false for the
    // empty all-of.
    const Case cases[] = {
        {"target", C::target(1.0), true, true},
        {"evaluations", C::evaluations(5), false, true},
        {"generations", C::generations(5), false, false},
        {"time", C::time({1, 0}), false, false},
        {"stagnation", C::stagnation(5), false, false},
        {"custom", C::custom([](const Progress&) { return true; }), false, false},
        {"empty any", C::any({}), false, true},
        {"empty all", C::all({}), false, false},
        {"any of evaluations and time", C::any({C::evaluations(100), C::time({60, 0})}), false, false},
        {"any of target and evaluations", C::any({C::target(0.0), C::evaluations(100)}), true, true},
        {"all of evaluations and time", C::all({C::evaluations(100), C::time({60, 0})}), false, true},
        {"target nested beside generations", C::any({C::generations(4), C::all({C::target(2.0)})}), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.condition.has_target(), c.has_target) << c.why;
        EXPECT_EQ(c.condition.needs_evaluations(), c.needs_evaluations) << c.why;
    }
}

TEST(StopCondition, StallCheck) {
    const C evaluations = C::evaluations(100);
    const C any = C::any({C::evaluations(100), C::time({60, 0})});
    const C all = C::all({C::evaluations(100), C::time({60, 0})});
    // The second argument has to reach 10000 before a run counts as stalled, and then only if its
    // condition needs evaluations. A run without a condition, passed as null, is not reported as
    // stalled.
    EXPECT_FALSE(stall_check(&evaluations, 9999));
    EXPECT_EQ(stall_check(&evaluations, 10000), StopReason::Stalled);
    EXPECT_EQ(stall_check(&evaluations, 123456), StopReason::Stalled);
    EXPECT_FALSE(stall_check(&any, 10000));  // the time limit can still end the run
    EXPECT_EQ(stall_check(&all, 10000), StopReason::Stalled);
    EXPECT_FALSE(stall_check(nullptr, 10000));
}

TEST(StopCondition, CustomPredicateIsSharedBetweenCopies) {
    int calls = 0;
    // The predicate is true on its second call alone. The check on `original` uses up the first
    // call and the one on `copy` makes the second, so the two must advance the same counter.
    C original = C::custom([&calls](const Progress&) { return ++calls == 2; });
    C copy = original;
    EXPECT_FALSE(original.check(at(0)));
    EXPECT_EQ(copy.check(at(0)), StopReason::Other);
    EXPECT_EQ(calls, 2);
}

TEST(StopReason, ResultStrings) {
    // The position in this list is the numeric code of the reason, so reordering the enumerators
    // or inserting one in the middle breaks the test.
    const char* names[] = {"target", "generations", "evaluations", "time", "stagnation",
                           "other",  "aborted",     "stalled",     "converged"};
    for (int code = 0; code < 9; ++code) EXPECT_EQ(stop_reason_name(static_cast<StopReason>(code)), names[code]);
}

}  // namespace
}  // namespace quorlane::engine
