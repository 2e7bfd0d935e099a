#pragma once
// The permutation genome kind: genomes hold each of 0 .. len - 1 exactly once. The
// permutation operators index per-gene tables with the genes, so genomes from outside
// are checked before they reach them.

#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane {

class Permutation {
public:
    // No genes yet: only a place that a checkpoint reader fills; a run never starts from one.
    Permutation() : len_(0) {}

    using Genome = std::vector<std::uint64_t>;

    // At least 1 and at most 2^24 genes; both refusals for `len`.
    static Result<Permutation> create(std::uint64_t len);

    std::uint64_t len() const { return len_; }

    // Fisher-Yates from the back: for m = len .. 2, swap positions m - 1 and below(m).
    Genome random_genome(StreamRng& rng) const;
    // A genome from outside: its length must be this kind's, then it must be a permutation.
    Status check_genome(std::span<const std::uint64_t> genome) const;

    // Every value below the length and none twice; the first offender is named. The
    // empty list passes.
    static Status check(std::span<const std::uint64_t> genes);

    friend bool operator==(const Permutation&, const Permutation&) = default;

private:
    explicit Permutation(std::uint64_t len) : len_(len) {}
    std::uint64_t len_;
};

}  // namespace quorlane
