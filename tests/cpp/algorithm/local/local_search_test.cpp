// Local search: the acceptance rules case by case (with the draws annealing makes),
// the tabu memory and its aspiration, restarts as a walk from the best, the counts
// of a step, and the refusals.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "algorithm/local_search/local_search.hpp"

namespace quorlane::algorithm::local_search::local_search_test {
namespace {

// Tests local search on two levels: the static acceptance rule called directly with a random
// stream, and whole searches driven by alternating `ask` and `tell` with hand-picked fitness
// values. The first `ask` proposes the start alone, and its `tell` sets the current and best
// points; later asks propose neighbours or a restart walk. `make` builds a search over two
// possible genomes, so a test knows what is proposed without looking. Where randomness matters, a
// second stream with the same seed is consumed in step with the one under test.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using Search = LocalSearch<Integer, op::UniformMutation>;

// The violation defaults to 0, so a row spells it out only where feasibility matters. Violation is
// compared before value: f(5, 1) beats f(0, 2) when minimising, although its value is worse.
Fitness f(double value, double violation = 0.0) { return {value, violation}; }

TEST(LocalSearchAcceptance, EveryRuleCaseByCase) {
    using K = Acceptance::Kind;
    // These two rules ignore temperature, so their rows pass 0 and expect no draw.
    const Acceptance improving{K::Improving}, not_worse{K::NotWorse};
    // A temperature so low that any loss is refused once a draw is made, and so high
    // that any loss is accepted.
    const Acceptance annealing{K::Annealing, 1.0, 0.5};
    struct Row {
        const char* name;
        Acceptance rule;
        Fitness current, candidate;
        bool minimize;
        // Passed to the rule as an argument; the initial temperature stored in the annealing rule
        // plays no part in these rows.
        double temperature;
        bool accepted;
        // How many `next_u64` outputs the decision may consume. Annealing draws once when a
        // comparable candidate is worse, and not at all when the order alone settles the case. An
        // extra draw would shift all later random numbers of a seeded run.
        int draws;
    } rows[] = {
        {"improving: equal values stay", improving, f(1), f(1), true, 0, false, 0},
        {"improving: better moves", improving, f(1), f(0.5), true, 0, true, 0},
        {"improving: NaN candidate", improving, f(nan), f(nan), true, 0, false, 0},
        {"improving: NaN current", improving, f(nan), f(3), true, 0, true, 0},
        {"improving: maximising", improving, f(1), f(2), false, 0, true, 0},
        {"improving: -0 before +0", improving, f(0.0), f(-0.0), true, 0, true, 0},
        {"not worse: equal values move", not_worse, f(1), f(1), true, 0, true, 0},
        {"not worse: NaN current and candidate", not_worse, f(nan), f(nan), true, 0, true, 0},
        {"not worse: NaN candidate", not_worse, f(1), f(nan), true, 0, false, 0},
        {"not worse: lower violation wins", not_worse, f(0, 2), f(5, 1), true, 0, true, 0},
        {"annealing: equal, no draw", annealing, f(1), f(1), true, 1e-300, true, 0},
        {"annealing: NaN current, no draw", annealing, f(nan), f(2), true, 1e-300, true, 0},
        {"annealing: NaN candidate, no draw", annealing, f(1), f(nan), true, 1e300, false, 0},
        {"annealing: feasible never left for infeasible", annealing, f(5, 0), f(0, 0.5), true, 1e300, false, 0},
        {"annealing: worse at a cold temperature", annealing, f(1), f(2), true, 1e-300, false, 1},
        {"annealing: worse at a hot temperature", annealing, f(1), f(2), true, 1e300, true, 1},
        {"annealing: same violation, value loss", annealing, f(1, 0.5), f(2, 0.5), true, 1e300, true, 1},
        {"annealing: violation loss", annealing, f(0, 0.5), f(-100, 0.75), true, 1e-300, false, 1},
        {"annealing: temperature 0 refuses a loss", annealing, f(1), f(1.5), true, 0.0, false, 1},
    };
    for (const Row& row : rows) {
        // Fresh streams per row keep the rows independent: a wrong number of draws in one cannot
        // spread to the next.
        StreamRng rng = StreamRng::seed_from_u64(9), mirror = StreamRng::seed_from_u64(9);
        EXPECT_EQ(Acceptance::accepts(row.rule, row.current, row.candidate, row.minimize, row.temperature, rng),
                  row.accepted)
            << row.name;
        for (int d = 0; d < row.draws; ++d) mirror.next_u64();
        // Both streams have the same seed, so their next outputs agree when both stand at the same
        // position. For a row with one draw the mirror skips one output, and the second outputs
        // are compared.
        EXPECT_EQ(rng.next_u64(), mirror.next_u64()) << row.name << ": draws";
    }
}

TEST(LocalSearchAcceptance, AnnealingAcceptsWithTheBoltzmannProbability) {
    // exp(-1/1) ≈ 0.3679: over many decisions the share accepted approaches it.
    const Acceptance annealing{Acceptance::Kind::Annealing, 1.0, 0.5};
    // One stream serves all the decisions, so each of them gets a new draw; reseeding inside the
    // loop would repeat a single decision 20000 times.
    StreamRng rng = StreamRng::seed_from_u64(1);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) accepted += Acceptance::accepts(annealing, f(0), f(1), true, 1.0, rng) ? 1 : 0;
    // The standard error of the share is sqrt(0.368 · 0.632 / 20000) ≈ 0.0034, so 0.01 allows
    // nearly three of them. The fixed seed makes the outcome repeatable.
    EXPECT_NEAR(accepted / 20000.0, 0.36787944117144233, 0.01);
}

Search make(Acceptance acceptance, std::uint64_t neighbors = 1, std::optional<RestartRule> restart = {}) {
    // One gene of two values: every neighbour is the other value.
    LocalSearchSettings<Integer, op::UniformMutation> s{
        .neighbor = op::UniformMutation(op::MutationAmount::count(1)),
        .acceptance = acceptance,
        .kind = Integer::create(std::vector<IntegerBound>{{0, 1}}).value(),
        .neighbors = neighbors};
    // The fixed seed decides which of the two values is the start. Tests read it from the first
    // `ask` instead of assuming it.
    s.seed = 4;
    s.restart = restart;
    return Search::create(std::move(s)).value();
}

// A fatal assertion leaves only this helper, not the calling test, so a refused `tell` is reported
// here and the caller carries on.
void tell(Search& search, std::vector<Fitness> values) { ASSERT_TRUE(search.tell(values).has_value()); }

TEST(LocalSearch, TabuAspiration) {
    // The last number is the tenure. At 5 it exceeds the two genomes that exist, so neither is
    // pushed out of the memory during the test.
    Search search = make({Acceptance::Kind::Tabu, 0, 0, 5});
    const auto start = search.ask().at(0).genome;
    tell(search, {f(5)});
    // Telling the start counts as an evaluation but not as a generation, and the start is
    // remembered at once.
    EXPECT_EQ(search.generation(), 0u);
    EXPECT_EQ(search.evaluations(), 1u);
    ASSERT_EQ(search.tabu_queue().size(), 1u);
    // The other value is not remembered: tabu moves even to a worse point.
    search.ask();
    tell(search, {f(6)});
    EXPECT_NE(search.current().genome, start);
    // Current and best part here: the search stands at value 6 while the best remains the start
    // with 5.
    EXPECT_EQ(search.best()->genome, start);
    // Back to the start is tabu and no better than the best: no move.
    EXPECT_EQ(search.ask().at(0).genome, start);
    tell(search, {f(5)});
    EXPECT_NE(search.current().genome, start);
    // A step without a move still ages the current individual, from 0 to 1.
    EXPECT_EQ(search.current().age, 1u);
    // The same genome with a value that would be a new best is open.
    search.ask();
    // 4 beats the best value so far, 5, which lifts the tabu; the same genome told as 5 was
    // refused one step earlier.
    tell(search, {f(4)});
    EXPECT_EQ(search.current().genome, start);
    EXPECT_EQ(search.best()->fitness->value, 4.0);
    EXPECT_EQ(search.tabu_queue().size(), 2u);  // a remembered genome keeps its place
}

TEST(LocalSearch, NeighborsPerStepAndCountErrors) {
    Search search = make({Acceptance::Kind::Improving}, 5);
    // The start is proposed alone, whatever the number of neighbours per step.
    EXPECT_EQ(search.ask().size(), 1u);
    tell(search, {f(1)});
    const auto first = search.ask();
    ASSERT_EQ(first.size(), 5u);
    // A wrong count is refused without using up the request: the next `ask` still holds five
    // candidates, and the correct `tell` then succeeds.
    auto wrong = search.tell(std::vector<Fitness>(4, f(0)));
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().message(), "expected 5 fitness values, got 4");
    EXPECT_EQ(search.ask().size(), 5u);
    // The best of the five, 0.5, beats the current value 1 and is moved to. The NaN and the tied
    // 2s do not disturb the choice.
    tell(search, {f(3), f(2), f(nan), f(2), f(0.5)});
    EXPECT_EQ(search.generation(), 1u);
    // One evaluation for the start plus five neighbours; the refused `tell` added none.
    EXPECT_EQ(search.evaluations(), 6u);
    EXPECT_EQ(search.best()->fitness->value, 0.5);
    EXPECT_EQ(search.second_list().size(), 4u);  // the candidates not moved to
    // The new number applies from the next `ask`, here 2 instead of 5.
    ASSERT_TRUE(search.set_neighbors(2).has_value());
    EXPECT_EQ(search.ask().size(), 2u);
    EXPECT_FALSE(search.set_neighbors(0).has_value());
    Search fresh = make({Acceptance::Kind::Improving});
    auto without = fresh.tell(std::vector<Fitness>{f(1)});
    ASSERT_FALSE(without.has_value());
    EXPECT_EQ(without.error().message(), "`tell` was called without a preceding `ask`");
}

