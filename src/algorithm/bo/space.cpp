/*
 * Converts between integer bounds, unit-cube points and grid genomes, and fills initial designs by
 * strata. Values computed as doubles go through saturate and then clamp_gene, so a rounding error
 * at an edge cannot leave the bounds. The full listing in lattice first asks lattice_size whether
 * the grid fits its limit. Bounds must have low ≤ high; only to_integer_genome checks this.
 */
#include "algorithm/bo/space.hpp"

#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::bo::space {
namespace {

using u128 = unsigned __int128;

// Casting an out-of-range double to an integer is undefined, so NaN becomes 0 and the rest
// saturates. The upper test uses 2^63 because a double cannot hold 2^63 − 1.
std::int64_t saturate(double v) {
    if (v != v) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::int64_t clamp_gene(std::int64_t v, const IntegerBound& b) { return v < b.low ? b.low : (v > b.high ? b.high : v); }

}  // namespace

std::optional<std::uint64_t> lattice_size(std::span<const IntegerBound> bounds) {
    u128 size = 1;
    for (const IntegerBound& b : bounds) {
        // Unsigned subtraction gives the right width even where the signed one would overflow: low
        // −3 and high 4 give 7 + 1 = 8. The full 64-bit range gives 2^64, hence the wider type.
        const u128 width = static_cast<u128>(static_cast<std::uint64_t>(b.high) - static_cast<std::uint64_t>(b.low)) + 1;
        size *= width;
        // Testing after each factor keeps the product of two values of at most 2^64 inside 128
        // bits.
        if (size > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint64_t>(size);
}

IntegerGenome to_integer_genome(std::span<const IntegerBound> bounds, const model::UnitCube& cube,
                                std::span<const double> unit) {
    IntegerGenome out(bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        QUORLANE_ENSURE(bounds[i].low <= bounds[i].high, "an integer gene's bounds are ordered");
        out[i] = bounds[i].low;
    }
    for (std::size_t k = 0; k < cube.dimension(); ++k) {
        const std::size_t gene = cube.varying[k];
        const double x = std::round(cube.coordinate_from_unit(k, unit[k]));
        out[gene] = clamp_gene(saturate(x), bounds[gene]);
    }
    return out;
}

void neighbours(const IntegerGenome& genome, std::span<const IntegerBound> bounds, std::vector<IntegerGenome>& out) {
    out.clear();
    for (std::size_t i = 0; i < genome.size(); ++i) {
        if (genome[i] > bounds[i].low) {
            out.push_back(genome);
            --out.back()[i];
        }
        if (genome[i] < bounds[i].high) {
            out.push_back(genome);
            ++out.back()[i];
        }
    }
}

std::optional<std::vector<IntegerGenome>> lattice(std::span<const IntegerBound> bounds, std::uint64_t limit) {
    const std::optional<std::uint64_t> size = lattice_size(bounds);
    if (!size || *size > limit) return std::nullopt;
    std::vector<IntegerGenome> out;
    out.reserve(static_cast<std::size_t>(*size));
    IntegerGenome current(bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) current[i] = bounds[i].low;
    for (;;) {
        out.push_back(current);
        // Finds the last gene that can still rise. With bounds [0, 1] and [0, 2], (0, 2) stops at
        // i = 1, so gene 0 rises and gene 1 resets, giving (1, 0).
        std::size_t i = bounds.size();
        while (i > 0 && current[i - 1] == bounds[i - 1].high) --i;
        if (i == 0) return out;
        ++current[i - 1];
        for (std::size_t j = i; j < bounds.size(); ++j) current[j] = bounds[j].low;
    }
}

Result<std::vector<IntegerGenome>> latin_hypercube(std::span<const IntegerBound> bounds, std::uint64_t n,
                                                   StreamRng& rng) {
    if (n == 0) return fail(Error::invalid_setting("n", "a Latin hypercube needs at least 1 genome"));
    if (auto ok = settings::check_at_most_2_24("n", n); !ok) return fail(std::move(ok).error());
    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<IntegerGenome> out(count);
    std::vector<std::uint64_t> strata(count);
    for (const IntegerBound& b : bounds) {
        if (b.low == b.high) {
            for (IntegerGenome& g : out) g.push_back(b.low);
            continue;
        }
        std::iota(strata.begin(), strata.end(), std::uint64_t{0});
        // Fisher-Yates shuffle, separate for each gene, so strata of different genes pair at
        // random. Fixed genes draw nothing from the stream.
        for (std::uint64_t c = n; c >= 2; --c) std::swap(strata[c - 1], strata[rng.below(c)]);
        const double width = static_cast<double>(b.high) - static_cast<double>(b.low) + 1.0;
        for (std::size_t t = 0; t < count; ++t) {
            const double u = rng.next_f64();
            // Starting half a unit below low gives the end values a full share. For bounds 0 to 3,
            // n = 2, stratum 1 and u = 0.5, this is −0.5 + 0.75 × 4 = 2.5, rounded to 3. Exactly
            // −0.5 would round to −1, which the clamp corrects.
            const double v = std::round(static_cast<double>(b.low) - 0.5 +
                                        (static_cast<double>(strata[t]) + u) / static_cast<double>(n) * width);
            out[t].push_back(clamp_gene(saturate(v), b));
        }
    }
    return out;
}

}  // namespace quorlane::algorithm::bo::space
