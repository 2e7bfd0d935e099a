#pragma once
// "cmaes" on real genomes, with its defaults (an initial step of 0.3, no minimum
// step, the full covariance, no restarts); the initial mean is left to CMA-ES.

#include <expected>
#include <span>
#include <string>

#include "algorithm/cmaes.hpp"
#include "config/cmaes.hpp"
#include "config/enums.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

std::expected<algorithm::cmaes::CmaesSettings, std::string> cmaes_settings(const config::algorithm::Cmaes& settings, const Real& genome,
                                                                  std::span<const config::Objective> objectives);

}  // namespace quorlane::run
