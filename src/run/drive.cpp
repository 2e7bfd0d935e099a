#include "run/drive.hpp"

namespace quorlane::run {

std::optional<std::string> unavailable_request(const Request& request, bool saves, bool controls) {
    if (request.given.control && !controls) return not_available("`control`");
    if (request.checkpointing.checkpoint && !saves) return not_available("`checkpoint`");
    return std::nullopt;
}

}  // namespace quorlane::run
