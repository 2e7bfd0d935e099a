// SMS-EMOA: the order of its refusals, the reduction of an overflowing front (worked
// fronts, the random way), the survivors of a whole tell, the tournament, the exclusive
// contributions of 4 to 6 objectives against the hypervolume and the slicing, and the
// ask/tell life cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "config/enums.hpp"
#include "multi/indicator/contributions.hpp"
#include "multi/indicator/hypervolume.hpp"
#include "multi/sms_emoa/reduction.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"
#include "nsga2_fixtures.hpp"

namespace quorlane::multi::sms_emoa_test {
namespace {

using namespace test;
using config::Objective;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// NSGA-II's fixture settings as SMS-EMOA's.
template <std::size_t K, class N>
auto sms_settings(N n, std::optional<std::uint64_t> offspring = std::nullopt) {
    using G = std::remove_cvref_t<decltype(n.genome)>;
    using C = std::remove_cvref_t<decltype(n.variation.crossover)>;
    using M = std::remove_cvref_t<decltype(n.variation.mutate)>;
    return sms_emoa::SmsEmoaSettings<G, C, M>{std::move(n.genome),    n.objectives, n.population_size, offspring,
                                                 n.seed, std::move(n.variation), std::move(n.initial_genomes)};
}

TEST(SmsEmoaCreate, RefusesInOrder) {
    using Settings = RealSmsEmoa::Settings;
    struct Case {
        const char* why;
        std::function<void(Settings&)> edit;
        std::string message;  // empty: accepted
    };
    const auto bad_rate = [](Settings& s) { s.variation.crossover_rate = 2; };
    const std::vector<Case> cases = {
        {"no population size", [&](Settings& s) { s.population_size.reset(); s.offspring = 0; },
         "missing setting `population_size`"},
        {"0 members", [](Settings& s) { s.population_size = 0; }, "invalid setting `population_size`: SMS-EMOA needs at least 2 individuals, got 0"},
        {"1 member before 0 children", [](Settings& s) { s.population_size = 1; s.offspring = 0; },
         "invalid setting `population_size`: SMS-EMOA needs at least 2 individuals, got 1"},
        {"2 members", [](Settings& s) { s.population_size = 2; }, ""},
        {"2^24 + 1 members before 0 children", [](Settings& s) { s.population_size = 16777217; s.offspring = 0; },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {"0 children before a bad rate", [&](Settings& s) { s.offspring = 0; bad_rate(s); },
         "invalid setting `offspring`: must be at least 1"},
        {"2^24 + 1 children", [&](Settings& s) { s.offspring = 16777217; bad_rate(s); },
         "invalid setting `offspring`: must be at most 16777216 (2^24), got 16777217"},
        {"one child", [](Settings& s) { s.offspring = 1; }, ""},
        {"more children than members", [](Settings& s) { s.offspring = 50; }, ""},
        {"a bad rate before too many initial genomes", [&](Settings& s) { bad_rate(s); s.initial_genomes.assign(9, {}); },
         "invalid setting `crossover_rate`: must be between 0 and 1, got 2"},
        {"no mutation and no recombination",
         [](Settings& s) { s.variation.crossover = op::RealCrossover(op::NoCrossover{}); s.variation.mutation_rate = 0; },
         "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
         "every child would be a copy of a parent"},
        {"too many initial genomes before a bad one", [](Settings& s) { s.initial_genomes.assign(9, {2.0}); },
         "invalid setting `initial_genomes`: at most the population size 8, got 9"},
        {"the first bad genome is named", [](Settings& s) { s.initial_genomes = {{0.5, 0.5}, {0.5, 2.0}, {0.5}}; },
         "invalid genome: gene 1 is 2, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        Settings s = sms_settings<2>(real_settings(8, 2, 1));
        c.edit(s);
        EXPECT_EQ(outcome(RealSmsEmoa::create(std::move(s))), c.message) << c.why;
    }
    // Permutation genomes are checked as NSGA-II checks them.
    auto p = sms_settings<2>(permutation_settings(4, 3, 1));
    p.initial_genomes = {{0, 1, 1}};
    EXPECT_EQ(outcome(PermutationSmsEmoa::create(std::move(p))),
              "invalid genome: the genes are no permutation of 0 to 2");
    // The default number of children, and the seed's first draws.
    auto made = value_or_throw(RealSmsEmoa::create(sms_settings<2>(real_settings(8, 2, 3))));
    EXPECT_EQ(made.offspring(), 8u);
    StreamRng rng = StreamRng::seed_from_u64(3);
    const Real kind = value_or_throw(Real::create(Bound{0.0, 1.0}, 2));
    for (const auto& member : made.population()) EXPECT_EQ(member.genome, kind.random_genome(rng));
    EXPECT_EQ(made.rng(), rng);
}

using Fit = MultiFitness;
Fit point(double f1, double f2, double violation = 0) { return {{f1, f2}, violation}; }
const std::array<Objective, 2> minimise2 = {Objective::Minimize, Objective::Minimize};

// The front is the first `front_size` points; the others only take part in the ideal
// and nadir.
std::vector<std::uint64_t> reduce(const std::vector<Fit>& points, std::size_t front_size, std::uint64_t places) {
    std::vector<std::uint64_t> front(front_size);
    std::iota(front.begin(), front.end(), std::uint64_t{0});
    StreamRng rng = StreamRng::seed_from_u64(1);
    const StreamRng before = rng;
    const auto bounds = sms_emoa::ideal_and_nadir<2>(points, minimise2);
    auto kept = sms_emoa::reduce_last_front<2>(points, minimise2, bounds, front, places, rng);
    EXPECT_EQ(rng, before) << "the hypervolume way draws nothing";
    return kept;
}

TEST(SmsEmoaReduction, WorkedFronts) {
    struct Case {
        const char* why;
        std::vector<Fit> points;
        std::size_t front_size;
        std::uint64_t places;
        std::vector<std::uint64_t> kept;
    };
    const std::vector<Case> cases = {
        // Contributions 5, 0.25 and 5: the middle goes.
        {"two places", {point(0, 1), point(0.5, 0.5), point(1, 0)}, 3, 2, {0, 2}},
        // Then both ends contribute 10: the earlier goes.
        {"one place", {point(0, 1), point(0.5, 0.5), point(1, 0)}, 3, 1, {2}},
        // Every member has +inf in a minimised objective: all contribute 0, the
        // earliest go first.
        {"nothing inside the reference", {point(inf, 0), point(inf, 1), point(inf, 2), point(inf, 3)}, 4, 2, {2, 3}},
        // Twins contribute 0; the earlier twin goes, then the later one counts alone.
        {"twins", {point(0, 1), point(0.5, 0.5), point(0.5, 0.5), point(1, 0)}, 4, 3, {0, 2, 3}},
        // Ranges from the merged points (ideal (0, 0), nadir (4, 3)), not from the front:
        // (0.25, 1) 2.5, (0.5, 2/3) 1/12, (0.75, 1/3) 41/12; then 5 against 41/6.
        {"normalised by the merged points", {point(1, 3), point(2, 2), point(3, 1), point(0, 0), point(4, 3)}, 3, 1,
         {2}},
        // An objective equal everywhere normalises to 0 (range 1), so (0, 5) dominates
        // the others, which contribute 0 and go in front order.
        {"a flat objective", {point(0, 5), point(1, 5), point(2, 5)}, 3, 1, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(reduce(c.points, c.front_size, c.places), c.kept) << c.why;
}

TEST(SmsEmoaReduction, InfeasibleAndInvalidFrontsTakeTheRandomWay) {
    const std::vector<std::vector<Fit>> fronts = {
        {point(0, 1, 0.5), point(1, 0, 0.5), point(2, 2, 0.5), point(3, 1, 0.5), point(1, 3, 0.5)},
        std::vector<Fit>(5, Fit::invalid(2)),
    };
    for (const auto& points : fronts)
        for (std::uint64_t seed = 0; seed < 8; ++seed) {
            // The replay: the whole front shuffled from its end, the head kept, sorted.
            StreamRng replay = StreamRng::seed_from_u64(seed);
            std::vector<std::uint64_t> list = {0, 1, 2, 3, 4};
            for (std::size_t i = 4; i >= 1; --i) std::swap(list[i], list[replay.below(i + 1)]);
            list.resize(2);
            std::sort(list.begin(), list.end());
            std::vector<std::uint64_t> front = {0, 1, 2, 3, 4};
            StreamRng rng = StreamRng::seed_from_u64(seed);
            const auto bounds = sms_emoa::ideal_and_nadir<2>(points, minimise2);
            EXPECT_EQ(sms_emoa::reduce_last_front<2>(points, minimise2, bounds, front, 2, rng), list);
            EXPECT_EQ(rng, replay);
        }
}

TEST(SmsEmoaReduction, IdealNadirAndNormalisation) {
    const std::array<Objective, 2> max_min = {Objective::Maximize, Objective::Minimize};
    // Only valid feasible points count; infinite values are left out per objective.
    const std::vector<Fit> points = {point(2, inf), point(-1, 5), point(9, 9, 0.5), Fit::invalid(2), point(inf, 5)};
    const auto bounds = sms_emoa::ideal_and_nadir<2>(points, max_min);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->ideal, (std::array<double, 2>{-2, 5}));
    EXPECT_EQ(bounds->nadir, (std::array<double, 2>{1, 5}));
    EXPECT_EQ(sms_emoa::ranges<2>(*bounds), (std::array<double, 2>{3, 1})) << "a spread of 0 gives 1";
    const std::vector<std::uint64_t> all = {0, 1, 4};
    const auto normalized =
        sms_emoa::normalized_objectives<2>(points, max_min, {11, 11}, bounds->ideal, sms_emoa::ranges<2>(*bounds), all);
    EXPECT_EQ(normalized[0], (std::array<double, 2>{0, 11})) << "+inf minimised is the reference";
    EXPECT_EQ(normalized[1], (std::array<double, 2>{1, 0}));
    EXPECT_EQ(normalized[2], (std::array<double, 2>{-1, 0})) << "+inf maximised is -1";
    // No valid feasible point: no bounds; an objective without a finite value: 0 and 1.
    EXPECT_FALSE(sms_emoa::ideal_and_nadir<2>(std::vector<Fit>{point(1, 1, 2), Fit::invalid(2)}, minimise2));
    const auto lonely = sms_emoa::ideal_and_nadir<2>(std::vector<Fit>{point(inf, 1), point(-inf, 2)}, minimise2);
    EXPECT_EQ(lonely->ideal, (std::array<double, 2>{0, 1}));
    EXPECT_EQ(lonely->nadir, (std::array<double, 2>{1, 2}));
    // A spread that overflows gives 1.
    const auto wide = sms_emoa::ideal_and_nadir<2>(std::vector<Fit>{point(-1e308, 0), point(1e308, 1)}, minimise2);
    EXPECT_EQ(sms_emoa::ranges<2>(*wide)[0], 1.0);
}

TEST(SmsEmoaSurvival, FrontsOfThreeThreeAndTwoWithFourPlaces) {
    // Fronts {0, 1, 2}, {3, 4, 5}, {6, 7}; the second is reduced to one place by the
    // contributions of "normalised by the merged points" above: (3, 1) stays.
    const std::vector<Fit> points = {point(0, 2), point(1, 1), point(2, 0), point(1, 3),
                                     point(2, 2), point(3, 1), point(3, 3), point(4, 2)};
    StreamRng rng = StreamRng::seed_from_u64(9);
    const StreamRng before = rng;
    const auto survivors = sms_emoa::select_survivors<2>(points, minimise2, 4, rng);
    EXPECT_EQ(survivors.positions, (std::vector<std::uint64_t>{0, 1, 2, 5}));
    EXPECT_EQ(survivors.first_front, 3u);
    EXPECT_EQ(rng, before) << "the hypervolume way draws nothing";
    // Whole fronts that fit exactly, and a first front that overflows.
    EXPECT_EQ(sms_emoa::select_survivors<2>(points, minimise2, 6, rng).positions,
              (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    const auto cut = sms_emoa::select_survivors<2>(points, minimise2, 2, rng);
    EXPECT_EQ(cut.positions, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(cut.first_front, 2u);
    EXPECT_EQ(rng, before);
}

TEST(SmsEmoaTournament, ConstrainedDominance) {
    const std::array<Objective, 2> max_min = {Objective::Maximize, Objective::Minimize};
    struct Case {
        const char* why;
        Fit a, b;
        int winner;  // 0: a, 1: b, -1: the tie bit
    };
    const std::vector<Case> cases = {
        {"(max, min): (3, 1) beats (2, 1)", point(3, 1), point(2, 1), 0},
        {"(max, min): (3, 2) and (2, 1) tie", point(3, 2), point(2, 1), -1},
        {"equal points tie", point(1, 1), point(1, 1), -1},
        {"both invalid tie", Fit::invalid(2), Fit::invalid(2), -1},
        {"invalid loses to violation 5", Fit::invalid(2), point(9, 9, 5), 1},
        {"0.25 beats 0.5 whatever the objectives", point(-9, 9, 0.5), point(9, -9, 0.25), 1},
        {"equal positive violations tie", point(9, 0, 0.5), point(0, 9, 0.5), -1},
        {"feasible beats infeasible", point(0, 9, 0.1), point(0, 9), 1},
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed = 0; seed < 8; ++seed) {
            const std::vector<Fit> pool = {c.a, c.b};
            StreamRng rng = StreamRng::seed_from_u64(seed);
            StreamRng replay = rng;
            const std::uint64_t i = replay.below(2);
            const std::uint64_t j = replay.below(1) >= i ? 1 : 0;
            std::uint64_t expected = static_cast<std::uint64_t>(c.winner);
            if (c.winner < 0) expected = (replay.next_u64() >> 63) != 0 ? j : i;
            EXPECT_EQ(sms_emoa::tournament<2>(pool, max_min, rng), expected) << c.why;
            EXPECT_EQ(rng, replay) << c.why;
        }
    }
    EXPECT_TRUE(sms_emoa::constrained_dominates<2>(point(1, 1), Fit::invalid(2), minimise2));
    EXPECT_FALSE(sms_emoa::constrained_dominates<2>(Fit::invalid(2), point(1, 1), minimise2));
    EXPECT_FALSE(sms_emoa::constrained_dominates<2>(Fit::invalid(2), Fit::invalid(2), minimise2));
}

// Points on the positive unit sphere scaled into [0, 1], mutually non-dominated.
template <std::size_t K>
std::vector<std::array<double, K>> sphere(StreamRng& rng, std::size_t n) {
    std::vector<std::array<double, K>> points(n);
    for (auto& p : points) {
        double norm = 0;
        for (auto& v : p) {
            v = 1e-3 + rng.next_f64();
            norm += v * v;
        }
        for (auto& v : p) v /= std::sqrt(norm);
    }
    return points;
}

template <std::size_t K>
std::vector<double> sms_contributions(const std::vector<std::array<double, K>>& points,
                                      const std::array<double, K>& reference) {
    if constexpr (K >= 4) {
        return sms_emoa::limited_contributions<K>(points, reference);
    } else {
        auto state = sms_emoa::contributions<K>(points, reference);
        if constexpr (K == 3) return indicator::hypervolume_contributions_3d(state);
        std::vector<double> out(points.size(), 0.0);
        indicator::contributions_2d(state.sorted_pairs, {reference[0], reference[1]}, state.buffer);
        for (std::size_t k = 0; k < state.kept.size(); ++k) out[state.kept[k]] = state.buffer[k];
        return out;
    }
}

// The contributions against HV(S) - HV(S without p) and, for the limit-set method,
// against the slicing; the reference 11 of the normalised space and one near the front.
template <std::size_t K>
void check_contributions(std::size_t n, std::uint64_t seed) {
    StreamRng rng = StreamRng::seed_from_u64(seed);
    auto points = sphere<K>(rng, n);
    points.push_back(points[0]);  // a twin: both contribute 0
    std::array<Objective, K> senses;
    senses.fill(Objective::Minimize);
    for (double r : {11.0, 1.2}) {
        std::array<double, K> reference;
        reference.fill(r);
        const auto ours = sms_contributions<K>(points, reference);
        const double whole = indicator::hypervolume<K>(points, reference, senses);
        const auto slicing = indicator::exclusive_contributions<K>(points, reference, K);
        const double largest = *std::max_element(slicing.begin(), slicing.end());
        for (std::size_t p = 0; p < points.size(); ++p) {
            auto without = points;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(p));
            const double difference = whole - indicator::hypervolume<K>(without, reference, senses);
            // The difference of two volumes is exact only to their own rounding.
            EXPECT_NEAR(ours[p], difference, 1e-12 * whole) << "K = " << K << ", point " << p;
            // A box minus the hypervolume of its limit set loses digits where the box is
            // large and the contribution small: measured against the largest contribution,
            // as against moocore.
            EXPECT_NEAR(ours[p], slicing[p], 1e-12 * largest) << "K = " << K << ", point " << p;
        }
        EXPECT_EQ(ours[0], 0.0);
        EXPECT_EQ(ours.back(), 0.0);
    }
}

TEST(SmsEmoaContributions, AgainstTheHypervolumeAndTheSlicing) {
    check_contributions<2>(40, 1);
    check_contributions<3>(40, 2);
    check_contributions<4>(30, 3);
    check_contributions<5>(20, 4);
    check_contributions<6>(14, 5);
}

// The reduction recomputes only the values a removal can change; removing the least
// until a quarter remains must take the members that the slicing, recomputed on the
// remaining members after every removal, takes.
template <std::size_t K>
void check_removals(std::size_t n, std::uint64_t seed) {
    StreamRng rng = StreamRng::seed_from_u64(seed);
    const auto points = sphere<K>(rng, n);
    std::vector<MultiFitness> fitness;
    for (const auto& p : points) fitness.push_back({p, 0.0});
    std::array<Objective, K> senses;
    senses.fill(Objective::Minimize);
    std::vector<std::uint64_t> front(n);
    std::iota(front.begin(), front.end(), std::uint64_t{0});
    StreamRng none = StreamRng::seed_from_u64(0);
    const auto bounds = sms_emoa::ideal_and_nadir<K>(fitness, senses);
    const auto kept = sms_emoa::reduce_last_front<K>(fitness, senses, bounds, front, n / 4, none);

    std::array<double, K> reference;
    reference.fill(11.0);
    const auto normalized = sms_emoa::normalized_objectives<K>(fitness, senses, reference, bounds->ideal,
                                                               sms_emoa::ranges<K>(*bounds), front);
    std::vector<std::uint64_t> remaining = front;
    while (remaining.size() > n / 4) {
        std::vector<std::array<double, K>> alive;
        for (auto i : remaining) alive.push_back(normalized[i]);
        const auto c = indicator::exclusive_contributions<K>(alive, reference, K);
        std::size_t least = 0;
        for (std::size_t t = 1; t < c.size(); ++t)
            if (c[t] < c[least]) least = t;
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(least));
    }
    EXPECT_EQ(kept, remaining) << "K = " << K;
}

TEST(SmsEmoaContributions, RemovalsTakeWhatTheSlicingTakes) {
    check_removals<4>(60, 11);
    check_removals<5>(40, 12);
    check_removals<6>(24, 13);
}

// Both algorithms' ask and tell share these behaviours.
template <class A>
void check_ask_tell(A a) {
    using F = MultiFitness;
    EXPECT_EQ(a.tell({}).error().kind(), Error::Kind::TellWithoutAsk);
    const auto first = a.ask();
    ASSERT_EQ(first.size(), 4u);
    const std::vector<F> three = {point(0, 3), point(1, 2), point(2, 1)};
    const Error count = a.tell(three).error();
    EXPECT_EQ(count.kind(), Error::Kind::FitnessCount);
    EXPECT_EQ(count.expected(), 4u);
    EXPECT_EQ(count.got(), 3u);
    EXPECT_TRUE(a.asked());
    const std::vector<F> four = {point(0, 3), point(1, 2), point(2, 1), point(3, 3)};
    ASSERT_TRUE(a.tell(four).has_value());
    EXPECT_EQ(a.generation(), 0u);
    EXPECT_EQ(a.evaluations(), 4u);
    EXPECT_EQ(a.front().size(), 3u);
    EXPECT_EQ(a.last_improvement(), 0u);
    for (const auto& member : a.population()) EXPECT_EQ(member.age, 0u);
    EXPECT_EQ(a.tell(four).error().kind(), Error::Kind::TellWithoutAsk);

    const auto bred = a.ask();
    const StreamRng after_ask = a.rng();
    const auto again = a.ask();
    EXPECT_EQ(a.rng(), after_ask);
    EXPECT_EQ(again.positions.data(), bred.positions.data());
    const std::size_t children = a.children().size();
    std::vector<F> values;
    // Every child dominates every old member: the old ones age only if kept.
    for (std::size_t k = 0; k < bred.size(); ++k) values.push_back(point(-1.0 - double(k), -10.0 + double(k)));
    ASSERT_TRUE(a.tell(values).has_value());
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_EQ(a.population().size(), 4u);
    EXPECT_TRUE(a.children().empty());
    const auto kept_children = std::count_if(a.population().begin(), a.population().end(),
                                             [](const auto& m) { return m.age == 0; });
    EXPECT_EQ(a.discarded().size(), children - static_cast<std::size_t>(kept_children));
    for (const auto& member : a.population()) EXPECT_TRUE(member.age <= 1);
    for (const auto& member : a.discarded()) EXPECT_TRUE(member.fitness.has_value());
    EXPECT_EQ(a.last_improvement(), 1u);
}

TEST(SmsEmoaAskTell, LifeCycle) {
    check_ask_tell(value_or_throw(RealSmsEmoa::create(sms_settings<2>(real_settings(4, 3, 5), 6))));
}

}  // namespace
}  // namespace quorlane::multi
