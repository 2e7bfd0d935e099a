#pragma once
// "nelder_mead" on real genomes, with its defaults (adaptive coefficients, a relative
// initial step of 0.1, tolerance 1e-9, no restarts, not speculative).

#include <expected>
#include <span>
#include <string>

#include "algorithm/nelder_mead/nelder_mead.hpp"
#include "config/enums.hpp"
#include "config/local.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

// The objectives first; the initial genome is placed unchecked.
std::expected<algorithm::nelder_mead::NelderMeadSettings, std::string> nelder_mead_settings(
    const config::algorithm::NelderMead& settings, const Real& genome, std::span<const config::Objective> objectives);

// Puts the initial genome into the settings, releasing the one they held.
algorithm::nelder_mead::NelderMeadSettings settings_with_initial(algorithm::nelder_mead::NelderMeadSettings settings,
                                                                 std::vector<double> genome);

}  // namespace quorlane::run
