// NSGA-II driven by a plain ask/tell loop on ZDT1 and three-objective DTLZ2 (their
// formulas written out here), judged by the hypervolume of the stored front; runs of
// the other genome families checked for their invariants; and the same seed giving
// the same front bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "algorithm/genome_ops.hpp"
#include "math/portable.hpp"
#include "multi/indicator/hypervolume.hpp"
#include "multi/nsga2.hpp"
#include "nsga2_fixtures.hpp"

namespace quorlane::multi::nsga2_end_to_end_test {
namespace {

using namespace test;

// Asks and tells `generations` generations after the first evaluation.
template <class A, class F>
void drive(A& a, std::uint64_t generations, F&& evaluate) {
    using Record = typename A::Individual::Record;
    std::vector<Record> values;
    for (std::uint64_t g = 0; g <= generations; ++g) {
        const auto ask = a.ask();
        values.clear();
        for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(evaluate(ask.at(j).genome));
        if (!a.tell(values)) throw std::runtime_error("a tell was refused");
    }
}

// ZDT1: f1 = x1, g = 1 + 9 / (n - 1) * sum of x2..xn, f2 = g (1 - sqrt(f1 / g)).
MultiFitness zdt1(const std::vector<double>& x) {
    double sum = 0;
    for (std::size_t i = 1; i < x.size(); ++i) sum += x[i];
    const double g = 1 + 9 * sum / static_cast<double>(x.size() - 1);
    return {{x[0], g * (1 - std::sqrt(x[0] / g))}, 0};
}

// DTLZ2 with three objectives: g = sum over x3..xn of (x - 1/2)^2, and the point of
// radius 1 + g at the angles x1 pi / 2 and x2 pi / 2.
MultiFitness dtlz2(const std::vector<double>& x) {
    double g = 0;
    for (std::size_t i = 2; i < x.size(); ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
    const double a = x[0] * std::numbers::pi / 2, b = x[1] * std::numbers::pi / 2;
    const double r = 1 + g;
    return {{r * math::cos(a) * math::cos(b), r * math::cos(a) * math::sin(b), r * math::sin(a)}, 0};
}

template <std::size_t K, class Front>
double front_hypervolume(const Front& front, double reference) {
    std::vector<indicator::Point<K>> points;
    for (const auto& member : front) points.push_back(member.fitness->values);
    indicator::Point<K> ref;
    ref.fill(reference);
    const auto senses = minimise_all<K>();
    return indicator::hypervolume<K>(points, ref, indicator::Senses<K>(senses));
}

template <class Front>
void expect_distinct(const Front& front) {
    for (std::size_t i = 0; i < front.size(); ++i)
        for (std::size_t j = i + 1; j < front.size(); ++j)
            EXPECT_FALSE(algorithm::same_genome(front[i].genome, front[j].genome)) << i << " and " << j;
}

TEST(Nsga2EndToEnd, Zdt1ReachesTheTrueFrontsHypervolume) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        auto a = value_or_throw(RealNsga2::create(real_settings(100, 30, seed)));
        drive(a, 250, zdt1);
        const double hv = front_hypervolume<2>(a.front(), 1.1);
        std::printf("ZDT1 seed %llu: hypervolume %.4f of %zu front members\n", static_cast<unsigned long long>(seed), hv,
                    a.front().size());
        EXPECT_GE(hv, 0.86) << "seed " << seed;  // the true front's is 0.8767
        EXPECT_LE(hv, 0.8767) << "seed " << seed;
        expect_distinct(a.front());
        EXPECT_EQ(a.generation(), 250u);
        EXPECT_LE(a.last_improvement(), 250u);
    }
}

TEST(Nsga2EndToEnd, Dtlz2ThreeObjectives) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        auto a = value_or_throw(RealNsga2::create(real_settings<3>(100, 12, seed)));
        drive(a, 250, dtlz2);
        const double hv = front_hypervolume<3>(a.front(), 1.1);
        std::printf("DTLZ2 seed %llu: hypervolume %.4f of %zu front members\n", static_cast<unsigned long long>(seed), hv,
                    a.front().size());
        EXPECT_GE(hv, 0.68) << "seed " << seed;  // the sphere's octant leaves 1.331 - pi / 6 = 0.8074
        EXPECT_LE(hv, 1.331 - std::numbers::pi / 6) << "seed " << seed;
        expect_distinct(a.front());
    }
}

