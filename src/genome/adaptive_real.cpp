#include "genome/adaptive_real.hpp"

#include <fmt/format.h>

#include <cmath>

#include "float_text.hpp"

namespace quorlane {

Result<AdaptiveReal> check_initial_step(Real real, double initial_step) {
    if (!(initial_step > 0 && std::isfinite(initial_step)))
        return fail(Error::invalid_setting("initial_step",
                                           fmt::format("must be positive and finite, got {}", float_display(initial_step))));
    return AdaptiveReal(std::move(real), initial_step);
}

Result<AdaptiveReal> AdaptiveReal::create(Real real, double initial_step) {
    return check_initial_step(std::move(real), initial_step);
}

AdaptiveRealGenome AdaptiveReal::random_genome(StreamRng& rng) const { return {real_.random_genome(rng), initial_step_}; }

Status AdaptiveReal::check_genome(const AdaptiveRealGenome& genome) const {
    if (auto ok = real_.check(genome.genes); !ok) return ok;
    if (!(genome.step > 0 && std::isfinite(genome.step)))
        return fail(Error::invalid_genome(
            fmt::format("the step size must be positive and finite, got {}", float_display(genome.step))));
    return {};
}

}  // namespace quorlane
