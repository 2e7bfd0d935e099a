#pragma once
// An island model built from its members' outcome and its record, then driven; for
// the routes of every genome kind that runs islands.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "checkpoint/islands_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/de.hpp"
#include "run/control/ga.hpp"
#include "run/islands.hpp"

namespace quorlane::run {

template <class Member>
Finished run_island_model(std::expected<std::vector<Member>, std::string> members,
                          const config::algorithm::Islands& settings, const Request& request, Hooks& hooks) {
    if (!members) return Refusal{std::move(members.error())};
    auto model = islands_config(std::move(*members), settings);
    if (!model) return Refusal{std::move(model.error())};
    return run_single(std::move(*model), request, hooks);
}

}  // namespace quorlane::run
