#pragma once
// "first_order" on real genomes, with its defaults (gradients "auto", gradient
// tolerance 1e-6, step tolerance 1e-12, no restarts; Adam's 0.001, 0.9, 0.999, 1e-8).

#include <expected>
#include <span>
#include <string>

#include "algorithm/first_order/first_order.hpp"
#include "config/enums.hpp"
#include "config/gradient.hpp"
#include "genome/real.hpp"

namespace quorlane::run {

// The step rule, then the objectives, then "difference_step" against "gradients".
std::expected<algorithm::first_order::FirstOrderSettings, std::string> first_order_settings(
    const config::algorithm::FirstOrder& settings, const Real& genome, std::span<const config::Objective> objectives);

// The method of the settings, or the message of its refusal; an initial genome it
// refuses is reported under `initial_genome`.
std::expected<algorithm::first_order::FirstOrder, std::string> gradient_method_from_config(
    const config::algorithm::FirstOrder& settings, const Real& genome, std::span<const config::Objective> objectives);

}  // namespace quorlane::run
