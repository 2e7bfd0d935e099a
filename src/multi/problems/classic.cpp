/*
 * Evaluates the classic two- and three-objective test functions and gives reference data for them:
 * gene bounds, ideal and nadir points and, for several, sampled optimal fronts. For the
 * constrained problems, evaluate first takes the inequality values from constraint_values, which
 * also checks the genome length, and then hands them on as one violation next to the objectives.
 * The fronts come from closed formulas, mostly pieces over a parameter t from 0 to 1; TNK alone
 * searches a grid, and VNT1 maps a weight lattice. The parenthesised order of the sums fixes how
 * they round, so regrouping a formula can change its last bits. Objects hold no changing state:
 * FON and KUR keep a variable count, and the other problems have no fields.
 */
#include "multi/problems/classic.hpp"

#include <cmath>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/lattice/das_dennis.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/references.hpp"

namespace quorlane::multi::problems {

namespace {

using constants::pi;

double sq(double v) { return v * v; }

constexpr std::string_view fon_reference =
    "C. M. Fonseca and P. J. Fleming, An overview of evolutionary algorithms in multiobjective optimization, "
    "Evolutionary Computation 3(1), 1-16, 1995";
constexpr std::string_view fon_url = "https://doi.org/10.1162/evco.1995.3.1.1";
constexpr std::string_view bnh_reference =
    "T. T. Binh and U. Korn, MOBES: a multiobjective evolution strategy for constrained optimization problems, "
    "Proceedings of the Third International Conference on Genetic Algorithms (Mendel 97), 176-182, 1997";
constexpr std::string_view srn_reference =
    "N. Srinivas and K. Deb, Multiobjective optimization using nondominated sorting in genetic algorithms, "
    "Evolutionary Computation 2(3), 221-248, 1994";
constexpr std::string_view srn_url = "https://doi.org/10.1162/evco.1994.2.3.221";
constexpr std::string_view constr_reference =
    "K. Deb, A. Pratap, S. Agarwal and T. Meyarivan, A fast and elitist multiobjective genetic algorithm: "
    "NSGA-II, IEEE Transactions on Evolutionary Computation 6(2), 182-197, 2002";
constexpr std::string_view constr_url = "https://doi.org/10.1109/4235.996017";
constexpr std::string_view tnk_reference =
    "M. Tanaka, H. Watanabe, Y. Furukawa and T. Tanino, GA-based decision support system for multicriteria "
    "optimization, Proceedings of the IEEE International Conference on Systems, Man and Cybernetics, vol. 2, "
    "1556-1561, 1995";
constexpr std::string_view tnk_url = "https://doi.org/10.1109/ICSMC.1995.537993";
constexpr std::string_view pol_reference =
    "C. Poloni, A. Giurgevich, L. Onesti and V. Pediroda, Hybridization of a multi-objective genetic algorithm, "
    "a neural network and a classical optimizer for a complex design problem in fluid dynamics, Computer "
    "Methods in Applied Mechanics and Engineering 186(2-4), 403-420, 2000";
constexpr std::string_view pol_url = "https://doi.org/10.1016/S0045-7825(99)00394-1";
constexpr std::string_view kur_reference =
    "F. Kursawe, A variant of evolution strategies for vector optimization, Parallel Problem Solving from "
    "Nature (PPSN I), Lecture Notes in Computer Science 496, 193-197, 1991";
constexpr std::string_view kur_url = "https://doi.org/10.1007/BFb0029752";
constexpr std::string_view vnt_reference =
    "R. Viennet, C. Fonteix and I. Marc, Multicriteria optimization using a genetic algorithm for determining "
    "a Pareto set, International Journal of Systems Science 27(2), 255-260, 1996";
constexpr std::string_view vnt_url = "https://doi.org/10.1080/00207729608929211";
constexpr std::string_view sch_reference =
    "J. D. Schaffer, Multiple objective optimization with vector evaluated genetic algorithms, Proceedings of "
    "the First International Conference on Genetic Algorithms, 93-100, 1985";

// Gives the n genes one common interval. CONSTR and OSY build their own tables instead, because
// their intervals differ from gene to gene.
Real square_bounds(std::uint64_t n, double low, double high) {
    const Bounds table(static_cast<std::size_t>(n), Bound{low, high});
    return table_bounds(table);
}

// The violation is a constant 0.0 because the callers, VNT1 to VNT3, have no constraints.
MultiFitness three_objectives(double f1, double f2, double f3) {
    return MultiFitness::new_or_invalid({f1, f2, f3}, 0.0);
}

// TNK's wavy boundary at angle θ, and the disc test of a point.
Point2 tnk_curve(double theta) {
    // This is g1 = 0 solved for the radius. The angle is measured from the second axis, so sine
    // goes with the first coordinate, matching atan2(x[0], x[1]) in Tnk::constraint_values. At
    // theta = 0 the point is (0, sqrt(1.1)), about (0, 1.0488).
    const double r = std::sqrt(math::cos(16.0 * theta) * 0.1 + 1.0);
    return {r * math::sin(theta), r * math::cos(theta)};
}
// Positive outside the disc around (0.5, 0.5) with squared radius 0.5, and zero or negative within
// it. The curve's start (0, 1.0488) gives 0.25 + 0.3012 - 0.5, about 0.051, so it lies outside.
double tnk_disc(const Point2& p) { return (sq(p[0] - 0.5) + sq(p[1] - 0.5)) - 0.5; }

// Shared by evaluate and two of the front pieces. The middle piece of the front repeats these
// formulas with x1 = -2.5 filled in, so a change here has to be made there too.
Point2 srn_objectives(double x1, double x2) {
    return {(sq(x2 - 1.0) + sq(x1 - 2.0)) + 2.0, 9.0 * x1 - sq(x2 - 1.0)};
}

}  // namespace

// The link argument may be a string_view or std::nullopt, since both convert to the optional
// return type; BNH and the two SCH problems pass std::nullopt.
#define QUORLANE_CLASSIC_TEXTS(Type, text, citation, link)                                                     \
    std::string_view Type::name() const { return text; }                                                       \
    std::string_view Type::reference() const { return citation; }                                              \
    std::optional<std::string_view> Type::reference_url() const { return link; }
QUORLANE_CLASSIC_TEXTS(FonsecaFleming, "FON", fon_reference, fon_url)
QUORLANE_CLASSIC_TEXTS(Bnh, "BNH", bnh_reference, std::nullopt)
QUORLANE_CLASSIC_TEXTS(Srn, "SRN", srn_reference, srn_url)
QUORLANE_CLASSIC_TEXTS(Constr, "CONSTR", constr_reference, constr_url)
QUORLANE_CLASSIC_TEXTS(Osy, "OSY", references::osyczka_kundu, references::osyczka_kundu_url)
QUORLANE_CLASSIC_TEXTS(Tnk, "TNK", tnk_reference, tnk_url)
QUORLANE_CLASSIC_TEXTS(Poloni, "POL", pol_reference, pol_url)
QUORLANE_CLASSIC_TEXTS(Kursawe, "KUR", kur_reference, kur_url)
QUORLANE_CLASSIC_TEXTS(Viennet1, "VNT1", vnt_reference, vnt_url)
QUORLANE_CLASSIC_TEXTS(Viennet2, "VNT2", vnt_reference, vnt_url)
QUORLANE_CLASSIC_TEXTS(Viennet3, "VNT3", vnt_reference, vnt_url)
QUORLANE_CLASSIC_TEXTS(Schaffer1, "SCH1", sch_reference, std::nullopt)
QUORLANE_CLASSIC_TEXTS(Schaffer2, "SCH2", sch_reference, std::nullopt)
#undef QUORLANE_CLASSIC_TEXTS

#define QUORLANE_CLASSIC_POINTS(Type, M, ideal, nadir)                                                        \
    std::optional<Point<M>> Type::ideal_point() const { return ideal; }                                        \
    std::optional<Point<M>> Type::nadir_point() const { return nadir; }
QUORLANE_CLASSIC_POINTS(FonsecaFleming, 2, zeros<2>(), filled<2>(1.0 - math::exp(-4.0)))
QUORLANE_CLASSIC_POINTS(Bnh, 2, zeros<2>(), (Point2{200.0, 50.0}))
QUORLANE_CLASSIC_POINTS(Srn, 2, (Point2{10.100000000000001, -217.73902097425577}),
                        (Point2{222.96919602520305, 2.6099999999999994}))
QUORLANE_CLASSIC_POINTS(Constr, 2, (Point2{0.3888888888888889, 1.0}), (Point2{1.0, 9.0}))
QUORLANE_CLASSIC_POINTS(Osy, 2, (Point2{-274.0, 4.0}), (Point2{-42.0, 76.0}))
QUORLANE_CLASSIC_POINTS(Poloni, 2, (Point2{1.0, 0.0}), (Point2{16.772337779156782, 25.0}))
QUORLANE_CLASSIC_POINTS(Viennet1, 3, (Point<3>{0.0, 1.0, 2.0}), (Point<3>{4.0, 5.0, 4.0}))
QUORLANE_CLASSIC_POINTS(Viennet2, 3, (Point<3>{3.0, -17.0, -13.0}),
                        (Point<3>{4.2451923076923075, -16.4765625, -12.05310924369748}))
QUORLANE_CLASSIC_POINTS(Viennet3, 3, (Point<3>{0.0, 15.0, -0.1}),
                        (Point<3>{8.196408262160622, 17.037037037037038, 0.1760420695066219}))
QUORLANE_CLASSIC_POINTS(Schaffer1, 2, zeros<2>(), (Point2{4.0, 4.0}))
QUORLANE_CLASSIC_POINTS(Schaffer2, 2, (Point2{-1.0, 0.0}), (Point2{1.0, 16.0}))
#undef QUORLANE_CLASSIC_POINTS

std::uint64_t Bnh::constraint_count() const { return 2; }
// Each count has to equal the length of the array that the problem's constraint_values returns,
// which is 2 except for OSY with 6.
std::uint64_t Srn::constraint_count() const { return 2; }
std::uint64_t Constr::constraint_count() const { return 2; }
std::uint64_t Osy::constraint_count() const { return 6; }
std::uint64_t Tnk::constraint_count() const { return 2; }

// The inequality values of the two-gene problems as lists, exactly as the violation uses them.
#define QUORLANE_CONSTRAINT_LIST(Type)                                                                         \
    ConstraintValues Type::constraints(std::span<const double> x) const {                                     \
        const auto g = constraint_values(x);                                                                   \
        return {{g.begin(), g.end()}, {}};                                                                     \
    }
// The lists are copied from the same arrays that evaluate reads, so a formula changed in
// constraint_values reaches both. The second, empty list stays empty because these problems supply
// inequalities only.
QUORLANE_CONSTRAINT_LIST(Bnh)
QUORLANE_CONSTRAINT_LIST(Srn)
QUORLANE_CONSTRAINT_LIST(Constr)
QUORLANE_CONSTRAINT_LIST(Tnk)
QUORLANE_CONSTRAINT_LIST(Osy)
#undef QUORLANE_CONSTRAINT_LIST

// FON.

FonsecaFleming FonsecaFleming::create(std::uint64_t variables) {
    // Zero is refused here because the minimisers of FON lie at plus and minus 1/sqrt(n) in each
    // gene, which has no finite value for n = 0.
    if (variables == 0) internal_failure("FON needs at least 1 variable");
    return FonsecaFleming(variables);
}

Real FonsecaFleming::bounds() const { return square_bounds(variables_, -4.0, 4.0); }

MultiFitness FonsecaFleming::evaluate(std::span<const double> x) const {
    // The scale comes from the genome's own length, not from variables_. With all n genes at s, a
    // is 0 and b is n * (2 / sqrt(n))^2 = 4, which gives the objectives (0, 1 - exp(-4)) up to
    // rounding, one end of the front.
    const double s = 1.0 / std::sqrt(static_cast<double>(x.size()));
    // -0.0 is the exact neutral start of a floating-point sum: adding the first term leaves even a
    // negative zero as it is, while a start of 0.0 would turn it into +0.0.
    double a = -0.0, b = -0.0;
    for (double v : x) {
        a += sq(v - s);
        b += sq(v + s);
    }
    return two_objectives(1.0 - math::exp(-a), 1.0 - math::exp(-b));
}

std::optional<std::vector<Point2>> FonsecaFleming::optimal_front(std::uint64_t points) const {
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(points));
    for (std::uint64_t i = 0; i < points; ++i) {
        // The guard avoids 0/0 when a single point is asked for; that point is then the t = 0 end.
        const double t = points < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(points - 1);
        // On the front all genes equal u / sqrt(n), with u going from 1 down to -1. The n squared
        // distances then add up to (u - 1)^2 and (u + 1)^2, so the variable count cancels out. The
        // middle, u = 0, gives 1 - exp(-1) twice.
        const double u = 1.0 - (t + t);
        out.push_back({1.0 - math::exp(-sq(u - 1.0)), 1.0 - math::exp(-sq(u + 1.0))});
    }
    return out;
}

