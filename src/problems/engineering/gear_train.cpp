#include "problems/engineering/gear_train.hpp"

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "problems/engineering/members.hpp"
#include "problems/problem.hpp"

namespace quorlane::problems::engineering {
namespace {

// Products of two genes wrap instead of overflowing: only genes far outside the
// bounds reach that, and they must not be undefined behaviour.
std::int64_t wrapping_product(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

}  // namespace

Integer GearTrain::bounds() const {
    auto integer = Integer::create(IntegerBound{12, 60}, 4);
    QUORLANE_ENSURE(integer.has_value(), "valid bounds");
    return std::move(*integer);
}

Fitness GearTrain::evaluate(std::span<const std::int64_t> genome) const {
    if (genome.size() < 4) {
        internal_failure(fmt::format("index out of range: gene 3 of a genome of {} genes", genome.size()));
    }
    constexpr double target = 0.14427932477276006;  // 1 / 6.931
    const double p = static_cast<double>(wrapping_product(genome[0], genome[1]));
    const double q = static_cast<double>(wrapping_product(genome[2], genome[3]));
    const double r = p / q;
    // 0 / 0 alone gives NaN, the invalid evaluation; n / 0 gives an infinite value.
    return unconstrained_fitness((target - r) * (target - r));
}

// Found by enumerating all 49^4 trains: the ratio 16*19 / (43*49) is the closest, and
// only these four orders of those teeth give it.
std::optional<IntegerOptimum> GearTrain::optimum() const {
    return IntegerOptimum{2.7008571488865134e-12,
                          {{16, 19, 43, 49}, {16, 19, 49, 43}, {19, 16, 43, 49}, {19, 16, 49, 43}},
                          true};
}

std::string_view GearTrain::reference() const { return PressureVessel::citation().text; }

std::optional<std::string_view> GearTrain::reference_url() const { return PressureVessel::citation().url; }

}  // namespace quorlane::problems::engineering
