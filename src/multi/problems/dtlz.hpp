#pragma once
// The DTLZ problems DTLZ1 to DTLZ7 for 2 to 6 objectives, the objective maps and front
// samplers that every DTLZ-based problem shares.
//
// K. Deb, L. Thiele, M. Laumanns and E. Zitzler, "Scalable multi-objective
// optimization test problems", Proceedings of the 2002 Congress on Evolutionary
// Computation (CEC'02), 825-830, 2002 (DTLZ1 to DTLZ4); and the same authors,
// "Scalable test problems for evolutionary multi-objective optimization", TIK-Report
// 112, ETH Zurich, 2001 (DTLZ5 to DTLZ7).
//
// Genes x(1) .. x(L): the first M - 1 are position genes, the other k = L - M + 1
// distance genes, k taken from the genome itself. Sums start at -0.0 and add in gene
// order, products run left to right, and only the portable math routines are used, so
// objectives are the same bits on every platform.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

namespace dtlz {

// 1 + g for DTLZ1 and DTLZ3: (k + sum(d^2 - cos(20 pi d))) * 100 + 1, d = x - 0.5;
// exactly 1 when every distance gene is 0.5.
double multimodal_scale(std::span<const double> distance);
// g itself, (k + sum(d^2 - cos(20 pi d))) * 100: exactly 0 when every distance gene is 0.5.
double multimodal_g(std::span<const double> distance);
// 1 + g for DTLZ2: sum((x - 0.5)^2) + 1; exactly 1 without distance genes.
double squared_scale(std::span<const double> distance);

// The maps below need at least M - 1 genes (InternalFailure otherwise) and report NaN
// objectives unchecked.
template <std::size_t M>
Point<M> dtlz1_objectives(std::span<const double> x);
template <std::size_t M>
Point<M> dtlz2_objectives(std::span<const double> x);
template <std::size_t M>
Point<M> dtlz3_objectives(std::span<const double> x);
template <std::size_t M>
Point<M> dtlz4_objectives(std::span<const double> x);
// The sphere of radius r, position genes mapped by x^alpha (skipped for alpha exactly 1).
template <std::size_t M>
Point<M> spherical_objectives(double r, double alpha, std::span<const double> x);
// The linear map of DTLZ1 with its scale h = (1 + g) * 0.5 given.
template <std::size_t M>
Point<M> linear_objectives(double h, std::span<const double> x);
// DTLZ5 (g the squared term) and DTLZ6 (g = sum x^0.1).
template <std::size_t M>
Point<M> degenerate_objectives(double g, std::span<const double> x);
template <std::size_t M>
Point<M> dtlz7_objectives(std::span<const double> x);

// k increasing values of each of DTLZ7's first M - 1 objectives on its front, shared
// between [0, 0.2514118360889171] and (0.6316265307, 0.8594008566447239] by length.
std::vector<double> dtlz7_axis_values(std::uint64_t k);
// The two-objective DTLZ7 front points for the indices [start, end); index i takes
// axis value i mod k. k = 0 or k beyond the list stops with InternalFailure.
std::vector<Point2> dtlz7_grid_points(std::span<const double> axis, std::uint64_t k, std::uint64_t start,
                                      std::uint64_t end);
// The whole grid of k^(M-1) points with the smallest k whose grid holds `count`.
template <std::size_t M>
std::vector<Point<M>> dtlz7_front(std::uint64_t count);
// DTLZ5's and DTLZ6's curve for three objectives, evenly spaced in angle.
std::vector<Point<3>> degenerate_curve_points(std::uint64_t count);

}  // namespace dtlz

// The smallest H >= 1 whose simplex lattice C(H + M - 1, M - 1) holds at least n points
// (a lattice too large for 64 bits counts as enough).
template <std::size_t M>
std::uint64_t lattice_divisions(std::uint64_t n);
// C(H + M - 1, M - 1), saturating at the largest count.
template <std::size_t M>
std::uint64_t lattice_size(std::uint64_t h);
// The base points of the DTLZ front samples: for two objectives n points of the line
// (i / H, (H - i) / H); otherwise the whole Das-Dennis lattice of lattice_divisions(n).
template <std::size_t M>
std::vector<Point<M>> simplex_points(std::uint64_t n);
// The base points halved: the front sum f = 0.5 of DTLZ1.
template <std::size_t M>
std::vector<Point<M>> linear_front(std::uint64_t n);
// The base points scaled to unit length: the sphere of DTLZ2 to DTLZ4.
template <std::size_t M>
std::vector<Point<M>> spherical_front(std::uint64_t n);
// Every point divided by its Euclidean length, in place.
template <std::size_t M>
std::vector<Point<M>> normalize_rows(std::vector<Point<M>> points);

