// The "nsga2" route of real genomes, for 2 to 6 objectives.

#include "run/nsga2.hpp"

namespace quorlane::run {

Finished run_nsga2(const config::algorithm::Nsga2& settings, const Real& genome, const Request& request, Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run

namespace quorlane::run {

std::string objective_count_message(std::size_t count) {
    return fmt::format("multi-objective algorithms take 2 to 6 objectives, not {}", count);
}

}  // namespace quorlane::run
