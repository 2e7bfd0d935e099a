// The instance classes of the knapsack generator.

#include <limits>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "problems/binary/knapsack.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {
namespace {

// Bounds both parts of the circle factor, which keeps the product in the Circle draw within 2^98
// and so inside 128 bits.
constexpr std::uint64_t two_to_16 = std::uint64_t{1} << 16;
constexpr std::uint64_t two_to_32 = std::uint64_t{1} << 32;

// Uniform in [low, high]: one widening-multiply draw of the span, repeated while its
// low half falls below 2^64 mod span.
std::uint64_t between(StreamRng& rng, std::uint64_t low, std::uint64_t high) { return low + rng.below(high - low + 1); }

// Rounds up by testing the remainder, so it cannot overflow as adding b - 1 first could: 7 by 3
// gives 2 + 1 = 3. b must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

std::uint64_t isqrt(u128 x) {
    // Newton's iteration from above, on a start no smaller than the root.
    if (x == 0) return 0;
    // An x of L bits lies below 2^L, so 2^(L / 2 + 1), with L halved rounding down, lies above the
    // root. The two halves are measured apart because the builtin takes 64 bits and is undefined
    // on zero. For x = 10, L is 4 and r starts at 8.
    u128 r = u128{1} << ((128 - (x >> 64 ? __builtin_clzll(static_cast<std::uint64_t>(x >> 64))
                                         : 64 + __builtin_clzll(static_cast<std::uint64_t>(x)))) / 2 + 1);
    for (;;) {
        const u128 next = (r + x / r) / 2;
        // The values fall until they reach the root rounded down, and the first one that does not
        // fall ends the loop. For x = 10 they go 8, 4, 3 and 3 again, so 3 is returned.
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
        // The lower bound stops at 1 because w - l would wrap in unsigned arithmetic. A range of
        // 1000 makes l 100, so w = 50 draws from 1 to 150 and w = 300 from 200 to 400.
        case KnapsackClassName::weakly_correlated: return between(rng, w > l ? w - l : 1, w + l);
        case KnapsackClassName::strongly_correlated: return w + l;
    }
    return 0;
}

Status check_class(const KnapsackClassConfig& kind) {
    using namespace knapsack_class;
    // get_if yields null for the other classes, so each test concerns one class and those without
    // parameters pass. Zero must be refused here: v - 1 would wrap in the item draw, and m is a
    // divisor when the set is built.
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

// One item of each class, as (weight, profit); the draws come in the order written.
struct ItemDraw {
    using Item = std::pair<std::uint64_t, std::uint64_t>;

    // A reference, so every item advances the same stream that drew the spanner set.
    StreamRng& rng;
    std::uint64_t r;  // the range
    const std::vector<Item>& spanner_set;

    std::uint64_t l() const { return r / 10; }
    std::uint64_t q() const { return r / 500; }
    Item plain(KnapsackClassName distribution) {
        const std::uint64_t w = between(rng, 1, r);
        return {w, plain_profit(rng, distribution, w, r)};
    }

    Item operator()(const knapsack_class::Uncorrelated&) { return plain(KnapsackClassName::uncorrelated); }
    Item operator()(const knapsack_class::WeaklyCorrelated&) { return plain(KnapsackClassName::weakly_correlated); }
    Item operator()(const knapsack_class::StronglyCorrelated&) { return plain(KnapsackClassName::strongly_correlated); }
    Item operator()(const knapsack_class::InverseStronglyCorrelated&) {
        const std::uint64_t p = between(rng, 1, r);
        return {p + l(), p};
    }
    Item operator()(const knapsack_class::AlmostStronglyCorrelated&) {
        const std::uint64_t w = between(rng, 1, r);
        // q never exceeds l, so the lower bound cannot wrap. With r = 1000, l is 100 and q is 2,
        // and w = 40 draws a profit from 138 to 142.
        return {w, between(rng, w + l() - q(), w + l() + q())};
    }
    Item operator()(const knapsack_class::SubsetSum&) {
        const std::uint64_t w = between(rng, 1, r);
        return {w, w};
    }
    Item operator()(const knapsack_class::UncorrelatedSimilarWeights&) {
        const std::uint64_t w = between(rng, 100000, 100000 + 100);
        return {w, between(rng, 1, 1000)};
    }
    Item operator()(const knapsack_class::Spanner& c) {
        // The index is drawn from c.v, so the set must hold that many pairs. One multiplier then
        // scales both parts, which keeps the pair's ratio of profit to weight.
        const auto& [ws, ps] = spanner_set[between(rng, 0, c.v - 1)];
        const std::uint64_t a = between(rng, 1, c.m);
        return {a * ws, a * ps};
    }
    Item operator()(const knapsack_class::MultipleStronglyCorrelated& c) {
        const std::uint64_t w = between(rng, 1, r);
        return {w, w % c.d == 0 ? w + c.k1 : w + c.k2};
    }
    Item operator()(const knapsack_class::ProfitCeiling& c) {
        const std::uint64_t w = between(rng, 1, r);
        // The weight rounded up to a multiple of d: w = 7 and d = 3 give 3 * 3 = 9.
        return {w, c.d * ceil_div(w, c.d)};
    }
    Item operator()(const knapsack_class::Circle& c) {
        const std::uint64_t w = between(rng, 1, r);
        // The factor goes under the root squared, so that it is applied before the root is rounded
        // down. With the factor 2 / 3, r = 10 and w = 10, arc is 4 * 10 * 30 = 1200, the quotient
        // 133 and the profit 11.
        const u128 arc = u128{c.numerator} * c.numerator * w * (4 * u128{r} - w);
        return {w, isqrt(arc / (u128{c.denominator} * c.denominator))};
    }
};

}  // namespace

Result<Knapsack> Knapsack::generate(const KnapsackClassConfig& kind, std::uint64_t items, std::uint64_t range,
                                    std::uint64_t instance, std::uint64_t instances, std::uint64_t seed) {
    using namespace knapsack_class;
    if (Status ok = settings::check_between_1_and_2_24("items", items); !ok) return fail(std::move(ok).error());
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
    const std::uint64_t r = range;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> spanner_set;
    // The set comes from the stream before the items, so its size shifts all later draws. For the
    // other classes it stays empty and is not read.
    if (const auto* c = std::get_if<Spanner>(&kind)) {
        spanner_set.reserve(c->v);
        for (std::uint64_t i = 0; i < c->v; ++i) {
            const std::uint64_t w = between(rng, 1, r);
            const std::uint64_t p = plain_profit(rng, c->distribution, w, r);
            // Rounding up keeps both parts at least 1 however large m is: w = 10 and m = 3 give 7,
            // and w = 1 and m = 100 give 1.
            spanner_set.emplace_back(ceil_div(2 * w, c->m), ceil_div(2 * p, c->m));
        }
    }

    std::vector<std::uint64_t> weights(items), profits(items);
    ItemDraw draw{rng, r, spanner_set};
    for (std::uint64_t i = 0; i < items; ++i) std::tie(weights[i], profits[i]) = std::visit(draw, kind);

    u128 total = 0;
    for (std::uint64_t w : weights) total += w;
    // The instance number enters only here, after all draws. The product can pass 64 bits, hence
    // the wide total. A total of 1000 with 3 instances gives the capacities 250, 500 and 750.
    const u128 capacity = total * instance / (u128{instances} + 1);
    const std::uint64_t cap =
        capacity > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(capacity);
    return create(std::move(weights), std::move(profits), cap);
}

}  // namespace quorlane::problems::binary
