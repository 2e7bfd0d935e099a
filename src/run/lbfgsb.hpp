#pragma once
// "lbfgsb" on real genomes, with its defaults (memory 10, gradients "auto", gradient
// tolerance 1e-5, function tolerance 10^7·2^-52, 20 line-search trials, no restarts).

#include <expected>
#include <span>
#include <string>

#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "config/enums.hpp"
#include "config/gradient.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

// The objectives first, then "difference_step" against "gradients".
std::expected<algorithm::lbfgsb::LbfgsbSettings, std::string> lbfgsb_settings(
    const config::algorithm::Lbfgsb& settings, const Real& genome, std::span<const config::Objective> objectives);

// The gradient method of the settings (one overload per method), or the message of its
// refusal; an initial genome it refuses is reported under `initial_genome`.
std::expected<algorithm::lbfgsb::Lbfgsb, std::string> gradient_method_from_config(const config::algorithm::Lbfgsb& settings,
                                                                         const Real& genome,
                                                                         std::span<const config::Objective> objectives);

}  // namespace quorlane::run
