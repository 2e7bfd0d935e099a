/*
 * Picks parents by running tournaments over fitness keys and genome sizes that share one index,
 * and returns the winners' indexes in the order they were drawn. The lexicographic form turns to
 * size when two contestants tie on key, or on bucket when a ratio is given. The double form nests
 * fitness contests and size contests one inside the other, with a biased coin deciding the latter.
 * Both draw from the caller's stream, so the order of the draws is part of the result.
 */
#include "operator/parsimony.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "operator/numeric.hpp"

namespace quorlane::op {

// Sorts ascending and cuts from the front, each bucket taking the rounded-up share of what is
// left. Ten distinct keys with a ratio of 0.5 give buckets of 5, 3, 1 and 1 entries.
std::vector<std::uint32_t> LexicographicTournament::buckets(std::span<const FitnessKey> keys, double ratio) {
    const std::size_t n = keys.size();
    std::vector<std::uint64_t> order(n);
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) { return keys[a] < keys[b]; });
    std::vector<std::uint32_t> bucket(n, 0);
    std::uint32_t number = 0;
    for (std::size_t j = 0; j < n;) {
        const std::uint64_t left = n - j;
        std::uint64_t take = std::min(saturating_u64(std::ceil(static_cast<double>(left) * ratio)), left);
        // A ratio of zero or NaN gives a take of 0; one entry is forced so that the loop advances
        // and order[end - 1] lies within this bucket.
        if (take == 0) take = 1;
        std::size_t end = j + take;
        while (end < n && keys[order[end]] == keys[order[end - 1]]) ++end;
        for (std::size_t k = j; k < end; ++k) bucket[order[k]] = number;
        ++number;
        j = end;
    }
    return bucket;
}

std::vector<std::uint64_t> LexicographicTournament::select_records(std::span<const FitnessKey> keys,
                                                                   std::span<const std::uint64_t> sizes,
                                                                   std::uint64_t size,
                                                                   std::optional<double> bucket_ratio,
                                                                   std::uint64_t count, StreamRng& rng) {
    const std::uint64_t n = keys.size();
    std::vector<std::uint64_t> out;
    if (n == 0) return out;
    out.reserve(count);
    // Sizes 0 and 1 both mean a plain uniform pick without a challenger.
    const std::uint64_t rounds = size == 0 ? 0 : size - 1;
    auto run = [&](auto better) {
        for (std::uint64_t c = 0; c < count; ++c) {
            std::uint64_t winner = rng.below(n);
            for (std::uint64_t r = 0; r < rounds; ++r) {
                const std::uint64_t challenger = rng.below(n);
                // The challenger must be strictly better, so a tie on both measures keeps the
                // earlier draw.
                if (better(challenger, winner)) winner = challenger;
            }
            out.push_back(winner);
        }
    };
    if (bucket_ratio) {
        const std::vector<std::uint32_t> bucket = buckets(keys, *bucket_ratio);
        run([&](std::uint64_t c, std::uint64_t w) {
            return bucket[c] > bucket[w] || (bucket[c] == bucket[w] && sizes[c] < sizes[w]);
        });
    } else {
        run([&](std::uint64_t c, std::uint64_t w) {
            return keys[c] > keys[w] || (keys[c] == keys[w] && sizes[c] < sizes[w]);
        });
    }
    return out;
}

std::uint64_t DoubleTournament::parsimony_pick(std::span<const std::uint64_t> sizes, const RateSampler& coin,
                                               std::uint64_t first, std::uint64_t second, StreamRng& rng) {
    if (sizes[first] == sizes[second]) return first;
    const std::uint64_t smaller = sizes[first] < sizes[second] ? first : second;
    const std::uint64_t larger = smaller == first ? second : first;
    return coin.sample(rng) ? smaller : larger;
}

std::uint64_t DoubleTournament::parsimony_tournament(std::uint64_t n, std::span<const std::uint64_t> sizes,
                                                     const RateSampler& coin, StreamRng& rng) {
    const std::uint64_t first = rng.below(n);
    const std::uint64_t second = rng.below(n);
    return parsimony_pick(sizes, coin, first, second, rng);
}

std::vector<std::uint64_t> DoubleTournament::select_records(std::span<const FitnessKey> keys,
                                                            std::span<const std::uint64_t> sizes,
                                                            std::uint64_t count, StreamRng& rng) const {
    const std::uint64_t n = keys.size();
    std::vector<std::uint64_t> out;
    if (n == 0) return out;
    out.reserve(count);
    // Halving turns the setting into a probability: 1.4 lets the smaller genome win 70% of the
    // contests between different sizes, and 1.0 makes the coin fair.
    const RateSampler coin = RateSampler::create(parsimony * 0.5);
    const std::uint64_t rounds = fitness_size == 0 ? 0 : fitness_size - 1;
    // Contestants come from next, so one loop serves both uniform draws and winners of size
    // contests. Equal keys keep the earlier contestant.
    auto fitness_tournament = [&](auto next) {
        std::uint64_t winner = next();
        for (std::uint64_t r = 0; r < rounds; ++r) {
            const std::uint64_t challenger = next();
            if (keys[challenger] > keys[winner]) winner = challenger;
        }
        return winner;
    };
    auto uniform = [&] { return rng.below(n); };
    auto size_contest = [&] { return parsimony_tournament(n, sizes, coin, rng); };
    for (std::uint64_t c = 0; c < count; ++c) {
        if (size_first) {
            out.push_back(fitness_tournament(size_contest));
        } else {
            // Separate statements fix which tournament draws first; as arguments of one call their
            // order would be unspecified.
            const std::uint64_t first = fitness_tournament(uniform);
            const std::uint64_t second = fitness_tournament(uniform);
            out.push_back(parsimony_pick(sizes, coin, first, second, rng));
        }
    }
    return out;
}

}  // namespace quorlane::op
