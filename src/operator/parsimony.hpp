#pragma once
// Parent selection with pressure against bloat: the lexicographic parsimony
// tournament and the double tournament, which read the size of each entry's genome
// beside its fitness. Entries carry an optional `fitness` and a `genome`; a genome
// kind outside this library declares `genome_size` in its own namespace.

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "operator/rate.hpp"
#include "operator/selection.hpp"

namespace quorlane::op {

// One individual as a Tarpeian selection shows it to its inner selection: its
// fitness (possibly replaced by the invalid record), its genome and its age.
template <class G>
struct IndividualView {
    std::optional<Fitness> fitness;
    const G* genome = nullptr;
    std::uint32_t age = 0;
};

namespace select {

// The size parsimony reads: the number of genes (of bits for a binary genome; the
// step size of an adaptive real genome does not count).
template <class T>
std::uint64_t genome_size(const std::vector<T>& genes) {
    return genes.size();
}
inline std::uint64_t genome_size(const BinaryGenome& genome) { return genome.len; }
inline std::uint64_t genome_size(const AdaptiveRealGenome& genome) { return genome.genes.size(); }

template <class Entry>
const auto& genome_of(const Entry& entry) {
    return entry.genome;
}
template <class G>
const G& genome_of(const IndividualView<G>& view) {
    return *view.genome;
}

template <class Entry>
std::uint64_t entry_size(const Entry& entry) {
    return genome_size(genome_of(entry));
}

template <class Entries>
std::vector<std::uint64_t> genome_sizes(const Entries& entries) {
    std::vector<std::uint64_t> sizes;
    sizes.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) sizes.push_back(entry_size(entries[i]));
    return sizes;
}

}  // namespace select

struct LexicographicTournament {
    std::uint64_t size = 2;
    // When set, fitness is compared by buckets of this share of the entries not yet
    // placed, cut from the worst end, and genome size decides within a bucket.
    std::optional<double> bucket_ratio;

    // Bucket numbers per entry, 0 for the worst; equal keys never straddle a cut.
    static std::vector<std::uint32_t> buckets(std::span<const FitnessKey> keys, double ratio);

    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const;

    static std::vector<std::uint64_t> select_records(std::span<const FitnessKey> keys,
                                                     std::span<const std::uint64_t> sizes, std::uint64_t size,
                                                     std::optional<double> bucket_ratio, std::uint64_t count,
                                                     StreamRng& rng);
};

struct DoubleTournament {
    std::uint64_t fitness_size = 2;
    // Twice the probability that the smaller of two different genomes wins.
    double parsimony = 1.4;
    // Size contests first (as the contestants of the fitness tournament), or last.
    bool size_first = false;

    // The first index when the sizes are equal (no draw); otherwise the coin says
    // whether the smaller genome wins.
    static std::uint64_t parsimony_pick(std::span<const std::uint64_t> sizes, const RateSampler& coin,
                                        std::uint64_t first, std::uint64_t second, StreamRng& rng);
    static std::uint64_t parsimony_tournament(std::uint64_t n, std::span<const std::uint64_t> sizes,
                                              const RateSampler& coin, StreamRng& rng);

    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const {
        if (entries.size() == 0) return {};
        return select_records(select::fitness_keys(entries, minimise), select::genome_sizes(entries), count, rng);
    }

    std::vector<std::uint64_t> select_records(std::span<const FitnessKey> keys, std::span<const std::uint64_t> sizes,
                                              std::uint64_t count, StreamRng& rng) const;
};

template <class Entries>
std::vector<std::uint64_t> LexicographicTournament::select(const Entries& entries, bool minimise,
                                                           std::uint64_t count, StreamRng& rng) const {
    const std::uint64_t n = entries.size();
    if (n == 0) return {};
    if (bucket_ratio || select::keys_pay_off(n, count, size))
        return select_records(select::fitness_keys(entries, minimise), select::genome_sizes(entries), size,
                              bucket_ratio, count, rng);
    // Few comparisons: keys and sizes of the contestants only.
    std::vector<std::uint64_t> out;
    out.reserve(count);
    const std::uint64_t rounds = size == 0 ? 0 : size - 1;
    for (std::uint64_t c = 0; c < count; ++c) {
        std::uint64_t winner = rng.below(n);
        FitnessKey best = select::entry_key(entries[winner], minimise);
        std::uint64_t best_size = select::entry_size(entries[winner]);
        for (std::uint64_t r = 0; r < rounds; ++r) {
            const std::uint64_t challenger = rng.below(n);
            const FitnessKey key = select::entry_key(entries[challenger], minimise);
            const std::uint64_t challenger_size = select::entry_size(entries[challenger]);
            if (key > best || (key == best && challenger_size < best_size)) {
                winner = challenger;
                best = key;
                best_size = challenger_size;
            }
        }
        out.push_back(winner);
    }
    return out;
}

}  // namespace quorlane::op
