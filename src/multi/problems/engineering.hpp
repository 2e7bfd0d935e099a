#pragma once
// The ten multi-objective engineering design problems: the two trusses, the welded beam,
// the disc brake and the speed reducer (two objectives), car side impact, the rocket
// injector, vehicle crashworthiness and the marine design (three), and the water
// resource plan (five). Each has fixed bounds and no settings; every formula runs in
// the order written, with the portable pow and exp, so results keep their bits on every
// platform. The citations are in engineering.cpp.
//
// Only the trusses and the water resource plan have a front sample: the trusses walk
// their front's pieces by arc length in the box between the ideal and nadir points,
// the water resource plan takes a grid of designs and the boundary of its first
// constraint.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

namespace engineering {

// A curve of the parameter u in [0, 1] in normalised objective space.
using Curve = std::function<Point2(double)>;
inline constexpr std::uint64_t arc_steps = 4000;
// The cumulative chord lengths of `arc_steps` equal parameter steps, L[0] = 0.
std::vector<double> arc_length_table(const Curve& c);
// The point at the fraction t of the curve's length, from its table.
Point2 arc_length_point(const Curve& c, std::span<const double> table, double t);
// The same, with the table built for this call.
Point2 arc_length_point(const Curve& c, double t);
// Each point p becomes ((hi1 - lo1) p1 + lo1, (hi2 - lo2) p2 + lo2), in place.
std::vector<Point2> scale_to_box(std::vector<Point2> points, const Point2& lo, const Point2& hi);

}  // namespace engineering

#define QUORLANE_ENGINEERING_COMMON(K)                                     \
    std::string_view name() const override;                                \
    Real bounds() const override;                                          \
    MultiFitness evaluate(std::span<const double> x) const override;    \
    std::string_view reference() const override;                           \
    std::optional<std::string_view> reference_url() const override;        \
    std::uint64_t constraint_count() const override;                       \
    ConstraintValues constraints(std::span<const double> x) const override; \
    std::optional<Point<K>> ideal_point() const override;

class TwoBarTruss final : public RealProblem<2> {
public:
    QUORLANE_ENGINEERING_COMMON(2)
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> nadir_point() const override;
};

class MultiWeldedBeam final : public RealProblem<2> {
public:
    QUORLANE_ENGINEERING_COMMON(2)
    std::optional<Point2> nadir_point() const override;
};

class DiscBrake final : public RealProblem<2> {
public:
    QUORLANE_ENGINEERING_COMMON(2)
    std::optional<Point2> nadir_point() const override;
    // Inner and outer radius, engaging force, number of friction surfaces.
    static constexpr std::array<Bound, 4> ranges = {{{55, 80}, {75, 110}, {1000, 3000}, {2, 20}}};
    static Real bounds_of();
};

class MultiSpeedReducer final : public RealProblem<2> {
public:
    QUORLANE_ENGINEERING_COMMON(2)
    std::optional<Point2> nadir_point() const override;
    // The fifth length starts at 7.3, below the single-objective speed reducer's 7.8.
    static constexpr std::array<Bound, 7> ranges = {
        {{2.6, 3.6}, {0.7, 0.8}, {17, 28}, {7.3, 8.3}, {7.3, 8.3}, {2.9, 3.9}, {5.0, 5.5}}};
    static Real bounds_of();
    // Weight and shaft stress of the rounded design.
    static Point2 objectives(std::span<const double> x);
};

class FourBarTruss final : public RealProblem<2> {
public:
    QUORLANE_ENGINEERING_COMMON(2)
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> nadir_point() const override;
};

class MultiCarSideImpact final : public RealProblem<3> {
public:
    QUORLANE_ENGINEERING_COMMON(3)
    static Point<3> objectives(std::span<const double> x);
    static std::array<double, 10> constraint_values(std::span<const double> x);
};

class RocketInjector final : public RealProblem<3> {
public:
    QUORLANE_ENGINEERING_COMMON(3)
    static Point<3> objectives(std::span<const double> x);
};

class VehicleCrashworthiness final : public RealProblem<3> {
public:
    QUORLANE_ENGINEERING_COMMON(3)
    static Point<3> objectives(std::span<const double> x);
};

class MarineDesign final : public RealProblem<3> {
public:
    QUORLANE_ENGINEERING_COMMON(3)
    // Froude number, lightship weight, deadweight, annual cost, annual freight, GM.
    static std::array<double, 6> ship_model(std::span<const double> x);
    static std::array<double, 9> constraint_values(std::span<const double> x);
};

class WaterResourcePlanning final : public RealProblem<5> {
public:
    QUORLANE_ENGINEERING_COMMON(5)
    std::optional<std::vector<Point<5>>> optimal_front(std::uint64_t points) const override;
    std::optional<Point<5>> nadir_point() const override;
    static Point<5> objectives(std::span<const double> x);
    static std::array<double, 7> constraint_values(std::span<const double> x);
    // The least x1 at or above kappa / x2 that meets the first constraint with x3 = 0.01.
    static double min_feasible_x1(double x2);
    // The least x1 x2 meeting the first constraint at x3 = 0.01: 0.00139 / 1.0306.
    static constexpr double kappa = 0.0013487288957888608;
};

#undef QUORLANE_ENGINEERING_COMMON

}  // namespace quorlane::multi::problems
