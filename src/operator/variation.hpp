#pragma once
// The check of the crossover and mutation rates that every population algorithm
// runs before it accepts its variation settings.

#include "error.hpp"

namespace quorlane::op {

struct VariationRates {
    double crossover;
    double mutation;
};

struct Variation {
    // Both rates within [0, 1], and not a configuration in which every child would
    // be a copy of a parent. recombines is false exactly for NoCrossover. The first
    // failing check is reported.
    static Result<VariationRates> check_rates(double crossover_rate, double mutation_rate, bool recombines);
};

}  // namespace quorlane::op