// What the DTLZ problems share: n >= M genes in [0, 1].
template <std::size_t M>
class DtlzProblem : public RealProblem<M> {
public:
    std::uint64_t variables() const { return variables_; }
    Real bounds() const override { return unit_bounds(variables_); }

protected:
    // Stops with "{name} needs at least as many variables as objectives" when n < M.
    DtlzProblem(std::string_view name, std::uint64_t variables);
    std::uint64_t variables_;
};

#define QUORLANE_DTLZ_PROBLEM(Type)                                                                  \
    template <std::size_t M>                                                                         \
    class Type final : public DtlzProblem<M> {                                                       \
    public:                                                                                          \
        static Type create(std::uint64_t variables) { return Type(variables); }                      \
        std::string_view name() const override;                                                      \
        MultiFitness evaluate(std::span<const double> x) const override;                          \
        std::string_view reference() const override;                                                 \
        std::optional<std::string_view> reference_url() const override;                              \
        std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t points) const override;     \
        std::optional<Point<M>> ideal_point() const override;                                        \
        std::optional<Point<M>> nadir_point() const override;                                        \
                                                                                                     \
    private:                                                                                         \
        explicit Type(std::uint64_t variables);                                                      \
    };

QUORLANE_DTLZ_PROBLEM(Dtlz1)
QUORLANE_DTLZ_PROBLEM(Dtlz2)
QUORLANE_DTLZ_PROBLEM(Dtlz3)
QUORLANE_DTLZ_PROBLEM(Dtlz4)
QUORLANE_DTLZ_PROBLEM(Dtlz5)
QUORLANE_DTLZ_PROBLEM(Dtlz6)
QUORLANE_DTLZ_PROBLEM(Dtlz7)
#undef QUORLANE_DTLZ_PROBLEM

#define QUORLANE_DTLZ_EXTERN(M)                                                                          \
    extern template class DtlzProblem<M>;                                                                \
    extern template class Dtlz1<M>;                                                                      \
    extern template class Dtlz2<M>;                                                                      \
    extern template class Dtlz3<M>;                                                                      \
    extern template class Dtlz4<M>;                                                                      \
    extern template class Dtlz5<M>;                                                                      \
    extern template class Dtlz6<M>;                                                                      \
    extern template class Dtlz7<M>;                                                                      \
    extern template std::uint64_t lattice_divisions<M>(std::uint64_t);                                   \
    extern template std::uint64_t lattice_size<M>(std::uint64_t);                                        \
    extern template std::vector<Point<M>> simplex_points<M>(std::uint64_t);                              \
    extern template std::vector<Point<M>> linear_front<M>(std::uint64_t);                                \
    extern template std::vector<Point<M>> spherical_front<M>(std::uint64_t);                             \
    extern template std::vector<Point<M>> normalize_rows<M>(std::vector<Point<M>>);                      \
    namespace dtlz {                                                                                     \
    extern template Point<M> dtlz1_objectives<M>(std::span<const double>);                               \
    extern template Point<M> dtlz2_objectives<M>(std::span<const double>);                               \
    extern template Point<M> dtlz3_objectives<M>(std::span<const double>);                               \
    extern template Point<M> dtlz4_objectives<M>(std::span<const double>);                               \
    extern template Point<M> spherical_objectives<M>(double, double, std::span<const double>);           \
    extern template Point<M> linear_objectives<M>(double, std::span<const double>);                      \
    extern template Point<M> degenerate_objectives<M>(double, std::span<const double>);                  \
    extern template Point<M> dtlz7_objectives<M>(std::span<const double>);                               \
    extern template std::vector<Point<M>> dtlz7_front<M>(std::uint64_t);                                 \
    }
QUORLANE_DTLZ_EXTERN(2)
QUORLANE_DTLZ_EXTERN(3)
QUORLANE_DTLZ_EXTERN(4)
QUORLANE_DTLZ_EXTERN(5)
QUORLANE_DTLZ_EXTERN(6)
#undef QUORLANE_DTLZ_EXTERN

}  // namespace quorlane::multi::problems