// BNH.

Real Bnh::bounds() const { return square_bounds(2, -15.0, 30.0); }

std::array<double, 2> Bnh::constraint_values(std::span<const double> x) {
    // The length check has to come before x[0] and x[1] are read, since indexing a span past its
    // end is undefined.
    require_genes("BNH", 2, x.size());
    // A value above 0 breaks its constraint. The first keeps points within the circle of radius 5
    // around (5, 0), the second keeps them outside the circle of squared radius 7.7 around (8,
    // -3).
    return {(sq(x[0] - 5.0) + x[1] * x[1]) - 25.0, (7.7 - sq(x[0] - 8.0)) - sq(x[1] + 3.0)};
}

MultiFitness Bnh::evaluate(std::span<const double> x) const {
    // Has to stay ahead of the objective formulas: this call makes the only length check before
    // x[0] and x[1] are read.
    const auto g = constraint_values(x);
    return two_objectives((4.0 * x[0]) * x[0] + (4.0 * x[1]) * x[1], sq(x[0] - 5.0) + sq(x[1] - 5.0),
                          constraint_violation(g));
}

std::optional<std::vector<Point2>> Bnh::optimal_front(std::uint64_t points) const {
    // The genomes (s, s), s in [0, 5].
    const FrontPiece pieces[] = {{[](double t) {
                                      const double s = 5.0 * t;
                                      // Both objectives with x1 = x2 = s. The ends are (0, 50) at
                                      // s = 0 and (200, 0) at s = 5, which agree with the ideal
                                      // and nadir points; s = 2.5 gives (50, 12.5).
                                      return Point2{(8.0 * s) * s, (2.0 * (s - 5.0)) * (s - 5.0)};
                                  },
                                  true}};
    return sample_pieces(pieces, points);
}

