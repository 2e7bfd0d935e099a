// The instance classes of the knapsack generator.

#include <limits>

#include <fmt/format.h>

#include "problems/binary/knapsack.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {
namespace {

constexpr std::uint64_t two_to_16 = std::uint64_t{1} << 16;
constexpr std::uint64_t two_to_32 = std::uint64_t{1} << 32;

// Uniform in [low, high]: one widening-multiply draw of the span, repeated while its
// low half falls below 2^64 mod span.
std::uint64_t between(StreamRng& rng, std::uint64_t low, std::uint64_t high) { return low + rng.below(high - low + 1); }

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

std::uint64_t isqrt(u128 x) {
    // Newton's iteration from above, on a start no smaller than the root.
    if (x == 0) return 0;
    u128 r = u128{1} << ((128 - (x >> 64 ? __builtin_clzll(static_cast<std::uint64_t>(x >> 64))
                                         : 64 + __builtin_clzll(static_cast<std::uint64_t>(x)))) / 2 + 1);
    for (;;) {
        const u128 next = (r + x / r) / 2;
        if (next >= r) break;
        r = next;
    }
    return static_cast<std::uint64_t>(r);
}

// Profit of a weight for the three plain distributions (also those of a spanner set).
std::uint64_t plain_profit(StreamRng& rng, KnapsackClassName kind, std::uint64_t w, std::uint64_t range) {
    const std::uint64_t l = range / 10;
    switch (kind) {
        case KnapsackClassName::uncorrelated: return between(rng, 1, range);
        case KnapsackClassName::weakly_correlated: return between(rng, w > l ? w - l : 1, w + l);
        case KnapsackClassName::strongly_correlated: return w + l;
    }
    return 0;
}

Status check_class(const KnapsackClassConfig& kind) {
    using namespace knapsack_class;
    if (const auto* c = std::get_if<Spanner>(&kind); c && (c->v < 1 || c->v > settings::max_count || c->m < 1 || c->m > two_to_32)) {
        return fail(Error::invalid_setting("class", "a spanner set has 1 to 2^24 items and multipliers 1 to 2^32"));
    }
    if (const auto* c = std::get_if<MultipleStronglyCorrelated>(&kind); c && (c->d == 0 || c->k1 > two_to_32 || c->k2 > two_to_32)) {
        return fail(Error::invalid_setting("class", "mstr(k1, k2, d) needs d of at least 1, and k1 and k2 at most 2^32"));
    }
    if (const auto* c = std::get_if<ProfitCeiling>(&kind); c && (c->d < 1 || c->d > two_to_32)) {
        return fail(Error::invalid_setting("class", "pceil(d) needs d from 1 to 2^32"));
    }
    if (const auto* c = std::get_if<Circle>(&kind);
        c && (c->numerator < 1 || c->numerator > two_to_16 || c->denominator < 1 || c->denominator > two_to_16)) {
        return fail(Error::invalid_setting("class", "circle(d) needs d's numerator and denominator from 1 to 2^16"));
    }
    return {};
}

}  // namespace

Result<Knapsack> Knapsack::generate(const KnapsackClassConfig& kind, std::uint64_t items, std::uint64_t range,
                                    std::uint64_t instance, std::uint64_t instances, std::uint64_t seed) {
    using namespace knapsack_class;
    if (items < 1 || items > settings::max_count) {
        return fail(Error::invalid_setting("items", fmt::format("must be between 1 and 2^24, got {}", items)));
    }
    if (range < 1 || range > two_to_32) {
        return fail(Error::invalid_setting("range", fmt::format("must be between 1 and 2^32, got {}", range)));
    }
    if (instances < 1 || instances > two_to_32) {
        return fail(Error::invalid_setting("instances", fmt::format("must be between 1 and 2^32, got {}", instances)));
    }
    if (instance < 1 || instance > instances) {
        return fail(Error::invalid_setting(
            "instance", fmt::format("must be between 1 and the instances, {}, got {}", instances, instance)));
    }
    if (auto ok = check_class(kind); !ok) return fail(ok.error());

    StreamRng rng = StreamRng::seed_from_u64(seed).child_stream(4);
    const std::uint64_t r = range, l = range / 10, q = range / 500;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> spanner_set;
    if (const auto* c = std::get_if<Spanner>(&kind)) {
        spanner_set.reserve(c->v);
        for (std::uint64_t i = 0; i < c->v; ++i) {
            const std::uint64_t w = between(rng, 1, r);
            const std::uint64_t p = plain_profit(rng, c->distribution, w, r);
            spanner_set.emplace_back(ceil_div(2 * w, c->m), ceil_div(2 * p, c->m));
        }
    }

    std::vector<std::uint64_t> weights(items), profits(items);
    for (std::uint64_t i = 0; i < items; ++i) {
        std::uint64_t w = 0, p = 0;
        switch (kind.index()) {
            case 0: w = between(rng, 1, r); p = plain_profit(rng, KnapsackClassName::uncorrelated, w, r); break;
            case 1: w = between(rng, 1, r); p = plain_profit(rng, KnapsackClassName::weakly_correlated, w, r); break;
            case 2: w = between(rng, 1, r); p = plain_profit(rng, KnapsackClassName::strongly_correlated, w, r); break;
            case 3: p = between(rng, 1, r); w = p + l; break;
            case 4: w = between(rng, 1, r); p = between(rng, w + l - q, w + l + q); break;
            case 5: w = between(rng, 1, r); p = w; break;
            case 6: w = between(rng, 100000, 100000 + 100); p = between(rng, 1, 1000); break;
            case 7: {
                const auto& c = std::get<Spanner>(kind);
                const auto& [ws, ps] = spanner_set[between(rng, 0, c.v - 1)];
                const std::uint64_t a = between(rng, 1, c.m);
                w = a * ws;
                p = a * ps;
                break;
            }
            case 8: {
                const auto& c = std::get<MultipleStronglyCorrelated>(kind);
                w = between(rng, 1, r);
                p = w % c.d == 0 ? w + c.k1 : w + c.k2;
                break;
            }
            case 9: {
                const auto& c = std::get<ProfitCeiling>(kind);
                w = between(rng, 1, r);
                p = c.d * ceil_div(w, c.d);
                break;
            }
            case 10: {
                const auto& c = std::get<Circle>(kind);
                w = between(rng, 1, r);
                const u128 arc = u128{c.numerator} * c.numerator * w * (4 * u128{r} - w);
                p = isqrt(arc / (u128{c.denominator} * c.denominator));
                break;
            }
        }
        weights[i] = w;
        profits[i] = p;
    }

    u128 total = 0;
    for (std::uint64_t w : weights) total += w;
    const u128 capacity = total * instance / (u128{instances} + 1);
    const std::uint64_t cap =
        capacity > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(capacity);
    return create(std::move(weights), std::move(profits), cap);
}

}  // namespace quorlane::problems::binary
