/*
 * Validates bounds for the real-valued genome kind, checks genomes against them and draws random
 * points inside them. The create overloads refuse an oversized count before copying, then
 * from_bounds tests each range and derives the free genes, so the samplers can scale by high - low
 * without testing it again. Random genomes draw each gene on its own, while latin_hypercube
 * spreads a whole batch over equal strata, gene by gene.
 */
#include "genome/real.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numeric>

#include "float_text.hpp"

namespace quorlane {

Error Real::too_many(std::uint64_t count) {
    return Error::invalid_setting("bounds", fmt::format("at most {} (2^24) genes, got {}", settings::max_count, count));
}

Error Real::too_many_unknown() {
    // No count is given because the reader stops at the cap without knowing how many bounds
    // remain.
    return Error::invalid_setting("bounds", fmt::format("at most {} (2^24) genes, got more", settings::max_count));
}

Result<Real> Real::create(std::span<const Bound> bounds) {
    if (bounds.size() > settings::max_count) return fail(too_many(bounds.size()));
    return from_bounds(Bounds(bounds.begin(), bounds.end()));
}

Result<Real> Real::create(Bound bound, std::uint64_t n) {
    if (n > settings::max_count) return fail(too_many(n));
    return from_bounds(Bounds(static_cast<std::size_t>(n), bound));
}

Result<Real> Real::from_bounds(Bounds bounds) {
    if (bounds.empty()) return fail(Error::invalid_setting("bounds", "a real-valued genome needs at least 1 gene"));
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const Bound& b = bounds[i];
        const char* problem = nullptr;
        // The negated comparison also catches a NaN end, for which low <= high is false.
        if (!(b.low <= b.high)) problem = "is empty";
        else if (!std::isfinite(b.high - b.low)) problem = "is not finite";  // also finite ends whose width overflows
        if (problem)
            return fail(Error::invalid_setting("bounds",
                                               fmt::format("the range of gene {} {}: {}", i, problem, bound_text(b))));
    }
    Real out;
    out.bounds_ = std::move(bounds);
    for (std::size_t i = 0; i < out.bounds_.size(); ++i)
        if (out.bounds_[i].high > out.bounds_[i].low) out.free_genes_.push_back(i);
    return out;
}

Status Real::check(std::span<const double> genome) const {
    if (genome.size() != bounds_.size())
        return fail(Error::invalid_genome(fmt::format("expected {} genes, got {}", bounds_.size(), genome.size())));
    for (std::size_t i = 0; i < genome.size(); ++i) {
        const double x = genome[i];
        if (!(bounds_[i].low <= x && x <= bounds_[i].high))
            return fail(Error::invalid_genome(
                fmt::format("gene {} is {}, outside {}", i, float_display(x), bound_text(bounds_[i]))));
    }
    return {};
}

std::vector<double> Real::sample_point(std::span<const Bound> bounds, StreamRng& rng) {
    std::vector<double> out;
    out.reserve(bounds.size());
    for (const Bound& b : bounds) out.push_back(rng.uniform_in(b.low, b.high));
    return out;
}

Real::Genome Real::random_genome(StreamRng& rng) const { return sample_point(bounds_, rng); }

void Real::extend_random(std::vector<Genome>& genomes, std::uint64_t start, std::uint64_t end, StreamRng& rng) const {
    for (std::uint64_t i = start; i < end; ++i) genomes.push_back(random_genome(rng));
}

Result<std::vector<Real::Genome>> Real::latin_hypercube(std::uint64_t n, StreamRng& rng) const {
    if (n == 0) return fail(Error::invalid_setting("n", "a Latin hypercube needs at least 1 genome"));
    if (auto ok = settings::check_at_most_2_24("n", n); !ok) return fail(ok.error());
    const auto count = static_cast<std::size_t>(n);
    std::vector<Genome> points(count);
    for (auto& point : points) point.reserve(bounds_.size());
    std::vector<std::uint64_t> strata(count);
    const auto n_float = static_cast<double>(n);
    for (const Bound& b : bounds_) {
        // A fixed gene takes no draws here, unlike in random_genome, so it does not shift the
        // random stream for the genes after it.
        if (b.low == b.high) {
            for (auto& point : points) point.push_back(b.low);
            continue;
        }
        // Restarting from 0 .. n - 1 and shuffling per gene gives each point a stratum of its own
        // in that gene.
        std::iota(strata.begin(), strata.end(), std::uint64_t{0});
        // Fisher-Yates from the back, as a random permutation genome shuffles.
        for (std::uint64_t m = n; m >= 2; --m) std::swap(strata[m - 1], strata[rng.below(m)]);
        for (std::size_t k = 0; k < count; ++k) {
            const double u = rng.next_f64();
            // With n = 4, bounds 0..=8, stratum 2 and u = 0.5, this gives 2.5 / 4 * 8 = 5, inside
            // the third quarter 4 to 6.
            double value = (u + static_cast<double>(strata[k])) / n_float * (b.high - b.low) + b.low;
            // Rounding in the division, scaling and shift can land just outside the bound, which
            // check would refuse.
            if (value < b.low) value = b.low;
            if (value > b.high) value = b.high;
            points[k].push_back(value);
        }
    }
    return points;
}

}  // namespace quorlane
