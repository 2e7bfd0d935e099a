#pragma once
// The stored best front of a multi-objective algorithm: copies of the members of the
// first non-dominated front of its population after the last tell, one per distinct
// genome, in the order their positions were given. `store_front` rebuilds it in place
// from one of four sources of population positions:
//
// - OwnedPositions: a list handed over, released when the walk ends;
// - PositionRange: start .. end - 1;
// - SharedPositions: a list lent for the call;
// - RankedPositions: the positions of start .. end - 1 whose front rank is 0, found
//   while walking (NSGA-II's ranks).
//
// Cost: one genome hash and one lookup per position; a genome comparison only on a
// hash match, and a scan over the members written only after two different genomes
// share a 64-bit hash. A front of steady size and genome lengths is rebuilt without
// allocating.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "internal_failure.hpp"

namespace quorlane::multi {

template <class Genome>
using Front = std::vector<Individual<Genome, MultiFitness>>;

struct OwnedPositions {
    std::vector<std::uint64_t> positions;

    std::uint64_t bound() const { return positions.size(); }
    template <class Visit>
    void walk(Visit&& visit) {
        // Released also when a position fails its check.
        std::vector<std::uint64_t> owned = std::move(positions);
        for (std::uint64_t p : owned) visit(p);
    }
};

struct PositionRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    std::uint64_t bound() const { return end > start ? end - start : 0; }
    template <class Visit>
    void walk(Visit&& visit) const {
        for (std::uint64_t p = start; p < end; ++p) visit(p);
    }
};

struct SharedPositions {
    std::span<const std::uint64_t> positions;

    std::uint64_t bound() const { return positions.size(); }
    template <class Visit>
    void walk(Visit&& visit) const {
        for (std::uint64_t p : positions) visit(p);
    }
};

struct RankedPositions {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::span<const std::uint64_t> ranks;

    // An upper bound: members of other ranks are passed over.
    std::uint64_t bound() const { return end > start ? end - start : 0; }
    template <class Visit>
    void walk(Visit&& visit) const {
        for (std::uint64_t j = start; j < end; ++j) {
            QUORLANE_ENSURE(j < ranks.size(), "every walked position has a front rank");
            if (ranks[j] == 0) visit(j);
        }
    }
};

// Rebuilds `front` from the population members at the source's positions: the first
// member of each distinct genome, written over the old records in order (their genome
// buffers reused) or appended, then the front cut to the members written. A position
// outside the population breaks the caller's contract; the front then holds the
// members written before it, followed by the old records not yet overwritten.
template <class Genome, class Source>
void store_front(Front<Genome>& front, std::span<const Individual<Genome, MultiFitness>> population, Source source);

#define QUORLANE_MULTI_STORE_FRONT(EXTERN, GENOME)                                                                  \
    EXTERN template void store_front<GENOME, OwnedPositions>(                                                       \
        Front<GENOME>&, std::span<const Individual<GENOME, MultiFitness>>, OwnedPositions);                        \
    EXTERN template void store_front<GENOME, PositionRange>(                                                        \
        Front<GENOME>&, std::span<const Individual<GENOME, MultiFitness>>, PositionRange);                         \
    EXTERN template void store_front<GENOME, SharedPositions>(                                                      \
        Front<GENOME>&, std::span<const Individual<GENOME, MultiFitness>>, SharedPositions);                       \
    EXTERN template void store_front<GENOME, RankedPositions>(                                                      \
        Front<GENOME>&, std::span<const Individual<GENOME, MultiFitness>>, RankedPositions);

QUORLANE_MULTI_STORE_FRONT(extern, Permutation::Genome)
QUORLANE_MULTI_STORE_FRONT(extern, Integer::Genome)
QUORLANE_MULTI_STORE_FRONT(extern, Real::Genome)
QUORLANE_MULTI_STORE_FRONT(extern, Binary::Genome)
QUORLANE_MULTI_STORE_FRONT(extern, AdaptiveReal::Genome)

}  // namespace quorlane::multi
