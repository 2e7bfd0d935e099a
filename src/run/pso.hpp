#pragma once
// "pso" on real genomes. The inertia, accelerations and velocity limit have no
// configuration key: the swarm's own defaults apply.

#include <expected>
#include <span>
#include <string>

#include "algorithm/pso.hpp"
#include "config/pso.hpp"
#include "config/enums.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

std::expected<algorithm::pso::PsoSettings, std::string> pso_settings(const config::algorithm::Pso& settings, const Real& genome,
                                                            std::span<const config::Objective> objectives);

}  // namespace quorlane::run
