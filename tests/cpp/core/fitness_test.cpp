/*
 * Turns raw objective values and constraint violations into fitness records and checks how those
 * records are validated, ordered, printed and collected in batches. Numbers go in through create,
 * or through an outcome whose check gives either a record or an error with a kind and a message.
 * Tables of literal cases drive several of the tests, so a new edge case is usually one more row.
 * Where the sign of a zero matters, doubles are compared by bit pattern.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "fitness.hpp"
#include "internal_failure.hpp"

namespace quorlane::fitness_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares representations, so -0.0 and 0.0 differ while a NaN matches another NaN with the same
// bits; == would give the opposite answer in both cases.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(Fitness, CreateValidatesViolationFirstAndClearsNegativeZero) {
    struct Case {
        double value, violation;
        const char* error;  // nullptr: accepted, with value + 0 and violation + 0
    };
    const Case cases[] = {
        {1, -0.0, nullptr},
        {-0.0, 0, nullptr},
        {inf, inf, nullptr},
        {-inf, 0, nullptr},
        {nan, -1, "invalid fitness: a constraint violation can't be negative, got -1"},  // violation tested first
        {1, -0.5, "invalid fitness: a constraint violation can't be negative, got -0.5"},
        {1, -1e-7, "invalid fitness: a constraint violation can't be negative, got -0.0000001"},
        {1, -inf, "invalid fitness: a constraint violation can't be negative, got -inf"},
        {nan, 0, "fitness value is NaN"},
        {1, nan, "fitness value is NaN"},
    };
    for (const Case& c : cases) {
        auto made = Fitness::create(c.value, c.violation);
        if (c.error) {
            // The ASSERT leaves the test here, so error() below is never read from a success.
            ASSERT_FALSE(made) << c.error;
            EXPECT_EQ(made.error().message(), c.error);
        } else {
            ASSERT_TRUE(made) << c.value;
            // Adding 0.0 turns -0.0 into +0.0 and leaves other accepted values, infinities
            // included, as they are, so one expression gives the expected bits for each accepted
            // row.
            EXPECT_TRUE(same_bits(made->value, c.value + 0.0));
            EXPECT_TRUE(same_bits(made->violation, c.violation + 0.0));
            // -inf is accepted and keeps its sign, so the sign bit is refused only on a zero. An
            // accepted violation is never below zero, so its check needs no such exception.
            EXPECT_FALSE(std::signbit(made->value) && made->value == 0);
            EXPECT_FALSE(std::signbit(made->violation));
        }
    }
}

TEST(Fitness, MultiObjectiveRecords) {
    auto nan_middle = MultiFitness::create({1, nan, 2}, 0);
    ASSERT_FALSE(nan_middle);
    EXPECT_EQ(nan_middle.error().kind(), Error::Kind::NanFitness);
    const auto invalid = MultiFitness::new_or_invalid({1, nan, 2}, 0);
    // One NaN objective spoils the whole record: 1 and 2 become NaN as well, while the violation
    // stays a plain +0.
    for (double v : invalid.values) EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(same_bits(invalid.violation, 0.0));
    // The violation decides first, as for one objective.
    auto negative = MultiFitness::create({nan, nan}, -2);
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().kind(), Error::Kind::InvalidFitness);
    // Six is the largest count, and an infinite objective is accepted; only the negative zeros
    // change.
    auto ok = MultiFitness::create({-0.0, 1, 2, 3, 4, inf}, -0.0);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(same_bits(ok->values[0], 0.0));
    EXPECT_TRUE(same_bits(ok->violation, 0.0));
}

// The objective count travels with the record: an invalid record and the outcome of a
// failed evaluation keep it, slots past it take no part in equality, and a count
// outside 2 to 6 is the caller's fault.
TEST(Fitness, MultiObjectiveCount) {
    EXPECT_EQ(MultiFitness::invalid(4).objectives(), 4u);
    EXPECT_EQ(MultiFitness::new_or_invalid({1, nan, 2}, 0).objectives(), 3u);
    // Checking an invalid outcome succeeds and gives an invalid record, so a caller has to ask
    // is_invalid() and can't rely on the result being present.
    const auto failed = MultiFitnessOutcome::invalid(5).check();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->is_invalid());
    EXPECT_EQ(failed->objectives(), 5u);

    MultiFitness::Values a{1, 2}, b{1, 2};
    b.data()[4] = 9;  // past the count
    EXPECT_TRUE(a == b);
    // The count itself is compared: {1, 2} and {1, 2, 0} agree on their first two slots and still
    // differ.
    EXPECT_FALSE(a == (MultiFitness::Values{1, 2, 0}));

    for (std::size_t count : {0, 1, 7}) EXPECT_THROW(MultiFitness::invalid(count), InternalFailure) << count;
    // A wrong count throws, unlike a NaN or a negative violation, which come back as an error in
    // the result.
    EXPECT_THROW((void)MultiFitness::create({1.0}, 0), InternalFailure);
    EXPECT_THROW((MultiFitness::Values{1, 2, 3, 4, 5, 6, 7}), InternalFailure);

    // A run-time count becomes a template argument: k = 4 calls the lambda with K = 4 as a
    // compile-time constant.
    for (std::size_t k = 2; k <= 6; ++k) EXPECT_EQ(with_objective_count(k, []<std::size_t K>() { return K; }), k);
    EXPECT_THROW(with_objective_count(7, []<std::size_t K>() { return K; }), InternalFailure);
}

TEST(Fitness, OutcomeChecks) {
    struct Case {
        FitnessOutcome outcome;
        bool ok;
        // Read only when ok is false, as value and violation are only when it is true; the fields
        // a row doesn't use are fillers.
        Error::Kind error;
        double value, violation;
    };
    const Case cases[] = {
        {FitnessOutcome::score(-0.0), true, {}, 0.0, 0.0},
        {FitnessOutcome::score(nan), false, Error::Kind::NanFitness, 0, 0},
        {FitnessOutcome::constrained(3, 0.5), true, {}, 3, 0.5},
        {FitnessOutcome::constrained(nan, -1), false, Error::Kind::InvalidFitness, 0, 0},
        {FitnessOutcome::invalid(), true, {}, nan, 0.0},  // a valid result, not an error
        {FitnessOutcome::ready(Fitness{2, -0.0}), true, {}, 2, -0.0},  // taken unchanged, -0 kept
    };
    for (const Case& c : cases) {
        auto checked = c.outcome.check();
        ASSERT_EQ(checked.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(checked.error().kind(), c.error);
            continue;
        }
        // The second half accepts a NaN with any payload, which a comparison of bits alone would
        // not.
        EXPECT_TRUE(same_bits(checked->value, c.value) || (std::isnan(c.value) && std::isnan(checked->value)));
        // Bits are needed to tell the ready row, where the violation stays -0, from the score
        // rows, where it is +0.
        EXPECT_TRUE(same_bits(checked->violation, c.violation));
    }
    auto multi = MultiFitnessOutcome::score({1, nan}).check();
    ASSERT_FALSE(multi);
    EXPECT_EQ(multi.error().kind(), Error::Kind::NanFitness);
}

TEST(Fitness, BatchKeepsOneEntryPerOutcome) {
    const FitnessOutcome outcomes[] = {FitnessOutcome::score(1), FitnessOutcome::score(nan),
                                       FitnessOutcome::invalid(), FitnessOutcome::constrained(2, 1)};
    std::vector<Result<Fitness>> results;
    // An entry is put in first to tell appending from overwriting: four outcomes must make 1 + 4 =
    // 5 results.
    results.push_back(Fitness{9, 0});
    evaluations_from_batch<Fitness>(outcomes, results);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0]->value, 9);  // earlier entries stay
    EXPECT_EQ(results[1]->value, 1);
    // The NaN score becomes an error in its own slot and doesn't stop the batch, so results[i + 1]
    // still belongs to outcomes[i].
    EXPECT_FALSE(results[2]);
    EXPECT_TRUE(results[3]->is_invalid());
    EXPECT_EQ(results[4]->violation, 1);
}

TEST(Fitness, ConstraintViolation) {
    struct Case {
        std::vector<double> values;
        double expected;
    };
    // Only positive entries add up: {-1, 0.5, 2} gives 0.5 + 2 = 2.5, and the -1 doesn't offset
    // the others. A NaN at any position makes the sum NaN; a plain "greater than zero" filter
    // would drop it and report a feasible candidate.
    const Case cases[] = {
        {{-1, 0.5, 2}, 2.5},
        {{-3}, 0.0},
        {{}, -0.0},  // no constraint: -0, which validation turns into +0
        {{-0.0}, 0.0},
        {{1, nan}, nan},
        {{nan, -1}, nan},
    };
    for (const Case& c : cases) {
        const double got = constraint_violation(c.values);
        EXPECT_TRUE(std::isnan(c.expected) ? std::isnan(got) : same_bits(got, c.expected)) << got;
    }
    EXPECT_TRUE(same_bits(Fitness::create(1, constraint_violation({}))->violation, 0.0));
    // The NaN sum arrives as a violation and is reported as a NaN fitness, not as a negative
    // violation.
    EXPECT_EQ(Fitness::create(1, constraint_violation(std::vector<double>{1, nan})).error().kind(),
              Error::Kind::NanFitness);
    // Every third value of a larger array.
    const double matrix[] = {1, 100, 100, -2, 100, 100, 3};
    // The stride is in bytes. Three entries, each three doubles apart, are indices 0, 3 and 6, so
    // the sum is 1 + 3 = 4 and the -2 adds nothing. A wrong step would hit one of the 100s.
    EXPECT_EQ(constraint_violation(matrix, 3, 3 * sizeof(double)), 4);
}

TEST(Fitness, ExtrasRows) {
    ExtrasBuffers buffers;
    // A row takes n gradient entries, m constraint values and n * m Jacobian entries. With n = 3
    // and m = 2 the gradient and the Jacobian hold two rows (6 / 3 and 12 / 6), while the
    // constraints hold three (6 / 2).
    buffers.n = 3;
    buffers.m = 2;
    buffers.gradient = std::vector<double>(6);
    buffers.constraints = std::vector<double>(6);
    buffers.jacobian = std::vector<double>(12);
    Extras first = buffers.row(1);
    ASSERT_TRUE(first.gradient && first.constraints && first.jacobian);
    EXPECT_EQ(first.gradient->data(), buffers.gradient->data() + 3);
    EXPECT_EQ(first.constraints->data(), buffers.constraints->data() + 2);
    EXPECT_EQ(first.jacobian->size(), 6u);
    (*first.gradient)[2] = 7;
    // A row is a view into the buffers, so a write to slot 2 of row 1 lands at 1 * 3 + 2 = 5 of
    // the whole gradient.
    EXPECT_EQ((*buffers.gradient)[5], 7);

    // Through a const object, row gives the read-only view. Each part is judged by itself: the
    // constraints of row 2 take 4 to 6 of 6 and fit, while its Jacobian would end at 18 of 12.
    const ExtrasView past = std::as_const(buffers).row(2);
    EXPECT_FALSE(past.gradient);  // would end at 9 of 6
    EXPECT_TRUE(past.constraints);
    EXPECT_FALSE(past.jacobian);

    ExtrasBuffers none;
    none.n = 4;
    // A part that was never allocated is absent from the row, whatever n says.
    EXPECT_FALSE(none.row(0).gradient);

    // Products that overflow 64 bits give no row instead of a wrapped one.
    ExtrasBuffers huge;
    huge.n = 1ULL << 40;
    huge.m = 1ULL << 40;
    huge.gradient = std::vector<double>(4);
    huge.jacobian = std::vector<double>(4);
    EXPECT_FALSE(huge.row(1ULL << 30).gradient);
    // The row width 2^40 * 2^40 = 2^80 would wrap to 0 and pass for an empty row inside the 4
    // entries held.
    EXPECT_FALSE(huge.row(0).jacobian);
}

TEST(Fitness, DebugText) {
    struct Case {
        Fitness fitness;
        const char* text;
    };
    // The violation is printed only when it isn't zero, and a NaN value prints as invalid whatever
    // its violation, so {nan, 3} loses the 3. Whole numbers get a .0, and very small or large ones
    // an exponent.
    const Case cases[] = {
        {{0.5, 0}, "Fitness(0.5)"},
        {{2, 0.25}, "Fitness(2.0, violation 0.25)"},
        {{1e-7, 0}, "Fitness(1e-7)"},
        {{nan, 3}, "Fitness(invalid)"},
        {{-3, inf}, "Fitness(-3.0, violation inf)"},
        {{1.5e16, 0}, "Fitness(1.5e16)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fitness.debug(), c.text);
}

TEST(Fitness, Order) {
    struct Case {
        Fitness a, b;
        bool minimize;
        int expected;  // -1: a first, 0: equal, 1: b first
    };
    // Three keys apply in turn: a NaN value goes last, then the lower violation wins, then the
    // value decides by direction. So {-inf, 1} loses to {inf, 0.5} when minimising, although its
    // value is better. Two NaN records tie even when their violations differ.
    const Case cases[] = {
        {{5, 0}, {1, 0.1}, true, -1},  // feasibility beats value
        {{5, 0}, {1, 0.1}, false, -1},
        {{1, 0}, {2, 0}, true, -1},
        {{1, 0}, {2, 0}, false, 1},  // maximising reverses only the value
        {{-0.0, 0}, {0.0, 0}, true, -1},  // total order: -0 before +0
        {{1, 2}, {1, 2}, true, 0},
        {{nan, 0}, {1e300, inf}, true, 1},  // a number before NaN, whatever the violation
        {{1, inf}, {nan, 0}, false, -1},
        {{nan, 0}, {nan, 5}, true, 0},
        {{-inf, 1}, {inf, 0.5}, true, 1},
        {{inf, 0}, {-inf, 0}, false, -1},
    };
    for (const Case& c : cases) {
        const auto order = fitness_order(c.a, c.b, c.minimize);
        const int got = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(got, c.expected) << c.a.debug() << " vs " << c.b.debug() << " minimize " << c.minimize;
        // Swapping the arguments must negate the answer; without that, sorting by this order would
        // have no defined result.
        const auto reverse = fitness_order(c.b, c.a, c.minimize);
        EXPECT_EQ(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -c.expected);
    }
}

}  // namespace
}  // namespace quorlane
