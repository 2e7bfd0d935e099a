#pragma once
// DTLZ8 (3 to 6 objectives) and DTLZ9 (2 to 6), the constrained members of the DTLZ
// family: the genes fall into M consecutive blocks, one per objective, and M or M - 1
// constraints tie the last objective to the others.
//
// K. Deb, L. Thiele, M. Laumanns and E. Zitzler, "Scalable test problems for
// evolutionary multi-objective optimization", TIK-Report 112, ETH Zurich, 2001.
//
// Block j (from 1) holds the genes floor((j - 1) n / M) up to floor(j n / M), n the
// genome's own length. Sums start at -0.0 in gene order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems {

namespace dtlz_constrained {

// DTLZ8's objectives: each block's mean over floor(n / M) genes (the longer blocks too).
template <std::size_t M>
Point<M> dtlz8_objectives(std::span<const double> x);
// DTLZ9's objectives: each block's sum of x^0.1.
template <std::size_t M>
Point<M> dtlz9_objectives(std::span<const double> x);
// The smallest resolution L >= 1 whose DTLZ8 front holds at least n points, from the
// count L + (L + 1)(L + 2) / 2 + (M - 2) L (L + 1) / 2.
template <std::size_t M>
std::uint64_t dtlz8_resolution(std::uint64_t n);
// The line from (0, ..., 0, 1) towards (1/6, ..., 1/6, 1/3) and the M - 1 planes that
// meet it, at resolution dtlz8_resolution(n): every point of it, usually more than n.
template <std::size_t M>
std::vector<Point<M>> dtlz8_front(std::uint64_t n);

#define QUORLANE_DTLZ_CONSTRAINED_OPERATIONS                                                        \
    std::string_view name() const override;                                                         \
    MultiFitness evaluate(std::span<const double> x) const override;                             \
    std::string_view reference() const override;                                                    \
    std::optional<std::string_view> reference_url() const override;                                 \
    std::uint64_t constraint_count() const override;                                                \
    ConstraintValues constraints(std::span<const double> x) const override;                         \
    std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t points) const override;        \
    std::optional<Point<M>> ideal_point() const override;                                           \
    std::optional<Point<M>> nadir_point() const override;

// c_j = (1 - f_M) - 4 f_j for j < M, and c_M = (1 - 2 f_M) - (the two least of f_1 ..
// f_(M-1)) ; n >= M genes (InternalFailure otherwise).
template <std::size_t M>
class Dtlz8 final : public DtlzProblem<M> {
    static_assert(M >= 3, "DTLZ8 needs at least 3 objectives");

public:
    static Dtlz8 create(std::uint64_t variables) { return Dtlz8(variables); }
    QUORLANE_DTLZ_CONSTRAINED_OPERATIONS

private:
    explicit Dtlz8(std::uint64_t variables);
};

// c_j = (1 - f_M^2) - f_j^2 for j < M: the front is a quarter circle where f_1 = ... =
// f_(M-1).
template <std::size_t M>
class Dtlz9 final : public DtlzProblem<M> {
public:
    static Dtlz9 create(std::uint64_t variables) { return Dtlz9(variables); }
    QUORLANE_DTLZ_CONSTRAINED_OPERATIONS

private:
    explicit Dtlz9(std::uint64_t variables);
};

#undef QUORLANE_DTLZ_CONSTRAINED_OPERATIONS

#define QUORLANE_DTLZ8_EXTERN(M)                                                                    \
    extern template class Dtlz8<M>;                                                                 \
    extern template Point<M> dtlz8_objectives<M>(std::span<const double>);                          \
    extern template std::uint64_t dtlz8_resolution<M>(std::uint64_t);                               \
    extern template std::vector<Point<M>> dtlz8_front<M>(std::uint64_t);
#define QUORLANE_DTLZ9_EXTERN(M)                                                                    \
    extern template class Dtlz9<M>;                                                                 \
    extern template Point<M> dtlz9_objectives<M>(std::span<const double>);
QUORLANE_DTLZ9_EXTERN(2)
QUORLANE_DTLZ8_EXTERN(3)
QUORLANE_DTLZ9_EXTERN(3)
QUORLANE_DTLZ8_EXTERN(4)
QUORLANE_DTLZ9_EXTERN(4)
QUORLANE_DTLZ8_EXTERN(5)
QUORLANE_DTLZ9_EXTERN(5)
QUORLANE_DTLZ8_EXTERN(6)
QUORLANE_DTLZ9_EXTERN(6)
#undef QUORLANE_DTLZ8_EXTERN
#undef QUORLANE_DTLZ9_EXTERN

}  // namespace dtlz_constrained
}  // namespace quorlane::multi::problems
