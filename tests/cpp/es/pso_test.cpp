/*
 * Checks Pso, a particle swarm minimiser driven by ask and tell: an ask hands out positions to
 * score, and a tell updates the personal bests and the swarm's best. The first ask hands out the
 * starting positions unmoved, and movement begins with the ask after the first tell, so the test
 * of a single move tells values first and copies the state before asking again. Random draws are
 * replayed in order by a second generator whose final state is compared too, which exposes an
 * extra or missing draw. Further tests cover neighbourhoods, bounds, ties, re-evaluation and
 * convergence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "algorithm/pso.hpp"
#include "es/support.hpp"

namespace quorlane::algorithm::pso::pso_test {
namespace {

using namespace algorithm::testing;

// The default seed 4 is repeated in FirstPositionsAndVelocities, which replays the draws from it,
// so the two have to change together.
PsoSettings settings(std::uint64_t size, Real genome, std::uint64_t seed = 4) {
    return PsoSettings{.population_size = size, .seed = seed, .representation = std::move(genome)};
}

TEST(Pso, ConstructionChecksInOrder) {
    struct Case {
        std::function<void(PsoSettings&)> change;
        std::string message;  // empty: accepted
    };
    // Size 1 together with inertia -1 must report the size, which fixes the order of those checks.
    // 16777217 is one above the limit; 16777216 passes it, but with 9 genes needs 150994944 values
    // and fails the second limit.
    const Case cases[] = {
        {[](PsoSettings&) {}, ""},
        {[](PsoSettings& s) { s.population_size.reset(); }, "missing setting `population_size`"},
        {[](PsoSettings& s) { s.population_size = 1; s.inertia = -1; },
         "invalid setting `population_size`: a swarm needs at least 2 particles, got 1"},
        {[](PsoSettings& s) { s.population_size = 0; },
         "invalid setting `population_size`: a swarm needs at least 2 particles, got 0"},
        {[](PsoSettings& s) { s.population_size = 2; }, ""},
        {[](PsoSettings& s) { s.population_size = 16777217; },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {[](PsoSettings& s) { s.population_size = 16777216; s.representation = box(9, 0, 1); },
         "invalid setting `population_size`: 16777216 particles of 9 genes need 150994944 values, above the limit of "
         "134217728"},
        {[](PsoSettings& s) { s.topology.ring = 0; }, "invalid setting `topology`: a ring needs at least 1 neighbor"},
        {[](PsoSettings& s) { s.topology.ring = 1; }, ""},
        {[](PsoSettings& s) { s.inertia = -1; }, "invalid setting `inertia`: must be 0 or more and finite, got -1"},
        {[](PsoSettings& s) { s.inertia = inf; }, "invalid setting `inertia`: must be 0 or more and finite, got inf"},
        {[](PsoSettings& s) { s.inertia = nan; }, "invalid setting `inertia`: must be 0 or more and finite, got NaN"},
        {[](PsoSettings& s) { s.inertia = -0.0; }, ""},
        {[](PsoSettings& s) { s.acceleration = {-1, 2}; },
         "invalid setting `acceleration`: must be 0 or more and finite, got -1 and 2"},
        {[](PsoSettings& s) { s.acceleration = {1.5, nan}; },
         "invalid setting `acceleration`: must be 0 or more and finite, got 1.5 and NaN"},
        {[](PsoSettings& s) { s.acceleration = {0, 0}; }, ""},
        {[](PsoSettings& s) { s.max_velocity = 0; },
         "invalid setting `max_velocity`: must be greater than 0 and finite, got 0"},
        {[](PsoSettings& s) { s.max_velocity = inf; },
         "invalid setting `max_velocity`: must be greater than 0 and finite, got inf"},
        {[](PsoSettings& s) { s.initial_genomes.assign(5, {0, 0}); },
         "invalid setting `initial_genomes`: at most the population size 4, got 5"},
        {[](PsoSettings& s) { s.initial_genomes = {{0, 0}, {0, 9}}; },
         "invalid genome: gene 1 is 9, outside -1.0..=1.0"},
    };
    for (const Case& c : cases) {
        // The messages for the initial genomes depend on this base: 4 particles with 2 genes in
        // -1..1. It is rebuilt for every case so that no change carries over.
        PsoSettings s = settings(4, box(2, -1, 1));
        c.change(s);
        EXPECT_EQ(failure(Pso::create(s)), c.message);
    }
}

TEST(Pso, FirstPositionsAndVelocities) {
    PsoSettings s = settings(5, bounds({{0, 10}, {2, 2}, {-1, 1}}));
    s.initial_genomes = {{5, 2, 0}};
    // The limit is a share of each gene's width: 0.1 × 10 = 1 for gene 0, 0 for the single-point
    // gene 1 and 0.1 × 2 = 0.2 for gene 2. The assertions in the loop use these numbers.
    s.max_velocity = 0.1;
    const Pso pso = Pso::create(s).value();
    // Every random position first, then one more random point per particle.
    StreamRng rng = StreamRng::seed_from_u64(4);
    // The given genome takes slot 0, so four random ones bring the swarm to five.
    std::vector<Genome> positions = {{5, 2, 0}};
    s.representation.extend_random(positions, 1, 5, rng);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(pso.population()[i].genome, positions[i]);
        // The points for the velocities are drawn after the last position, one genome per
        // particle. Drawing position and velocity together for each particle would give other
        // numbers from the same seed.
        const Genome y = s.representation.random_genome(rng);
        const std::vector<double>& v = pso.state().velocities[i];
        EXPECT_EQ(v, initial_velocity(s.representation, 0.1, positions[i], y));
        EXPECT_EQ(v[1], 0) << "a single-point gene has no room to move";
        EXPECT_LE(std::fabs(v[0]), 1.0);
        EXPECT_LE(std::fabs(v[2]), 0.2);
    }
    // Equal generators show that construction drew nothing beyond the positions and these points.
    EXPECT_EQ(pso.state().rng, rng);
    // (y − x)/2, within ±0.1 of the range.
    const Real real = box(2, 0, 10);
    // Gene 0 gets (2 - 1) / 2 = 0.5, inside the limit of 0.1 × 10 = 1. Gene 1 gets (1 - 9) / 2 =
    // -4, which is cut to -1.
    EXPECT_EQ(initial_velocity(real, 0.1, Genome{1, 9}, Genome{2, 1}), (std::vector<double>{0.5, -1}));
}

// A swarm of 10 whose personal bests carry the given values.
Pso swarm_with_values(const std::vector<double>& values, std::optional<std::uint64_t> ring) {
    PsoSettings s = settings(values.size(), box(1, 0, 1));
    s.topology.ring = ring;
    Pso pso = Pso::create(s).value();
    // Nothing moves before the first tell, so the value told for slot i becomes the personal best
    // of particle i, and a test can choose the ranking freely.
    pso.ask();
    std::vector<Fitness> told;
    // v != v holds only for NaN, which is told as the invalid fitness.
    for (double v : values) told.push_back(v != v ? Fitness::invalid() : Fitness{v, 0});
    EXPECT_TRUE(pso.tell(told));
    return pso;
}

TEST(Pso, Neighbourhoods) {
    struct Case {
        std::optional<std::uint64_t> ring;
        std::vector<double> values;
        std::size_t particle, leader;
    };
    const std::vector<double> descending = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    const std::vector<double> equal(10, 1.0);
    // With ring 2, particle 3 sees particles 1 to 5 with the values 8, 7, 6, 5 and 4, so particle
    // 5 leads although particle 9 has the lowest value of all. In the first NaN case particle 0
    // sees 8, 9, 0, 1 and 2 with 9, 8, NaN, 5 and NaN, so particle 1 leads and the 1s stay out of
    // reach. In the last case particle 0 sees three NaNs, and the tie goes to index 0.
    const Case cases[] = {
        {1, descending, 0, 9},            // 9, 0 and 1: the ring wraps
        {1, descending, 4, 5},
        {2, descending, 0, 9},
        {2, descending, 3, 5},
        {4, descending, 0, 9},
        {5, descending, 2, 9},            // 5 of 10 on each side: the global best
        {std::nullopt, descending, 2, 9},
        {1, equal, 0, 0},                 // equals go to the smaller index
        {1, equal, 9, 0},
        {2, {nan, 5, nan, 7, 1, 1, 1, 1, 9, 8}, 0, 1},  // an invalid value ranks last
        {1, {nan, nan, 4, 1, 1, 1, 1, 1, 1, nan}, 0, 0},
    };
    for (const Case& c : cases) {
        const Pso pso = swarm_with_values(c.values, c.ring);
        // neighbourhood_best takes the index of the swarm's best as an argument, so it is found
        // first by a scan over the personal bests.
        std::size_t global = 0;
        for (std::size_t i = 1; i < c.values.size(); ++i)
            if (ranks_before(pso.state().personal_bests[i], pso.state().personal_bests[global], true)) global = i;
        EXPECT_EQ(pso.neighbourhood_best(c.particle, global), c.leader)
            << "ring " << c.ring.value_or(0) << ", particle " << c.particle;
    }
}

TEST(Pso, OneMoveByHand) {
    PsoSettings s = settings(3, bounds({{-4, 4}, {0, 1}}));
    s.inertia = 0.5;
    s.acceleration = {1.25, 0.75};
    s.max_velocity = 0.25;
    Pso pso = Pso::create(s).value();
    pso.ask();
    // Particle 1 gets the lowest value and leads. With three particles even a ring of 1 would
    // cover the whole swarm.
    ASSERT_TRUE(pso.tell(std::vector<Fitness>{{3, 0}, {1, 0}, {2, 0}}));
    // The state is copied because the next ask moves the particles and advances the generator.
    const PsoState before = pso.state();
    pso.ask();
    // Particle by particle, gene by gene: u1 then u2; particle 1 leads the swarm.
    StreamRng rng = before.rng;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            // The limits are 8 × 0.25 = 2 for gene 0 and 1 × 0.25 = 0.25 for gene 1.
            const double low = j == 0 ? -4 : 0, high = j == 0 ? 4 : 1, limit = (high - low) * 0.25;
            const double x = before.positions[i].genome[j], v = before.velocities[i][j];
            const double u1 = rng.next_f64(), u2 = rng.next_f64();
            // After just one tell each personal best is still the particle's own position, so this
            // pull is 0 throughout the test. For particle 1, which is its own leader, b is 0 as
            // well and inertia alone moves it. The two random numbers are drawn all the same.
            const double a = (before.personal_bests[i].genome[j] - x) * (u1 * 1.25);
            const double b = (before.personal_bests[1].genome[j] - x) * (u2 * 0.75);
            // The inertia term and the personal pull are added before the leader's pull; another
            // order may round differently and fail the exact comparison.
            const double velocity = std::clamp((v * 0.5 + a) + b, -limit, limit);
            const double p = x + velocity;
            // A position past a bound stops on it and loses its velocity: gene 1 at 0.9 with
            // velocity 0.25 would reach 1.15, so it becomes 1 with velocity 0.
            const double expected_x = p < low ? low : p > high ? high : p;
            const double expected_v = p < low || p > high ? 0 : velocity;
            EXPECT_EQ(pso.population()[i].genome[j], expected_x) << i << ", " << j;
            EXPECT_EQ(pso.state().velocities[i][j], expected_v) << i << ", " << j;
        }
        EXPECT_FALSE(pso.population()[i].fitness) << "a moved particle waits for its value";
    }
    // Three particles, two genes and two numbers per gene make 12 draws, and the move takes no
    // others.
    EXPECT_EQ(pso.state().rng, rng);
}

TEST(Pso, ParticlesStopOnTheBounds) {
    // A slope towards the upper corner drives the particles into the bounds.
    PsoSettings s = settings(12, bounds({{-1, 1}, {0, 5}, {3, 3}}));
    Pso pso = Pso::create(s).value();
    // Lower is better, so negating the sum puts the optimum at the upper corner, where genes 0 and
    // 1 are 1 and 5.
    const Objective slope = [](std::span<const double> x) { return Fitness{-(x[0] + x[1]), 0}; };
    std::size_t stopped = 0;
    for (int g = 0; g < 30; ++g) {
        step(pso, slope);
        for (std::size_t i = 0; i < 12; ++i) {
            const Genome& x = pso.population()[i].genome;
            const std::vector<double>& v = pso.state().velocities[i];
            ASSERT_TRUE(x[0] >= -1 && x[0] <= 1 && x[1] >= 0 && x[1] <= 5 && x[2] == 3);
            ASSERT_EQ(v[2], 0);
            // Step 0 scores the starting positions before any move, so the rule that a stopped
            // gene has no velocity is tested from step 1 on.
            if (g > 0 && (x[0] == 1 || x[1] == 5)) {
                ++stopped;
                EXPECT_TRUE((x[0] != 1 || v[0] == 0) && (x[1] != 5 || v[1] == 0));
            }
        }
    }
    // Without this count the test would pass even if no particle ever reached an upper bound.
    EXPECT_GT(stopped, 0u);
    // Exact equality is possible because a stopped gene is set to the bound itself.
    EXPECT_EQ(pso.best()->genome, (Genome{1, 5, 3}));
}

TEST(Pso, NoInertiaAndNoPullMeansNoMove) {
    PsoSettings s = settings(6, box(3, -2, 2));
    s.inertia = 0;
    // With these zeros the new velocity is v × 0 plus two pulls of 0, so the first move already
    // wipes out the random starting velocities.
    s.acceleration = {0, 0};
    Pso pso = Pso::create(s).value();
    step(pso, sphere_value);
    // A copy is kept because the population is updated in place of being replaced by a new object,
    // and the later steps are compared with these first particles.
    const std::vector<Particle> first(pso.population().begin(), pso.population().end());
    for (int g = 0; g < 3; ++g) {
        step(pso, sphere_value);
        for (const auto& v : pso.state().velocities) EXPECT_EQ(v, std::vector<double>(3, 0.0));
        EXPECT_TRUE(same_individuals<Particle>(pso.population(), first));
    }
}

TEST(Pso, TiesAndTheFirstTell) {
    // A constant objective: every new position ties with its personal best and with
    // the best.
    const Objective flat = [](std::span<const double>) { return Fitness{2, 0}; };
    Pso pso = Pso::create(settings(4, box(2, -1, 1))).value();
    const Genome start0 = pso.population()[0].genome;
    EXPECT_EQ(pso.ask().at(0).genome, start0);
    step(pso, flat);
    EXPECT_EQ(pso.generation(), 0u) << "the first tell records the first positions";
    EXPECT_EQ(pso.population()[0].genome, start0) << "nothing moves before the second ask";
    EXPECT_EQ(pso.best()->genome, start0);
    // The second step is the first one that moves, so its tell is the first to count a generation.
    step(pso, flat);
    EXPECT_EQ(pso.generation(), 1u);
    EXPECT_NE(pso.population()[0].genome, start0);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pso.state().personal_bests[i].genome, pso.population()[i].genome) << "a tie favours the new position";
    // The two levels treat ties differently: a personal best takes over an equal new position,
    // while the swarm's best changes only for a better value, so last_improvement stays at 0.
    EXPECT_EQ(pso.best()->genome, start0) << "a tie keeps the best";
    EXPECT_EQ(pso.last_improvement(), 0u);
    // Two tells of four values make 8; the extra ask before the first step adds nothing.
    EXPECT_EQ(pso.evaluations(), 8u);
}

TEST(Pso, AskTellAndReevaluation) {
    Pso pso = Pso::create(settings(4, box(2, -1, 1))).value();
    EXPECT_EQ(pso.tell(std::vector<Fitness>(4, Fitness{1, 0})).error().kind(), Error::Kind::TellWithoutAsk);
    ASSERT_TRUE(pso.reevaluate());  // before the start a re-evaluation is an ordinary first ask
    EXPECT_EQ(pso.ask().size(), 4u);
    EXPECT_EQ(pso.reevaluate().error().kind(), Error::Kind::ReevaluationOutOfTurn);
    // The refused tell leaves the ask open, so the next one succeeds without asking again.
    EXPECT_EQ(pso.tell(std::vector<Fitness>(2, Fitness{1, 0})).error().message(), "expected 4 fitness values, got 2");
    ASSERT_TRUE(pso.tell(std::vector<Fitness>{{4, 0}, {3, 0}, {2, 0}, {1, 0}}));

    // Every personal best equals its position: exactly the positions are handed out.
    ASSERT_TRUE(pso.reevaluate());
    EXPECT_EQ(pso.ask().size(), 4u);
    ASSERT_TRUE(pso.tell(std::vector<Fitness>{{5, 0}, {6, 0}, {7, 0}, {8, 0}}));
    EXPECT_EQ(pso.best()->fitness->value, 5) << "the best is rebuilt from the fresh values";
    EXPECT_EQ(pso.generation(), 0u);

    // After a move with worse values, the personal bests differ from the positions.
    pso.ask();
    // The personal bests stood at 5, 6, 7 and 8 after the re-evaluation. Only particle 2 improves,
    // from 7 to 1, so particles 0, 1 and 3 now have bests that differ from their positions.
    ASSERT_TRUE(pso.tell(std::vector<Fitness>{{9, 0}, {9, 0}, {1, 0}, {9, 0}}));
    const Genome moved2 = pso.population()[2].genome;
    ASSERT_TRUE(pso.reevaluate());
    auto again = pso.ask();
    ASSERT_EQ(again.size(), 7u) << "4 positions, then the 3 personal bests left behind";
    // Slots 4, 5 and 6 hold the bests of particles 0, 1 and 3. Particle 2 has no slot of its own
    // there, because its best is its position.
    EXPECT_EQ(again.at(4).genome, pso.state().personal_bests[0].genome);
    EXPECT_EQ(again.at(6).genome, pso.state().personal_bests[3].genome);
    // Position 0 now beats its personal best, position 1 does not, position 3 ties.
    ASSERT_TRUE(pso.tell(std::vector<Fitness>{{1, 0}, {9, 0}, {nan, 0}, {4, 0}, {2, 0}, {3, 0}, {4, 0}}));
    // The seven values pair up as position against best: 1 against 2 for particle 0, 9 against 3
    // for particle 1 and 4 against 4 for particle 3. Particle 2 has the single value NaN for both.
    const PsoState& state = pso.state();
    EXPECT_EQ(state.personal_bests[0].genome, pso.population()[0].genome);
    EXPECT_EQ(state.personal_bests[0].fitness->value, 1);
    EXPECT_NE(state.personal_bests[1].genome, pso.population()[1].genome);
    EXPECT_EQ(state.personal_bests[1].fitness->value, 3);
    EXPECT_EQ(state.personal_bests[2].genome, moved2);
    EXPECT_TRUE(state.personal_bests[2].fitness->is_invalid()) << "it shared its position's value";
    EXPECT_EQ(state.personal_bests[3].genome, pso.population()[3].genome) << "an equal position replaces it";
    EXPECT_EQ(pso.best()->fitness->value, 1);
    EXPECT_EQ(pso.generation(), 1u);
    // The accepted tells had 4, 4, 4 and 7 values, 19 in all. The two re-evaluations count here
    // but not as generations.
    EXPECT_EQ(pso.evaluations(), 19u);
}

TEST(Pso, RunningChangesAreChecked) {
    Pso pso = Pso::create(settings(4, box(2, -1, 1))).value();
    EXPECT_EQ(pso.set_inertia(nan).error().message(),
              "invalid setting `inertia`: must be 0 or more and finite, got NaN");
    // A refused change leaves the default in place.
    EXPECT_EQ(pso.state().inertia, 0.7298);
    ASSERT_TRUE(pso.set_inertia(0.5));
    EXPECT_EQ(pso.set_acceleration(1, -2).error().message(),
              "invalid setting `acceleration`: must be 0 or more and finite, got 1 and -2");
    ASSERT_TRUE(pso.set_acceleration(2, 1));
    // Changing the accelerations does not touch the inertia set before.
    EXPECT_EQ(pso.state().inertia, 0.5);
    EXPECT_EQ(pso.state().acceleration, (std::pair<double, double>{2, 1}));
}

TEST(Pso, ConstrictionSettingsSolveTheSphere) {
    // Inertia 0.7298 and accelerations 1.49618, the constriction coefficients.
    const Objective sphere = problem_objective("sphere", 10);
    const Real genome = problem_bounds("sphere", 10);
    // An empty ring makes the whole swarm one neighbourhood, while ring 2 limits each particle to
    // two neighbours on either side; both must reach the target.
    for (std::optional<std::uint64_t> ring : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{2}}) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            PsoSettings s = settings(40, genome, seed);
            s.topology.ring = ring;
            Pso pso = Pso::create(s).value();
            // The budget of 40000 evaluations allows 1000 steps of 40 particles. best() is tested
            // before it is read, because no value has been told when the loop starts.
            while (pso.evaluations() < 40000 && !(pso.best() && pso.best()->fitness->value <= 1e-8)) {
                step(pso, sphere);
                for (const Particle& p : pso.population())
                    for (double x : p.genome) ASSERT_TRUE(x >= -100 && x <= 100);
            }
            // The loop also ends when the budget runs out, so the target has to be checked again
            // here.
            EXPECT_LE(pso.best()->fitness->value, 1e-8) << "seed " << seed << ", ring " << ring.value_or(0);
        }
    }
}

}  // namespace
}  // namespace quorlane::algorithm::pso
