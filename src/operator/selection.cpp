/*
 * Turns fitness values into parent indices, with the draws taken from the stream in a fixed order.
 * One path reduces each entry to an unsigned key whose order is the selection order, which
 * truncation and ranking sort. The other turns raw values into proportional weights for roulette
 * and universal sampling, and falls back to uniform picks when no usable weights come out. Ranking
 * joins the two: it sorts keys, then spins the same cumulative wheel as roulette.
 */
#include "operator/selection.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "operator/numeric.hpp"

namespace quorlane::op {

namespace select {

// The violation word is complemented so that less violation gives a larger key: 0.0 has all bits
// clear and becomes the largest word. As the violation is compared first, the value only decides
// between equal violations.
FitnessKey fitness_key(const std::optional<Fitness>& fitness, bool minimise) {
    if (!fitness || fitness->value != fitness->value) return {};
    const auto bits = std::bit_cast<std::uint64_t>(fitness->value);
    // Maps the IEEE total order of doubles onto unsigned order.
    const std::uint64_t ordered = (bits >> 63) == 0 ? bits ^ 0x8000000000000000u : ~bits;
    // When maximising, 1.0 (0x3FF0...) becomes 0xBFF0... and -1.0 (0xBFF0...) becomes 0x400F...,
    // so 1.0 ranks higher; complementing the word for minimising reverses exactly that order.
    return {minimise ? ~ordered : ordered, ~std::bit_cast<std::uint64_t>(fitness->violation)};
}

std::vector<std::uint64_t> random(std::uint64_t n, std::uint64_t count, StreamRng& rng) {
    std::vector<std::uint64_t> out;
    if (n == 0) return out;
    out.reserve(count);
    for (std::uint64_t c = 0; c < count; ++c) out.push_back(rng.below(n));
    return out;
}

// With n = 100 and size 3, count 40 makes 80 comparisons and keys are computed on demand; count 50
// makes 100 and they are computed up front. The tournament draws the same numbers either way.
bool keys_pay_off(std::uint64_t n, std::uint64_t count, std::uint64_t size) {
    const std::uint64_t rounds = size == 0 ? 0 : size - 1;
    std::uint64_t comparisons = 0;
    if (__builtin_mul_overflow(count, rounds, &comparisons)) return true;
    return comparisons >= n;
}

// An entry's weight is its distance from the worst usable value. Minimising 3, NaN, 5, 1 gives a
// worst of 5 and weights 2, 0, 0, 4.
std::optional<std::vector<double>> weights_from_values(std::span<const double> usable_in, bool minimise) {
    const std::size_t n = usable_in.size();
    std::vector<double> v(usable_in.begin(), usable_in.end());
    auto usable = [&](std::size_t i) { return v[i] == v[i]; };
    bool any = false;
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        any = true;
        // Infinities are left out, or the scaling loop below could never bring the largest value
        // under the limit.
        if (std::isfinite(v[i])) largest = std::max(largest, std::fabs(v[i]));
    }
    if (!any) return std::nullopt;

    // Scaled by powers of 2^-32 until n differences of four times the largest value
    // can no longer overflow: the order of the values and their ratios are kept.
    const double limit = std::numeric_limits<double>::max() / (4.0 * static_cast<double>(n));
    if (largest >= limit) {
        double factor = 1.0;
        do factor *= 0x1p-32;
        while (!(largest * factor < limit));
        for (std::size_t i = 0; i < n; ++i)
            if (usable(i)) v[i] *= factor;
    }

    // -0 and +0 compare equal here, so either may serve as the worst.
    std::optional<double> worst, best;
    for (std::size_t i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        const bool new_worst = !worst || (minimise ? v[i] > *worst : v[i] < *worst);
        const bool new_best = !best || (minimise ? v[i] < *best : v[i] > *best);
        if (new_worst) worst = v[i];
        if (new_best) best = v[i];
    }

    std::vector<double> w(n, 0.0);
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        w[i] = minimise ? *worst - v[i] : v[i] - *worst;
        if (!std::isfinite(w[i])) finite = false;
    }
    if (!finite) {
        // Only an infinite value gets here; the weights then say only which entries
        // are the best (an infinite best) or better than the worst.
        const bool best_infinite = std::isinf(*best);
        // Maximising inf, 3, inf gives 1, 0, 1; minimising inf, 2, 5 gives 0, 1, 1. The best entry
        // gets 1 in both cases, so the total is positive without a check.
        for (std::size_t i = 0; i < n; ++i) {
            if (!usable(i)) continue;
            w[i] = (best_infinite ? v[i] == *best : v[i] != *worst) ? 1.0 : 0.0;
        }
        return w;
    }
    double total = 0.0;
    for (double x : w) total += x;
    // Equal finite values all weigh 0, and a wheel with total 0 could not be spun.
    if (total > 0.0) return w;
    return std::nullopt;
}

std::vector<std::uint64_t> wheel_draw(std::span<const double> cum, std::uint64_t last, std::uint64_t count,
                                      StreamRng& rng) {
    std::vector<std::uint64_t> out;
    out.reserve(count);
    const double total = cum.back();
    for (std::uint64_t c = 0; c < count; ++c) {
        const double x = rng.next_f64() * total;
        // The first sum strictly above x wins, which skips entries of weight 0 because they repeat
        // the sum before them. With sums 2, 2, 2, 6, x = 1.9 gives index 0 and x = 2 gives index
        // 3.
        const auto index = static_cast<std::uint64_t>(std::upper_bound(cum.begin(), cum.end(), x) - cum.begin());
        // u × total may round up to the total and land past the last positive weight.
        out.push_back(std::min(index, last));
    }
    return out;
}

