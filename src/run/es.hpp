#pragma once
// "es" on real genomes: the self-adaptive evolution strategy with its defaults (an
// initial step of 0.3, comma selection, one step size per gene, no parallel
// breeding; recombination only when `recombination` or `rho` asks for it).

#include <expected>
#include <span>
#include <string>

#include "algorithm/es.hpp"
#include "config/es.hpp"
#include "config/enums.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

std::expected<algorithm::es::EsSettings, std::string> es_settings(const config::algorithm::Es& settings, const Real& genome,
                                                         std::span<const config::Objective> objectives);

}  // namespace quorlane::run
