#pragma once
// Why a run ended. The codes and their result strings reach the run's result.

#include <cstdint>
#include <string_view>

namespace quorlane::engine {

enum class StopReason : std::uint8_t {
    Target,
    Generations,
    Evaluations,
    Time,
    Stagnation,
    Other,
    Aborted,
    Stalled,
    Converged,
};

// The text a run reports as its "stop_reason".
constexpr std::string_view stop_reason_name(StopReason reason) {
    switch (reason) {
    case StopReason::Target: return "target";
    case StopReason::Generations: return "generations";
    case StopReason::Evaluations: return "evaluations";
    case StopReason::Time: return "time";
    case StopReason::Stagnation: return "stagnation";
    case StopReason::Other: return "other";
    case StopReason::Aborted: return "aborted";
    case StopReason::Stalled: return "stalled";
    case StopReason::Converged: return "converged";
    }
    return "?";
}

}  // namespace quorlane::engine
