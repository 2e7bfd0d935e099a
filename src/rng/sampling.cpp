/*
 * Turns draws from a StreamRng into index pairs, ascending samples without repeats and bounded
 * integers. Each function advances the caller's generator, so the order and number of draws decide
 * what later calls see. The sampler runs one draw scheme over three containers picked by sample
 * size, and the same draws give the same indices in each.
 */
#include "rng/sampling.hpp"

#include <algorithm>
#include <set>

#include "internal_failure.hpp"

namespace quorlane::rng {

std::pair<std::uint64_t, std::uint64_t> distinct_pair(StreamRng& rng, std::uint64_t n) {
    QUORLANE_ENSURE(n >= 1, "a pair of indices was drawn from an empty range");
    // below(0) would be refused; its one draw always yields 0, which keeps the
    // one-element case at (0, 0) with the same draws.
    const std::uint64_t a = n == 1 ? (rng.next_u64(), 0) : rng.below(n - 1);
    std::uint64_t b = rng.below(n);
    // a is at most n - 2 here, so n - 1 cannot collide with it; each unordered pair then arises
    // from two of the n(n - 1) draw outcomes.
    if (b == a) b = n - 1;
    return a < b ? std::pair{a, b} : std::pair{b, a};
}

DistinctIndices sample_distinct(StreamRng& rng, std::uint64_t k, std::uint64_t n) {
    QUORLANE_ENSURE(k <= n, "more distinct indices were asked for than the range holds");
    DistinctIndices out;
    out.size_ = static_cast<std::size_t>(k);
    // DistinctIndices::data() makes this same comparison on size_, so the indices must go to
    // small_ here and to large_ otherwise.
    if (k <= DistinctIndices::inline_capacity) {
        // A sorted fixed array with binary search and insertion by shifting.
        auto& chosen = out.small_;
        std::size_t size = 0;
        // With k = 3 and n = 5, j runs 2, 3, 4; draws 1, 1, 0 build {1}, {1, 3}, {0, 1, 3}.
        for (std::uint64_t j = n - k; j < n; ++j) {
            const std::uint64_t t = rng.below(j + 1);
            auto* end = chosen.data() + size;
            auto* at = std::lower_bound(chosen.data(), end, t);
            // j exceeds every index chosen so far, so it goes last.
            if (at != end && *at == t) {
                chosen[size] = j;
            } else {
                std::copy_backward(at, end, end + 1);
                *at = t;
            }
            ++size;
        }
    } else if (k <= 64) {
        auto& chosen = out.large_;
        chosen.reserve(static_cast<std::size_t>(k));
        for (std::uint64_t j = n - k; j < n; ++j) {
            const std::uint64_t t = rng.below(j + 1);
            auto at = std::lower_bound(chosen.begin(), chosen.end(), t);
            if (at != chosen.end() && *at == t) chosen.push_back(j);
            else chosen.insert(at, t);
        }
    } else {
        std::set<std::uint64_t> chosen;
        for (std::uint64_t j = n - k; j < n; ++j) {
            const std::uint64_t t = rng.below(j + 1);
            // The end hint fits because j is larger than everything in the set.
            if (!chosen.insert(t).second) chosen.insert(chosen.end(), j);
        }
        out.large_.assign(chosen.begin(), chosen.end());
    }
    return out;
}

std::int64_t integer_between(StreamRng& rng, std::int64_t low, std::int64_t high) {
    // Unsigned subtraction avoids signed overflow: -3 to 4 gives 7, hence below(8).
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    // At UINT64_MAX, span + 1 would wrap to 0.
    const std::uint64_t offset = span == UINT64_MAX ? rng.next_u64() : rng.below(span + 1);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset);
}

std::int64_t integer_other_than(StreamRng& rng, std::int64_t low, std::int64_t high, std::int64_t x) {
    const std::uint64_t base = static_cast<std::uint64_t>(low);
    const std::uint64_t span = static_cast<std::uint64_t>(high) - base;
    QUORLANE_ENSURE(span != 0, "a value other than the current one was drawn from a one-value range");
    const std::uint64_t l = rng.below(span);
    // For [2, 5] without 3, l = 0, 1, 2 gives 2, 4, 5. An x outside the range never triggers the
    // skip, so high would never come up.
    const std::uint64_t skip = l >= static_cast<std::uint64_t>(x) - base ? 1 : 0;
    return static_cast<std::int64_t>(base + l + skip);
}

}  // namespace quorlane::rng