// SRN.

Real Srn::bounds() const { return square_bounds(2, -20.0, 20.0); }

std::array<double, 2> Srn::constraint_values(std::span<const double> x) {
    require_genes("SRN", 2, x.size());
    return {(x[1] * x[1] + x[0] * x[0]) - 225.0, (x[0] - 3.0 * x[1]) + 10.0};
}

MultiFitness Srn::evaluate(std::span<const double> x) const {
    const auto g = constraint_values(x);
    const Point2 f = srn_objectives(x[0], x[1]);
    return two_objectives(f[0], f[1], constraint_violation(g));
}

std::optional<std::vector<Point2>> Srn::optimal_front(std::uint64_t points) const {
    constexpr double top = 14.79019945774904;  // where x1 = -2.5 meets the circle of radius 15
    // The two angles bound the arc on the circle g1 = 0. The arc ends near (-4.84, 14.20), where
    // the circle meets the line g2 = 0; that end supplies the largest f1 and the smallest f2, as
    // in the nadir and ideal points.
    const double theta0 = math::atan2(top, -2.5);
    const double theta1 = math::atan2(14.197356729147836, -4.840977370874673);
    // Each piece starts where the previous one stops, so only the last has the flag true, which
    // keeps its end t = 1; the others leave theirs out and a joint is not sampled twice.
    const FrontPiece pieces[] = {
        // Along g2 = 0, from (1.1, 3.7) to (-2.5, 2.5).
        {[](double t) {
             // x1 = 3 x2 - 10 is g2 = 0 solved for x1. At t = 0 the genes (1.1, 3.7) give (10.1,
             // 2.61), the ideal f1 and the nadir f2.
             const double x2 = t * -1.2 + 3.7;
             return srn_objectives(3.0 * x2 - 10.0, x2);
         },
         false},
        // Up the line x1 = -2.5.
        {[](double t) {
             const double x2 = t * (top - 2.5) + 2.5;
             // 20.25 is (-2.5 - 2)^2 and -22.5 is 9 * -2.5. At t = 0 this yields (24.5, -24.75),
             // just where the piece before it ends.
             return Point2{(20.25 + sq(x2 - 1.0)) + 2.0, -22.5 - sq(x2 - 1.0)};
         },
         false},
        // Along the circle of radius 15.
        {[theta0, theta1](double t) {
             const double theta = (theta1 - theta0) * t + theta0;
             return srn_objectives(15.0 * math::cos(theta), 15.0 * math::sin(theta));
         },
         true}};
    return sample_pieces(pieces, points);
}

