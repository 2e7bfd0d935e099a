#pragma once
// Folder genome/ (layer 1, model): the genome kinds, their bounds and checks.
// Uses the base layer (errors, settings, random streams).
//
// The real-valued genome kind: a fixed number of genes, each a 64-bit float within a
// finite, non-empty bound of its own. Validated once when built, so every later user
// (operators, designs, gradient stencils) may rely on its bounds.

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <vector>

#include "error.hpp"
#include "genome/bound.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane {

class Real {
public:
    using Genome = std::vector<double>;

    // From a list of bounds, one per gene.
    static Result<Real> create(std::span<const Bound> bounds);
    // n copies of one bound.
    static Result<Real> create(Bound bound, std::uint64_t n);
    // From any range of bounds; one of unknown length is read up to the cap, and a
    // longer one is refused as having "more" genes.
    template <std::ranges::input_range R>
    static Result<Real> create_from(R&& bounds);

    std::size_t len() const { return bounds_.size(); }
    const Bounds& bounds() const { return bounds_; }
    // Ascending indices of the genes that can vary (high > low).
    const std::vector<std::size_t>& free_genes() const { return free_genes_; }

    // The length first, then the first gene outside its bound (NaN included).
    Status check(std::span<const double> genome) const;

    // One uniform_in draw per gene, in order, fixed genes included.
    Genome random_genome(StreamRng& rng) const;
    static std::vector<double> sample_point(std::span<const Bound> bounds, StreamRng& rng);
    // Appends end - start random genomes (none when end <= start).
    void extend_random(std::vector<Genome>& genomes, std::uint64_t start, std::uint64_t end, StreamRng& rng) const;
    // n points, one in each of the n strata of every free gene; fixed genes take low.
    Result<std::vector<Genome>> latin_hypercube(std::uint64_t n, StreamRng& rng) const;

    // No genes yet: only a place that a checkpoint reader fills; a run never starts from one.
    Real() = default;

    friend bool operator==(const Real& a, const Real& b) { return a.bounds_ == b.bounds_; }

private:
    static Result<Real> from_bounds(Bounds bounds);
    static Error too_many(std::uint64_t count);
    static Error too_many_unknown();

    Bounds bounds_;
    std::vector<std::size_t> free_genes_;
};

template <std::ranges::input_range R>
Result<Real> Real::create_from(R&& bounds) {
    if constexpr (std::ranges::sized_range<R>) {
        const auto count = static_cast<std::uint64_t>(std::ranges::size(bounds));
        if (count > settings::max_count) return fail(too_many(count));
    }
    Bounds list;
    for (auto&& bound : bounds) {
        if (list.size() == settings::max_count) return fail(too_many_unknown());
        list.push_back(Bound(bound));
    }
    return from_bounds(std::move(list));
}

}  // namespace quorlane
