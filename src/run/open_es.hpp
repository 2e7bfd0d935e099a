#pragma once
// "open_es" on real genomes: the search-gradient strategy with Adam by default
// (learning rate 0.01, betas 0.9 and 0.999), a sigma of 0.02, no weight decay.

#include <expected>
#include <span>
#include <string>

#include "algorithm/open_es.hpp"
#include "config/es.hpp"
#include "config/enums.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

std::expected<algorithm::open_es::OpenEsSettings, std::string> open_es_settings(const config::algorithm::OpenEs& settings, const Real& genome,
                                                                       std::span<const config::Objective> objectives);

}  // namespace quorlane::run
