#pragma once
// The WFG problems WFG1 to WFG9 for 2 to 6 objectives, the toolkit of transformations,
// reductions and shapes they are made of, and the samples of their optimal fronts.
//
// S. Huband, P. Hingston, L. Barone and L. While, "A review of multiobjective test
// problems and a scalable test problem toolkit", IEEE Transactions on Evolutionary
// Computation 10(5), 477-506, 2006.
//
// A genome holds k position genes, then l distance genes; gene i (1-based) lies in
// [0, 2i]. Every transformation and reduction clamps its result into [0, 1] (NaN passes
// through and gives the invalid evaluation), shape values are clamped before the
// scaling f_m = x_M + 2m h_m, and every sum and product runs in a fixed order, so the
// objectives and the front samples are the same bits on every platform.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems::wfg {

// ---- Toolkit: pure functions on normalised values ----------------------------------

// Into [0, 1]; NaN stays NaN.
inline double clamp(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Stops with InternalFailure unless the genome has k + l genes; y_i = z_i / (2i).
std::vector<double> normalize(std::span<const double> z, std::uint64_t k, std::uint64_t l);
// Gene i in [0, 2i]; stops with "valid bounds" above 2^24 genes or for none.
Real gene_bounds(std::uint64_t n);

// Linear shift with its optimum at a (used with 0.35).
double s_linear(double y, double a);
// Deceptive shift with A = 0.35, B = 0.001, C = 0.05.
double s_decept(double y);
// Multimodal shift with A = 30, C = 0.35 and the given B (10 or 95).
double s_multi(double y, double b);
// Polynomial bias clamp(y^alpha).
double b_poly(double y, double alpha);
// Flat region from 0.75 to 0.85 at value 0.8 (A = 0.8, B = 0.75, C = 0.85).
double b_flat(double y);
// Parameter-dependent bias with A = 0.98/49.98, B = 0.02, C = 50, steered by u.
double b_param(double y, double u);

// Weighted mean; not clamped (every caller clamps). Empty gives NaN.
double r_sum(std::span<const double> values, std::span<const double> weights);
// Unit weights: the plain mean, summed first to last.
double r_mean(std::span<const double> values);
// Non-separable reduction with degree a, 1 <= a <= values.size(); clamped.
double r_nonsep(std::span<const double> values, std::uint64_t a);
// The l distance values reduced in consecutive pairs (l even): l/2 values.
std::vector<double> r_nonsep_pairs(std::span<const double> distance);

// Shapes of x_1 .. x_{M-1} (the array's last entry is not read); element m - 1 is h_m.
// convex fills h_1 .. h_{M-1} only.
template <std::size_t M>
Point<M> linear(const Point<M>& x);
template <std::size_t M>
Point<M> convex(const Point<M>& x);
template <std::size_t M>
Point<M> concave(const Point<M>& x);
// The last shape of WFG1 (A = 5, alpha = 1) and of WFG2 (A = 5, alpha = beta = 1).
double mixed(double x1);
double disc(double x1);

// x_M = t_M and x_i = (t_i - 0.5) max(x_M, A_i) + 0.5 (A_i when x_M is NaN), with A_1 = 1
// and A_2 .. A_{M-1} = 0 when `degenerate`, else 1.
template <std::size_t M>
Point<M> shape_positions(const Point<M>& t, bool degenerate);
// The objectives of WFG1 and WFG2 from their M reduced values t; `degenerate` sets the
// constants A_2 .. A_{M-1} to 0 instead of 1.
template <std::size_t M>
Point<M> wfg1_shape(const Point<M>& t, bool degenerate);
template <std::size_t M>
Point<M> wfg2_shape(const Point<M>& t, bool degenerate);
// The reduced values of WFG2 and WFG3 from the normalised genes (consumed).
template <std::size_t M>
Point<M> wfg2_transitions(std::vector<double> y, std::uint64_t k);

// Stops with InternalFailure, naming the problem, unless k is a positive multiple of
// objectives - 1, l >= 1, and l is even where `even` asks for it.
void check_parameters(std::size_t objectives, std::string_view name, std::uint64_t k, std::uint64_t l, bool even);

// ---- The problems --------------------------------------------------------------------

// WFG1 .. WFG9 (`Member`) for M objectives: an immutable record of k and l.
template <int Member, std::size_t M>
class Problem final : public RealProblem<M> {
public:
    static_assert(Member >= 1 && Member <= 9, "WFG1 to WFG9");
    // Checks the parameters (check_parameters).
    static Problem create(std::uint64_t position, std::uint64_t distance);
    std::uint64_t position() const { return position_; }
    std::uint64_t distance() const { return distance_; }

    // The raw objectives; NaN where a gene is NaN.
    Point<M> objectives(std::span<const double> z) const;

    std::string_view name() const override;
    Real bounds() const override { return gene_bounds(position_ + distance_); }
    MultiFitness evaluate(std::span<const double> z) const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    // Absent for WFG3 with 3 or more objectives, whose front is degenerate.
    std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t points) const override;
    std::optional<Point<M>> ideal_point() const override;
    std::optional<Point<M>> nadir_point() const override;

private:
    Problem(std::uint64_t position, std::uint64_t distance) : position_(position), distance_(distance) {}
    std::uint64_t position_;
    std::uint64_t distance_;
};

