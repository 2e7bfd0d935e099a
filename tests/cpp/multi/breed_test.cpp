// Breeding one generation: the order of its draws, the evaluations children take
// over from equal parents, and duplicate rejection with its budget, in linear mode
// (up to 8 children) and in set mode, through a forged hash collision too.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colliding_genome.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/integer.hpp"
#include "multi/breed.hpp"
#include "nsga2_fixtures.hpp"
#include "operator/crossover.hpp"
#include "operator/draws.hpp"
#include "operator/mutation.hpp"

namespace quorlane::multi::breed_test {
namespace {

using namespace test;
using op::test::draws_between;

using Genes = std::vector<std::int64_t>;
template <class G>
using Member = Individual<G, MultiFitness>;
using Fit = MultiFitness;

// Stands in for the genome kind where the operators don't look at it.
struct NoKind {
    friend bool operator==(const NoKind&, const NoKind&) = default;
};

// What happened, with the number of 64-bit draws taken before it.
struct Event {
    std::string what;
    std::uint64_t at;
    friend bool operator==(const Event&, const Event&) = default;
};
struct Log {
    // A copy of the generator's starting state. It must stay untouched while the real one
    // advances, since event positions are counted from it.
    StreamRng start;
    std::vector<Event> events;
    // The count is taken at the moment of the call, so an operator must note itself before it
    // draws. Noting afterwards would shift its event by one.
    void note(const char* what, const StreamRng& rng) { events.push_back({what, draws_between(start, rng)}); }
};

// Operators that log their calls and take one draw each. The mutation writes a fresh
// value into gene 0, so no two children repeat each other.
struct LoggedCross {
    // A pointer, so that the const operator can write to the test's log, and so that copies of the
    // operator share it.
    Log* log;
    void cross(const NoKind&, Genes&, Genes&, StreamRng& rng) const {
        log->note("cross", rng);
        rng.next_u64();
    }
    friend bool operator==(const LoggedCross&, const LoggedCross&) = default;
};
struct LoggedMutate {
    Log* log;
    std::int64_t* next;
    void mutate(const NoKind&, Genes& genes, StreamRng& rng) const {
        log->note("mutate", rng);
        rng.next_u64();
        // The counter lives in the test and is shared by all mutations of a case. It starts at
        // 100, well above the parents' genes 1 to 3, so a mutated child equals no parent.
        genes[0] = (*next)++;
    }
    friend bool operator==(const LoggedMutate&, const LoggedMutate&) = default;
};
// The crossover of the settings that changes nothing, as a logged operator never is.
struct SilentCross {
    void cross(const NoKind&, Genes&, Genes&, StreamRng&) const {}
    friend bool operator==(const SilentCross&, const SilentCross&) = default;
};

// Members made here carry no fitness; tests that need evaluated parents set it afterwards.
std::vector<Member<Genes>> members(const std::vector<Genes>& genomes) {
    std::vector<Member<Genes>> out;
    for (const Genes& g : genomes) out.emplace_back(g);
    return out;
}

// Pins the exact sequence of random draws, because a draw added, dropped or moved would change the
// outcome of every run with the same seed. Both the positions of the logged calls and the total
// count are compared.
TEST(Breed, DrawOrder) {
    struct Case {
        const char* why;
        double crossover_rate, mutation_rate;
        bool logged_cross;
        std::uint64_t n;
        std::vector<Event> events;
        std::uint64_t draws;
    };
    // Positions count earlier draws. In the first case two selections take draws 0 and 1,
    // crossover draw 2 and the mutations 3 and 4, five in all. In the second case no crossover is
    // logged, yet the mutations still start at 3: draw 2 was the decision. At rate 0 there is no
    // such draw and they start at 2.
    const std::vector<Case> cases = {
        {"crossed at rate 1 without a decision draw", 1, 1, true, 2,
         {{"select", 0}, {"select", 1}, {"cross", 2}, {"mutate", 3}, {"mutate", 4}}, 5},
        {"a crossover that changes nothing at rate 0.9 still draws its decision", 0.9, 1, false, 2,
         {{"select", 0}, {"select", 1}, {"mutate", 3}, {"mutate", 4}}, 5},
        {"never crossed at rate 0", 0, 1, true, 2, {{"select", 0}, {"select", 1}, {"mutate", 2}, {"mutate", 3}}, 4},
        {"a surplus second child draws nothing", 1, 1, true, 1, {{"select", 0}, {"select", 1}, {"cross", 2}, {"mutate", 3}},
         4},
        {"an odd count: the last mating's second child is surplus", 0, 1, false, 3,
         {{"select", 0}, {"select", 1}, {"mutate", 2}, {"mutate", 3}, {"select", 4}, {"select", 5}, {"mutate", 6}}, 7},
        {"nothing for no children", 0.9, 0.5, true, 0, {}, 0},
    };
    for (const Case& c : cases) {
        StreamRng rng = StreamRng::seed_from_u64(3);
        // Copies the generator before anything is drawn, which makes this state position 0.
        Log log{rng, {}};
        std::int64_t next = 100;
        const auto population = members({{1, 1}, {2, 2}, {3, 3}});
        std::vector<Member<Genes>> offspring = members({{9, 9}});  // left over: dropped
        std::vector<Genes> spares;
        auto select = [&](StreamRng& r) {
            log.note("select", r);
            return r.below(3);
        };
        // The crossover is part of the type of Breeding, so the choice needs two separate
        // instantiations. The closing false turns duplicate rejection off, which would otherwise
        // discard and breed again.
        if (c.logged_cross) {
            const Breeding<NoKind, LoggedCross, LoggedMutate> breeding{
                {}, {&log}, {&log, &next}, op::RateSampler::create(c.crossover_rate),
                op::RateSampler::create(c.mutation_rate), false};
            breed::breed(breeding, std::span<const Member<Genes>>(population), c.n, rng, select, offspring, spares);
        } else {
            const Breeding<NoKind, SilentCross, LoggedMutate> breeding{
                {}, {}, {&log, &next}, op::RateSampler::create(c.crossover_rate),
                op::RateSampler::create(c.mutation_rate), false};
            breed::breed(breeding, std::span<const Member<Genes>>(population), c.n, rng, select, offspring, spares);
        }
        EXPECT_EQ(log.events, c.events) << c.why;
        EXPECT_EQ(draws_between(log.start, rng), c.draws) << c.why;
        ASSERT_EQ(offspring.size(), c.n) << c.why;
        // Cases that yield children have a mutation rate of 1, so gene 0 of each child must come
        // from the counter.
        for (const auto& child : offspring) EXPECT_TRUE(child.genome[0] >= 100 && !child.fitness) << c.why;
        // Buffers of surplus children return to the pool.
        EXPECT_EQ(spares.size(), c.n % 2) << c.why;
    }
}

// The settings' own NoCrossover at a crossover rate of 0.9: one decision draw per
// mating, and children that stay copies of their parents.
TEST(Breed, NoCrossoverStillDrawsItsDecision) {
    const Integer kind = value_or_throw(Integer::create(IntegerBound{0, 9}, 3));
    const auto population = members({{1, 2, 3}, {4, 5, 6}});
    // A mutation rate of 0.0 takes no decision draws, and the selector below takes none either, so
    // whatever is counted comes from the crossover decision.
    const Breeding<Integer, op::ListCrossover, op::UniformMutation> breeding{
        kind, op::ListCrossover(op::NoCrossover{}), op::UniformMutation(rate(1.0)), op::RateSampler::create(0.9),
        op::RateSampler::create(0.0), false};
    StreamRng rng = StreamRng::seed_from_u64(8);
    const StreamRng start = rng;
    std::uint64_t calls = 0;
    std::vector<Member<Genes>> offspring;
    std::vector<Genes> spares;
    // The selector hands out parents 0 and 1 in turn. Five children need three matings, six
    // selections, and the sixth child is surplus.
    breed::breed(breeding, std::span<const Member<Genes>>(population), 5, rng, [&](StreamRng&) { return calls++ % 2; },
                 offspring, spares);
    EXPECT_EQ(draws_between(start, rng), 3u) << "three matings, one decision each";
    ASSERT_EQ(offspring.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(offspring[i].genome, population[i % 2].genome) << i;
    EXPECT_EQ(spares.size(), 1u) << "the surplus child's buffer";
}

// Children copied from their parents and left alone or crossed so that they trade
// every gene: what they take over.
TEST(Breed, ChildrenEqualToAParentTakeOverItsEvaluation) {
    const Fit fa{{1, 1}, 0}, fb{{2, 2}, 0.5};
    const Integer kind = value_or_throw(Integer::create(IntegerBound{0, 9}, 2));
    struct Case {
        const char* why;
        Genes a, b;
        std::optional<Fit> a_fit, b_fit;
        bool swap_all;
        std::optional<Fit> child1, child2;
    };
    // In the second case child 1 starts as {1, 2} and ends as {3, 4} after the trade. It now
    // equals the second parent and must take fb, not the evaluation of the parent it was copied
    // from. In the third case both children match both parents, and the first parent wins even for
    // the child copied from the second.
    const std::vector<Case> cases = {
        {"copies of their own parents", {1, 2}, {3, 4}, fa, fb, false, fa, fb},
        {"after trading every gene, each equals the other parent", {1, 2}, {3, 4}, fa, fb, true, fb, fa},
        {"equal to both parents: the first parent's", {1, 2}, {1, 2}, fa, fb, false, fa, fa},
        {"an unevaluated first parent stays absent though the second is equal", {1, 2}, {1, 2}, std::nullopt, fb, true,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Member<Genes>> population = members({c.a, c.b});
        population[0].fitness = c.a_fit;
        population[1].fitness = c.b_fit;
        // At a rate of 1.0 per gene the uniform crossover swaps all genes, which makes the outcome
        // independent of the seed.
        const op::ListCrossover cross(c.swap_all ? op::ListCrossover::Operator(op::UniformCrossover{1.0})
                                                 : op::ListCrossover::Operator(op::NoCrossover{}));
        const Breeding<Integer, op::ListCrossover, op::UniformMutation> breeding{
            kind, cross, op::UniformMutation(rate(0.0)), op::RateSampler::create(1.0), op::RateSampler::create(0.0),
            false};
        StreamRng rng = StreamRng::seed_from_u64(1);
        std::uint64_t calls = 0;
        std::vector<Member<Genes>> offspring;
        std::vector<Genes> spares;
        breed::breed(breeding, std::span<const Member<Genes>>(population), 2, rng,
                     [&](StreamRng&) { return calls++ % 2; }, offspring, spares);
        ASSERT_EQ(offspring.size(), 2u);
        // Once has_value agrees on both sides, an empty x means that both are empty, so the fields
        // are read just when both exist.
        auto same = [](const std::optional<Fit>& x, const std::optional<Fit>& y) {
            return x.has_value() == y.has_value() && (!x || (x->values == y->values && x->violation == y->violation));
        };
        EXPECT_TRUE(same(offspring[0].fitness, c.child1)) << c.why;
        EXPECT_TRUE(same(offspring[1].fitness, c.child2)) << c.why;
        // Age starts at 0 even for a child that took over an evaluation.
        EXPECT_EQ(offspring[0].age, 0u);
    }
}

TEST(Breed, StepSizesArePartOfTheGenome) {
    const AdaptiveReal kind = value_or_throw(AdaptiveReal::create(value_or_throw(Real::create(Bound{0.0, 5.0}, 2)), 0.1));
    const Fit fa{{1, 1}, 0}, fb{{2, 2}, 0};
    // With 0.5 both parents have the same step size, so trading genes turns each child into a full
    // copy of the other parent. With 0.25 the genes still match but the steps don't, and taking
    // over an evaluation would be wrong.
    for (double b_step : {0.5, 0.25}) {
        std::vector<Member<AdaptiveRealGenome>> population;
        population.emplace_back(AdaptiveRealGenome{{1.0, 2.0}, 0.5}, fa);
        population.emplace_back(AdaptiveRealGenome{{3.0, 4.0}, b_step}, fb);
        const Breeding<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation> breeding{
            kind, op::ListCrossover(op::UniformCrossover{1.0}), op::SelfAdaptiveMutation(std::nullopt, 1e-12),
            op::RateSampler::create(1.0), op::RateSampler::create(0.0), false};
        StreamRng rng = StreamRng::seed_from_u64(1);
        std::uint64_t calls = 0;
        std::vector<Member<AdaptiveRealGenome>> offspring;
        // The spare has three genes where the genomes have two, so a reused buffer must be
        // overwritten in its length too, not just gene by gene.
        std::vector<AdaptiveRealGenome> spares = {{{7.0, 7.0, 7.0}, 9.0}};  // its old contents never reach a child
        breed::breed(breeding, std::span<const Member<AdaptiveRealGenome>>(population), 2, rng,
                     [&](StreamRng&) { return calls++ % 2; }, offspring, spares);
        ASSERT_EQ(offspring.size(), 2u);
        // Genes traded, step sizes kept with the parent each child was copied from.
        EXPECT_EQ(offspring[0].genome, (AdaptiveRealGenome{{3.0, 4.0}, 0.5}));
        // The second child started as a copy of the second parent, so it keeps b_step while its
        // genes come from the first.
        EXPECT_EQ(offspring[1].genome, (AdaptiveRealGenome{{1.0, 2.0}, b_step}));
        EXPECT_EQ(offspring[0].fitness.has_value(), b_step == 0.5) << "equal to the second parent only with its step";
        EXPECT_EQ(offspring[1].fitness.has_value(), b_step == 0.5);
    }
}

// A population whose members are all one genome, bred by operators that cannot
// change it: 100 n refusals, then n children accepted untested.
TEST(Breed, TheRefusalBudgetIsOneHundredPerChild) {
    // The counts lie on both sides of 8, where duplicate testing changes its method, and mix odd
    // with even, where the last mating does or doesn't have a surplus child.
    for (std::uint64_t n : {1u, 3u, 8u, 9u, 12u}) {
        std::vector<Member<Genes>> population = members({{4, 4}, {4, 4}, {4, 4}});
        const Fit f{{1, 2}, 0};
        for (auto& m : population) m.fitness = f;
        const Integer kind = value_or_throw(Integer::create(IntegerBound{0, 9}, 2));
        const Breeding<Integer, op::ListCrossover, op::UniformMutation> breeding{
            kind, op::ListCrossover(op::NoCrossover{}), op::UniformMutation(rate(0.0)), op::RateSampler::create(0.9),
            op::RateSampler::create(0.0), true};
        StreamRng rng = StreamRng::seed_from_u64(n);
        std::vector<Member<Genes>> offspring;
        std::vector<Genes> spares;
        // The second round reuses offspring and spares from the first. If old children stayed in
        // offspring, or the spent budget carried over, the counts would differ.
        for (int call = 0; call < 2; ++call) {  // a later call has a fresh budget
            std::uint64_t selections = 0;
            breed::breed(breeding, std::span<const Member<Genes>>(population), n, rng,
                         [&](StreamRng& r) { ++selections; return r.below(3); }, offspring, spares);
            const std::uint64_t handled = 101 * n;  // 100 n refused, n accepted
            // Each mating selects two parents and yields two children, so the number of children
            // handled is rounded up to whole matings. For n = 1, 101 children take 51 matings and
            // 102 selections; for n = 8, 808 children take 404 matings and 808 selections.
            EXPECT_EQ(selections, 2 * ((handled + 1) / 2)) << "n = " << n;
            ASSERT_EQ(offspring.size(), n);
            for (const auto& child : offspring) {
                EXPECT_EQ(child.genome, (Genes{4, 4}));
                EXPECT_TRUE(child.fitness.has_value()) << "accepted untested, it takes over the parent's evaluation";
            }
        }
    }
}

// Up to 8 children the test scans, from 9 on it hashes: the outcome is the same.
TEST(Breed, LinearAndSetModesAcceptTheSameChildren) {
    // Four genes of 0 or 1 give 16 genomes. The population holds 4 of them, which leaves 12 new
    // ones, enough for nine distinct children.
    const Integer kind = value_or_throw(Integer::create(IntegerBound{0, 1}, 4));
    const std::vector<Member<Genes>> population = members({{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 0}});
    const Breeding<Integer, op::ListCrossover, op::UniformMutation> breeding{
        kind, op::ListCrossover(op::UniformCrossover{0.5}), op::UniformMutation(op::MutationAmount::count(1)),
        op::RateSampler::create(0.9), op::RateSampler::create(0.5), true};
    // Each run starts from the same seed, so both modes see the same candidates as long as they
    // accept and refuse alike.
    auto run = [&](std::uint64_t n) {
        StreamRng rng = StreamRng::seed_from_u64(21);
        std::vector<Member<Genes>> offspring;
        std::vector<Genes> spares;
        breed::breed(breeding, std::span<const Member<Genes>>(population), n, rng,
                     [](StreamRng& r) { return r.below(4); }, offspring, spares);
        return offspring;
    };
    const auto linear = run(8);
    const auto set = run(9);
    ASSERT_EQ(linear.size(), 8u);
    ASSERT_EQ(set.size(), 9u);
    // One different verdict would shift the children after it, so equal genomes here mean equal
    // decisions. The ninth child has no counterpart in the linear run.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(linear[i].genome, set[i].genome) << i;
    // Every child is new to the population and to the children before it.
    for (std::size_t i = 0; i < set.size(); ++i) {
        for (const auto& m : population) EXPECT_NE(set[i].genome, m.genome) << i;
        // Distinct children also show that the refusal budget wasn't used up, since candidates
        // after that would be accepted untested.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(set[i].genome, set[j].genome) << i << ", " << j;
    }
}

// Children written by a script over genomes that all share one hash: a hash match
// with another genome falls back to a full scan, which still finds the repeat.
struct ScriptedMutate {
    const std::vector<std::int64_t>* script;
    // Counts the script entries used. Refused children use one too, so the final value tells how
    // many candidates were tried.
    std::size_t* next;
    // Replaces the whole genome with a single scripted gene, so the parent it was copied from
    // doesn't matter. The script must be long enough for all attempts, as the index isn't checked.
    void mutate(const NoKind&, Colliding& genome, StreamRng&) const { genome.genes = {(*script)[(*next)++]}; }
    friend bool operator==(const ScriptedMutate&, const ScriptedMutate&) = default;
};
struct NoCollidingCross {
    void cross(const NoKind&, Colliding&, Colliding&, StreamRng&) const {}
    friend bool operator==(const NoCollidingCross&, const NoCollidingCross&) = default;
};

TEST(Breed, ForgedHashCollisionsAreStillCaught) {
    // Members 0, 1, 2 share a hash; the set's entry for it names member 0.
    const std::vector<std::int64_t> script = {1, 5, 5, 0, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // The smaller count tests by scanning, the larger by hash, and both must refuse the same four
    // candidates.
    for (std::uint64_t n : {8u, 9u}) {
        std::vector<Member<Colliding>> population;
        for (std::int64_t g : {0, 1, 2}) population.emplace_back(Colliding{{g}});
        std::size_t next = 0;
        // Crossover never happens and mutation always does, so each candidate that is tested comes
        // straight from the script. The closing true turns duplicate rejection on.
        const Breeding<NoKind, NoCollidingCross, ScriptedMutate> breeding{
            {}, {}, {&script, &next}, op::RateSampler::create(0.0), op::RateSampler::create(1.0), true};
        StreamRng rng = StreamRng::seed_from_u64(1);
        std::vector<Member<Colliding>> offspring;
        std::vector<Colliding> spares;
        breed::breed(breeding, std::span<const Member<Colliding>>(population), n, rng,
                     [](StreamRng&) { return std::uint64_t{0}; }, offspring, spares);
        ASSERT_EQ(offspring.size(), n);
        for (std::uint64_t i = 0; i < n; ++i)
            EXPECT_EQ(offspring[i].genome.genes, (Genes{static_cast<std::int64_t>(5 + i)})) << "n = " << n << ", " << i;
        // Equal genomes alone wouldn't prove the refusals came at the right places; the number of
        // entries used confirms four of them.
        EXPECT_EQ(next, n + 4) << "1, the second 5, 0 and 2 refused";
    }
}

// The selector returns 2 for a population of two, the first index past the end. breed has to
// notice this and throw before reading a parent there.
TEST(Breed, AParentOutsideThePopulationBreaksAnInvariant) {
    const auto population = members({{1, 1}, {2, 2}});
    const Integer kind = value_or_throw(Integer::create(IntegerBound{0, 9}, 2));
    const Breeding<Integer, op::ListCrossover, op::UniformMutation> breeding{
        kind, op::ListCrossover(op::NoCrossover{}), op::UniformMutation(rate(1.0)), op::RateSampler::create(0.5),
        op::RateSampler::create(1.0), false};
    StreamRng rng = StreamRng::seed_from_u64(1);
    std::vector<Member<Genes>> offspring;
    std::vector<Genes> spares;
    EXPECT_THROW(breed::breed(breeding, std::span<const Member<Genes>>(population), 2, rng,
                              [](StreamRng&) { return std::uint64_t{2}; }, offspring, spares),
                 InternalFailure);
}

}  // namespace
}  // namespace quorlane::multi
