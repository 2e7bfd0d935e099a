#pragma once
// Parent selection by fitness: tournament, truncation, uniform random, roulette,
// stochastic universal sampling and linear rank selection. Every scheme takes the
// entries of a population (anything indexable whose elements carry an optional
// `fitness`), the minimise flag, the number of parents wanted and the stream, and
// returns that many indices into the entries, repetitions allowed. An empty
// population gives an empty list and draws nothing.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::op {

// The order on which the schemes compare entries, as one 128-bit number whose high
// half is the violation word: larger is better. Entries without a usable value share
// the key (0, 0), below every entry with a number as value.
struct FitnessKey {
    std::uint64_t value = 0;
    std::uint64_t violation = 0;

    friend bool operator==(const FitnessKey&, const FitnessKey&) = default;
    friend std::strong_ordering operator<=>(const FitnessKey& a, const FitnessKey& b) {
        if (auto c = a.violation <=> b.violation; c != 0) return c;
        return a.value <=> b.value;
    }
};

namespace select {

FitnessKey fitness_key(const std::optional<Fitness>& fitness, bool minimise);

template <class Entry>
FitnessKey entry_key(const Entry& entry, bool minimise) {
    return fitness_key(entry.fitness, minimise);
}

template <class Entries>
std::vector<FitnessKey> fitness_keys(const Entries& entries, bool minimise) {
    std::vector<FitnessKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.push_back(entry_key(entries[i], minimise));
    return keys;
}

// count uniform indices below n, in the order drawn; none when n = 0.
std::vector<std::uint64_t> random(std::uint64_t n, std::uint64_t count, StreamRng& rng);

// Whether a tournament-like scheme should compute every key up front: when it makes
// at least as many comparisons as there are entries (an overflowing product counts).
bool keys_pay_off(std::uint64_t n, std::uint64_t count, std::uint64_t size);

// The proportional weights from the usable values, NaN marking an entry that cannot
// be weighed (no fitness, infeasible, or NaN value); none when no entry can be
// weighed or all weights are 0. Values near the largest double are scaled down
// first so that every difference and the total stay finite.
std::optional<std::vector<double>> weights_from_values(std::span<const double> usable, bool minimise);

template <class Entries>
std::optional<std::vector<double>> proportional_weights(const Entries& entries, bool minimise) {
    std::vector<double> usable;
    usable.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<Fitness>& f = entries[i].fitness;
        usable.push_back(f && f->violation == 0.0 ? f->value : std::numeric_limits<double>::quiet_NaN());
    }
    return weights_from_values(usable, minimise);
}

// Spins of a roulette wheel with the cumulative weights cum (non-decreasing, total
// cum.back() > 0): one unit draw per parent; last is the largest index with a
// positive weight, so an entry of weight 0 is never picked.
std::vector<std::uint64_t> wheel_draw(std::span<const double> cum, std::uint64_t last, std::uint64_t count,
                                      StreamRng& rng);

// The sorted index list of a truncation: best first, equal keys in index order.
std::vector<std::uint64_t> best_first(std::span<const FitnessKey> keys);

}  // namespace select

struct Tournament {
    std::uint64_t size = 2;

    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const;
};

struct Truncation {
    double fraction = 0.5;

    // How many of the best n entries can become parents: n × fraction rounded to
    // the nearest whole number when within a relative 2^-50 of it, else rounded up;
    // then kept within 1..n.
    static std::uint64_t candidates(std::uint64_t n, double fraction);

    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const;

    static std::vector<std::uint64_t> select_keys(std::span<const FitnessKey> keys, double fraction,
                                                  std::uint64_t count, StreamRng& rng);
};

struct Roulette {
    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const;

    // Spins over the weights, or uniform picks when there are none.
    static std::vector<std::uint64_t> select_weights(const std::optional<std::vector<double>>& weights,
                                                     std::uint64_t n, std::uint64_t count, StreamRng& rng);
};

struct StochasticUniversalSampling {
    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const;

    // Equally spaced pointers from one spin, then shuffled; uniform picks when there
    // are no weights.
    static std::vector<std::uint64_t> select_weights(const std::optional<std::vector<double>>& weights,
                                                     std::uint64_t n, std::uint64_t count, StreamRng& rng);
};

// Linear ranking: weights fall linearly from `pressure` for the best to
// 2 - pressure for the worst; tied entries share the mean of their positions.
struct Rank {
    double pressure = 1.5;

    static std::vector<double> weights(std::span<const FitnessKey> keys, double pressure);

    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const;

    static std::vector<std::uint64_t> select_keys(std::span<const FitnessKey> keys, double pressure,
                                                  std::uint64_t count, StreamRng& rng);
};

template <class Entries>
std::vector<std::uint64_t> Tournament::select(const Entries& entries, bool minimise, std::uint64_t count,
                                              StreamRng& rng) const {
    const std::uint64_t n = entries.size();
    std::vector<std::uint64_t> out;
    if (n == 0) return out;
    out.reserve(count);
    const std::uint64_t rounds = size == 0 ? 0 : size - 1;
    auto run = [&](auto key_of) {
        for (std::uint64_t c = 0; c < count; ++c) {
            std::uint64_t winner = rng.below(n);
            FitnessKey best = key_of(winner);
            for (std::uint64_t r = 0; r < rounds; ++r) {
                const std::uint64_t challenger = rng.below(n);
                const FitnessKey key = key_of(challenger);
                if (key > best) {
                    winner = challenger;
                    best = key;
                }
            }
            out.push_back(winner);
        }
    };
    if (select::keys_pay_off(n, count, size)) {
        const std::vector<FitnessKey> keys = select::fitness_keys(entries, minimise);
        run([&](std::uint64_t i) { return keys[i]; });
    } else {
        run([&](std::uint64_t i) { return select::entry_key(entries[i], minimise); });
    }
    return out;
}

template <class Entries>
std::vector<std::uint64_t> Truncation::select(const Entries& entries, bool minimise, std::uint64_t count,
                                              StreamRng& rng) const {
    if (entries.size() == 0) return {};
    return select_keys(select::fitness_keys(entries, minimise), fraction, count, rng);
}

template <class Entries>
std::vector<std::uint64_t> Roulette::select(const Entries& entries, bool minimise, std::uint64_t count,
                                            StreamRng& rng) const {
    return select_weights(select::proportional_weights(entries, minimise), entries.size(), count, rng);
}

template <class Entries>
std::vector<std::uint64_t> StochasticUniversalSampling::select(const Entries& entries, bool minimise,
                                                               std::uint64_t count, StreamRng& rng) const {
    return select_weights(select::proportional_weights(entries, minimise), entries.size(), count, rng);
}

template <class Entries>
std::vector<std::uint64_t> Rank::select(const Entries& entries, bool minimise, std::uint64_t count,
                                        StreamRng& rng) const {
    if (entries.size() < 2) return select::random(entries.size(), count, rng);
    return select_keys(select::fitness_keys(entries, minimise), pressure, count, rng);
}

}  // namespace quorlane::op
