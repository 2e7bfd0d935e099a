#pragma once
// The routes of the real-genome branch: each builds its algorithm from the
// configuration record, filling the defaults of omitted keys, and drives it. A route
// takes the `Real` genome (copied into the settings) and the run's context.

#include <expected>
#include <string>

#include "algorithm/de.hpp"
#include "config/algorithm.hpp"
#include "genome/real.hpp"
#include "run/context.hpp"
#include "run/result.hpp"

namespace quorlane::py::run {

// The branch of `run` for "real" genomes: the genome, or its construction message.
RunResult run_real(std::expected<Real, std::string> genome, const config::Algorithm& algorithm,
                   RunContext& context);

RunResult run_real_ga(const config::Ga& settings, const Real& genome, RunContext& context);
// Differential evolution from its record, also for the members of an island model.
std::expected<algorithm::de::De, std::string> de_from_config(const config::De& settings, const Real& genome,
                                                             const RunContext& context);
RunResult run_de(const config::De& settings, const Real& genome, RunContext& context);
RunResult run_es(const config::algorithm::Es& settings, const Real& genome, RunContext& context);
RunResult run_cmaes(const config::algorithm::Cmaes& settings, const Real& genome, RunContext& context);
RunResult run_pso(const config::algorithm::Pso& settings, const Real& genome, RunContext& context);
RunResult run_open_es(const config::algorithm::OpenEs& settings, const Real& genome, RunContext& context);

}  // namespace quorlane::py::run