std::vector<std::uint64_t> best_first(std::span<const FitnessKey> keys) {
    std::vector<std::uint64_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    // Stability settles ties at the truncation cut in favour of the lower index.
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) { return keys[a] > keys[b]; });
    return order;
}

}  // namespace select

namespace {

struct Wheel {
    std::vector<double> cum;
    std::uint64_t last = 0;
};

Wheel wheel_of(std::span<const double> weights) {
    Wheel wheel;
    wheel.cum.reserve(weights.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        wheel.cum.push_back(sum);
        if (weights[i] > 0.0) wheel.last = i;
    }
    return wheel;
}


}  // namespace

std::uint64_t Truncation::candidates(std::uint64_t n, double fraction) {
    const double x = static_cast<double>(n) * fraction;
    const double r = std::round(x);
    // Products such as 100 × 0.07 = 7.000000000000001 mean the whole number.
    const double m = std::fabs(x - r) <= r * 0x1p-50 ? r : std::ceil(x);
    const std::uint64_t whole = std::min(saturating_u64(m), n);
    // At least one candidate must remain, since select_keys passes this number to rng.below.
    return whole == 0 ? 1 : whole;
}

std::vector<std::uint64_t> Truncation::select_keys(std::span<const FitnessKey> keys, double fraction,
                                                   std::uint64_t count, StreamRng& rng) {
    const std::uint64_t n = keys.size();
    if (n == 0) return {};
    const std::vector<std::uint64_t> order = select::best_first(keys);
    const std::uint64_t m = candidates(n, fraction);
    std::vector<std::uint64_t> out;
    out.reserve(count);
    for (std::uint64_t c = 0; c < count; ++c) out.push_back(order[rng.below(m)]);
    return out;
}

std::vector<std::uint64_t> Roulette::select_weights(const std::optional<std::vector<double>>& weights,
                                                    std::uint64_t n, std::uint64_t count, StreamRng& rng) {
    // These picks cover all n entries, including those without a usable value, which the wheel
    // leaves out.
    if (!weights) return select::random(n, count, rng);
    const Wheel wheel = wheel_of(*weights);
    return select::wheel_draw(wheel.cum, wheel.last, count, rng);
}

std::vector<std::uint64_t> StochasticUniversalSampling::select_weights(
    const std::optional<std::vector<double>>& weights, std::uint64_t n, std::uint64_t count, StreamRng& rng) {
    if (!weights) return select::random(n, count, rng);
    std::vector<std::uint64_t> out;
    // Returning here avoids dividing by a count of 0 and draws nothing.
    if (count == 0) return out;
    const Wheel wheel = wheel_of(*weights);
    const double spacing = wheel.cum.back() / static_cast<double>(count);
    const double start = rng.next_f64() * spacing;
    out.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        // Weights 2, 0, 0, 4 with count 3 give a spacing of 2; a start of 0.5 puts the pointers at
        // 0.5, 2.5 and 4.5, choosing 0, 3, 3. Multiplying by k keeps rounding errors from adding
        // up.
        const double pointer = static_cast<double>(k) * spacing + start;
        const auto index =
            static_cast<std::uint64_t>(std::upper_bound(wheel.cum.begin(), wheel.cum.end(), pointer) - wheel.cum.begin());
        out.push_back(std::min(index, wheel.last));
    }
    // The pointers come out ascending; the parents are paired in a random order.
    for (std::uint64_t i = count; i >= 2; --i) std::swap(out[i - 1], out[rng.below(i)]);
    return out;
}

// Needs at least two keys, as the divisor n - 1 would otherwise be 0. A pressure from 1 to 2 keeps
// the weights non-negative and never lower for a better key.
std::vector<double> Rank::weights(std::span<const FitnessKey> keys, double pressure) {
    const std::size_t n = keys.size();
    std::vector<std::uint64_t> order(n);
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) { return keys[a] < keys[b]; });
    std::vector<double> w(n, 0.0);
    const double slope = 2.0 * (pressure - 1.0);
    const double divisor = static_cast<double>(n) - 1.0;
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first;
        while (last + 1 < n && keys[order[last + 1]] == keys[order[first]]) ++last;
        // Positions count from 0 for the worst. At pressure 1.5, three distinct keys weigh 0.5, 1
        // and 1.5; if the upper two tie, both take position 1.5 and weigh 1.25, so the total stays
        // 3.
        const double position = static_cast<double>(first + last) * 0.5;
        const double weight = position * slope / divisor + (2.0 - pressure);
        for (std::size_t k = first; k <= last; ++k) w[order[k]] = weight;
        first = last + 1;
    }
    return w;
}

std::vector<std::uint64_t> Rank::select_keys(std::span<const FitnessKey> keys, double pressure, std::uint64_t count,
                                             StreamRng& rng) {
    if (keys.size() < 2) return select::random(keys.size(), count, rng);
    const std::vector<double> w = weights(keys, pressure);
    const Wheel wheel = wheel_of(w);
    return select::wheel_draw(wheel.cum, wheel.last, count, rng);
}

}  // namespace quorlane::op
