#pragma once
// Small builders shared by the differential-evolution tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "algorithm/de.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"

namespace quorlane::algorithm::de::de_test {

inline Real box(std::uint64_t genes, double low, double high) { return *Real::create(Bound{low, high}, genes); }

// n members over `genes` genes in [-5, 5], seeded, without restarts or reduction.
inline DeSettings plain(std::uint64_t n, Strategy strategy, Control control, std::uint64_t genes = 3,
                        std::uint64_t seed = 7) {
    DeSettings s = default_settings(box(genes, -5, 5), true, std::nullopt);
    s.population_size = n;
    s.seed = seed;
    s.restarts = std::nullopt;
    s.strategy = strategy;
    s.control = control;
    return s;
}

inline De make(DeSettings settings) {
    Result<De> made = De::create(std::move(settings));
    if (!made) ADD_FAILURE() << made.error().message();
    return std::move(*made);
}

using Objective = std::function<Fitness(std::span<const double>)>;

inline Fitness sphere(std::span<const double> x) {
    double s = 0;
    for (double v : x) s += v * v;
    return Fitness{s, 0};
}

// One ask and its tell, every asked genome valued by `f`.
inline void step(De& de, const Objective& f) {
    const auto ask = de.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(f(ask.at(j).genome));
    const Status told = de.tell(values);
    ASSERT_TRUE(told) << told.error().message();
}

// One ask answered with the given values, in ask order.
inline void answer(De& de, const std::vector<Fitness>& values) {
    const auto ask = de.ask();
    ASSERT_EQ(ask.size(), values.size());
    const Status told = de.tell(values);
    ASSERT_TRUE(told) << told.error().message();
}

inline Fitness value(double v, double violation = 0) { return Fitness{v, violation}; }

// Answers a trial ask: trial i beats its (valid, feasible) target by 1 when
// `wins(i)`, else loses to it by 1.
inline void answer_trials(De& de, const std::function<bool(std::size_t)>& wins) {
    const auto ask = de.ask();
    ASSERT_EQ(ask.individuals.data(), de.trials().data());
    std::vector<Fitness> values;
    for (std::size_t i = 0; i < ask.size(); ++i) {
        const double target = de.population()[i].fitness->value;
        values.push_back(value(wins(i) ? target - 1 : target + 1));
    }
    const Status told = de.tell(values);
    ASSERT_TRUE(told) << told.error().message();
}

// Lets only the trials with the lowest crossover rate succeed until slot 0 of the
// memory is terminal; slot 1 (if any) learns from the highest rate meanwhile.
inline void drive_slot_zero_terminal(De& de) {
    for (int guard = 0; guard < 200 && !std::isnan(de.memory()[0].cr); ++guard) {
        const bool into_zero = de.memory_index() == 0;
        de.ask();
        const auto params = de.trial_parameters();
        double low = 2, high = -1;
        for (const TrialParameters& p : params) {
            low = std::min(low, p.cr);
            high = std::max(high, p.cr);
        }
        answer_trials(de, [&](std::size_t i) { return params[i].cr == (into_zero ? low : high); });
    }
    ASSERT_TRUE(std::isnan(de.memory()[0].cr));
}

}  // namespace quorlane::algorithm::de::de_test
