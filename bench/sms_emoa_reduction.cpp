// Times SMS-EMOA's reduction of an overflowing front for 4 to 6 objectives: the
// limit-set contributions that the reduction uses, against the removal loop with the
// slicing contributions recomputed after every removal, measured in the same run on
// the same fronts (points on the positive unit sphere, the shape of a DTLZ2 front).
// Prints per case the objective count, the front size, the places kept, both best
// timings in seconds, their ratio and whether both kept the same members. Then the
// limit-set reduction alone at the size of a 5-objective run with 100 members and
// 100 children.
//
//     bench_sms_emoa_reduction [REPEATS]

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "multi/indicator/contributions.hpp"
#include "multi/sms_emoa/reduction.hpp"

namespace {

using namespace quorlane;
using Clock = std::chrono::steady_clock;

template <std::size_t K>
std::vector<MultiFitness> sphere(std::size_t n, std::uint64_t seed) {
    StreamRng rng = StreamRng::seed_from_u64(seed);
    std::vector<MultiFitness> points(n);
    for (auto& p : points) {
        double norm = 0;
        for (auto& v : p.values) {
            v = 1e-3 + rng.next_f64();
            norm += v * v;
        }
        for (auto& v : p.values) v /= std::sqrt(norm);
    }
    return points;
}

template <class F>
double best_of(int repeats, F&& f) {
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (best > 2.0) break;
    }
    return best;
}

template <std::size_t K>
std::vector<std::uint64_t> limited_way(const std::vector<MultiFitness>& points, std::uint64_t places) {
    std::array<config::Objective, K> senses;
    senses.fill(config::Objective::Minimize);
    std::vector<std::uint64_t> front(points.size());
    std::iota(front.begin(), front.end(), std::uint64_t{0});
    StreamRng unused = StreamRng::seed_from_u64(0);
    const auto bounds = multi::sms_emoa::ideal_and_nadir<K>(points, senses);
    return multi::sms_emoa::reduce_last_front<K>(points, senses, bounds, front, places, unused);
}

// The removal loop with the slicing contributions of every remaining member.
template <std::size_t K>
std::vector<std::uint64_t> slicing_way(const std::vector<MultiFitness>& points, std::uint64_t places) {
    std::array<config::Objective, K> senses;
    senses.fill(config::Objective::Minimize);
    std::vector<std::uint64_t> front(points.size());
    std::iota(front.begin(), front.end(), std::uint64_t{0});
    const auto bounds = multi::sms_emoa::ideal_and_nadir<K>(points, senses);
    std::array<double, K> reference;
    reference.fill(multi::sms_emoa::reference_value);
    const auto normalized = multi::sms_emoa::normalized_objectives<K>(
        points, senses, reference, bounds->ideal, multi::sms_emoa::ranges<K>(*bounds), front);
    std::vector<std::uint64_t> remaining = front;
    std::vector<std::array<double, K>> alive;
    while (remaining.size() > places) {
        alive.clear();
        for (auto i : remaining) alive.push_back(normalized[i]);
        const auto c = multi::indicator::exclusive_contributions<K>(alive, reference, K);
        std::size_t least = 0;
        for (std::size_t t = 1; t < c.size(); ++t)
            if (c[t] < c[least]) least = t;
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(least));
    }
    return remaining;
}

template <std::size_t K>
void compare(std::size_t n, int repeats) {
    const auto points = sphere<K>(n, 7 + K);
    const std::uint64_t places = n / 2;
    std::vector<std::uint64_t> ours, theirs;
    const double limited = best_of(repeats, [&] { ours = limited_way<K>(points, places); });
    const double slicing = best_of(repeats, [&] { theirs = slicing_way<K>(points, places); });
    std::printf("K=%zu n=%zu kept=%llu limit-sets %.6f s slicing %.6f s ratio %.1f same %s\n", K, n,
                static_cast<unsigned long long>(places), limited, slicing, slicing / limited,
                ours == theirs ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::stoi(argv[1]) : 3;
    compare<4>(160, repeats);
    compare<5>(70, repeats);
    compare<6>(36, repeats);
    const auto points = sphere<5>(200, 1);
    const double seconds = best_of(repeats, [&] { limited_way<5>(points, 100); });
    std::printf("K=5 n=200 kept=100 limit-sets %.6f s\n", seconds);
    return 0;
}
