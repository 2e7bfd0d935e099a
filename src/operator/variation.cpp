#include "operator/variation.hpp"

#include <fmt/format.h>

#include "float_text.hpp"

namespace quorlane::op {

namespace {

bool within_unit(double x) { return x >= 0.0 && x <= 1.0; }

Error out_of_unit(const char* setting, double value) {
    return Error::invalid_setting(setting, fmt::format("must be between 0 and 1, got {}", float_display(value)));
}

}  // namespace

Result<VariationRates> Variation::check_rates(double crossover_rate, double mutation_rate, bool recombines) {
    if (!within_unit(crossover_rate)) return fail(out_of_unit("crossover_rate", crossover_rate));
    if (!within_unit(mutation_rate)) return fail(out_of_unit("mutation_rate", mutation_rate));
    if (mutation_rate != 0.0) return VariationRates{crossover_rate, mutation_rate};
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
