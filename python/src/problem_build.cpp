/*
 * Runs the problem reader as a job that can be cancelled and brings back its problem or error text
 * through an optional that the job fills before it is read.
 */
#include "problem_build.hpp"

#include <optional>
#include <utility>

#include "lib/interruptible.hpp"

namespace quorlane::py {

std::expected<quorlane::run::Problem, std::string> read_problem_released(std::string_view text,
                                                                         const config::Run& run) {
    std::optional<std::expected<quorlane::run::Problem, std::string>> built;
    run_interruptibly([&](const std::atomic<bool>& cancel) {
        built.emplace(quorlane::run::read_problem(text, run, &cancel));
    });
    return std::move(*built);
}

}  // namespace quorlane::py