TEST(Nsga2EndToEnd, SameSeedSameFrontBitForBit) {
    auto run = [] {
        auto a = value_or_throw(RealNsga2::create(real_settings(40, 30, 99)));
        drive(a, 60, zdt1);
        std::vector<std::uint64_t> bits;
        for (const auto& member : a.front()) {
            for (double x : member.genome) bits.push_back(std::bit_cast<std::uint64_t>(x));
            for (double f : member.fitness->values) bits.push_back(std::bit_cast<std::uint64_t>(f));
            bits.push_back(member.age);
        }
        return std::pair(bits, a.rng());
    };
    const auto first = run();
    const auto second = run();
    EXPECT_FALSE(first.first.empty());
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

// Two objectives over any genome of numbers: the distance of the genes to 0 and to a
// second target; every member is then a trade-off between the two.
template <class Genome>
MultiFitness two_targets(const Genome& genes, double target) {
    double a = 0, b = 0;
    for (std::size_t i = 0; i < genes.size(); ++i) {
        const double x = static_cast<double>(genes[i]);
        a += x * x;
        b += (x - target) * (x - target);
    }
    return {{a, b}, 0};
}

TEST(Nsga2EndToEnd, OtherFamiliesKeepTheirInvariants) {
    {
        // Permutations: the number of positions out of place, and of positions out of
        // reversed place.
        auto a = value_or_throw(PermutationNsga2::create(permutation_settings(20, 9, 3)));
        drive(a, 30, [](const std::vector<std::uint64_t>& p) {
            double out = 0, reversed = 0;
            for (std::size_t i = 0; i < p.size(); ++i) {
                out += p[i] != i;
                reversed += p[i] != p.size() - 1 - i;
            }
            return MultiFitness{{out, reversed}, 0};
        });
        for (const auto& member : a.population()) {
            std::vector<std::uint64_t> sorted = member.genome;
            std::sort(sorted.begin(), sorted.end());
            for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i) << "a valid permutation";
        }
        expect_distinct(a.front());
        EXPECT_FALSE(a.front().empty());
    }
    {
        // Bit strings: the ones and the zeros.
        auto a = value_or_throw(BinaryNsga2::create(binary_settings(20, 70, 4)));
        drive(a, 30, [](const BinaryGenome& g) {
            double ones = 0;
            for (std::uint64_t w : g.words) ones += std::popcount(w);
            return MultiFitness{{ones, static_cast<double>(g.len) - ones}, 0};
        });
        for (const auto& member : a.population()) EXPECT_TRUE(Binary::check_words(member.genome).has_value());
        expect_distinct(a.front());
        EXPECT_EQ(a.front().size(), 20u) << "every member is a trade-off and all are distinct";
    }
    {
        auto a = value_or_throw(IntegerNsga2::create(integer_settings(20, 4, 5)));
        drive(a, 30, [](const std::vector<std::int64_t>& g) { return two_targets(g, 3.0); });
        for (const auto& member : a.population())
            for (std::int64_t x : member.genome) EXPECT_TRUE(x >= -5 && x <= 5);
        expect_distinct(a.front());
    }
    {
        auto a = value_or_throw(AdaptiveRealNsga2::create(adaptive_settings(20, 4, 6)));
        drive(a, 30, [](const AdaptiveRealGenome& g) { return two_targets(g.genes, 0.5); });
        for (const auto& member : a.population()) {
            for (double x : member.genome.genes) EXPECT_TRUE(x >= -1 && x <= 1);
            EXPECT_TRUE(member.genome.step >= 1e-12 && member.genome.step <= 10);
        }
        expect_distinct(a.front());
    }
}

}  // namespace
}  // namespace quorlane::multi
