#pragma once
// "bo" on real and integer genomes, with its defaults (2·d + 2 initial points, log expected
// improvement, Matérn 5/2, no noise, standardised values, 1000 raw samples, 10
// acquisition starts, 5 hyperparameter starts, batches of 1, the believer fantasy).

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "algorithm/bo/bo.hpp"
#include "config/bo.hpp"
#include "config/enums.hpp"
#include "genome/integer.hpp"
#include "genome/real.hpp"
#include "run/pieces/bo.hpp"

namespace quorlane::run {

// The objectives first; the values are checked by the algorithm.
std::expected<algorithm::bo::BoSettings<Real>, std::string> bo_settings(const config::Bo& settings, const Real& genome,
                                                                        std::span<const config::Objective> objectives);
// The same for an integer genome: the initial genes must be whole numbers of magnitude
// at most 2^53.
std::expected<algorithm::bo::BoSettings<Integer>, std::string> integer_bo_settings(
    const config::Bo& settings, const Integer& genome, std::span<const config::Objective> objectives);

}  // namespace quorlane::run
