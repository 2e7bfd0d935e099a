#include "run/drive.hpp"

namespace quorlane::run {

std::optional<std::string> unavailable_request(const Request& request, bool saves, bool controls) {
    if (request.given.control && !controls) return not_available("`control`");
    if (request.checkpointing.checkpoint && !saves) return not_available("`checkpoint`");
    if (request.given.on_stage) return not_available("`on_stage`");
    if (request.given.on_stage_finished) return not_available("`on_stage_finished`");
    return std::nullopt;
}

}  // namespace quorlane::run
