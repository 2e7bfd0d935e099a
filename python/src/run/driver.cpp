#include "run/driver.hpp"

namespace quorlane::py::run {

std::optional<std::string> unavailable_request(const RunContext& context) {
    const bool python_source = !context.problem;
    if (python_source && context.fitness.batch) return not_available("`batch=True`");
    if (python_source && context.fitness.parallel) return not_available("`parallel=True` with a Python fitness");
    if (context.control) return not_available("`control`");
    if (context.checkpointing.checkpoint) return not_available("`checkpoint`");
    if (context.fitness.gradient) return not_available("`gradient`");
    if (context.on_stage) return not_available("`on_stage`");
    if (context.on_stage_finished) return not_available("`on_stage_finished`");
    return std::nullopt;
}

}  // namespace quorlane::py::run