// CONSTR.

Real Constr::bounds() const {
    // The lower bound 0.1 on the first gene keeps evaluate's division by x[0] away from zero.
    const Bound table[] = {{0.1, 1.0}, {0.0, 5.0}};
    return table_bounds(table);
}

std::array<double, 2> Constr::constraint_values(std::span<const double> x) {
    require_genes("CONSTR", 2, x.size());
    // Both values are zero at x1 = 7/18, x2 = 2.5, the corner where the front begins.
    return {(6.0 - x[1]) - 9.0 * x[0], (x[1] + 1.0) - 9.0 * x[0]};
}

MultiFitness Constr::evaluate(std::span<const double> x) const {
    const auto g = constraint_values(x);
    return two_objectives(x[0], (x[1] + 1.0) / x[0], constraint_violation(g));
}

std::optional<std::vector<Point2>> Constr::optimal_front(std::uint64_t points) const {
    const FrontPiece pieces[] = {
        // Along g1 = 0 (x2 = 6 - 9 x1), x1 from 7/18 to 2/3.
        {[](double t) {
             // The step is 5/18, from 7/18 to 2/3. With x2 = 6 - 9 x1 the second objective becomes
             // (7 - 9 x1) / x1, which falls from 9 to 1.5.
             const double x1 = t * 0.27777777777777773 + 0.3888888888888889;
             return Point2{x1, (-9.0 * x1 + 7.0) / x1};
         },
         false},
        // Along x2 = 0, x1 from 2/3 to 1.
        {[](double t) {
             // Starts at f2 = 1.5, where the first piece stops, and ends at (1, 1). From x1 = 2/3
             // on, g1 no longer needs a positive x2, so x2 rests on its lower bound.
             const double x1 = t / 3.0 + 0.6666666666666666;
             return Point2{x1, 1.0 / x1};
         },
         true}};
    return sample_pieces(pieces, points);
}

