#pragma once
// A built-in problem for a run: read from its description and checked against the
// run's configuration (the number of objectives, the sense of the objective, then
// the genome kind and its size). A refusal is a message.

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/run.hpp"
#include "problems/catalog/build.hpp"

namespace quorlane::problems::control {
struct Balance;
}

namespace quorlane::run {

// A built-in problem, or the balance problem (then `built` holds nothing).
struct Problem {
    problems::BuiltProblem built;
    std::shared_ptr<const problems::control::Balance> balance;
};

std::optional<std::string> check_problem(const problems::BuiltProblem& problem, const config::Run& run);

// The description read, built and checked. An object whose "type" is "balance" describes
// the balance problem; anything else, text that is not JSON included, a built-in problem.
std::expected<Problem, std::string> read_problem(std::string_view description, const config::Run& run,
                                                const std::atomic<bool>* cancel = nullptr);

}  // namespace quorlane::run
