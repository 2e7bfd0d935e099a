/*
 * Derives four problems from DTLZ1 and DTLZ2 by reshaping their objectives: raising them to
 * powers, scaling each by a growing factor, or subtracting them from their common scale. In each
 * problem evaluate checks the gene count, calls a shared dtlz map and reshapes the result, while
 * optimal_front applies the matching reshaping to a shared front sample. The two must stay in
 * step, and with nadir_point, or the reported front no longer belongs to the objectives. The only
 * setting held here is the scaling factor, changed through a checked copy.
 */
#include "multi/problems/dtlz_variants.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "multi/problems/dtlz_texts.hpp"
#include "multi/problems/references.hpp"

namespace quorlane::multi::problems {

namespace {

// factor^0, factor^1, ...: repeated products, never a power function, so the scales are
// the same bits everywhere.
template <std::size_t M>
Point<M> factor_powers(double factor) {
    // Every entry builds on the one before it, so the order matters: factor 10 with M = 3 gives
    // (1, 10, 100).
    Point<M> p;
    p[0] = 1.0;
    for (std::size_t j = 1; j < M; ++j) p[j] = factor * p[j - 1];
    return p;
}

void check_factor(std::string_view name, double factor) {
    // The test is written as what must hold and then negated, so NaN is refused along with
    // infinities, zero and negative values. A zero factor would flatten every objective after the
    // first to 0.
    if (!(std::isfinite(factor) && factor > 0)) {
        internal_failure(fmt::format("{}'s scaling factor is finite and positive, not {}", name, float_display(factor)));
    }
}

// The genes after the M - 1 position genes. subspan is undefined when x is shorter than M - 1, so
// callers run require_genes first; exactly M - 1 genes give an empty span.
template <std::size_t M>
std::span<const double> distance_of(std::span<const double> x) {
    return x.subspan(M - 1);
}

}  // namespace

// The ideal point is shared because all four fronts reach 0 in every objective: powers and
// positive factors leave 0 where it is, and the inverted front gets its zeros from the simplex
// corners.
#define QUORLANE_VARIANT_TEXTS(Type, text, citation, link)                                                     \
    QUORLANE_DTLZ_TEXTS(Type, text, citation, link)                                                            \
    template <std::size_t M>                                                                                   \
    std::optional<Point<M>> Type<M>::ideal_point() const {                                                     \
        return zeros<M>();                                                                                     \
    }
QUORLANE_VARIANT_TEXTS(ConvexDtlz2, "Convex DTLZ2", references::nsga3_part1, references::nsga3_part1_url)
QUORLANE_VARIANT_TEXTS(ScaledDtlz1, "Scaled DTLZ1", references::nsga3_part1, references::nsga3_part1_url)
QUORLANE_VARIANT_TEXTS(ScaledDtlz2, "Scaled DTLZ2", references::nsga3_part1, references::nsga3_part1_url)
QUORLANE_VARIANT_TEXTS(InvertedDtlz1, "Inverted DTLZ1", references::nsga3_part2, references::nsga3_part2_url)
#undef QUORLANE_VARIANT_TEXTS

// Convex DTLZ2.

template <std::size_t M>
MultiFitness ConvexDtlz2<M>::evaluate(std::span<const double> x) const {
    // The genome's own length is checked, not variables(). M - 1 position genes are enough for the
    // map, although the constructor asks for at least M variables.
    require_genes(name(), M - 1, x.size());
    Point<M> f = dtlz::dtlz2_objectives<M>(x);
    // The fourth power is a square of a square, using multiplication only. On the unit sphere the
    // squares sum to 1, so on the front the square roots of the first M - 1 objectives plus the
    // last one sum to 1: (0.6, 0.8) becomes (0.1296, 0.64), and 0.36 + 0.64 = 1.
    for (std::size_t i = 0; i + 1 < M; ++i) f[i] = (f[i] * f[i]) * (f[i] * f[i]);
    f[M - 1] = f[M - 1] * f[M - 1];
    return MultiFitness::new_or_invalid(f, 0.0);
}

template <std::size_t M>
std::optional<std::vector<Point<M>>> ConvexDtlz2<M>::optimal_front(std::uint64_t points) const {
    auto front = spherical_front<M>(points);
    for (auto& p : front) {
        // The grouping of the products matches evaluate, so equal sphere points map to the same
        // bits in both.
        for (std::size_t i = 0; i + 1 < M; ++i) p[i] = (p[i] * p[i]) * (p[i] * p[i]);
        p[M - 1] = p[M - 1] * p[M - 1];
    }
    return front;
}

template <std::size_t M>
std::optional<Point<M>> ConvexDtlz2<M>::nadir_point() const {
    return ones<M>();
}

// Scaled DTLZ1 and DTLZ2.

template <std::size_t M>
ScaledDtlz1<M> ScaledDtlz1<M>::with_factor(double factor) const {
    // The check comes before the copy, and this object keeps its own factor; only the returned
    // copy carries the new one.
    check_factor(name(), factor);
    ScaledDtlz1 out = *this;
    out.factor_ = factor;
    return out;
}

template <std::size_t M>
ScaledDtlz2<M> ScaledDtlz2<M>::with_factor(double factor) const {
    check_factor(name(), factor);
    ScaledDtlz2 out = *this;
    out.factor_ = factor;
    return out;
}

template <std::size_t M>
MultiFitness ScaledDtlz1<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    Point<M> f = dtlz::dtlz1_objectives<M>(x);
    const Point<M> scale = factor_powers<M>(factor_);
    // Starts at 1 because scale[0] is exactly 1. With factor 10 the DTLZ1 point (0.1, 0.2, 0.2)
    // becomes (0.1, 2, 20).
    for (std::size_t i = 1; i < M; ++i) f[i] = f[i] * scale[i];
    return MultiFitness::new_or_invalid(f, 0.0);
}

