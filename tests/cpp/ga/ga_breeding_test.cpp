// The ask of the genetic algorithm: what it lists, the order of its draws, fitness
// inherited by unchanged children, memetic neighbours, and parallel breeding.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "ga_fixtures.hpp"
#include "pool.hpp"

namespace quorlane::algorithm::ga::ga_breeding_test {
namespace {

using namespace fixtures;

Fitness by_displacement(const Permutation::Genome& genome) { return value(displacement(genome)); }

// Positions at which two permutations differ.
std::size_t differences(const Permutation::Genome& a, const Permutation::Genome& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST(GaAsk, ListsThePopulationFirstAndRepeatsAPendingAnswer) {
    PermutationGa ga = make(permutation_settings(6));
    const auto first = ga.ask();
    EXPECT_EQ(first.individuals.data(), ga.population().data());
    EXPECT_EQ(std::vector<std::uint64_t>(first.positions.begin(), first.positions.end()),
              (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    const StreamRng before = ga.rng();
    const auto again = ga.ask();
    EXPECT_EQ(again.individuals.data(), first.individuals.data());
    EXPECT_EQ(std::vector<std::uint64_t>(again.positions.begin(), again.positions.end()),
              std::vector<std::uint64_t>(first.positions.begin(), first.positions.end()));
    EXPECT_TRUE(ga.rng() == before);

    step(ga, by_displacement);
    const auto bred = ga.ask();
    EXPECT_EQ(bred.individuals.data(), ga.offspring().data());
    const StreamRng after_breeding = ga.rng();
    const auto bred_again = ga.ask();
    EXPECT_EQ(std::vector<std::uint64_t>(bred_again.positions.begin(), bred_again.positions.end()),
              std::vector<std::uint64_t>(bred.positions.begin(), bred.positions.end()));
    EXPECT_EQ(ga.offspring().size(), 5u);
    EXPECT_TRUE(ga.rng() == after_breeding);
}

// The draws of a serial generation, replayed from a copy of the stream with the
// operators themselves: the parents, then per pair the crossover decision and
// crossover, then child by child the mutation decision and mutation. With an odd
// number of children the last pair's second child is dropped before its draws.
TEST(GaAsk, SerialBreedingDrawsInPairOrderFromTheMainStream) {
    auto settings = permutation_settings(10);
    settings.crossover_rate = 0.5;  // one draw per decision
    settings.mutation_rate = 0.45;
    PermutationGa ga = make(settings);
    step(ga, by_displacement);

    StreamRng replay = ga.rng();
    const std::vector<PermutationGa::Individual> population(ga.population().begin(), ga.population().end());
    const std::vector<std::uint64_t> parents = tournament(2).select(population, true, 10, replay);
    std::vector<Permutation::Genome> children;
    std::vector<std::optional<Fitness>> inherited;
    for (std::size_t k = 0; k < 5; ++k) {
        const auto& a = population[parents[2 * k]];
        const auto& b = population[parents[2 * k + 1]];
        Permutation::Genome pair[2] = {a.genome, b.genome};
        if (ga.crossover_sampler().sample(replay)) ga.crossover().cross(ga.genome(), pair[0], pair[1], replay);
        for (std::size_t j = 0; j < 2 && children.size() < 9; ++j) {
            if (ga.mutation_sampler().sample(replay)) ga.mutate().mutate(ga.genome(), pair[j], replay);
            inherited.push_back(pair[j] == a.genome ? a.fitness : pair[j] == b.genome ? b.fitness : std::nullopt);
            children.push_back(pair[j]);
        }
    }

    const auto ask = ga.ask();
    ASSERT_EQ(ga.offspring().size(), 9u);
    std::vector<std::uint64_t> unevaluated;
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(ga.offspring()[i].genome, children[i]) << i;
        EXPECT_EQ(ga.offspring()[i].fitness.has_value(), inherited[i].has_value()) << i;
        if (inherited[i]) EXPECT_EQ(ga.offspring()[i].fitness->value, inherited[i]->value) << i;
        else unevaluated.push_back(i);
        EXPECT_EQ(ga.offspring()[i].age, 0u);
    }
    EXPECT_EQ(std::vector<std::uint64_t>(ask.positions.begin(), ask.positions.end()), unevaluated);
    EXPECT_TRUE(ga.rng() == replay);
}

TEST(GaAsk, OddChildCountsMutateOnlyTheChildrenKept) {
    auto settings = permutation_settings(10);
    KeepingGa::Settings keeping{.population_size = 10, .seed = 3, .select = tournament(2),
                                .crossover = settings.crossover, .mutate = KeepGenes{}, .crossover_rate = 1.0,
                                .mutation_rate = 1.0, .genome = settings.genome};
    const auto calls = keeping.mutate.calls;
    auto made = KeepingGa::create(std::move(keeping));
    ASSERT_TRUE(made.has_value());
    step(*made, [](const Permutation::Genome& g) { return value(displacement(g)); });
    made->ask();
    EXPECT_EQ(made->offspring().size(), 9u);
    EXPECT_EQ(calls->load(), 9u);
}

TEST(GaAsk, UnchangedChildrenInheritTheirParentsFitness) {
    // Every member the same genome: cycle crossover of two equal parents changes
    // nothing, so with no mutation every child is a copy and nothing is asked.
    auto copies = permutation_settings(6);
    copies.crossover = op::OrderCrossovers(op::OrderCrossovers::Kind::Cycle);
    copies.crossover_rate = 1.0;
    copies.mutation_rate = 0.0;
    copies.initial_genomes.assign(6, Permutation::Genome{3, 1, 2, 0, 4, 5, 6, 7});
    PermutationGa same = make(copies);
    step(same, by_displacement);
    const auto ask = same.ask();
    EXPECT_EQ(ask.size(), 0u);
    for (const auto& child : same.offspring()) {
        ASSERT_TRUE(child.fitness.has_value());
        EXPECT_EQ(child.fitness->value, 6.0);
    }
    ASSERT_TRUE(same.tell({}).has_value());
    EXPECT_EQ(same.generation(), 1u);

    // No crossover and certain mutation: every child is one swap away from a member,
    // and none is a copy.
    auto swapped = permutation_settings(20);
    swapped.crossover_rate = 0.0;
    PermutationGa ga = make(swapped);
    step(ga, by_displacement);
    EXPECT_EQ(ga.ask().size(), 19u);
    for (const auto& child : ga.offspring()) {
        EXPECT_FALSE(child.fitness.has_value());
        bool one_swap = false;
        for (const auto& member : ga.population()) one_swap = one_swap || differences(child.genome, member.genome) == 2;
        EXPECT_TRUE(one_swap);
    }
}

TEST(GaAsk, MemeticNeighboursFollowTheChildren) {
    auto settings = permutation_settings(10);
    settings.memetic = Memetic{1, 3};
    PermutationGa ga = make(settings);
    step(ga, by_displacement);
    std::uint64_t best = 0;
    for (std::uint64_t i = 1; i < 10; ++i)
        if (ga.population()[i].fitness->value < ga.population()[best].fitness->value) best = i;

    const auto ask = ga.ask();
    ASSERT_EQ(ga.offspring().size(), 12u);
    EXPECT_EQ(std::vector<std::uint64_t>(ga.memetic_parents().begin(), ga.memetic_parents().end()),
              (std::vector<std::uint64_t>{best, best, best}));
    for (std::size_t i = 9; i < 12; ++i) {
        EXPECT_FALSE(ga.offspring()[i].fitness.has_value());
        EXPECT_EQ(differences(ga.offspring()[i].genome, ga.population()[best].genome), 2u) << i;
        EXPECT_EQ(ask.positions[ask.size() - 12 + i], i);
    }
}

// A mutation that never changes anything is applied 100 times per neighbour, and
// the unchanged copy is still evaluated.
TEST(GaAsk, MemeticMutationStopsAfterAHundredTries) {
    auto base = permutation_settings(10);
    KeepingGa::Settings keeping{.population_size = 10, .seed = 3, .memetic = Memetic{1, 2},
                                .select = tournament(2), .crossover = base.crossover, .mutate = KeepGenes{},
                                .crossover_rate = 1.0, .mutation_rate = 1.0, .genome = base.genome};
    const auto calls = keeping.mutate.calls;
    auto made = KeepingGa::create(std::move(keeping));
    ASSERT_TRUE(made.has_value());
    step(*made, [](const Permutation::Genome& g) { return value(displacement(g)); });
    const auto ask = made->ask();
    EXPECT_EQ(calls->load(), 9u + 200u);
    ASSERT_EQ(made->offspring().size(), 11u);
    EXPECT_EQ(ask.positions[ask.size() - 1], 10u);
    EXPECT_EQ(ask.positions[ask.size() - 2], 9u);
}

// Pair k of a parallel generation is bred from stream k of stream `generation` of
// stream 0 of the main stream, with the quota that is left for it; the main stream
// only serves the selection. The stamping operators make every draw visible, so the
// children are worked out here by hand: per pair the crossover decision (a word whose
// top bit is 0 at rate 0.5) and the two stamps, then per child the mutation decision
// and its stamp; a child equal to a parent inherits its fitness.
TEST(GaAsk, ParallelBreedingDrawsEachPairFromItsOwnStream) {
    StampingGa::Settings settings{.population_size = 10, .seed = 11, .select = tournament(2), .crossover = {}, .mutate = {},
                                  .crossover_rate = 0.5, .mutation_rate = 0.5,
                                  .genome = *Real::create(Bound{0.0, 1.0}, 3), .parallel_breeding = true};
    StampingGa ga = StampingGa::create(std::move(settings)).value();
    const auto sum = [](const Real::Genome& g) { return value(g[0] + g[1] + g[2]); };
    step(ga, sum);
    step(ga, sum);  // so that the generation number is not 0
    ASSERT_EQ(ga.generation(), 1u);

    StreamRng replay = ga.rng();
    const std::vector<StampingGa::Individual> population(ga.population().begin(), ga.population().end());
    const std::vector<std::uint64_t> parents = tournament(2).select(population, true, 10, replay);
    const StreamRng generation = ga.rng().child_stream(0).child_stream(1);
    std::vector<StampingGa::Individual> expected;
    std::size_t crossed = 0, mutated = 0;
    for (std::uint64_t k = 0; k < 5; ++k) {
        StreamRng r = generation.child_stream(k);
        const StampingGa::Individual& a = population[parents[2 * k]];
        const StampingGa::Individual& b = population[parents[2 * k + 1]];
        Real::Genome children[2] = {a.genome, b.genome};
        if (r.next_u64() >> 63 == 0) {
            children[0][0] = r.next_f64();
            children[1][0] = r.next_f64();
            ++crossed;
        }
        for (std::uint64_t j = 0; j < 2 && 2 * k + j < 9; ++j) {  // 9 children: elitism 1
            if (r.next_u64() >> 63 == 0) {
                children[j][1] = r.next_f64();
                ++mutated;
            }
            StampingGa::Individual child(children[j]);
            if (child.genome == a.genome) child.fitness = a.fitness;
            else if (child.genome == b.genome) child.fitness = b.fitness;
            expected.push_back(child);
        }
    }
    ASSERT_GT(crossed, 0u);
    ASSERT_LT(crossed, 5u);
    ASSERT_GT(mutated, 0u);

    ga.ask();
    ASSERT_EQ(ga.offspring().size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(ga.offspring()[i].genome, expected[i].genome) << i;
        EXPECT_EQ(ga.offspring()[i].fitness.has_value(), expected[i].fitness.has_value()) << i;
        if (expected[i].fitness) {
            EXPECT_EQ(ga.offspring()[i].fitness->value, expected[i].fitness->value) << i;
        }
    }
    EXPECT_TRUE(ga.rng() == replay);
}

// Whole runs: parallel breeding gives the same populations, bit for bit, on one
// thread and on many, and other children than serial breeding.
TEST(GaAsk, ParallelBreedingIsTheSameOnAnyNumberOfThreads) {
    const auto run = [](bool parallel, std::size_t threads) {
        pool::ThreadLimit limit(threads);
        auto settings = real_settings(100, 6);  // 99 children: the last pair gives one
        settings.parallel_breeding = parallel;
        settings.memetic = Memetic{1, 4};
        settings.mutation_rate = 0.3;
        auto made = RealGa::create(std::move(settings));
        if (!made) internal_failure(made.error().message());
        std::vector<std::uint64_t> bits;
        for (int g = 0; g < 30; ++g) {
            step(*made, [](const Real::Genome& x) {
                double sum = 0;
                for (double v : x) sum += (v - 0.25) * (v - 0.25);
                return value(sum);
            });
            for (const auto& member : made->population())
                for (double v : member.genome) bits.push_back(std::bit_cast<std::uint64_t>(v));
        }
        return bits;
    };
    const std::vector<std::uint64_t> one = run(true, 1);
    EXPECT_EQ(run(true, 8), one);
    EXPECT_EQ(run(true, 3), one);
    EXPECT_NE(run(false, 8), one);
}

}  // namespace
}  // namespace quorlane::algorithm::ga
