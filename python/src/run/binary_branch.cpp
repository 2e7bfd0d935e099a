// The branch of `run` for binary genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::py::run {

RunResult run_binary(std::expected<Binary, std::string> genome, const config::Algorithm& algorithm,
                     RunContext& context) {
    return run_list<Binary>(std::move(genome), algorithm, context);
}

}  // namespace quorlane::py::run
