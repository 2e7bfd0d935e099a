/*
 * Builds the integer genome kind, checks genomes against it and draws random ones. Both create
 * overloads test the gene count before they build a list, then meet in from_bounds, which fills
 * bounds_ and free_genes_ together so that the two agree. check and random_genome then read those
 * bounds by gene position.
 */
#include "genome/integer.hpp"

#include <fmt/format.h>

#include "rng/sampling.hpp"
#include "settings.hpp"

namespace quorlane {

namespace {

Error too_many(std::uint64_t count) {
    return Error::invalid_setting("bounds", fmt::format("at most {} (2^24) genes, got {}", settings::max_count, count));
}

}  // namespace

Result<Integer> Integer::create(std::span<const IntegerBound> bounds) {
    if (bounds.size() > settings::max_count) return fail(too_many(bounds.size()));
    return from_bounds({bounds.begin(), bounds.end()});
}

Result<Integer> Integer::create(IntegerBound bound, std::uint64_t n) {
    if (n > settings::max_count) return fail(too_many(n));
    return from_bounds(std::vector<IntegerBound>(static_cast<std::size_t>(n), bound));
}

Result<Integer> Integer::from_bounds(std::vector<IntegerBound> bounds) {
    if (bounds.empty()) return fail(Error::invalid_setting("bounds", "an integer genome needs at least 1 gene"));
    // Equal ends pass, because the interval is closed: 3..=3 holds one value and makes a fixed
    // gene.
    for (std::size_t i = 0; i < bounds.size(); ++i)
        if (bounds[i].low > bounds[i].high)
            return fail(Error::invalid_setting(
                "bounds", fmt::format("the range of gene {} is empty: {}", i, bound_text(bounds[i]))));
    // Bounds 0..=9, 4..=4 and 1..=2 give the free genes 0 and 2.
    Integer out;
    out.bounds_ = std::move(bounds);
    for (std::size_t i = 0; i < out.bounds_.size(); ++i)
        if (out.bounds_[i].high > out.bounds_[i].low) out.free_genes_.push_back(i);
    return out;
}

Status Integer::check(std::span<const std::int64_t> genome) const {
    // This test must come first, as the loop below indexes bounds_ by positions of the genome.
    if (genome.size() != bounds_.size())
        return fail(Error::invalid_genome(fmt::format("expected {} genes, got {}", bounds_.size(), genome.size())));
    for (std::size_t i = 0; i < genome.size(); ++i)
        if (genome[i] < bounds_[i].low || genome[i] > bounds_[i].high)
            return fail(Error::invalid_genome(
                fmt::format("gene {} is {}, outside {}", i, genome[i], bound_text(bounds_[i]))));
    return {};
}

Integer::Genome Integer::random_genome(StreamRng& rng) const {
    Genome out;
    out.reserve(bounds_.size());
    for (const IntegerBound& b : bounds_) out.push_back(rng::integer_between(rng, b.low, b.high));
    return out;
}

}  // namespace quorlane
