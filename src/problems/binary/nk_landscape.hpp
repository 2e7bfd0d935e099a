#pragma once
// NK landscapes: n sites, one gene each, where the contribution of a site depends on
// its own gene and the genes of its k neighbours through a random table drawn once
// from the seed; the fitness is the mean contribution. Small landscapes know their
// exact optimum, by Gray-code enumeration or, with adjacent neighbours, by dynamic
// programming around the ring of sites.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "error.hpp"
#include "problems/binary_problem.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::problems::binary {

enum class Neighborhood : std::uint8_t {
    adjacent,  // the floor(k/2) sites before and the ceil(k/2) sites after, around the ring
    random,    // k distinct other sites drawn from the seed
};

class NkLandscape final : public BinaryProblem {
public:
    // Checks in order, each an InvalidSetting: `n` "must be between 1 and 2^24, got {n}";
    // `k` "must be below n = {n}, got {k}"; `k` "the tables of N = {n} sites with K =
    // {k} would have N 2^(K+1) values, more than 2^24". Then draws, from child stream 3
    // of the seed, the neighbours (random neighbourhoods only) and the contributions.
    static Result<NkLandscape> create(std::uint64_t n, std::uint64_t k, Neighborhood neighborhood, std::uint64_t seed);

    std::uint64_t n() const { return n_; }
    std::uint64_t k() const { return k_; }
    std::uint64_t seed() const { return seed_; }
    Neighborhood neighborhood() const { return neighborhood_; }
    // n rows of k neighbour sites.
    const std::vector<std::uint64_t>& neighbors() const { return neighbors_; }
    // n rows of 2^(k+1) odd integers below 2^53, each standing for itself times 2^-53.
    const std::vector<std::uint64_t>& contributions() const { return contributions_; }

    // The neighbours of a site; stops with "site {} of {} sites" past the last one.
    std::span<const std::uint64_t> neighbors_of(std::uint64_t site) const;
    // The contribution of a site at a local index (own gene as bit k, then the
    // neighbours' genes, the last neighbour lowest); stops with "an index has K + 1
    // bits" on a wider index.
    std::uint64_t contribution(std::uint64_t site, std::uint64_t index) const;
    // The neighbour table as signed integers, n rows of k.
    std::vector<std::int64_t> neighbor_table() const;
    // The contribution table as reals, each stored integer times 2^-53 (exact).
    std::vector<double> contribution_table() const;

    // The sum of the contributions, exact in 128 bits, rounded once, times 2^-53 / n.
    double value(const BinaryGenome& genome) const;

    // The best genome by enumerating all 2^n genomes in Gray-code order, one gene flip
    // at a time; ties keep the genome met first. Needs n <= 30.
    BinaryGenome exhaustive_optimum() const;
    // The best genome by dynamic programming over windows of k genes around the ring;
    // ties keep the smallest states. Needs the adjacent neighbourhood and k < 40.
    BinaryGenome ring_optimum() const;

    std::string_view name() const override { return "NkLandscape"; }
    std::uint64_t bits() const override;
    Fitness evaluate(const BinaryGenome& genome) const override;
    // Computed afresh on each call: the ring method when its work n 2^(2k+1) is at most
    // 2^30 (and less than the enumeration's), the enumeration when its work
    // (k + 1) 2^n is at most 2^30, and none beyond both limits.
    std::optional<BinaryOptimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;

private:
    NkLandscape() = default;

    struct SweepTable {
        std::vector<u128> sums;
        std::vector<std::uint8_t> present;
    };
    // The forward pass of the ring method from initial state s0: the best sum of the
    // sites g to n - 1 - f for each final state; records the dropped gene of every
    // step and state when asked.
    SweepTable ring_sweep(std::uint64_t s0, std::vector<std::uint8_t>* dropped) const;

    std::vector<std::uint64_t> neighbors_;
    std::vector<std::uint64_t> contributions_;
    std::uint64_t n_ = 0;
    std::uint64_t k_ = 0;
    std::uint64_t seed_ = 0;
    Neighborhood neighborhood_ = Neighborhood::adjacent;
};

}  // namespace quorlane::problems::binary
