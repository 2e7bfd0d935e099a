#pragma once
// "ga" over any genome kind that has operator builders: the settings from the record,
// then the validating constructor, then the single-objective driver.

#include "engine/instances/ga.hpp"
#include "lib/errors.hpp"
#include "run/context.hpp"
#include "run/driver.hpp"
#include "run/result.hpp"
#include "run/single_objective.hpp"

namespace quorlane::py::run {

template <class G>
RunResult run_ga(const config::Ga& settings, const G& genome, RunContext& context) {
    auto filled = single_objective(genome, settings, context);
    if (!filled) return std::move(filled.error());
    auto built = GaOf<G>::create(std::move(*filled));
    if (!built) return error_message(built.error());
    return run_single(std::move(*built), context);
}

}  // namespace quorlane::py::run
