/*
 * Goes through the optional requests in a fixed order and reports the first one present, so a run
 * that asks for several hears about just one.
 */
#include "run/driver.hpp"

namespace quorlane::py::run {

std::optional<std::string> unavailable_request(const RunContext& context) {
    if (context.control) return not_available("`control`");
    if (context.checkpointing.checkpoint) return not_available("`checkpoint`");
    if (context.fitness.gradient) return not_available("`gradient`");
    if (context.on_stage) return not_available("`on_stage`");
    if (context.on_stage_finished) return not_available("`on_stage_finished`");
    return std::nullopt;
}

}  // namespace quorlane::py::run
