/*
 * Hands both rates back unchanged once they pass the range checks and at least one way of changing
 * a child remains; a failed check returns its Error at once.
 */
#include "operator/variation.hpp"

#include "settings.hpp"

namespace quorlane::op {

Result<VariationRates> Variation::check_rates(double crossover_rate, double mutation_rate, bool recombines) {
    if (auto ok = settings::check_between_0_and_1("crossover_rate", crossover_rate); !ok) return fail(ok.error());
    if (auto ok = settings::check_between_0_and_1("mutation_rate", mutation_rate); !ok) return fail(ok.error());
    // A nonzero mutation rate is enough by itself, so rates 0 and 0.1 pass even without
    // recombination.
    if (mutation_rate != 0.0) return VariationRates{crossover_rate, mutation_rate};
    // Tested before the crossover rate, so with both rates 0 and NoCrossover this message is
    // given.
    if (!recombines)
        return fail(Error::invalid_setting("mutation_rate",
                                           "mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
                                           "every child would be a copy of a parent"));
    if (crossover_rate == 0.0)
        return fail(Error::invalid_setting(
            "mutation_rate", "crossover_rate and mutation_rate are both 0, so every child would be a copy of a parent"));
    return VariationRates{crossover_rate, mutation_rate};
}

}  // namespace quorlane::op
