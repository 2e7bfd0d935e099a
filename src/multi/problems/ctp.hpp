#pragma once
// The constrained two-objective problems CTP1 to CTP8 of two variables: CTP1's two
// exponential constraints, and the rotated ripple constraints of CTP2 to CTP8 over the
// shared objectives f1 = x1, f2 = (1 - sqrt(x1 / g)) g with g = x2 + 1.
//
// K. Deb, A. Pratap and T. Meyarivan 2001 (CTP1 to CTP7); K. Deb 2001 (CTP8). The full
// citations are in ctp.cpp.
//
// The fronts of CTP2 to CTP8 are pieces of constraint boundaries and of the
// unconstrained front; each is found once per process as a dense sorted list and
// resampled on request. The constraint tables and dense fronts are built on first use
// and shared read-only afterwards.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

namespace ctp {

// One ripple constraint, satisfied when
// cos θ (f2 - e) - sin θ f1 >= a |sin(bπ (cos θ f1 + sin θ (f2 - e))^c)|^d.
struct Constraint {
    double sin_theta = 0.0;
    double cos_theta = 1.0;
    double a = 0.0;
    double b = 0.0;
    int c = 1;
    double d = 1.0;
    bool d_is_integer = true;
    int d_integer = 1;
    double e = 0.0;
};

// Square-and-multiply; a negative exponent gives the reciprocal.
double integer_power(double base, int exponent);
// a |sin((b π) u^c)|^d.
double ripple(const Constraint& record, double u);
// The constraint value at the objective point (f1, f2), satisfied at or below 0.
double constraint_value(const Constraint& record, double f1, double f2);
// The constraint records of CTP2 to CTP8 (one each, two for CTP8), built once.
std::span<const Constraint> table(int member);
// g_max of CTP2 to CTP8: 2 or 11.
double g_max(int member);
// The feasible, mutually non-dominated points of the constraint boundaries, of the
// unconstrained front and of the box edges, sorted by f1.
std::vector<Point2> dense_front(std::span<const Constraint> records, double g_max);
// The dense front of CTP2 to CTP8, built once per process.
const std::vector<Point2>& front_of(int member);

}  // namespace ctp

class Ctp1 final : public RealProblem<2> {
public:
    std::string_view name() const override;
    Real bounds() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    std::uint64_t constraint_count() const override { return 2; }
    ConstraintValues constraints(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> ideal_point() const override;
    std::optional<Point2> nadir_point() const override;
};

// CTP2 to CTP8.
template <int Member>
class Ctp final : public RealProblem<2> {
    static_assert(Member >= 2 && Member <= 8);

public:
    std::string_view name() const override;
    Real bounds() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    std::uint64_t constraint_count() const override { return Member == 8 ? 2 : 1; }
    ConstraintValues constraints(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> ideal_point() const override;
    std::optional<Point2> nadir_point() const override;
};

extern template class Ctp<2>;
extern template class Ctp<3>;
extern template class Ctp<4>;
extern template class Ctp<5>;
extern template class Ctp<6>;
extern template class Ctp<7>;
extern template class Ctp<8>;

using Ctp2 = Ctp<2>;
using Ctp3 = Ctp<3>;
using Ctp4 = Ctp<4>;
using Ctp5 = Ctp<5>;
using Ctp6 = Ctp<6>;
using Ctp7 = Ctp<7>;
using Ctp8 = Ctp<8>;

}  // namespace quorlane::multi::problems
