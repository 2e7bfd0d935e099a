#pragma once
// Helpers shared by the evolution-strategy, CMA-ES and swarm tests: a driver that
// plays the engine's part (ask, evaluate, tell) and small objective functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "problems/classic.hpp"

namespace quorlane::algorithm::testing {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Objective = std::function<Fitness(std::span<const double>)>;

inline Real box(std::uint64_t n, double low, double high) { return Real::create(Bound{low, high}, n).value(); }
inline Real bounds(Bounds list) { return Real::create(list).value(); }

inline Fitness sphere_value(std::span<const double> x) {
    double s = 0;
    for (double v : x) s += v * v;
    return {s, 0};
}

// A built-in problem as an objective.
inline Objective problem_objective(const char* name, std::uint64_t n) {
    std::shared_ptr<const problems::Problem> problem = problems::find_classic_function(name)->make(n);
    return [problem](std::span<const double> x) { return problem->evaluate(x); };
}

inline Real problem_bounds(const char* name, std::uint64_t n) {
    return problems::find_classic_function(name)->make(n)->bounds();
}

// One generation: every asked genome is evaluated in ask order and told back.
template <class A>
void step(A& algorithm, const Objective& objective) {
    auto ask = algorithm.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(objective(ask.at(j).genome));
    ASSERT_TRUE(algorithm.tell(values));
}

// Generations until the best value is at most `target` or `budget` evaluations are
// spent; returns the evaluations used.
template <class A>
std::uint64_t run_to(A& algorithm, const Objective& objective, double target, std::uint64_t budget) {
    while (algorithm.evaluations() < budget) {
        step(algorithm, objective);
        if (algorithm.best() && algorithm.best()->fitness->value <= target) break;
    }
    return algorithm.evaluations();
}

template <class T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The message of a failed construction, or "" when it succeeded.
template <class R>
std::string failure(const R& made) {
    return made ? std::string() : made.error().message();
}

// Same genomes and same fitness, bit for bit.
template <class I>
bool same_individuals(std::span<const I> a, std::span<const I> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].genome.size() != b[i].genome.size()) return false;
        for (std::size_t j = 0; j < a[i].genome.size(); ++j)
            if (std::bit_cast<std::uint64_t>(a[i].genome[j]) != std::bit_cast<std::uint64_t>(b[i].genome[j]))
                return false;
    }
    return true;
}

}  // namespace quorlane::algorithm::testing
