#pragma once
// The branches of `run` for the list genome kinds (permutation, binary, integer,
// adaptive real), each in a translation unit of its own; what they share is in
// list_branch.hpp. A genome that could not be built arrives as its message.

#include <expected>
#include <string>

#include "config/algorithm.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "run/context.hpp"
#include "run/result.hpp"

namespace quorlane::py::run {

RunResult run_permutation(std::expected<Permutation, std::string> genome, const config::Algorithm& algorithm,
                          RunContext& context);
RunResult run_binary(std::expected<Binary, std::string> genome, const config::Algorithm& algorithm,
                     RunContext& context);
RunResult run_integer(std::expected<Integer, std::string> genome, const config::Algorithm& algorithm,
                      RunContext& context);
RunResult run_adaptive_real(std::expected<AdaptiveReal, std::string> genome, const config::Algorithm& algorithm,
                            RunContext& context);

// The refusal of an algorithm that takes no list genome.
const char* needs_other_genome(const config::Algorithm& algorithm);

}  // namespace quorlane::py::run
