// Times linalg::cholesky and linalg::symmetric_eigen on matrices read from a file, for
// bench/linalg_bench.py, which times NumPy on the same matrices and prints the ratios.
//
// Usage: bench_linalg_bench FILE [THREADS]
// FILE holds records of one little-endian u64 n followed by n·n float64 values
// (row-major, symmetric positive definite). For each matrix one line is printed:
//   n <n> cholesky <seconds per call> eigen <seconds per call>
// THREADS, when given, limits the worker pool.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "linalg/cholesky.hpp"
#include "linalg/eigen.hpp"
#include "pool.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `call(r)` for r = 0 … reps − 1 and returns the seconds per call, with reps chosen
// so that one measurement takes about a tenth of a second; the best of five.
template <class Prepare, class Call>
double per_call(Prepare prepare, Call call) {
    Clock::time_point start = Clock::now();
    prepare(1);
    start = Clock::now();
    call(0);
    double once = seconds_since(start);
    std::size_t reps = once > 0.1 ? 1 : static_cast<std::size_t>(0.1 / (once + 1e-9)) + 1;
    if (reps > 100000) reps = 100000;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        prepare(reps);
        start = Clock::now();
        for (std::size_t r = 0; r < reps; ++r) call(r);
        double t = seconds_since(start) / static_cast<double>(reps);
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [THREADS]\n", argv[0]);
        return 2;
    }
    std::optional<quorlane::pool::ThreadLimit> limit;
    if (argc > 2) limit.emplace(std::strtoull(argv[2], nullptr, 10));
    std::ifstream in(argv[1], std::ios::binary);
    std::uint64_t n = 0;
    while (in.read(reinterpret_cast<char*>(&n), sizeof n)) {
        std::vector<double> a(n * n);
        if (!in.read(reinterpret_cast<char*>(a.data()), static_cast<std::streamsize>(a.size() * sizeof(double)))) {
            std::fprintf(stderr, "truncated matrix of size %llu\n", static_cast<unsigned long long>(n));
            return 1;
        }
        // Fresh copies for every factorisation, made outside the timed loop.
        std::vector<double> copies;
        double cholesky = per_call(
            [&](std::size_t reps) {
                copies.resize(reps * n * n);
                for (std::size_t r = 0; r < reps; ++r) std::copy(a.begin(), a.end(), copies.begin() + r * n * n);
            },
            [&](std::size_t r) {
                if (!quorlane::linalg::cholesky(std::span(copies).subspan(r * n * n, n * n), n)) std::abort();
            });
        copies = {};
        double eigen = per_call([](std::size_t) {},
                                [&](std::size_t) {
                                    if (!quorlane::linalg::symmetric_eigen(a, n)) std::abort();
                                });
        std::printf("n %llu cholesky %.9g eigen %.9g\n", static_cast<unsigned long long>(n), cholesky, eigen);
        std::fflush(stdout);
    }
    return 0;
}
