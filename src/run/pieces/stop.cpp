/*
 * Builds a run's stop condition from the optional members of the configuration and checks that a
 * single-objective algorithm gets exactly one objective. Set members are validated in a fixed
 * order, collected, and folded into one condition; the first failed check ends the work with its
 * text. The time limit passes through an exact integer conversion from floating-point seconds to
 * whole seconds and nanoseconds.
 */
#include "run/pieces/stop.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/algorithm_kinds.hpp"
#include "float_text.hpp"

namespace quorlane::run {

std::expected<engine::Duration, std::string> duration_from_seconds(double seconds) {
    if (seconds < 0.0) return std::unexpected("cannot convert float seconds to Duration: value is negative");
    // 2^64 seconds and beyond do not fit the whole seconds; NaN fails every comparison.
    if (!(seconds < 18446744073709551616.0))
        return std::unexpected("cannot convert float seconds to Duration: value is either too big or NaN");
    if (seconds == 0.0) return engine::Duration{};  // -0.0 included
    // seconds = mantissa × 2^exponent, exactly; the nanoseconds are mantissa × 10^9
    // × 2^exponent, rounded half to even, in 128-bit integers.
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent;
    // Subnormal numbers have no implicit leading bit and share the fixed exponent -1074. Other
    // numbers get bit 52 added, and 1075 is the bias 1023 plus the 52 fraction bits. For 1.5 the
    // biased value is 1023, so the exponent is -52.
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // The value is a whole number of seconds here. Being below 2^64, it has an exponent of at most
    // 11, so the 53-bit mantissa still fits 64 bits after the shift.
    if (exponent >= 0) return engine::Duration{mantissa << exponent, 0};
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000000u;
    const int shift = -exponent;
    unsigned __int128 nanos = 0;
    // Shifting a 128-bit integer by 128 or more is undefined. The product is below 2^83, so for
    // such shifts the result rounds to zero anyway.
    if (shift < 128) {
        nanos = scaled >> shift;
        const unsigned __int128 rest = scaled - (nanos << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        // 2^-10 seconds is exactly 976562.5 ns; the tie stays at the even 976562.
        if (rest > half || (rest == half && (nanos & 1) != 0)) ++nanos;
    }
    // Splitting after the rounding carries into the seconds: 0.9999999999 s rounds to 1000000000
    // ns and gives 1 s and 0 ns.
    return engine::Duration{static_cast<std::uint64_t>(nanos / 1000000000u),
                            static_cast<std::uint32_t>(nanos % 1000000000u)};
}

std::expected<engine::StopCondition, std::string> stop_condition_from_config(const config::Stop& stop,
                                                                             bool single_objective) {
    using engine::StopCondition;
    std::vector<StopCondition> conditions;
    if (stop.generations) conditions.push_back(StopCondition::generations(*stop.generations));
    if (stop.evaluations) conditions.push_back(StopCondition::evaluations(*stop.evaluations));
    if (stop.target) {
        if (!single_objective) return std::unexpected("`target` needs a single objective");
        if (std::isnan(*stop.target)) return std::unexpected("`target` is NaN");
        conditions.push_back(StopCondition::target(*stop.target));
    }
    if (stop.seconds) {
        auto limit = duration_from_seconds(*stop.seconds);
        if (!limit)
            return std::unexpected(fmt::format("`time` of {} seconds: {}", float_display(*stop.seconds), limit.error()));
        conditions.push_back(StopCondition::time(*limit));
    }
    if (stop.stagnation) {
        if (*stop.stagnation == 0) return std::unexpected("`stagnation` must be at least 1 generation");
        conditions.push_back(StopCondition::stagnation(*stop.stagnation));
    }
    if (conditions.empty())
        return std::unexpected("a run needs a stop condition: generations, evaluations, target, time or stagnation");
    StopCondition joined = std::move(conditions.front());
    // Joins from the left: three conditions A, B and C become or(or(A, B), C). The empty case has
    // returned already, so `front()` exists.
    for (std::size_t i = 1; i < conditions.size(); ++i) joined = StopCondition::or_(std::move(joined), std::move(conditions[i]));
    return joined;
}

namespace {

// "Nsga2, Nsga3, Spea2, Moead or SmsEmoa": the multi-objective classes of the table, so
// that a new one is named here without being added by hand.
std::string several_objective_classes() {
    std::vector<std::string_view> names;
    for (const config::AlgorithmKind& kind : config::algorithm_kinds)
        if (kind.multi_objective) names.push_back(kind.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

std::string one_objective_message(std::size_t count) {
    // Built on the first call and reused afterwards; the initialization of a local static is
    // thread-safe.
    static const std::string classes = several_objective_classes();
    return fmt::format("this algorithm optimizes one objective, not {}; use {} for several", count, classes);
}

std::expected<config::Objective, std::string> require_one_objective(std::span<const config::Objective> objectives) {
    // An empty list is refused as well, with a count of 0 in the text.
    if (objectives.size() != 1) return std::unexpected(one_objective_message(objectives.size()));
    return objectives.front();
}

}  // namespace quorlane::run