// OSY.

Real Osy::bounds() const {
    const Bound table[] = {{0.0, 10.0}, {0.0, 10.0}, {1.0, 5.0}, {0.0, 6.0}, {1.0, 5.0}, {0.0, 10.0}};
    return table_bounds(table);
}

Point2 Osy::objectives(std::span<const double> x) {
    require_genes("OSY", 6, x.size());
    // The weighted sum of squares is to be made large, so it is negated to fit minimisation.
    const double f1 = -((((25.0 * sq(x[0] - 2.0) + sq(x[1] - 2.0)) + sq(x[2] - 1.0)) + sq(x[3] - 4.0)) + sq(x[4] - 1.0));
    double f2 = -0.0;
    for (std::size_t i = 0; i < 6; ++i) f2 += x[i] * x[i];
    return {f1, f2};
}

std::array<double, 6> Osy::constraint_values(std::span<const double> x) {
    require_genes("OSY", 6, x.size());
    // When x[5] is 0, the last value lets x[4] be only 1 or 5 within its bounds, because (x[4] -
    // 3)^2 has to reach 4. The front's genomes use just these two settings.
    return {(2.0 - x[0]) - x[1],
            (x[0] + x[1]) - 6.0,
            (x[1] - x[0]) - 2.0,
            (x[0] - 3.0 * x[1]) - 2.0,
            (sq(x[2] - 3.0) + x[3]) - 4.0,
            (4.0 - sq(x[4] - 3.0)) - x[5]};
}

MultiFitness Osy::evaluate(std::span<const double> x) const {
    const auto g = constraint_values(x);
    const Point2 f = objectives(x);
    return two_objectives(f[0], f[1], constraint_violation(g));
}

std::optional<std::vector<Point2>> Osy::optimal_front(std::uint64_t points) const {
    // Five connected pieces from (-274, 76) to (-42, 4), each the objectives of a line of
    // genomes on the active constraints.
    auto at = [](std::array<double, 6> x) { return objectives(x); };
    // The pieces join in objective space, though not always in gene space. The first ends with x3
    // = 1, x5 = 5 and the second starts with x3 = 5, x5 = 1, yet both give (-258, 52). The further
    // joints are about (-242, 28), (-123.46, 18.93) and (-116, 6).
    const FrontPiece pieces[] = {
        {[at](double t) { return at({5.0, 1.0, t * -4.0 + 5.0, 0.0, 5.0, 0.0}); }, false},
        {[at](double t) { return at({5.0, 1.0, t * -4.0 + 5.0, 0.0, 1.0, 0.0}); }, false},
        {[at](double t) {
             // Follows g4 = 0, hence x2 = (x1 - 2) / 3. The step length and the start of x3 in the
             // next piece are matched so that both give about (-123.46, 18.93); changing one of
             // them alone opens a gap.
             const double x1 = t * -0.943456987568716 + 5.0;
             return at({x1, (x1 - 2.0) / 3.0, 1.0, 0.0, 1.0, 0.0});
         },
         false},
        {[at](double t) { return at({0.0, 2.0, t * -2.731684756057475 + 3.731684756057475, 0.0, 1.0, 0.0}); },
         false},
        {[at](double t) { return at({t, 2.0 - t, 1.0, 0.0, 1.0, 0.0}); }, true}};
    return sample_pieces(pieces, points);
}