TEST(LocalSearch, RestartWalksFromTheBest) {
    // Permutations of 6: the walk of 3 swaps can be replayed from the seed.
    using P = LocalSearch<Permutation, op::OrderMutation>;
    const auto kind = Permutation::create(6).value();
    const auto move = op::OrderMutation::swap(1);
    LocalSearchSettings<Permutation, op::OrderMutation> s{
        .neighbor = move, .acceptance = {Acceptance::Kind::Improving}, .kind = kind};
    s.seed = 21;
    // Patience 2 and 3 kicks: after two generations without improvement, the next proposal is
    // three chained neighbour moves away from the best.
    s.restart = RestartRule{2, 3};
    P search = P::create(std::move(s)).value();

    // The replay has to consume random numbers in the search's own order: the start genome, one
    // neighbour per step, then the kicks. The improving rule draws nothing, so acceptance leaves
    // no gap in between.
    StreamRng replay = StreamRng::seed_from_u64(21);
    const auto start = kind.random_genome(replay);
    EXPECT_EQ(search.ask().at(0).genome, start);
    ASSERT_TRUE(search.tell(std::vector<Fitness>{f(0)}).has_value());
    for (int g = 0; g < 2; ++g) {  // two steps without improvement
        // Value 1 never improves on 0, so both neighbours are built from the start. `neighbour`
        // also advances the replay stream, which the next comparison relies on.
        EXPECT_EQ(search.ask().at(0).genome, P::neighbour(move, kind, start, replay));
        ASSERT_TRUE(search.tell(std::vector<Fitness>{f(1)}).has_value());
    }
    auto walked = start;
    // Each swap is applied to the result of the one before, not to the start again.
    for (int k = 0; k < 3; ++k) walked = P::neighbour(move, kind, walked, replay);
    const auto kicked = search.ask();
    ASSERT_EQ(kicked.size(), 1u);
    EXPECT_EQ(kicked.at(0).genome, walked);
    ASSERT_TRUE(search.tell(std::vector<Fitness>{f(9)}).has_value());  // worse, taken anyway
    EXPECT_EQ(search.current().genome, walked);
    EXPECT_EQ(search.restart_count(), 1u);
    EXPECT_EQ(search.best()->genome, start);
    // The next restart comes two generations after this one.
    EXPECT_EQ(search.ask().size(), 1u);
    ASSERT_TRUE(search.tell(std::vector<Fitness>{f(10)}).has_value());
    search.ask();
    ASSERT_TRUE(search.tell(std::vector<Fitness>{f(10)}).has_value());
    search.ask();
    ASSERT_TRUE(search.tell(std::vector<Fitness>{f(10)}).has_value());
    // The first two of these three asks use up the patience, and the third carries the second
    // walk.
    EXPECT_EQ(search.restart_count(), 2u);
}

