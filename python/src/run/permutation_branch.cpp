// The branch of `run` for permutation genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::py::run {

RunResult run_permutation(std::expected<Permutation, std::string> genome, const config::Algorithm& algorithm,
                          RunContext& context) {
    return run_list<Permutation>(std::move(genome), algorithm, context);
}

}  // namespace quorlane::py::run
