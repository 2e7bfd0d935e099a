/*
 * Pairs a `Real` with a starting step size, leaving the genes to `Real` and adding the rule that a
 * step is positive and finite.
 */
#include "genome/adaptive_real.hpp"

#include <fmt/format.h>

#include <cmath>

#include "float_text.hpp"
#include "settings.hpp"

namespace quorlane {

Result<AdaptiveReal> check_initial_step(Real real, double initial_step) {
    if (auto ok = settings::check_positive_finite("initial_step", initial_step); !ok) return fail(ok.error());
    return AdaptiveReal(std::move(real), initial_step);
}

Result<AdaptiveReal> AdaptiveReal::create(Real real, double initial_step) {
    return check_initial_step(std::move(real), initial_step);
}

AdaptiveRealGenome AdaptiveReal::random_genome(StreamRng& rng) const { return {real_.random_genome(rng), initial_step_}; }

Status AdaptiveReal::check_genome(const AdaptiveRealGenome& genome) const {
    if (auto ok = real_.check(genome.genes); !ok) return ok;
    // The negated test also refuses NaN, for which `step > 0` is false; infinity passes that
    // comparison and is caught by `isfinite`.
    if (!(genome.step > 0 && std::isfinite(genome.step)))
        return fail(Error::invalid_genome(
            fmt::format("the step size must be positive and finite, got {}", float_display(genome.step))));
    return {};
}

}  // namespace quorlane