template <std::size_t M>
MultiFitness ScaledDtlz2<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    Point<M> f = dtlz::dtlz2_objectives<M>(x);
    const Point<M> scale = factor_powers<M>(factor_);
    for (std::size_t i = 1; i < M; ++i) f[i] = f[i] * scale[i];
    return MultiFitness::new_or_invalid(f, 0.0);
}

template <std::size_t M>
std::optional<std::vector<Point<M>>> ScaledDtlz1<M>::optimal_front(std::uint64_t points) const {
    auto front = linear_front<M>(points);
    const Point<M> scale = factor_powers<M>(factor_);
    for (auto& p : front)
        for (std::size_t i = 1; i < M; ++i) p[i] = p[i] * scale[i];
    return front;
}

template <std::size_t M>
std::optional<std::vector<Point<M>>> ScaledDtlz2<M>::optimal_front(std::uint64_t points) const {
    // The sphere sample turns into an ellipsoid whose half-axes are the factor powers.
    auto front = spherical_front<M>(points);
    const Point<M> scale = factor_powers<M>(factor_);
    for (auto& p : front)
        for (std::size_t i = 1; i < M; ++i) p[i] = p[i] * scale[i];
    return front;
}

template <std::size_t M>
std::optional<Point<M>> ScaledDtlz1<M>::nadir_point() const {
    // Each DTLZ1 objective peaks at 0.5 on the front, so the scaled peaks are half the powers:
    // (0.5, 5, 50) for factor 10 and M = 3.
    Point<M> p = factor_powers<M>(factor_);
    for (double& v : p) v = v * 0.5;
    return p;
}

template <std::size_t M>
std::optional<Point<M>> ScaledDtlz2<M>::nadir_point() const {
    // The unit sphere reaches 1 on each axis, so the powers are the peaks themselves, without
    // halving.
    return factor_powers<M>(factor_);
}

// Inverted DTLZ1.

template <std::size_t M>
MultiFitness InvertedDtlz1<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    // h is computed here rather than inside dtlz1_objectives because the inversion needs the same
    // value again. It is exactly 0.5 when every distance gene is 0.5.
    const double h = dtlz::multimodal_scale(distance_of<M>(x)) * 0.5;
    Point<M> f = dtlz::linear_objectives<M>(h, x);
    // The linear map's objectives sum to h, so the inverted ones sum to (M - 1) h: with h = 0.5,
    // (0.1, 0.2, 0.2) becomes (0.4, 0.3, 0.3), which sums to 1.
    for (double& v : f) v = h - v;
    return MultiFitness::new_or_invalid(f, 0.0);
}

template <std::size_t M>
std::optional<std::vector<Point<M>>> InvertedDtlz1<M>::optimal_front(std::uint64_t points) const {
    // Starts from the unhalved simplex points, as (1 - v) * 0.5 inverts and halves in one step.
    // The corner (1, 0, 0) becomes (0, 0.5, 0.5), which also shows why the nadir is 0.5
    // throughout.
    auto front = simplex_points<M>(points);
    for (auto& p : front)
        for (double& v : p) v = (1.0 - v) * 0.5;
    return front;
}

template <std::size_t M>
std::optional<Point<M>> InvertedDtlz1<M>::nadir_point() const {
    return filled<M>(0.5);
}

#define QUORLANE_DTLZ_VARIANTS_INSTANTIATE(M)                                                        \
    template class ConvexDtlz2<M>;                                                                   \
    template class ScaledDtlz1<M>;                                                                   \
    template class ScaledDtlz2<M>;                                                                   \
    template class InvertedDtlz1<M>;
// The member bodies are defined in this file, so other units can link only against the values of M
// listed here.
QUORLANE_DTLZ_VARIANTS_INSTANTIATE(2)
QUORLANE_DTLZ_VARIANTS_INSTANTIATE(3)
QUORLANE_DTLZ_VARIANTS_INSTANTIATE(4)
QUORLANE_DTLZ_VARIANTS_INSTANTIATE(5)
QUORLANE_DTLZ_VARIANTS_INSTANTIATE(6)
#undef QUORLANE_DTLZ_VARIANTS_INSTANTIATE

}  // namespace quorlane::multi::problems
