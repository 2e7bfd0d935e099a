// Throughput of the random stream and of keep_best, each as a ratio to a reference
// measured in the same run: std::mt19937_64 for 64-bit draws, four single blocks for
// the four-lane refill, and a full stable sort for keep_best with few survivors.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "population.hpp"
#include "math/fma_paths.hpp"
#include "rng/chacha8.hpp"
#include "rng/chacha8_paths.hpp"
#include "rng/stream_rng.hpp"

namespace {

// Wall time of a single run of `f`, with no repeats and no best-of. The loops below therefore run
// long enough to average out noise, and each figure is printed mainly as a ratio to another one
// from the same process.
template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes to a volatile must be performed, so a loop whose result ends up here cannot be optimised
// away. Timed code that stops storing to it may measure nothing.
volatile std::uint64_t sink;

}  // namespace

int main() {
    using namespace quorlane;
    constexpr int draws = 50'000'000;

    StreamRng rng = StreamRng::seed_from_u64(1);
    const double ours = seconds([&] {
        std::uint64_t x = 0;
        // Folding with xor makes the stored value depend on each draw at the cost of one cheap
        // operation, and the reference loop pays the same cost.
        for (int i = 0; i < draws; ++i) x ^= rng.next_u64();
        sink = x;
    });
    std::mt19937_64 mt(1);
    const double reference = seconds([&] {
        std::uint64_t x = 0;
        for (int i = 0; i < draws; ++i) x ^= mt();
        sink = x;
    });
    std::printf("next_u64: %.2f ns per draw, %.2fx the time of std::mt19937_64\n", ours / draws * 1e9, ours / reference);

    const rng::ChaChaKey key = rng.key();
    constexpr int refills = 2'000'000;
    std::uint32_t out[64];
    const double lanes = seconds([&] {
        for (int i = 0; i < refills; ++i) {
            // A refill covers four consecutive blocks, so refill i starts at counter 4 * i: refill
            // 3 covers blocks 12 to 15, the same ones the single-block loop below asks for. The
            // mask keeps the index inside the 64 output words.
            rng::chacha8_blocks4(key, 4ULL * i, 0, out);
            sink = out[i & 63];
        }
    });
    const double single = seconds([&] {
        for (int i = 0; i < refills; ++i) {
            for (int b = 0; b < 4; ++b) sink = rng::chacha8_block(key, 4ULL * i + b, 0)[i & 15];
        }
    });
    std::printf("four-lane refill: %.2fx the time of four single blocks\n", lanes / single);

    // Each refill implementation the processor runs, against the 128-bit lanes, and the
    // 64-bit draw with the 128-bit lanes forced against the chosen refill.
    const auto time_refills = [&](rng::Blocks4Routine routine) {
        // The routine is called through a pointer for the baseline as well, so the call overhead
        // is in both sides of the ratio.
        return seconds([&] {
            for (int i = 0; i < refills; ++i) {
                routine(key.data(), 4ULL * i, 0, out);
                sink = out[i & 63];
            }
        });
    };
    const double base = time_refills(&rng::chacha8_blocks4_lanes);
    // The AVX2 routine may run only on a processor that has those instructions; elsewhere it would
    // stop the program with an illegal instruction.
    if (math::cpu_features() & math::feature_avx2) {
        std::printf("AVX2 refill: %.2fx the time of the 128-bit lanes\n",
                    time_refills(&rng::chacha8_blocks4_avx2) / base);
        // Remembered so that the override on the next line can be undone after the timing.
        const rng::Blocks4Routine chosen = rng::chacha8_blocks4_routine();
        rng::use_chacha8_blocks4(&rng::chacha8_blocks4_lanes);
        StreamRng forced = StreamRng::seed_from_u64(1);
        const double lanes_draws = seconds([&] {
            std::uint64_t x = 0;
            for (int i = 0; i < draws; ++i) x ^= forced.next_u64();
            sink = x;
        });
        rng::use_chacha8_blocks4(chosen);
        std::printf("next_u64 with the AVX2 refill: %.2fx the time with the 128-bit lanes\n", ours / lanes_draws);
    }

    using Member = Individual<int>;
    std::vector<Member> population;
    for (int i = 0; i < 1000; ++i) population.emplace_back(i, Fitness{rng.next_f64(), 0});
    constexpr int rounds = 2000;
    const double keep = seconds([&] {
        for (int r = 0; r < rounds; ++r) {
            // Each round needs the unsorted population again. The copy is timed here and in the
            // sort loop, so it pulls the ratio somewhat towards 1.
            auto copy = population;
            sink = population::keep_best(copy, 10, true).size();
        }
    });
    const double sort = seconds([&] {
        for (int r = 0; r < rounds; ++r) {
            auto copy = population;
            std::stable_sort(copy.begin(), copy.end(), [](const Member& a, const Member& b) {
                return population::compare(a, b, true) < 0;
            });
            sink = copy.size();
        }
    });
    std::printf("keep_best 10 of 1000: %.2fx the time of a full stable sort\n", keep / sort);
}
