#pragma once
// The state of a run as the stop rules, the control hooks and the observers see it.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

#include "fitness.hpp"

namespace quorlane::engine {

// A span of time in whole seconds and nanoseconds (below 10^9); compares by
// seconds first, then nanoseconds.
struct Duration {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    // Negative spans (a clock that reads earlier than the start) become zero.
    static Duration from(std::chrono::nanoseconds span) {
        if (span.count() <= 0) return {};
        const auto count = static_cast<std::uint64_t>(span.count());
        return {count / 1000000000u, static_cast<std::uint32_t>(count % 1000000000u)};
    }

    friend auto operator<=>(const Duration&, const Duration&) = default;
};

struct Progress {
    std::optional<Fitness> best;  // absent while the best individual has no fitness
    Duration elapsed;
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::uint64_t last_improvement = 0;
    bool minimize = true;
};

}  // namespace quorlane::engine
