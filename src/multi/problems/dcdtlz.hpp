#pragma once
// The DC-DTLZ problems DC1, DC2 and DC3 over DTLZ1 and DTLZ3 for 2 to 6 objectives: the
// base problem's objectives with cosine constraints of frequency a and threshold b,
// which cut the front into pieces (DC1 on x_1, DC3 on every position variable) or
// narrow the way to it (DC2, and DC3's last constraint, on g).
//
// K. Li, R. Chen, G. Fu and X. Yao, "Two-archive evolutionary algorithm for constrained
// multiobjective optimization", IEEE Transactions on Evolutionary Computation 23(2),
// 303-315, 2019.
//
// A position value t is feasible when P(t) = b - cos((a pi) t) <= 0; t = 0 always is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems {

enum class DcFamily : std::uint8_t { Dc1 = 0, Dc2 = 1, Dc3 = 2 };
enum class DcBase : std::uint8_t { Dtlz1 = 0, Dtlz3 = 1 };

namespace dcdtlz {

// One record for the six problems; the name follows from the family and the base.
template <std::size_t M>
class DcDtlz final : public RealProblem<M> {
public:
    // Checks, in this order, variables >= M, a finite and above 0, b finite with |b| < 1;
    // a failure stops with InternalFailure and a message naming `name`.
    static DcDtlz create(std::string_view name, DcBase base, DcFamily family, std::uint64_t variables, double a,
                         double b);

    std::uint64_t variables() const { return variables_; }
    double a() const { return a_; }
    double b() const { return b_; }
    DcFamily family() const { return family_; }
    DcBase base() const { return base_; }

    // P(t) <= 0; false for NaN.
    bool position_feasible(double t) const;
    // DC1: P(x_1); DC2: b - cos((a pi) g), b - exp(-g); DC3: P(x_1) .. P(x_(M-1)), then
    // b - cos((a pi) g).
    std::vector<double> constraint_values(std::span<const double> x) const;

    std::string_view name() const override;
    Real bounds() const override { return unit_bounds(variables_); }
    MultiFitness evaluate(std::span<const double> x) const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    std::uint64_t constraint_count() const override;
    ConstraintValues constraints(std::span<const double> x) const override;
    // DC2: the base problem's front. DC1 and DC3: for two objectives exactly n points
    // resampled along the feasible pieces of a dense curve; otherwise the corners of the
    // feasible position box and the feasible points of the smallest simplex lattice that
    // gives at least n distinct points (capped: see cdtlz::lattice_front).
    std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t points) const override;
    // DC2: fixed; DC1 and DC3: the least and largest objectives over the corner sample.
    std::optional<Point<M>> ideal_point() const override;
    std::optional<Point<M>> nadir_point() const override;

private:
    DcDtlz(std::uint64_t variables, double a, double b, DcFamily family, DcBase base)
        : variables_(variables), a_(a), b_(b), family_(family), base_(base) {}

    std::uint64_t variables_;
    double a_;
    double b_;
    DcFamily family_;
    DcBase base_;
};

using Interval = std::pair<double, double>;

// The feasible sub-intervals of [0, 1] of one position value under P with a and b,
// ascending, their ends bisected to the last bit from a grid of 100000 steps; the first
// starts at 0, a feasible tail ends at exactly 1.
std::vector<Interval> feasible_intervals(double a, double b);
// The grid values i / 100000 (i = 0 .. 100000) where P <= 0.
std::vector<double> feasible_grid(double a, double b);

// The objective vectors at the 2^(M-1) corners of the feasible position box, in corner
// order (bit d - 1 of the index picks the high end of variable d).
template <std::size_t M>
std::vector<Point<M>> corner_sample(const DcDtlz<M>& problem);
// The position values whose front point (g = 0) is y, from the last objective back.
template <std::size_t M>
std::array<double, M - 1> front_positions(const DcDtlz<M>& problem, const Point<M>& y);
// The lattice points whose front point passes the problem's position tests, replaced by
// the objectives recomputed from their positions, in lattice order.
template <std::size_t M>
std::vector<Point<M>> feasible_lattice_points(std::vector<Point<M>> points, const DcDtlz<M>& problem);
// The candidates without those within 1e-12 in every objective of an earlier one.
template <std::size_t M>
std::vector<Point<M>> without_near_duplicates(std::vector<Point<M>> candidates);
// The base problem's objectives and the violation of x, unchecked.
template <std::size_t M>
struct Evaluation {
    Point<M> objectives;
    double violation;
};
template <std::size_t M>
Evaluation<M> objectives_and_violation(const DcDtlz<M>& problem, std::span<const double> x);

}  // namespace dcdtlz

namespace dtlz {
// The base problem's objectives at the position values p padded with 0.5 to the
// problem's variables (entries past them dropped): with at most M - 1 values, g = 0.
template <std::size_t M>
Point<M> front_point_objectives(const dcdtlz::DcDtlz<M>& problem, std::span<const double> p);
// For two objectives, the front point of each position value t, in order.
std::vector<Point2> front_point_objectives(const dcdtlz::DcDtlz<2>& problem, std::vector<double> t);
}  // namespace dtlz

#define QUORLANE_DCDTLZ_EXTERN(M)                                                                             \
    namespace dcdtlz {                                                                                        \
    extern template class DcDtlz<M>;                                                                          \
    extern template std::vector<Point<M>> corner_sample<M>(const DcDtlz<M>&);                                 \
    extern template std::array<double, M - 1> front_positions<M>(const DcDtlz<M>&, const Point<M>&);           \
    extern template std::vector<Point<M>> feasible_lattice_points<M>(std::vector<Point<M>>, const DcDtlz<M>&); \
    extern template std::vector<Point<M>> without_near_duplicates<M>(std::vector<Point<M>>);                  \
    extern template Evaluation<M> objectives_and_violation<M>(const DcDtlz<M>&, std::span<const double>);      \
    }                                                                                                         \
    namespace dtlz {                                                                                          \
    extern template Point<M> front_point_objectives<M>(const dcdtlz::DcDtlz<M>&, std::span<const double>);    \
    }
QUORLANE_DCDTLZ_EXTERN(2)
QUORLANE_DCDTLZ_EXTERN(3)
QUORLANE_DCDTLZ_EXTERN(4)
QUORLANE_DCDTLZ_EXTERN(5)
QUORLANE_DCDTLZ_EXTERN(6)
#undef QUORLANE_DCDTLZ_EXTERN

}  // namespace quorlane::multi::problems
