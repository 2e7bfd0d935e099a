#pragma once
// The classic two- and three-objective test problems: FON, BNH, SRN, CONSTR, OSY, TNK,
// POL, KUR, VNT1 to VNT3, SCH1 and SCH2. Each cites its source with its `reference`.
//
// C. M. Fonseca and P. J. Fleming 1995 (FON); T. T. Binh and U. Korn 1997 (BNH);
// N. Srinivas and K. Deb 1994 (SRN); K. Deb, A. Pratap, S. Agarwal and T. Meyarivan
// 2002 (CONSTR); A. Osyczka and S. Kundu 1995 (OSY); M. Tanaka, H. Watanabe,
// Y. Furukawa and T. Tanino 1995 (TNK); C. Poloni et al. 2000 (POL); F. Kursawe 1991
// (KUR); R. Viennet, C. Fonteix and I. Marc 1996 (VNT1 to VNT3); J. D. Schaffer 1985
// (SCH1, SCH2). The full citations are in classic.cpp.
//
// The problems read their genes by position; a genome shorter than a problem needs
// stops with InternalFailure, and extra genes are ignored (FON and KUR use them all).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

#define QUORLANE_CLASSIC_OPERATIONS(M)                                                               \
    std::string_view name() const override;                                                          \
    Real bounds() const override;                                                                    \
    MultiFitness evaluate(std::span<const double> x) const override;                              \
    std::string_view reference() const override;                                                     \
    std::optional<std::string_view> reference_url() const override;                                  \
    std::optional<Point<M>> ideal_point() const override;                                            \
    std::optional<Point<M>> nadir_point() const override;

#define QUORLANE_CONSTRAINED_OPERATIONS                                                              \
    std::uint64_t constraint_count() const override;                                                 \
    ConstraintValues constraints(std::span<const double> x) const override;

class FonsecaFleming final : public RealProblem<2> {
public:
    // n >= 1, or InternalFailure.
    static FonsecaFleming create(std::uint64_t variables);
    std::uint64_t variables() const { return variables_; }
    QUORLANE_CLASSIC_OPERATIONS(2)
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;

private:
    explicit FonsecaFleming(std::uint64_t variables) : variables_(variables) {}
    std::uint64_t variables_;
};

class Bnh final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    QUORLANE_CONSTRAINED_OPERATIONS
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    // g1 and g2 of the first two genes, without allocating.
    static std::array<double, 2> constraint_values(std::span<const double> x);
};

class Srn final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    QUORLANE_CONSTRAINED_OPERATIONS
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    // g1 and g2 of the first two genes, without allocating.
    static std::array<double, 2> constraint_values(std::span<const double> x);
};

class Constr final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    QUORLANE_CONSTRAINED_OPERATIONS
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    // g1 and g2 of the first two genes, without allocating.
    static std::array<double, 2> constraint_values(std::span<const double> x);
};

class Osy final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    QUORLANE_CONSTRAINED_OPERATIONS
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    // Both need 6 genes.
    static Point2 objectives(std::span<const double> x);
    static std::array<double, 6> constraint_values(std::span<const double> x);
};

class Tnk final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    QUORLANE_CONSTRAINED_OPERATIONS
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    // g1 and g2 of the first two genes, without allocating.
    static std::array<double, 2> constraint_values(std::span<const double> x);
    // The first angle from 0 at which the wavy boundary enters the disc constraint.
    static double boundary_angle();
    // k points of the front in ascending f1.
    static std::vector<Point2> front_sample(std::uint64_t k);
    // The grids the sample starts with and never exceeds: the mend of a doubling loop
    // that would otherwise allocate gigabytes for large k.
    static std::uint64_t first_grid(std::uint64_t k);
    static constexpr std::uint64_t max_grid = std::uint64_t{1} << 23;
};

class Poloni final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
};

class Kursawe final : public RealProblem<2> {
public:
    // n >= 2, or InternalFailure.
    static Kursawe create(std::uint64_t variables);
    std::uint64_t variables() const { return variables_; }
    QUORLANE_CLASSIC_OPERATIONS(2)

private:
    explicit Kursawe(std::uint64_t variables) : variables_(variables) {}
    std::uint64_t variables_;
};

class Viennet1 final : public RealProblem<3> {
public:
    QUORLANE_CLASSIC_OPERATIONS(3)
    std::optional<std::vector<Point<3>>> optimal_front(std::uint64_t points) const override;
};

class Viennet2 final : public RealProblem<3> {
public:
    QUORLANE_CLASSIC_OPERATIONS(3)
};

class Viennet3 final : public RealProblem<3> {
public:
    QUORLANE_CLASSIC_OPERATIONS(3)
};

class Schaffer1 final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
};

class Schaffer2 final : public RealProblem<2> {
public:
    QUORLANE_CLASSIC_OPERATIONS(2)
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
};

#undef QUORLANE_CLASSIC_OPERATIONS
#undef QUORLANE_CONSTRAINED_OPERATIONS

}  // namespace quorlane::multi::problems
