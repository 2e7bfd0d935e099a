#pragma once
// "de" on real genomes. Its defaults hang on one key: with `l_shade` the algorithm is
// L-SHADE (a population that shrinks over that many evaluations, a memory of 6, no
// restarts), without it SHADE with restarts on stagnation. A key that is given always
// wins over its default.

#include <expected>
#include <span>
#include <string>

#include "algorithm/de.hpp"
#include "config/de.hpp"
#include "config/enums.hpp"
#include "genome/real.hpp"
#include "run/pieces/de.hpp"

namespace quorlane::run {

std::expected<algorithm::de::DeSettings, std::string> de_settings(const config::De& settings, const Real& genome,
                                                                  std::span<const config::Objective> objectives);

// Differential evolution from its record, also for the members of an island model.
std::expected<algorithm::de::De, std::string> de_from_config(const config::De& settings, const Real& genome,
                                                             std::span<const config::Objective> objectives);

}  // namespace quorlane::run