TEST(LocalSearch, AnnealingCoolsEveryStep) {
    Search search = make({Acceptance::Kind::Annealing, 2.0, 0.5});
    search.ask();
    tell(search, {f(1)});
    // Telling the start does not cool: the first real step is the one that halves 2.0 to 1.0.
    // Halving is exact in binary, so the temperatures can be compared with equality.
    EXPECT_EQ(search.temperature(), 2.0);
    for (double expected : {1.0, 0.5, 0.25}) {
        search.ask();
        tell(search, {f(1)});
        EXPECT_EQ(search.temperature(), expected);
    }
}

TEST(LocalSearch, NeighbourOfAGenomeThatCannotChange) {
    using P = LocalSearch<Permutation, op::OrderMutation>;
    // A permutation of one element has no pair to swap, so `neighbour` has to hand the genome back
    // unchanged.
    const auto kind = Permutation::create(1).value();
    StreamRng rng = StreamRng::seed_from_u64(1);
    const auto g = kind.random_genome(rng);
    EXPECT_EQ(P::neighbour(op::OrderMutation::swap(1), kind, g, rng), g);
}

TEST(LocalSearch, Refusals) {
    // Rows with several bad settings pin the order of the checks. The first has a bad number of
    // neighbours, tenure and restart rule, and only `neighbors` is reported; a NaN temperature is
    // likewise reported before a cooling of 2.
    struct Row {
        const char* name;
        std::uint64_t neighbors;
        Acceptance acceptance;
        std::optional<RestartRule> restart;
        std::string message;
    } rows[] = {
        {"neighbors 0 first", 0, {Acceptance::Kind::Tabu, 0, 0, 0}, RestartRule{0, 0},
         "invalid setting `neighbors`: must be at least 1"},
        {"neighbors 2^24 + 1", 16777217, {}, {}, "invalid setting `neighbors`: must be at most 16777216 (2^24), got 16777217"},
        {"tenure", 1, {Acceptance::Kind::Tabu, 0, 0, 0}, {}, "invalid setting `tenure`: must be at least 1"},
        {"temperature NaN hides cooling", 1, {Acceptance::Kind::Annealing, nan, 2.0}, {},
         "invalid setting `initial_temperature`: must be positive and finite, got NaN"},
        {"temperature -0", 1, {Acceptance::Kind::Annealing, -0.0, 1.0}, {},
         "invalid setting `initial_temperature`: must be positive and finite, got -0"},
        {"cooling NaN", 1, {Acceptance::Kind::Annealing, 1.0, nan}, {},
         "invalid setting `cooling`: must be greater than 0 and at most 1, got NaN"},
        {"kicks above 2^24", 1, {}, RestartRule{1, 16777217},
         "invalid setting `restart`: patience must be at least 1, and kicks between 1 and 16777216; got 1 and 16777217"},
    };
    for (const Row& row : rows) {
        LocalSearchSettings<Integer, op::UniformMutation> s{
            .neighbor = op::UniformMutation(op::MutationAmount::count(1)),
            .acceptance = row.acceptance,
            .kind = Integer::create(std::vector<IntegerBound>{{0, 1}}).value(),
            .neighbors = row.neighbors};
        s.restart = row.restart;
        auto made = Search::create(std::move(s));
        ASSERT_FALSE(made.has_value()) << row.name;
        EXPECT_EQ(made.error().message(), row.message) << row.name;
    }
    // Accepted at the edges: 2^24 neighbours, cooling 1, kicks 2^24.
    LocalSearchSettings<Integer, op::UniformMutation> s{
        .neighbor = op::UniformMutation(op::MutationAmount::count(1)),
        .acceptance = {Acceptance::Kind::Annealing, 1.0, 1.0},
        .kind = Integer::create(std::vector<IntegerBound>{{0, 1}}).value(),
        .neighbors = 16777216};
    // Only construction is tried here, since a step at this setting would have to propose 16777216
    // neighbours.
    s.restart = RestartRule{1, 16777216};
    EXPECT_TRUE(Search::create(std::move(s)).has_value());
}

}  // namespace
}  // namespace quorlane::algorithm::local_search
