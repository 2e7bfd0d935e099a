#pragma once
// "mma" on real genomes, with its defaults (method "mma", asymptotes at 0.5 of the
// range, factors 0.7 and 1.2, move limit 0.5, constraint cost 1000, KKT tolerance
// 1e-9, step tolerance 1e-10, restoration on, serial sums).

#include <expected>
#include <span>
#include <string>

#include "algorithm/mma/mma.hpp"
#include "config/enums.hpp"
#include "config/gradient.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

std::expected<algorithm::mma::MmaSettings, std::string> mma_settings(const config::algorithm::Mma& settings,
                                                                     const Real& genome,
                                                                     std::span<const config::Objective> objectives);

// The built MMA, or the message of its refusal; an initial genome it refuses is
// reported under `initial_genome`.
std::expected<algorithm::mma::Mma, std::string> gradient_method_from_config(
    const config::algorithm::Mma& settings, const Real& genome, std::span<const config::Objective> objectives);

}  // namespace quorlane::run