template <std::size_t M>
using Wfg1 = Problem<1, M>;
template <std::size_t M>
using Wfg2 = Problem<2, M>;
template <std::size_t M>
using Wfg3 = Problem<3, M>;
template <std::size_t M>
using Wfg4 = Problem<4, M>;
template <std::size_t M>
using Wfg5 = Problem<5, M>;
template <std::size_t M>
using Wfg6 = Problem<6, M>;
template <std::size_t M>
using Wfg7 = Problem<7, M>;
template <std::size_t M>
using Wfg8 = Problem<8, M>;
template <std::size_t M>
using Wfg9 = Problem<9, M>;

// ---- Front samples -------------------------------------------------------------------

using Interval = std::pair<double, double>;
using CurvePoint = Point2 (*)(double);

// The two-objective curve of WFG1 (P(x) = wfg1_shape((x, 0))) and of WFG2.
Point2 wfg1_curve_point(double x);
Point2 wfg2_curve_point(double x);
// n points spread evenly by arc length over the curve on the intervals, measured on 2000
// chords per interval; the first at the start, the last at the end of the last interval.
std::vector<Point2> curve_front(std::uint64_t n, std::span<const Interval> intervals, CurvePoint point);
// WFG1's two-objective sample: the curve over [0, 1].
std::vector<Point2> wfg1_front_2d(std::uint64_t n);
// The local minima of the disc shape in [k/5, k/5 + 0.1] for k in [first, last).
std::vector<double> disc_minima(int first, int last);
// The six non-dominated pieces of x_1 on WFG2's front, ascending.
std::vector<Interval> disc_pieces();
// The position (x_1 .. x_{M-1}, 0) of the front point in the shape-space direction w
// (every component above 0). WFG2 has none where w points into a gap of its front.
template <std::size_t M>
Point<M> wfg1_front_position(const Point<M>& w);
template <std::size_t M>
std::optional<Point<M>> wfg2_front_position(const Point<M>& w, std::span<const Interval> pieces);
// Front samples for M = 3 .. 6 from the Das-Dennis lattice: WFG1 maps every lattice
// point; WFG2 drops directions into gaps and refines the lattice until n survive. The
// refinement is the capped lattice loop of the constrained DTLZ fronts: no lattice above
// `lattice_limit` points after the first, at most `mapped_limit` points mapped in all,
// and then the last pass's survivors, possibly fewer than n.
template <std::size_t M>
std::vector<Point<M>> wfg1_lattice_front(std::uint64_t n);
template <std::size_t M>
std::vector<Point<M>> wfg2_lattice_front(std::uint64_t n, std::uint64_t lattice_limit = std::uint64_t{1} << 24,
                                         std::uint64_t mapped_limit = std::uint64_t{1} << 26);
// WFG3 with two objectives: n points evenly spaced on the line from (0, 4) to (2, 0).
std::vector<Point2> wfg3_front(std::uint64_t n);
// WFG4 .. WFG9: the unit sphere's sample with coordinate m scaled by 2m.
template <std::size_t M>
std::vector<Point<M>> scaled_spherical_front(std::uint64_t n);

#define QUORLANE_WFG_EXTERN(M)                                                                       \
    extern template class Problem<1, M>;                                                             \
    extern template class Problem<2, M>;                                                             \
    extern template class Problem<3, M>;                                                             \
    extern template class Problem<4, M>;                                                             \
    extern template class Problem<5, M>;                                                             \
    extern template class Problem<6, M>;                                                             \
    extern template class Problem<7, M>;                                                             \
    extern template class Problem<8, M>;                                                             \
    extern template class Problem<9, M>;                                                             \
    extern template Point<M> linear<M>(const Point<M>&);                                             \
    extern template Point<M> convex<M>(const Point<M>&);                                             \
    extern template Point<M> concave<M>(const Point<M>&);                                            \
    extern template Point<M> shape_positions<M>(const Point<M>&, bool);                              \
    extern template Point<M> wfg1_shape<M>(const Point<M>&, bool);                                   \
    extern template Point<M> wfg2_shape<M>(const Point<M>&, bool);                                   \
    extern template Point<M> wfg2_transitions<M>(std::vector<double>, std::uint64_t);                \
    extern template std::vector<Point<M>> scaled_spherical_front<M>(std::uint64_t);
QUORLANE_WFG_EXTERN(2)
QUORLANE_WFG_EXTERN(3)
QUORLANE_WFG_EXTERN(4)
QUORLANE_WFG_EXTERN(5)
QUORLANE_WFG_EXTERN(6)
#undef QUORLANE_WFG_EXTERN

#define QUORLANE_WFG_LATTICE_EXTERN(M)                                                               \
    extern template Point<M> wfg1_front_position<M>(const Point<M>&);                                \
    extern template std::optional<Point<M>> wfg2_front_position<M>(const Point<M>&,                  \
                                                                   std::span<const Interval>);       \
    extern template std::vector<Point<M>> wfg1_lattice_front<M>(std::uint64_t);                      \
    extern template std::vector<Point<M>> wfg2_lattice_front<M>(std::uint64_t, std::uint64_t, std::uint64_t);
QUORLANE_WFG_LATTICE_EXTERN(3)
QUORLANE_WFG_LATTICE_EXTERN(4)
QUORLANE_WFG_LATTICE_EXTERN(5)
QUORLANE_WFG_LATTICE_EXTERN(6)
#undef QUORLANE_WFG_LATTICE_EXTERN

}  // namespace quorlane::multi::problems::wfg
