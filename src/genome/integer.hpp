#pragma once
// The integer genome kind: a fixed number of signed 64-bit genes, each within a closed
// bound of its own, up to the full 64-bit range.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"
#include "genome/bound.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane {

class Integer {
public:
    using Genome = std::vector<std::int64_t>;

    // The gene-count cap, no gene, then the first empty range; all for `bounds`.
    static Result<Integer> create(std::span<const IntegerBound> bounds);
    // n copies of one bound.
    static Result<Integer> create(IntegerBound bound, std::uint64_t n);

    std::size_t len() const { return bounds_.size(); }
    const std::vector<IntegerBound>& bounds() const { return bounds_; }
    // Ascending indices of the genes with high > low.
    const std::vector<std::size_t>& free_genes() const { return free_genes_; }

    // The length first, then the first gene outside its bound.
    Status check(std::span<const std::int64_t> genome) const;
    // One integer_between per gene, in order, fixed genes included.
    Genome random_genome(StreamRng& rng) const;

    // No genes yet: only a place that a checkpoint reader fills; a run never starts from one.
    Integer() = default;

    friend bool operator==(const Integer& a, const Integer& b) { return a.bounds_ == b.bounds_; }

private:
    static Result<Integer> from_bounds(std::vector<IntegerBound> bounds);

    std::vector<IntegerBound> bounds_;
    std::vector<std::size_t> free_genes_;
};

}  // namespace quorlane