// TNK.

Real Tnk::bounds() const { return square_bounds(2, 0.0, pi); }

std::array<double, 2> Tnk::constraint_values(std::span<const double> x) {
    require_genes("TNK", 2, x.size());
    // Positive inside the wavy curve, so feasible points lie on it or beyond it. The
    // swapped-looking atan2 arguments measure the angle from the second axis, as tnk_curve does.
    const double g1 = ((math::cos(16.0 * math::atan2(x[0], x[1])) * 0.1 + 1.0) - x[0] * x[0]) - x[1] * x[1];
    return {g1, tnk_disc({x[0], x[1]})};
}

// The objectives are the two genes themselves, so the constraints alone shape the front; that is
// why front_sample walks along the curve g1 = 0.
MultiFitness Tnk::evaluate(std::span<const double> x) const {
    // g2+ + g1+ has the bits of g1+ + g2+: one addition, in either order.
    const auto g = constraint_values(x);
    return two_objectives(x[0], x[1], constraint_violation(g));
}

// Bisects while keeping lo outside the disc and hi on or inside it, and returns hi so that the
// angle found meets the disc constraint. The first midpoint, 0.1, gives about -0.096, so hi moves
// from 0.2 to 0.1.
double Tnk::boundary_angle() {
    double lo = 0.0, hi = 0.2;  // the curve is outside the disc at 0 and inside at 0.2
    for (;;) {
        const double mid = (hi + lo) * 0.5;
        // Stops when no double is left between the ends. The midpoint would then equal one of them
        // and the interval could not shrink further.
        if (mid <= lo || mid >= hi) break;
        if (tnk_disc(tnk_curve(mid)) > 0.0) lo = mid;
        else hi = mid;
        if (hi - lo <= 2.220446049250313e-16) break;
    }
    return hi;
}

std::uint64_t Tnk::first_grid(std::uint64_t k) {
    // Asks for 20 grid angles per wanted point, saturating where the product would overflow. k = 1
    // is raised to 100000, k = 10000 gives 200000, and from k = 419431 on the result is max_grid.
    const std::uint64_t wanted = k > UINT64_MAX / 20 ? UINT64_MAX : 20 * k;
    const std::uint64_t m = wanted > 100000 ? wanted : 100000;
    return m < max_grid ? m : max_grid;
}

// Samples the curve on a grid of angles, drops dominated points, and starts again with a finer
// grid until at least k points remain or the cap is reached.
std::vector<Point2> Tnk::front_sample(std::uint64_t k) {
    if (k == 0) return {};
    const double lo = boundary_angle();
    // The curve is its own mirror image when the coordinates are swapped, because cos(16 theta) is
    // unchanged when theta becomes pi/2 - theta. The last usable angle is therefore the mirror of
    // the first.
    const double hi = 1.5707963267948966 - lo;
    std::uint64_t m = first_grid(k);
    for (;;) {
        std::vector<Point2> grid;
        for (std::uint64_t i = 0; i < m; ++i) {
            // Includes both ends. m - 1 cannot be zero, since first_grid returns at least 100000.
            const double theta = (hi - lo) * (static_cast<double>(i) / static_cast<double>(m - 1)) + lo;
            const Point2 p = tnk_curve(theta);
            // The ends lie on the edge of the disc, where rounding may leave a tiny positive
            // value; the tolerance keeps them.
            if (tnk_disc(p) <= 1e-12) grid.push_back(p);
        }
        // The waves make parts of the curve dominated by other parts, so fewer points survive than
        // the grid held, and their number is known only after this step.
        auto front = nondominated_2d(std::move(grid));
        // At the grid cap pick_evenly repeats entries, so the sample still has k points.
        if (front.size() >= k || m >= max_grid) return pick_evenly(front, k);
        // Comparing with half the cap first keeps the doubling from passing max_grid: 3200000
        // becomes 6400000, and that becomes 8388608.
        m = m > max_grid / 2 ? max_grid : 2 * m;
    }
}

std::optional<std::vector<Point2>> Tnk::optimal_front(std::uint64_t points) const { return front_sample(points); }

std::optional<Point2> Tnk::ideal_point() const {
    const Point2 p = tnk_curve(boundary_angle());
    // By the mirror symmetry, the smallest f1 at one end of the front is also the smallest f2 at
    // the other, so one coordinate serves for both.
    return Point2{p[0], p[0]};
}

