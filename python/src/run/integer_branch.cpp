// The branch of `run` for integer genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::py::run {

RunResult run_integer(std::expected<Integer, std::string> genome, const config::Algorithm& algorithm,
                      RunContext& context) {
    return run_list<Integer>(std::move(genome), algorithm, context);
}

}  // namespace quorlane::py::run
