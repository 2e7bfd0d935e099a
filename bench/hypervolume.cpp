// Times indicator::hypervolume on the fronts of a file and prints, per front, the
// objective count, the point count, the value (17 significant digits) and the best of
// several timings in seconds.
//
//     bench_hypervolume FILE [REPEATS]
//
// FILE holds fronts one after the other, little-endian: u64 K, u64 n, n * K doubles
// (row by row), K doubles of the reference point. Every objective is minimised.
// bench/hypervolume_bench.py writes such files and reads the output.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "multi/indicator/hypervolume.hpp"

namespace {

using namespace quorlane;
using Clock = std::chrono::steady_clock;

template <std::size_t K>
void run(std::ifstream& in, std::uint64_t n, int repeats) {
    std::vector<std::array<double, K>> points(n);
    std::array<double, K> reference;
    in.read(reinterpret_cast<char*>(points.data()), static_cast<std::streamsize>(n * K * sizeof(double)));
    in.read(reinterpret_cast<char*>(reference.data()), static_cast<std::streamsize>(K * sizeof(double)));
    std::array<config::Objective, K> senses;
    senses.fill(config::Objective::Minimize);
    double best = 1e300, value = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        value = multi::indicator::hypervolume<K>(points, reference, senses);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds < best) best = seconds;
        // Long runs are timed once: their spread is small next to their length.
        if (best > 1.0) break;
    }
    std::printf("%zu %llu %.17g %.9g\n", K, static_cast<unsigned long long>(n), value, best);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::stoi(argv[2]) : 5;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    std::uint64_t header[2];
    while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
        switch (header[0]) {
        case 2: run<2>(in, header[1], repeats); break;
        case 3: run<3>(in, header[1], repeats); break;
        case 4: run<4>(in, header[1], repeats); break;
        case 5: run<5>(in, header[1], repeats); break;
        case 6: run<6>(in, header[1], repeats); break;
        default: std::fprintf(stderr, "objective count %llu is not 2 to 6\n", static_cast<unsigned long long>(header[0])); return 2;
        }
        if (!in) {
            std::fprintf(stderr, "%s ends inside a front\n", argv[1]);
            return 2;
        }
    }
    return 0;
}