std::optional<Point2> Tnk::nadir_point() const {
    const Point2 p = tnk_curve(boundary_angle());
    // The same end point holds the largest f2, and its mirror image the largest f1.
    return Point2{p[1], p[1]};
}

// POL.

Real Poloni::bounds() const { return square_bounds(2, -pi, pi); }

MultiFitness Poloni::evaluate(std::span<const double> x) const {
    require_genes(name(), 2, x.size());
    auto b1 = [](double u, double v) {
        return (-1.5 * math::cos(v)) + (math::sin(v) + (0.5 * math::sin(u) - 2.0 * math::cos(u)));
    };
    auto b2 = [](double u, double v) {
        return (2.0 * math::sin(v) + (1.5 * math::sin(u) - math::cos(u))) - 0.5 * math::cos(v);
    };
    // The targets are the values of b1 and b2 at (1, 2), so that genome reaches f1 = 1, its
    // minimum, with f2 = 16 + 9 = 25. At (-3, -1) f2 is 0 and f1 is about 16.77; these two genomes
    // supply the ideal and nadir points.
    const double a1 = b1(1.0, 2.0), a2 = b2(1.0, 2.0);
    const double f1 = sq(a2 - b2(x[0], x[1])) + (sq(a1 - b1(x[0], x[1])) + 1.0);
    return two_objectives(f1, sq(x[0] + 3.0) + sq(x[1] + 1.0));
}

// KUR.

Kursawe Kursawe::create(std::uint64_t variables) {
    // f1 sums over neighbouring pairs, so with one variable it would have no terms.
    if (variables < 2) internal_failure("KUR needs at least 2 variables");
    return Kursawe(variables);
}

Real Kursawe::bounds() const { return square_bounds(variables_, -5.0, 5.0); }

MultiFitness Kursawe::evaluate(std::span<const double> x) const {
    double f1 = -0.0, f2 = -0.0;
    // Written as i + 1 < size because size - 1 would wrap around for an empty genome.
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        f1 += math::exp(std::sqrt(x[i + 1] * x[i + 1] + x[i] * x[i]) * -0.2) * -10.0;
    }
    // fabs is needed because a negative base with the exponent 0.8 would give NaN. The cube keeps
    // the sign of the gene.
    for (double v : x) f2 += math::sin((v * v) * v) * 5.0 + math::pow(std::fabs(v), 0.8);
    return two_objectives(f1, f2);
}

std::optional<Point2> Kursawe::ideal_point() const {
    const double n = static_cast<double>(variables_);
    // With all genes 0, each of the n - 1 pairs adds its least value, -10. f2 is a separate sum
    // over genes, so its minimum is n times that of one gene. For n = 3 the result is about (-20,
    // -11.63).
    return Point2{(n - 1.0) * -10.0, n * -3.8757622790462816};
}

std::optional<Point2> Kursawe::nadir_point() const {
    const double n = static_cast<double>(variables_);
    // The factor is exp(-0.2 * sqrt(2) * |v|) at the gene value v, about -1.1527, that minimises
    // f2, so f1 is taken where all genes have that value. The 0.0 is f2 with all genes at 0. For n
    // = 3 the first entry is about -14.44.
    return Point2{((n - 1.0) * -10.0) * 0.7217731774519319, 0.0};
}

// VNT1 to VNT3.

Real Viennet1::bounds() const { return square_bounds(2, -2.0, 2.0); }
Real Viennet2::bounds() const { return square_bounds(2, -4.0, 4.0); }
Real Viennet3::bounds() const { return square_bounds(2, -3.0, 3.0); }

namespace {
// The three functions are squared distances to (0, 1), (0, -1) and (1, 0), plus 0, 1 and 2. The
// best trade-offs therefore fill the triangle between those points, which optimal_front relies on.
Point<3> vnt1_objectives(double x1, double x2) {
    return {x1 * x1 + sq(x2 - 1.0), (sq(x2 + 1.0) + x1 * x1) + 1.0, (sq(x1 - 1.0) + x2 * x2) + 2.0};
}
}  // namespace

MultiFitness Viennet1::evaluate(std::span<const double> x) const {
    require_genes(name(), 2, x.size());
    const Point<3> f = vnt1_objectives(x[0], x[1]);
    return three_objectives(f[0], f[1], f[2]);
}

