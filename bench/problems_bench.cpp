// Evaluations per second of a few classic functions, one point at a time through the
// Problem interface, on one thread.
//
//   bench_problems_bench [points.f64 genes]
//
// With a file of raw float64 points (row after row, `genes` values each) it evaluates
// those; otherwise it draws 10,000 points of 30 genes itself. For each function it prints
// one line: name, evaluations per second, and the sum of the values (so a driver can
// check it computed the same function). bench/problems_bench.py runs this program and
// the same formulas vectorised in NumPy and prints the ratios.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "problems/classic.hpp"

namespace {

using quorlane::problems::BoxedProblem;
using quorlane::problems::find_classic_function;

std::vector<double> read_points(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<double> values;
    double v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) values.push_back(v);
    return values;
}

// Points spread over the problem's range, one 64-bit mixing step per gene.
std::vector<double> own_points(const quorlane::problems::Problem& problem, std::size_t count) {
    const auto bounds = problem.bounds().bounds();
    std::vector<double> values;
    values.reserve(count * bounds.size());
    std::uint64_t state = 1;
    for (std::size_t p = 0; p < count; ++p) {
        for (const auto& b : bounds) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const double u = static_cast<double>(state >> 11) * 0x1p-53;
            values.push_back(b.low + (b.high - b.low) * u);
        }
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    const char* names[] = {"Rastrigin", "Rosenbrock", "Ackley"};
    std::size_t genes = 30;
    std::vector<double> given;
    if (argc == 3) {
        given = read_points(argv[1]);
        genes = std::stoul(argv[2]);
    }
    for (const char* name : names) {
        const BoxedProblem problem = find_classic_function(name)->make(genes);
        const std::vector<double> points = given.empty() ? own_points(*problem, 10000) : given;
        const std::size_t count = points.size() / genes;
        double checksum = 0.0;
        for (std::size_t p = 0; p < count; ++p) {
            checksum += problem->evaluate(std::span<const double>(points.data() + p * genes, genes)).value;
        }
        // Whole passes over the batch until half a second has gone by; the best pass counts.
        double best = 1e300;
        double spent = 0.0;
        volatile double sink = 0.0;
        while (spent < 0.5) {
            const auto start = std::chrono::steady_clock::now();
            double total = 0.0;
            for (std::size_t p = 0; p < count; ++p) {
                total += problem->evaluate(std::span<const double>(points.data() + p * genes, genes)).value;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            sink = total;
            spent += seconds;
            if (seconds < best) best = seconds;
        }
        (void)sink;
        std::printf("%s %.6e %.17g\n", name, static_cast<double>(count) / best, checksum);
    }
    return 0;
}
