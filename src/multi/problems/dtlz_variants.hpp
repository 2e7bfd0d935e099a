#pragma once
// The convex, scaled and inverted DTLZ variants for 2 to 6 objectives.
//
// K. Deb and H. Jain, "An evolutionary many-objective optimization algorithm using
// reference-point-based nondominated sorting approach, part I", IEEE Transactions on
// Evolutionary Computation 18(4), 2014 (convex DTLZ2, scaled DTLZ1 and DTLZ2); H. Jain
// and K. Deb, "... part II", the same issue (inverted DTLZ1).
//
// Each reuses the DTLZ1 or DTLZ2 maps and front samplers and adds its own transform of
// the objectives and the front points.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems {

#define QUORLANE_DTLZ_VARIANT_OPERATIONS                                                             \
    std::string_view name() const override;                                                          \
    MultiFitness evaluate(std::span<const double> x) const override;                              \
    std::string_view reference() const override;                                                     \
    std::optional<std::string_view> reference_url() const override;                                  \
    std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t points) const override;         \
    std::optional<Point<M>> ideal_point() const override;                                            \
    std::optional<Point<M>> nadir_point() const override;

// DTLZ2 with the first M - 1 objectives to the fourth power and the last squared.
template <std::size_t M>
class ConvexDtlz2 final : public DtlzProblem<M> {
public:
    static ConvexDtlz2 create(std::uint64_t variables) { return ConvexDtlz2(variables); }
    QUORLANE_DTLZ_VARIANT_OPERATIONS

private:
    explicit ConvexDtlz2(std::uint64_t variables);
};

// DTLZ1 (or DTLZ2) with objective i multiplied by factor^(i-1).
template <std::size_t M>
class ScaledDtlz1 final : public DtlzProblem<M> {
public:
    // 10 for 2 to 5 objectives, 3 for 6.
    static constexpr double default_factor = M == 6 ? 3.0 : 10.0;
    static ScaledDtlz1 create(std::uint64_t variables) { return ScaledDtlz1(variables); }
    // The same problem with another factor, finite and above 0 (InternalFailure otherwise).
    ScaledDtlz1 with_factor(double factor) const;
    double factor() const { return factor_; }
    QUORLANE_DTLZ_VARIANT_OPERATIONS

private:
    explicit ScaledDtlz1(std::uint64_t variables);
    double factor_ = default_factor;
};

template <std::size_t M>
class ScaledDtlz2 final : public DtlzProblem<M> {
public:
    static constexpr double default_factor = M == 6 ? 3.0 : 10.0;
    static ScaledDtlz2 create(std::uint64_t variables) { return ScaledDtlz2(variables); }
    ScaledDtlz2 with_factor(double factor) const;
    double factor() const { return factor_; }
    QUORLANE_DTLZ_VARIANT_OPERATIONS

private:
    explicit ScaledDtlz2(std::uint64_t variables);
    double factor_ = default_factor;
};

// Each DTLZ1 objective subtracted from its scale h = 0.5 (1 + g): the front upside down.
template <std::size_t M>
class InvertedDtlz1 final : public DtlzProblem<M> {
public:
    static InvertedDtlz1 create(std::uint64_t variables) { return InvertedDtlz1(variables); }
    QUORLANE_DTLZ_VARIANT_OPERATIONS

private:
    explicit InvertedDtlz1(std::uint64_t variables);
};

#undef QUORLANE_DTLZ_VARIANT_OPERATIONS

#define QUORLANE_DTLZ_VARIANTS_EXTERN(M)                                                             \
    extern template class ConvexDtlz2<M>;                                                            \
    extern template class ScaledDtlz1<M>;                                                            \
    extern template class ScaledDtlz2<M>;                                                            \
    extern template class InvertedDtlz1<M>;
QUORLANE_DTLZ_VARIANTS_EXTERN(2)
QUORLANE_DTLZ_VARIANTS_EXTERN(3)
QUORLANE_DTLZ_VARIANTS_EXTERN(4)
QUORLANE_DTLZ_VARIANTS_EXTERN(5)
QUORLANE_DTLZ_VARIANTS_EXTERN(6)
#undef QUORLANE_DTLZ_VARIANTS_EXTERN

}  // namespace quorlane::multi::problems