std::optional<std::vector<Point<3>>> Viennet1::optimal_front(std::uint64_t points) const {
    std::vector<Point<3>> weights;
    if (points == 0) return weights;
    // A three-weight lattice with h divisions has (h + 1)(h + 2) / 2 points, that is 3, 6, 10 and
    // so on, so not every requested number can be met exactly.
    pareto::das_dennis_points<3>(lattice_divisions<3>(points), weights);
    // Each weight mixes the minimisers (0, 1), (0, -1) and (1, 0) of f1, f2 and f3.
    for (auto& w : weights) {
        // Both genes have to be computed before w is overwritten, because the vector of weights is
        // reused for the results. The weights (1, 0, 0) give the genes (0, 1) and the objectives
        // (0, 5, 4).
        const double x1 = (w[0] * 0.0 + w[1] * 0.0) + w[2] * 1.0;
        const double x2 = (w[0] * 1.0 + w[1] * -1.0) + w[2] * 0.0;
        w = vnt1_objectives(x1, x2);
    }
    return weights;
}

MultiFitness Viennet2::evaluate(std::span<const double> x) const {
    require_genes(name(), 2, x.size());
    const double x1 = x[0], x2 = x[1];
    // The squares cannot be negative, so the added constants 3, -17 and -13 are the minima, as
    // listed in the ideal point.
    return three_objectives((sq(x2 + 1.0) / 13.0 + sq(x1 - 2.0) * 0.5) + 3.0,
                            (sq((x1 + x2) - 3.0) / 36.0 + sq((x2 - x1) + 2.0) * 0.125) - 17.0,
                            (sq((x1 + 2.0 * x2) - 1.0) / 175.0 + sq(2.0 * x2 - x1) / 17.0) - 13.0);
}

MultiFitness Viennet3::evaluate(std::span<const double> x) const {
    require_genes(name(), 2, x.size());
    const double x1 = x[0], x2 = x[1];
    // The first and third objectives depend on the genes only through r. At r = 0 they are 0 and
    // -1.1 + 1 = -0.1, the matching entries of the ideal point.
    const double r = x1 * x1 + x2 * x2;
    return three_objectives(math::sin(r) + 0.5 * r,
                            (sq((x1 - x2) + 1.0) / 27.0 + sq((3.0 * x1 - 2.0 * x2) + 4.0) * 0.125) + 15.0,
                            math::exp(-r) * -1.1 + 1.0 / (r + 1.0));
}

// SCH1, SCH2.

Real Schaffer1::bounds() const { return square_bounds(1, -1000.0, 1000.0); }
Real Schaffer2::bounds() const { return square_bounds(1, -5.0, 10.0); }

MultiFitness Schaffer1::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    return two_objectives(x[0] * x[0], sq(x[0] - 2.0));
}

std::optional<std::vector<Point2>> Schaffer1::optimal_front(std::uint64_t points) const {
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(points));
    for (std::uint64_t i = 0; i < points; ++i) {
        // The gene runs from 0, the minimiser of f1, to 2, the minimiser of f2. Three points give
        // (0, 4), (1, 1) and (4, 0); a single point is (0, 4), which avoids 0/0.
        const double x = points < 2 ? 0.0 : (static_cast<double>(i) / static_cast<double>(points - 1)) * 2.0;
        out.push_back({x * x, sq(x - 2.0)});
    }
    return out;
}

MultiFitness Schaffer2::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const double v = x[0];
    double f1;
    // The branches meet without jumps: f1 is -1 at v = 1, 1 at v = 3 and 0 at v = 4. It falls to 0
    // again after v = 3, which is why the front has two separate pieces.
    if (v <= 1.0) f1 = -v;
    else if (v <= 3.0) f1 = v - 2.0;
    else if (v <= 4.0) f1 = 4.0 - v;
    else f1 = v - 4.0;  // NaN lands here too
    return two_objectives(f1, sq(v - 5.0));
}

// Each piece has its gene already replaced by t: v = 1 + t gives (t - 1, (t - 4)^2) and v = 4 + t
// gives (t, (t - 1)^2). The front thus runs from (-1, 16) towards (0, 9), then jumps to (0, 1) and
// ends at (1, 0).
std::optional<std::vector<Point2>> Schaffer2::optimal_front(std::uint64_t points) const {
    // x in [1, 2), whose end (0, 9) is dominated by (0, 1); then x in [4, 5].
    const FrontPiece pieces[] = {{[](double t) { return Point2{t + -1.0, sq(t + -4.0)}; }, false},
                                 {[](double t) { return Point2{t, sq(t + -1.0)}; }, true}};
    return sample_pieces(pieces, points);
}

}  // namespace quorlane::multi::problems
