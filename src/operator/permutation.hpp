#pragma once
// Crossovers and mutations of permutation genomes. Every operator turns valid
// permutations into valid permutations by construction; genes are used directly as
// indices into per-gene tables, so the crossovers check their children first and
// stop with an internal failure on anything but two permutations of 0..n-1 of
// one length.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "genome/permutation.hpp"
#include "operator/choice.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::op {

// Order crossover (OX): each child keeps its segment a..b-1 and takes the other
// genes in the donor's order, starting after the segment.
struct OrderCrossover {
    static void cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2, std::uint64_t a,
                      std::uint64_t b);
};

// Partially mapped crossover (PMX): each child takes the other parent's segment a..b-1;
// displaced genes move along the mapping chains.
struct PartiallyMappedCrossover {
    static void cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2, std::uint64_t a,
                      std::uint64_t b);
};

// Cycle crossover (CX): the cycles alternate between the parents, the first kept.
struct CycleCrossover {
    static void cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2);
};

// Edge recombination (ERX): each child is grown along the parents' edges, preferring
// the neighbour with the fewest edges left.
struct EdgeRecombinationCrossover {
    static void cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2, StreamRng& rng);
};

// The crossover choice for permutation genomes.
class OrderCrossovers {
public:
    enum class Kind : std::uint8_t { Order, PartiallyMapped, Cycle, EdgeRecombination, None };

    constexpr OrderCrossovers(Kind kind = Kind::None) : kind_(kind) {}
    constexpr Kind kind() const { return kind_; }
    // False only for the choice that leaves the children as copies of their parents.
    constexpr bool recombines() const { return kind_ != Kind::None; }

    // Draws the cut points where the crossover needs them, then crosses in place.
    void cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2, StreamRng& rng) const;
    // The same for children of the given kind, whose length they must have.
    void cross(const Permutation& kind, Permutation::Genome& child1, Permutation::Genome& child2,
               StreamRng& rng) const;

    friend constexpr bool operator==(OrderCrossovers, OrderCrossovers) = default;

private:
    Kind kind_;
};

// The permutation crossover for a crossover kind of the settings, or the text that
// refuses it.
std::expected<OrderCrossovers, std::string> crossover_for_permutation(CrossoverKind kind);

struct SwapMutation {
    // Exchanges min(count, n/2) disjoint pairs of genes.
    static void mutate(std::uint64_t count, std::span<std::uint64_t> genome, StreamRng& rng);
};

struct InversionMutation {
    // Reverses a segment of at least two genes.
    static void mutate(std::span<std::uint64_t> genome, StreamRng& rng);
};

struct InsertionMutation {
    // Moves one gene to another position.
    static void mutate(std::span<std::uint64_t> genome, StreamRng& rng);
};

struct ScrambleMutation {
    // Shuffles the segment until its order differs from the one it came in. A
    // segment without two different genes cannot change and is an internal failure.
    static void mutate(std::span<std::uint64_t> segment, StreamRng& rng);
};

// The mutation choice for permutation genomes.
class OrderMutation {
public:
    enum class Kind : std::uint8_t { Swap, Inversion, Insertion, Scramble };

    static constexpr OrderMutation swap(std::uint64_t count) { return OrderMutation(Kind::Swap, count); }
    static constexpr OrderMutation inversion() { return OrderMutation(Kind::Inversion, 0); }
    // An inversion. Only a place that a checkpoint reader fills; a run never starts from one.
    constexpr OrderMutation() : OrderMutation(Kind::Inversion, 0) {}
    static constexpr OrderMutation insertion() { return OrderMutation(Kind::Insertion, 0); }
    static constexpr OrderMutation scramble() { return OrderMutation(Kind::Scramble, 0); }

    // The permutation mutation of the settings: a swap count of 0 is refused under
    // `swap_count`, a kind of another genome with the unsuitable-kind text.
    static Built<OrderMutation> from_settings(const MutateSettings& settings);

    constexpr Kind kind() const { return kind_; }
    // The swap count (Swap only).
    constexpr std::uint64_t count() const { return count_; }

    void mutate(std::span<std::uint64_t> genome, StreamRng& rng) const;
    // The same for a genome of the given kind, whose length it must have.
    void mutate(const Permutation& kind, Permutation::Genome& genome, StreamRng& rng) const;

    friend constexpr bool operator==(OrderMutation, OrderMutation) = default;

private:
    constexpr OrderMutation(Kind kind, std::uint64_t count) : kind_(kind), count_(count) {}

    Kind kind_;
    std::uint64_t count_;
};

}  // namespace quorlane::op
