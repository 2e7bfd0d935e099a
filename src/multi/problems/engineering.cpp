// The multi-objective engineering design problems. Sources:
// K. Deb, A. Pratap and S. Moitra (2000), the two-bar truss and the welded beam;
// W. Stadler and J. Dauer (1993), the four-bar truss;
// A. Kurpati, S. Azarm and J. Wu (2002), the speed reducer;
// A. Osyczka and S. Kundu (1995), the disc brake;
// H. Jain and K. Deb (2014), car side impact;
// R. Vaidyanathan, K. Tucker, N. Papila and W. Shyy (2003), the rocket injector;
// X. Liao, Q. Li, X. Yang, W. Zhang and W. Li (2008), vehicle crashworthiness;
// M. G. Parsons and R. L. Scott (2004), the marine design;
// R. Musselman and J. Talavage (1980), the water resource plan.

#include "multi/problems/engineering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fitness.hpp"
#include "math/portable.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/references.hpp"
#include "problems/engineering/members.hpp"

namespace quorlane::multi::problems {

namespace engineering {

// Walks the curve at arc_steps + 1 evenly spaced parameters and sums the chords between
// neighbours, so table[i] approximates the length from c(0) to c(i / arc_steps). Each step adds a
// root that is at least zero, so for finite curve points the entries never fall, which the
// bisection in arc_length_point relies on.
std::vector<double> arc_length_table(const Curve& c) {
    std::vector<double> table(arc_steps + 1);
    table[0] = 0.0;
    Point2 p = c(0.0);
    for (std::uint64_t i = 1; i <= arc_steps; ++i) {
        // Dividing afresh at each step, instead of adding up a step width, keeps rounding from
        // building up and makes the last parameter exactly 1.
        const Point2 q = c(static_cast<double>(i) / static_cast<double>(arc_steps));
        const double d2 = q[1] - p[1], d1 = q[0] - p[0];
        table[i] = table[i - 1] + std::sqrt(d2 * d2 + d1 * d1);
        p = q;
    }
    return table;
}

// Inverts the table: t is a fraction of the total length, the bisection finds the step where that
// length is reached, and the parameter is interpolated inside it. The curve itself is evaluated
// there, so the result lies on the curve and not on a chord. The table must have been built from
// the same curve.
Point2 arc_length_point(const Curve& c, std::span<const double> table, double t) {
    const double s = t * table[arc_steps];
    const auto below = static_cast<std::uint64_t>(std::lower_bound(table.begin(), table.end(), s) - table.begin());
    // At t = 0 the search lands on entry 0, and a length above the total lands one past the end.
    // The clamp keeps both j - 1 and j inside the table.
    const std::uint64_t j = std::clamp<std::uint64_t>(below, 1, arc_steps);
    const double a = table[j - 1], b = table[j];
    // With a = 2, b = 4 and s = 3, phi is 0.5, halfway through the step. A step of zero length
    // takes its start, which avoids dividing zero by zero.
    const double phi = a < b ? (s - a) / (b - a) : 0.0;
    return c((static_cast<double>(j - 1) + phi) / static_cast<double>(arc_steps));
}

// Builds a whole table for a single point, at the cost of arc_steps + 1 curve evaluations. To take
// many points from one curve, build the table once and pass it in.
Point2 arc_length_point(const Curve& c, double t) { return arc_length_point(c, arc_length_table(c), t); }

// Maps the unit square to the box, (0, 0) to lo and (1, 1) to hi. With lo = ideal and hi = nadir
// it undoes normalised.
std::vector<Point2> scale_to_box(std::vector<Point2> points, const Point2& lo, const Point2& hi) {
    for (Point2& p : points) p = {(hi[0] - lo[0]) * p[0] + lo[0], (hi[1] - lo[1]) * p[1] + lo[1]};
    return points;
}

}  // namespace engineering

namespace {

using constants::sqrt2;
// 2 sqrt 2 as a literal, for the second and third bars in four_bar_objectives.
constexpr double two_sqrt2 = 2.8284271247461903;

// The grouping is fixed because another order of the products can round to a different last digit.
double cube(double t) { return (t * t) * t; }

// Adds up the values above zero, where a value at or below zero means the constraint holds. For
// {-3, 2, 0.5} the result is 2.5: slack in one constraint does not pay for a breach in another.
template <std::size_t N>
double summed_violation(const std::array<double, N>& values) {
    // Negative zero is the exact neutral element of addition, as -0.0 + v gives v for signed zeros
    // too. With no breach, or with no constraints, the sum stays -0.0, which compares equal to 0.
    double sum = -0.0;
    for (double v : values) {
        // v != v holds for NaN alone. NaN > 0 is false, so without this test a constraint that
        // could not be computed would count as met; here it turns the whole sum into NaN.
        if (v != v || v > 0.0) sum += v;
    }
    return sum;
}

// The common end of the evaluate methods: the signed constraint values are reduced to one
// violation and joined to the objectives. Problems without constraints pass an array of length
// zero.
template <std::size_t K, std::size_t N>
MultiFitness checked(const Point<K>& f, const std::array<double, N>& values) {
    return MultiFitness::new_or_invalid(f, summed_violation(values));
}

// Unlike checked, this keeps each signed value, so a caller can see the slack as well as the
// breach. The values go in the first list and the second stays empty.
template <std::size_t N>
ConstraintValues listed(const std::array<double, N>& values) {
    return {std::vector<double>(values.begin(), values.end()), {}};
}

// The normalised sample of a truss front: pieces walked by arc length, each piece's
// table built once for the call, the points shared by length and mapped to the box.
std::vector<Point2> truss_front(std::span<const engineering::Curve> curves, std::span<const bool> closed,
                                std::uint64_t n, const Point2& ideal, const Point2& nadir) {
    // Leaves before any table is built, since the tables cost the same however few points are
    // asked for.
    if (n == 0) return {};
    std::vector<std::vector<double>> tables;
    std::vector<FrontPiece> pieces;
    tables.reserve(curves.size());
    // All tables are in place before the next loop takes their addresses. Growing the vector after
    // that could move the elements and leave the captured pointers dangling.
    for (const engineering::Curve& c : curves) tables.push_back(engineering::arc_length_table(c));
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const engineering::Curve* c = &curves[i];
        const std::vector<double>* table = &tables[i];
        // The lambda holds pointers into curves and tables, so the pieces may be used only while
        // both are alive. Here they are sampled before the function returns.
        pieces.push_back({[c, table](double t) { return engineering::arc_length_point(*c, *table, t); }, closed[i]});
    }
    return engineering::scale_to_box(sample_pieces(pieces, n), ideal, nadir);
}

// Brings both objectives to the range 0 to 1 over the front before lengths are measured. Otherwise
// the two-bar stress, up to 100000, would swamp a volume near 0.05 and the spacing would follow
// the stress alone. The two corners must differ in each coordinate.
Point2 normalised(const Point2& f, const Point2& ideal, const Point2& nadir) {
    return {(f[0] - ideal[0]) / (nadir[0] - ideal[0]), (f[1] - ideal[1]) / (nadir[1] - ideal[1])};
}

// ---- TwoBarTruss -------------------------------------------------------------------

constexpr Point2 two_bar_ideal = {0.004, 8432.74042711568};
// The corners come from the two ends of the front. At y = 3 the second curve gives f1 = 13 / (80
// sqrt 10) = 0.0514 and f2 = 8432.74; at the stress limit of 100000 the hyperbola gives f1 = 400 /
// 100000 = 0.004.
constexpr Point2 two_bar_nadir = {0.05138701197773616, 100000.0};

// Trades the volume of two bars against the larger of their stresses. With y = 2 and both stresses
// at 100000, the areas are about 0.000447 and 0.000894, each bar adds 0.002, and f1 is 0.004, the
// low end of the front.
Point2 two_bar_objectives(std::span<const double> x) {
    const double x1 = x[0], x2 = x[1], y = x[2];
    const double s1 = std::sqrt(y * y + 16), s2 = std::sqrt(y * y + 1);
    const double f1 = x1 * s1 + x2 * s2;
    // The bounds let an area be 0. The division then gives an infinite stress, which also makes
    // the constraint value infinite.
    const double sigma1 = (20 * s1) / (x1 * y), sigma2 = (s2 * 80) / (y * x2);
    // The larger stress; a NaN one leaves the other.
    double f2 = sigma1 != sigma1 ? sigma2 : sigma2 != sigma2 ? sigma1 : std::max(sigma1, sigma2);
    return {f1, f2};
}

// ---- FourBarTruss ------------------------------------------------------------------

constexpr Point2 four_bar_ideal = {1400.0, 0.0027614237491539674};
// Both corners follow from the design rule in optimal_front. Its start {1, sqrt 2, sqrt 2, 1}
// gives 1400 and 0.04, and its end {3, 3, sqrt 2, 3} gives 3048.53 and 0.00276.
constexpr Point2 four_bar_nadir = {3048.528137423857, 0.04};

// Both objectives grow with x3, the first through its volume term and the second because a smaller
// amount is subtracted. That is why the front holds x3 at its lower bound sqrt 2, while the other
// three variables trade one objective for the other.
Point2 four_bar_objectives(std::span<const double> x) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3];
    return {200 * (x4 + (sqrt2 * x3 + (sqrt2 * x2 + 2 * x1))),
            0.01 * (2 / x4 + ((two_sqrt2 / x2 + 2 / x1) - two_sqrt2 / x3))};
}

// ---- MultiWeldedBeam ---------------------------------------------------------------

Point2 welded_objectives(std::span<const double> x) {
    const double h = x[0], l = x[1], t = x[2], b = x[3];
    // The second objective falls with the cube of t but only linearly with b. At the upper bounds
    // t = 10 and b = 5 it is 2.1952 / 5000 = 0.00043904, the second ideal value.
    return {(l + 14) * ((0.04811 * t) * b) + ((1.10471 * h) * h) * l, 2.1952 / (((t * t) * t) * b)};
}

// Keeps the first four of the five values of the single-objective welded beam and leaves the last
// out. constraint_count has to stay at 4 to match.
std::array<double, 4> welded_values(std::span<const double> x) {
    const std::array<double, 5> all = quorlane::problems::engineering::WeldedBeamRagsdell::constraints(x.data());
    return {all[0], all[1], all[2], all[3]};
}

// ---- DiscBrake ---------------------------------------------------------------------

struct Brake {
    // Objectives and constraints are built together because they share the rounded s and the
    // differences D and C.
    Point2 f;
    std::array<double, 5> g;
};

Brake disc_brake(std::span<const double> x) {
    const double x1 = x[0], x2 = x[1], x3 = x[2];
    // The fourth gene counts as a whole number, so 2.4 and 2 describe the same design. Rounding
    // once here gives the objectives and the constraints the same value.
    const double s = quorlane::problems::engineering::round_half_away(x[3]);
    // D and C are both zero when x1 equals x2. The quotients 0 / 0 are then NaN, and
    // summed_violation carries the NaN into the violation.
    const double D = x2 * x2 - x1 * x1;
    const double C = cube(x2) - cube(x1);
    Brake out;
    out.f = {(s + (-1.0)) * (D * 4.9e-5), (9820000 * D) / (C * (x3 * s))};
    // The first entry asks for x2 to be at least 20 above x1. The second allows s up to 11, where
    // (1 + 11) * 2.5 - 30 is exactly 0.
    out.g = {(x1 - x2) + 20, (1 + s) * 2.5 - 30, x3 / (3.14 * D) - 0.4, ((0.00222 * x3) * C) / (D * D) - 1,
             (((-0.0266 * x3) * s) * C) / D + 900};
    return out;
}

// ---- MultiSpeedReducer -------------------------------------------------------------

std::array<double, 11> reducer_values(std::span<const double> genes) {
    // Goes through the same design step as MultiSpeedReducer::objectives, so both work on the same
    // seven values. It reads the raw pointer, so the callers check the gene count first.
    const std::array<double, 7> d = quorlane::problems::engineering::SpeedReducer::design(genes.data());
    const double x1 = d[0], x2 = d[1], x3 = d[2], x4 = d[3], x5 = d[4], x6 = d[5], x7 = d[6];
    // Shared load terms for the last two constraints, which limit a stress on x6 to 1300 and one
    // on x7 to 1100.
    const double q4 = (745 * x4) / (x2 * x3), q5 = (745 * x5) / (x2 * x3);
    const double six2 = x6 * x6, seven2 = x7 * x7;
    // The first four limits are reciprocals: 1 / 27, 1 / 397.5 and 1 / 1.93 twice. A condition
    // such as 27 / (x1 x2 x2 x3) <= 1 is thus stated after division by 27, which also scales the
    // size of its violation.
    return {1 / (((x1 * x2) * x2) * x3) - 0.037037037037037035,
            1 / ((((x1 * x2) * x2) * x3) * x3) - 0.0025157232704402514,
            cube(x4) / ((x2 * x3) * (six2 * six2)) - 0.5181347150259068,
            cube(x5) / ((x2 * x3) * (seven2 * seven2)) - 0.5181347150259068,
            x2 * x3 - 40,
            x1 / x2 - 12,
            5 - x1 / x2,
            1.5 * x6 + (1.9 - x4),
            1.1 * x7 + (1.9 - x5),
            std::sqrt(q4 * q4 + 1.69e7) / (cube(x6) * 0.1) - 1300,
            std::sqrt(q5 * q5 + 1.575e8) / (cube(x7) * 0.1) - 1100};
}

// ---- RocketInjector, VehicleCrashworthiness ----------------------------------------

constexpr std::array<double, 4> rocket_a = {0, 1, 0.5913340911830963, 1};
// The arrays ending in a, b and c hold designs that give the first, second and third ideal value.
// ideal_point evaluates each one and takes only its own component, so no single design needs to
// reach all three.
constexpr std::array<double, 4> rocket_b = {1, 1, 1, 0};
constexpr std::array<double, 4> rocket_c = {0.92, 0, 0, 0};

constexpr std::array<double, 5> crash_a = {1, 1, 1, 1, 1};
// Each crash design is a corner of the box from 1 to 3. This one gives a second objective of about
// 6.1428.
constexpr std::array<double, 5> crash_b = {1, 3, 3, 1, 1};
constexpr std::array<double, 5> crash_c = {1, 1, 3, 3, 3};

constexpr std::array<double, 7> car_a = {0.5, 1.2257323232323225, 0.5, 1.2071108585858576, 0.875, 0.8841891204880524,
                                         0.4};
constexpr std::array<double, 7> car_b = {1.4459121001649258, 1.35, 1.5, 1.5, 1.1177963245197091, 0.4624154175188812,
                                         1.1147723703632886};
constexpr std::array<double, 7> car_c = {1.5, 1.35, 1.5, 0.8534320020669085, 2.625, 1.2, 1.2};

// Sits on two constraint boundaries: 193.86 / 32.31 = 6, and 0.7 * 15.72857 + 0.7 = 11.71. A
// change to either limit in constraint_values calls for new designs here.
constexpr std::array<double, 6> marine_a = {193.86, 32.31, 15.728571428571431, 11.71, 0.6808788240227183, 14};
constexpr std::array<double, 6> marine_b = {150.72642745981346, 25.121071243302243, 13.841434387783172,
                                            10.38900407144822, 0.75, 14};
constexpr std::array<double, 6> marine_c = {222.49, 32.31, 15.728571428571431, 11.71, 0.75, 18};

// ---- References --------------------------------------------------------------------

constexpr std::string_view deb_2000 =
    "K. Deb, A. Pratap and S. Moitra (2000). Mechanical component design for multiple objectives using elitist "
    "non-dominated sorting GA. Parallel Problem Solving from Nature (PPSN VI), LNCS 1917: 859-868.";
constexpr std::string_view deb_2000_url = "https://doi.org/10.1007/3-540-45356-3_84";

}  // namespace

// ---- TwoBarTruss -------------------------------------------------------------------

std::string_view TwoBarTruss::name() const { return "TwoBarTruss"; }
Real TwoBarTruss::bounds() const {
    // The areas may go down to 0 but y starts at 1, so a zero divisor in the stresses can only
    // come from an area.
    static constexpr std::array<Bound, 3> r = {{{0, 0.01}, {0, 0.01}, {1, 3}}};
    return table_bounds(r);
}
MultiFitness TwoBarTruss::evaluate(std::span<const double> x) const {
    // Comes first because the formulas index x without a check of their own.
    require_genes(name(), 3, x.size());
    const Point2 f = two_bar_objectives(x);
    // Reuses the stress already computed as the second objective; the limit is f2 <= 100000.
    return checked<2>(f, std::array<double, 1>{f[1] - 100000});
}
std::string_view TwoBarTruss::reference() const { return deb_2000; }
std::optional<std::string_view> TwoBarTruss::reference_url() const { return deb_2000_url; }
std::uint64_t TwoBarTruss::constraint_count() const { return 1; }
ConstraintValues TwoBarTruss::constraints(std::span<const double> x) const {
    require_genes(name(), 3, x.size());
    // Gives the signed distance to the limit, so a stress of 90000 is listed as -10000, where
    // evaluate would count no violation. The formula must stay the same as in evaluate.
    return {{two_bar_objectives(x)[1] - 100000}, {}};
}
std::optional<Point2> TwoBarTruss::ideal_point() const { return two_bar_ideal; }
std::optional<Point2> TwoBarTruss::nadir_point() const { return two_bar_nadir; }

std::optional<std::vector<Point2>> TwoBarTruss::optimal_front(std::uint64_t points) const {
    // The stress limit's hyperbola f1 f2 = 400, then the designs with both bars at the
    // limit, y from 2 to 3.
    const std::array<engineering::Curve, 2> curves = {
        [](double u) {
            // f2 runs from 100000 down to 8944.27, the value at y = 2 where the second curve takes
            // over.
            const double f2 = (-u) * 91055.72809000083 + 100000;
            return normalised({400 / f2, f2}, two_bar_ideal, two_bar_nadir);
        },
        [](double u) {
            // Here x2 stays at its upper bound 0.01, so f2 = 80 e / (0.01 y) = 8000 e / y. The
            // first area is chosen to give the same stress, and the two volumes add up to (y * y +
            // 4) / (80 e). At y = 2 this is (0.0447, 8944.27), the end of the first curve.
            const double y = u + 2, e = std::sqrt(y * y + 1);
            return normalised({(y * y + 4) / (e * 80), (e * 8000) / y}, two_bar_ideal, two_bar_nadir);
        }};
    // Neighbouring pieces meet in one point that both curves produce. Only the last piece is
    // marked closed, so the joint is not claimed twice.
    static constexpr std::array<bool, 2> closed = {false, true};
    return truss_front(curves, closed, points, two_bar_ideal, two_bar_nadir);
}

// ---- FourBarTruss ------------------------------------------------------------------

std::string_view FourBarTruss::name() const { return "FourBarTruss"; }
Real FourBarTruss::bounds() const {
    static constexpr std::array<Bound, 4> r = {{{1, 3}, {sqrt2, 3}, {sqrt2, 3}, {1, 3}}};
    return table_bounds(r);
}
MultiFitness FourBarTruss::evaluate(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    // The empty array leaves the violation at zero.
    return checked<2>(four_bar_objectives(x), std::array<double, 0>{});
}
std::string_view FourBarTruss::reference() const {
    return "W. Stadler and J. Dauer (1993). Multicriteria optimization in engineering: a tutorial and survey. In "
           "Structural Optimization: Status and Promise, Progress in Astronautics and Aeronautics 150, AIAA: 209-249.";
}
std::optional<std::string_view> FourBarTruss::reference_url() const {
    return "https://doi.org/10.2514/5.9781600866234.0209.0249";
}
std::uint64_t FourBarTruss::constraint_count() const { return 0; }
ConstraintValues FourBarTruss::constraints(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    // Both lists are empty, in line with a constraint count of 0.
    return {};
}
std::optional<Point2> FourBarTruss::ideal_point() const { return four_bar_ideal; }
std::optional<Point2> FourBarTruss::nadir_point() const { return four_bar_nadir; }

std::optional<std::vector<Point2>> FourBarTruss::optimal_front(std::uint64_t points) const {
    // One design rule along s in [1, 3 sqrt 2], in three pieces.
    const auto piece = [](double lo, double hi) -> engineering::Curve {
        return [lo, hi](double u) {
            const double s = (hi - lo) * u + lo;
            // Lowering f2 costs the least when the gain per unit of f1 is equal in all free
            // variables. Those gains go as 1 / x1^2, 2 / x2^2 and 2 / x4^2, so x1 = s / sqrt 2 and
            // x2 = x4 = s. A variable whose value would leave its bounds stays at the bound: below
            // s = sqrt 2 only x4 moves, above s = 3 only x1.
            const std::array<double, 4> design =
                s <= sqrt2 ? std::array<double, 4>{1, sqrt2, sqrt2, s}
                           : std::array<double, 4>{s / sqrt2, std::min(s, 3.0), sqrt2, std::min(s, 3.0)};
            return normalised(four_bar_objectives(design), four_bar_ideal, four_bar_nadir);
        };
    };
    // The breaks are where the rule bends: at sqrt 2 the variables x1 and x2 leave their lower
    // bounds, at 3 the variables x2 and x4 reach their upper ones, and at 3 sqrt 2 x1 reaches 3 as
    // well.
    const std::array<engineering::Curve, 3> curves = {piece(1, sqrt2), piece(sqrt2, 3), piece(3, 4.242640687119286)};
    static constexpr std::array<bool, 3> closed = {false, false, true};
    return truss_front(curves, closed, points, four_bar_ideal, four_bar_nadir);
}

// ---- MultiWeldedBeam ---------------------------------------------------------------

std::string_view MultiWeldedBeam::name() const { return "WeldedBeam"; }
Real MultiWeldedBeam::bounds() const {
    static constexpr std::array<Bound, 4> r = {{{0.125, 5}, {0.1, 10}, {0.1, 10}, {0.125, 5}}};
    return table_bounds(r);
}
MultiFitness MultiWeldedBeam::evaluate(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    return checked<2>(welded_objectives(x), welded_values(x));
}
std::string_view MultiWeldedBeam::reference() const { return deb_2000; }
std::optional<std::string_view> MultiWeldedBeam::reference_url() const { return deb_2000_url; }
std::uint64_t MultiWeldedBeam::constraint_count() const { return 4; }
ConstraintValues MultiWeldedBeam::constraints(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    return listed(welded_values(x));
}
std::optional<Point2> MultiWeldedBeam::ideal_point() const { return Point2{2.3811341168918188, 0.00043903999999999997}; }
std::optional<Point2> MultiWeldedBeam::nadir_point() const { return Point2{36.42124539246574, 0.01575916439153145}; }

// ---- DiscBrake ---------------------------------------------------------------------

std::string_view DiscBrake::name() const { return "DiscBrake"; }
// Static, so the bounds can be had without a problem object; bounds() passes the same table on.
Real DiscBrake::bounds_of() { return table_bounds(ranges); }
Real DiscBrake::bounds() const { return bounds_of(); }
MultiFitness DiscBrake::evaluate(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    // One call supplies both the objectives and the constraints, so the rounding and the shared
    // terms are worked out once.
    const Brake b = disc_brake(x);
    return checked<2>(b.f, b.g);
}
std::string_view DiscBrake::reference() const {
    return "A. Osyczka and S. Kundu (1995). A new method to solve generalized multicriteria optimization problems "
           "using the simple genetic algorithm. Structural Optimization 10(2): 94-99.";
}
std::optional<std::string_view> DiscBrake::reference_url() const { return references::osyczka_kundu_url; }
std::uint64_t DiscBrake::constraint_count() const { return 5; }
ConstraintValues DiscBrake::constraints(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    return listed(disc_brake(x).g);
}
// The first value belongs to x1 = 55, x2 = 75 and s = 2: D is 2600, and 1 * 2600 * 4.9e-5 =
// 0.1274.
std::optional<Point2> DiscBrake::ideal_point() const { return Point2{0.12739999999999999, 2.071040071040071}; }
// The first value belongs to x1 = 80, x2 = 110 and s = 11, the largest s the second constraint
// allows: D is 5700, and 10 * 5700 * 4.9e-5 = 2.793.
std::optional<Point2> DiscBrake::nadir_point() const { return Point2{2.793, 16.65492498369211}; }

// ---- MultiSpeedReducer -------------------------------------------------------------

namespace {
// The light end of the front. Its stress on x6 is at the limit of 1300, x1 / x2 is at its least
// value 5, and x5 = 1.1 * 5 + 1.9 = 7.4.
constexpr std::array<double, 7> reducer_a = {3.5, 0.7, 17, 7.3, 7.400000000000013, 3.168758048542292, 5.0};
// The end with the lowest stress: x6 is 3.9, which forces x4 up to 1.5 * 3.9 + 1.9 = 7.75, and x1
// / x2 is again 5.
constexpr std::array<double, 7> reducer_b = {3.5999999999999672, 0.7199999999999934, 28, 7.749999999999999,
                                             7.400000000000013, 3.9, 5.0};
}  // namespace

Point2 MultiSpeedReducer::objectives(std::span<const double> genes) {
    const std::array<double, 7> d = quorlane::problems::engineering::SpeedReducer::design(genes.data());
    const double x1 = d[0], x2 = d[1], x3 = d[2], x4 = d[3], x5 = d[4], x6 = d[5], x7 = d[6];
    const double f1 = 7.477 * (cube(x7) + cube(x6)) +
                      ((x6 * x6 + x7 * x7) * (-1.508 * x1) +
                       (((10 * x3) * x3) / 3 + 14.933 * x3 - 43.0934) * (((0.7854 * x1) * x2) * x2)) +
                      0.7854 * ((x5 * x7) * x7 + (x4 * x6) * x6);
    // The same stress that the tenth constraint limits, so the second objective is at most 1300
    // for a feasible design. Keep this expression and the one in reducer_values alike.
    const double q = (745 * x4) / (x2 * x3);
    return {f1, std::sqrt(q * q + 1.69e7) / (cube(x6) * 0.1)};
}

std::string_view MultiSpeedReducer::name() const { return "SpeedReducer"; }
Real MultiSpeedReducer::bounds_of() { return table_bounds(ranges); }
Real MultiSpeedReducer::bounds() const { return bounds_of(); }
MultiFitness MultiSpeedReducer::evaluate(std::span<const double> x) const {
    require_genes(name(), 7, x.size());
    return checked<2>(objectives(x), reducer_values(x));
}
std::string_view MultiSpeedReducer::reference() const {
    return "A. Kurpati, S. Azarm and J. Wu (2002). Constraint handling improvements for multiobjective genetic "
           "algorithms. Structural and Multidisciplinary Optimization 23(3): 204-213.";
}
std::optional<std::string_view> MultiSpeedReducer::reference_url() const {
    return "https://doi.org/10.1007/s00158-002-0178-2";
}
std::uint64_t MultiSpeedReducer::constraint_count() const { return 11; }
ConstraintValues MultiSpeedReducer::constraints(std::span<const double> x) const {
    require_genes(name(), 7, x.size());
    return listed(reducer_values(x));
}
std::optional<Point2> MultiSpeedReducer::ideal_point() const {
    // The two objectives pull apart: each end design is best in one and worst in the other. The
    // ideal point takes the good component of each end, and nadir_point takes the other two.
    return Point2{objectives(reducer_a)[0], objectives(reducer_b)[1]};
}
std::optional<Point2> MultiSpeedReducer::nadir_point() const {
    return Point2{objectives(reducer_b)[0], objectives(reducer_a)[1]};
}

// ---- MultiCarSideImpact ------------------------------------------------------------

Point<3> MultiCarSideImpact::objectives(std::span<const double> x) {
    // One set of ten responses feeds both functions: the eighth is the second objective, and the
    // mean of the last two is the third.
    const std::array<double, 10> r = quorlane::problems::engineering::CarSideImpact::responses(x.data());
    const double f1 = 1.98 + 4.9 * x[0] + 6.67 * x[1] + 6.98 * x[2] + 4.01 * x[3] + 1.78 * x[4] + 0.00001 * x[5] +
                      2.73 * x[6];
    // The same three responses are also limited to 4, 9.9 and 15.7 in constraint_values, so the
    // third objective is at most 12.8 for a feasible design.
    return {f1, r[7], (r[8] + r[9]) * 0.5};
}

std::array<double, 10> MultiCarSideImpact::constraint_values(std::span<const double> x) {
    // The limits are matched to the responses by position, so the order has to follow that of
    // CarSideImpact::responses.
    static constexpr std::array<double, 10> limit = {1, 0.32, 0.32, 0.32, 32, 32, 32, 4, 9.9, 15.7};
    std::array<double, 10> r = quorlane::problems::engineering::CarSideImpact::responses(x.data());
    // Each limit is subtracted in place, which turns a response into a value that is met at or
    // below zero.
    for (std::size_t i = 0; i < 10; ++i) r[i] = r[i] - limit[i];
    return r;
}

std::string_view MultiCarSideImpact::name() const { return "CarSideImpact"; }
// Shares the bounds of the single-objective problem, whose responses are used here.
Real MultiCarSideImpact::bounds() const { return quorlane::problems::engineering::CarSideImpact::bounds(); }
MultiFitness MultiCarSideImpact::evaluate(std::span<const double> x) const {
    require_genes(name(), 7, x.size());
    return checked<3>(objectives(x), constraint_values(x));
}
std::string_view MultiCarSideImpact::reference() const {
    return "H. Jain and K. Deb (2014). An evolutionary many-objective optimization algorithm using reference-point "
           "based nondominated sorting approach, part II: handling constraints and extending to an adaptive approach. "
           "IEEE Transactions on Evolutionary Computation 18(4): 602-622.";
}
std::optional<std::string_view> MultiCarSideImpact::reference_url() const { return references::nsga3_part2_url; }
std::uint64_t MultiCarSideImpact::constraint_count() const { return 10; }
ConstraintValues MultiCarSideImpact::constraints(std::span<const double> x) const {
    require_genes(name(), 7, x.size());
    return listed(constraint_values(x));
}
std::optional<Point<3>> MultiCarSideImpact::ideal_point() const {
    return Point<3>{objectives(car_a)[0], objectives(car_b)[1], objectives(car_c)[2]};
}

// ---- RocketInjector ----------------------------------------------------------------

Point<3> RocketInjector::objectives(std::span<const double> x) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3];
    // A full quadratic in the four genes: the constant, the linear terms, then squares and
    // products.
    const double f1 = 0.692 + 0.477 * x1 + -0.687 * x2 + -0.08 * x3 + -0.065 * x4 + (-0.167 * x1) * x1 +
                      (-0.0129 * x2) * x1 + (0.0796 * x2) * x2 + (-0.0634 * x3) * x1 + (-0.0257 * x3) * x2 +
                      (0.0877 * x3) * x3 + (-0.0521 * x4) * x1 + (0.00156 * x4) * x2 + (0.00198 * x4) * x3 +
                      (0.0184 * x4) * x4;
    // The only one of the three with cubic terms, such as x2 x1 x1, besides its quadratic part.
    const double f2 = 0.37 + -0.205 * x1 + 0.0307 * x2 + 0.108 * x3 + 1.019 * x4 + (-0.135 * x1) * x1 +
                      (0.0141 * x2) * x1 + (0.0998 * x2) * x2 + (0.208 * x3) * x1 + (-0.0301 * x3) * x2 +
                      (-0.226 * x3) * x3 + (0.353 * x4) * x1 + (-0.0497 * x4) * x3 + (-0.423 * x4) * x4 +
                      ((0.202 * x2) * x1) * x1 + ((-0.281 * x3) * x1) * x1 + ((-0.342 * x2) * x2) * x1 +
                      ((-0.245 * x2) * x2) * x3 + ((0.281 * x3) * x3) * x2 + ((-0.184 * x4) * x4) * x1 +
                      ((-0.281 * x2) * x1) * x3;
    const double f3 = 0.153 + -0.322 * x1 + 0.396 * x2 + 0.424 * x3 + 0.0226 * x4 + (0.175 * x1) * x1 +
                      (0.0185 * x2) * x1 + (-0.0701 * x2) * x2 + (-0.251 * x3) * x1 + (0.179 * x3) * x2 +
                      (0.015 * x3) * x3 + (0.0134 * x4) * x1 + (0.0296 * x4) * x2 + (0.0752 * x4) * x3 +
                      (0.0192 * x4) * x4;
    return {f1, f2, f3};
}

std::string_view RocketInjector::name() const { return "RocketInjector"; }
Real RocketInjector::bounds() const { return unit_bounds(4); }
MultiFitness RocketInjector::evaluate(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    return checked<3>(objectives(x), std::array<double, 0>{});
}
std::string_view RocketInjector::reference() const {
    return "R. Vaidyanathan, K. Tucker, N. Papila and W. Shyy (2003). CFD-based design optimization for single "
           "element rocket injector. 41st AIAA Aerospace Sciences Meeting, AIAA paper 2003-296.";
}
std::optional<std::string_view> RocketInjector::reference_url() const { return "https://doi.org/10.2514/6.2003-296"; }
std::uint64_t RocketInjector::constraint_count() const { return 0; }
ConstraintValues RocketInjector::constraints(std::span<const double> x) const {
    require_genes(name(), 4, x.size());
    return {};
}
std::optional<Point<3>> RocketInjector::ideal_point() const {
    // The designs are partly inside the box. At x2 = x4 = 1 and x1 = 0 the slope of f1 in x3
    // vanishes at 0.10372 / 0.1754 = 0.5913, the third entry of rocket_a; with the other genes at
    // 0, f3 is lowest in x1 at 0.322 / 0.35 = 0.92.
    return Point<3>{objectives(rocket_a)[0], objectives(rocket_b)[1], objectives(rocket_c)[2]};
}

// ---- VehicleCrashworthiness --------------------------------------------------------

Point<3> VehicleCrashworthiness::objectives(std::span<const double> x) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4];
    // Linear with positive slopes, so its least value is at the corner where each gene is 1:
    // 1640.2823 + 21.4255 = 1661.7078.
    const double f1 = 1640.2823 + 2.3573285 * x1 + 2.3220035 * x2 + 4.5688768 * x3 + 7.7213633 * x4 + 4.4559504 * x5;
    const double f2 = 6.5856 + 1.15 * x1 + -1.0427 * x2 + 0.9738 * x3 + 0.8364 * x4 + (-0.3695 * x1) * x4 +
                      (0.0861 * x1) * x5 + (0.3628 * x2) * x4 + (-0.1106 * x1) * x1 + (-0.3437 * x3) * x3 +
                      (0.1764 * x4) * x4;
    const double f3 = -0.0551 + 0.0181 * x1 + 0.1024 * x2 + 0.0421 * x3 + (-0.0073 * x1) * x2 + (0.024 * x2) * x3 +
                      (-0.0118 * x2) * x4 + (-0.0204 * x3) * x4 + (-0.008 * x3) * x5 + (-0.0241 * x2) * x2 +
                      (0.0109 * x4) * x4;
    return {f1, f2, f3};
}

std::string_view VehicleCrashworthiness::name() const { return "VehicleCrashworthiness"; }
Real VehicleCrashworthiness::bounds() const {
    // The range is fixed and valid, so a failure here is a programming error; it is checked before
    // the value is taken out.
    auto real = Real::create(Bound{1.0, 3.0}, 5);
    QUORLANE_ENSURE(real.has_value(), "valid bounds");
    // The dereferenced result is not a plain local variable, so without std::move the return would
    // not move it.
    return std::move(*real);
}
MultiFitness VehicleCrashworthiness::evaluate(std::span<const double> x) const {
    require_genes(name(), 5, x.size());
    return checked<3>(objectives(x), std::array<double, 0>{});
}
std::string_view VehicleCrashworthiness::reference() const {
    return "X. Liao, Q. Li, X. Yang, W. Zhang and W. Li (2008). Multiobjective optimization for crash safety design "
           "of vehicles using stepwise regression model. Structural and Multidisciplinary Optimization 35(6): "
           "561-569.";
}
std::optional<std::string_view> VehicleCrashworthiness::reference_url() const {
    return "https://doi.org/10.1007/s00158-007-0163-x";
}
std::uint64_t VehicleCrashworthiness::constraint_count() const { return 0; }
ConstraintValues VehicleCrashworthiness::constraints(std::span<const double> x) const {
    require_genes(name(), 5, x.size());
    return {};
}
std::optional<Point<3>> VehicleCrashworthiness::ideal_point() const {
    return Point<3>{objectives(crash_a)[0], objectives(crash_b)[1], objectives(crash_c)[2]};
}

// ---- MarineDesign ------------------------------------------------------------------

std::array<double, 6> MarineDesign::ship_model(std::span<const double> x) {
    const double L = x[0], B = x[1], D = x[2], T = x[3], CB = x[4], Vk = x[5];
    const double displacement = 1.025 * L * B * T * CB;
    // Grows with Vk and falls with L. Over the bounds its highest value is at Vk = 18 and L = 150,
    // about 0.241, below the limit of 0.32.
    const double fn = (0.5144 * Vk) / std::sqrt(9.8065 * L);
    const double a = -8105.61 * CB + 4977.06 * CB * CB + 4456.51;
    const double b = 12817 * CB - 10847.2 * CB * CB - 6960.32;
    // The coefficient b is negative for CB from 0.63 to 0.75, so the divisor shrinks as fn grows
    // and the power climbs faster than the cube of Vk. At CB = 0.75 and fn = 0.241 the divisor is
    // still about 344.
    const double power = (math::pow(displacement, 0.6666666666666666) * ((Vk * Vk) * Vk)) / (b * fn + a);
    const double ws = 0.034 * math::pow(L, 1.7) * math::pow(B, 0.7) * math::pow(D, 0.4) * std::sqrt(CB);
    const double wo = math::pow(L, 0.8) * math::pow(B, 0.6) * math::pow(D, 0.3) * math::pow(CB, 0.1);
    const double wm = 0.17 * math::pow(power, 0.9);
    const double w = ws + wo + wm;
    // What is left of the displacement after the three weights. The root further down needs it to
    // be at least zero and would give NaN otherwise.
    const double dwt = displacement - w;
    const double c = (0.19 * power * 24) / 1000 + 0.2;
    const double s = 5000 / (Vk * 24);
    const double dc = dwt - (5 + s) * c - (std::sqrt(dwt) + std::sqrt(dwt));
    // r falls as dc grows, so freight = r * dc levels off: for very large dc it approaches 350 *
    // 4000 = 1.4 million.
    const double r = 350 / ((dc / 8000 + 0.5) * 2 + s);
    const double ship = 1.3 * (3500 * wo + 2000 * math::pow(ws, 0.85) + 2400 * math::pow(power, 0.8));
    const double cost = 40000 * math::pow(dwt, 0.3) + 0.2 * ship + (6.3 * math::pow(dwt, 0.8) + c * 1.05 * s * 100) * r;
    const double freight = r * dc;
    const double gm = ((0.085 * CB - 0.002) * B * B) / (T * CB) + 0.53 * T - (0.52 * D + 1);
    // The callers pick these by position, so a change of order must be carried into
    // constraint_values and marine_objectives.
    return {fn, w, dwt, cost, freight, gm};
}

// Runs the ship model again instead of taking its result, so evaluate computes the model once for
// the objectives and once here.
std::array<double, 9> MarineDesign::constraint_values(std::span<const double> x) {
    const std::array<double, 6> m = ship_model(x);
    const double L = x[0], B = x[1], D = x[2], T = x[3];
    const double dwt = m[2];
    // Ratio limits are written as a difference that is met at or below zero: L = 150 and B = 20
    // give 6 - 7.5 = -1.5.
    return {6 - L / B,
            L / D - 15,
            L / T - 19,
            T - 0.45 * math::pow(dwt, 0.31),
            T - (0.7 * D + 0.7),
            25000 - dwt,
            dwt - 500000,
            m[0] - 0.32,
            0.07 * B - m[5]};
}

namespace {
// The objectives are cost per unit of freight, total weight and freight. Freight should be large,
// so its sign is turned; 0 - m[4] also gives a plain zero where a bare minus would give -0.0.
Point<3> marine_objectives(std::span<const double> x) {
    const std::array<double, 6> m = MarineDesign::ship_model(x);
    return {m[3] / m[4], m[1], 0 - m[4]};
}
}  // namespace

std::string_view MarineDesign::name() const { return "MarineDesign"; }
Real MarineDesign::bounds() const {
    static constexpr std::array<Bound, 6> r = {
        {{150, 274.32}, {20, 32.31}, {10, 25}, {8, 11.71}, {0.63, 0.75}, {14, 18}}};
    return table_bounds(r);
}
MultiFitness MarineDesign::evaluate(std::span<const double> x) const {
    require_genes(name(), 6, x.size());
    return checked<3>(marine_objectives(x), constraint_values(x));
}
std::string_view MarineDesign::reference() const {
    return "M. G. Parsons and R. L. Scott (2004). Formulation of multicriterion design optimization problems for "
           "solution with scalar numerical optimization methods. Journal of Ship Research 48(1): 61-76.";
}
std::optional<std::string_view> MarineDesign::reference_url() const {
    return "https://doi.org/10.5957/jsr.2004.48.1.61";
}
std::uint64_t MarineDesign::constraint_count() const { return 9; }
ConstraintValues MarineDesign::constraints(std::span<const double> x) const {
    require_genes(name(), 6, x.size());
    return listed(constraint_values(x));
}
std::optional<Point<3>> MarineDesign::ideal_point() const {
    return Point<3>{marine_objectives(marine_a)[0], marine_objectives(marine_b)[1], marine_objectives(marine_c)[2]};
}

// ---- WaterResourcePlanning ---------------------------------------------------------

Point<5> WaterResourcePlanning::objectives(std::span<const double> x) {
    const double x1 = x[0], x2 = x[1], x3 = x[2];
    // The product sits in a divisor, here and in the constraints. Within the bounds it is at least
    // 0.0001.
    const double p = x1 * x2;
    return {(x2 + x3) * 106780.37 + 61704.67,
            3000 * x1,
            (699747300 * x2) / math::pow(137.34, 0.65),
            math::exp((9.9 * x3 - 39.75 * x2) + 2.74) * 572250,
            (x3 * 4940 + 1.39 / p - 80) * 25};
}

// All but the sixth divide by p, so for those a larger product x1 x2 only adds slack. All seven
// grow with x3, one more reason to keep x3 low.
std::array<double, 7> WaterResourcePlanning::constraint_values(std::span<const double> x) {
    const double x3 = x[2];
    const double p = x[0] * x[1];
    return {4.94 * x3 + 0.00139 / p - 0.08 - 1,
            1.082 * x3 + 0.000306 / p - 0.0986 - 1,
            49408.24 * x3 + 12.307 / p + 4051.02 - 50000,
            8046.33 * x3 + 2.098 / p - 696.71 - 16000,
            7883.39 * x3 + 2.138 / p - 705.04 - 10000,
            1721.26 * x3 + 0.417 * p - 136.54 - 2000,
            631.13 * x3 + 0.164 / p - 54.48 - 550};
}

double WaterResourcePlanning::min_feasible_x1(double x2) {
    double y = kappa / x2;
    for (;;) {
        // The first constraint with 4.94 * 0.01 already worked out. The terms are added in a
        // matching order, so a value that passes here passes in constraint_values too.
        const double test = 0.00139 / (x2 * y) + 0.049400000000000006 - 0.08 - 1;
        // Negating the comparison also ends the loop on NaN, and the second test ends it once y is
        // infinite, as for x2 = 0.
        if (!(test > 0) || !std::isfinite(y)) return y;
        // Moves up by one representable number at a time, so the result overshoots the boundary by
        // as little as possible.
        y = std::nextafter(y, std::numeric_limits<double>::infinity());
    }
}

std::string_view WaterResourcePlanning::name() const { return "WaterResourcePlanning"; }
Real WaterResourcePlanning::bounds() const {
    static constexpr std::array<Bound, 3> r = {{{0.01, 0.45}, {0.01, 0.1}, {0.01, 0.1}}};
    return table_bounds(r);
}
MultiFitness WaterResourcePlanning::evaluate(std::span<const double> x) const {
    require_genes(name(), 3, x.size());
    return checked<5>(objectives(x), constraint_values(x));
}
std::string_view WaterResourcePlanning::reference() const {
    return "R. Musselman and J. Talavage (1980). A tradeoff cut approach to multiple objective optimization. "
           "Operations Research 28(6): 1424-1435.";
}
std::optional<std::string_view> WaterResourcePlanning::reference_url() const {
    return "https://doi.org/10.1287/opre.28.6.1424";
}
std::uint64_t WaterResourcePlanning::constraint_count() const { return 7; }
ConstraintValues WaterResourcePlanning::constraints(std::span<const double> x) const {
    require_genes(name(), 3, x.size());
    return listed(constraint_values(x));
}

namespace {
// x3 is held at its lower bound 0.01: the first, fourth and fifth objectives grow with it, and the
// other two do not depend on it.
Point<5> wrp_at(double x1, double x2) { return WaterResourcePlanning::objectives(std::array<double, 3>{x1, x2, 0.01}); }
}  // namespace

std::optional<Point<5>> WaterResourcePlanning::ideal_point() const {
    // Each component is taken where it is lowest: the first and third at the smallest x2, the
    // second at the smallest feasible x1, the fourth at the largest x2, and the fifth at the
    // largest product. The first is 0.02 * 106780.37 + 61704.67 = 63840.28.
    return Point<5>{wrp_at(0.45, 0.01)[0], wrp_at(min_feasible_x1(0.1), 0.1)[1], wrp_at(0.45, 0.01)[2],
                    wrp_at(0.45, 0.1)[3], wrp_at(0.45, 0.1)[4]};
}

std::optional<Point<5>> WaterResourcePlanning::nadir_point() const {
    // The largest x1 and x2 are worst for the first three objectives; the second is 3000 * 0.45 =
    // 1350.
    const Point<5> corner = wrp_at(0.45, 0.1);
    // The last two are worst on the boundary of the first constraint. There 1.39 / p is about
    // 1030.6, so the fifth objective is (49.4 + 1030.6 - 80) * 25, about 25000.
    return Point<5>{corner[0], corner[1], corner[2], wrp_at(min_feasible_x1(0.01), 0.01)[3],
                    wrp_at(min_feasible_x1(0.1), 0.1)[4]};
}

std::optional<std::vector<Point<5>>> WaterResourcePlanning::optimal_front(std::uint64_t points) const {
    // The grid designs of resolution k whose product x1 x2 reaches kappa, then k points
    // on the first constraint's boundary. The resolution is the first whose count
    // reaches the asked number; x2 rises with l, so the kept designs of a row are a
    // suffix found by bisection.
    const auto grid_x1 = [](std::uint64_t j, double b) { return (static_cast<double>(j) * 0.44) / b + 0.01; };
    const auto grid_x2 = [](std::uint64_t l, double b) { return (static_cast<double>(l) * 0.09) / b + 0.01; };
    // Bisects for the first index in the row whose product reaches kappa. It returns k if no
    // design does, so the row then adds nothing to the count.
    const auto first_kept = [&](double x1, std::uint64_t k, double b) {
        std::uint64_t lo = 0, hi = k;
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (x1 * grid_x2(mid, b) >= kappa) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    // Starts at 2 because the grid divides by b = k - 1, which would be zero for a single point.
    std::uint64_t k = 2;
    for (;; ++k) {
        const double b = static_cast<double>(k - 1);
        // The k boundary points are certain, so the count starts there. It is therefore at least
        // k, which also guarantees that the search ends.
        std::uint64_t count = k;
        // Stops adding rows as soon as the request is met. The count is then only a lower bound,
        // good for the comparison but not for sizing the result.
        for (std::uint64_t j = 0; j < k && count < points; ++j) count += k - first_kept(grid_x1(j, b), k, b);
        if (count >= points) break;
    }
    const double b = static_cast<double>(k - 1);
    // The whole grid of the chosen resolution is returned without trimming, so the front can hold
    // more points than asked for. A request for 0 points still gets the set for k = 2.
    std::vector<Point<5>> front;
    for (std::uint64_t j = 0; j < k; ++j) {
        const double x1 = grid_x1(j, b);
        for (std::uint64_t l = 0; l < k; ++l) {
            const double x2 = grid_x2(l, b);
            // The same product and comparison as in first_kept, so the designs stored here are the
            // ones that were counted.
            if (x1 * x2 >= kappa) front.push_back(wrp_at(x1, x2));
        }
    }
    for (std::uint64_t l = 0; l < k; ++l) {
        // Runs from 0.1 at l = 0 down to about 0.01 at l = k - 1, so the required x1 rises along
        // the boundary.
        const double x2 = (static_cast<double>(l) * -0.09) / b + 0.1;
        front.push_back(wrp_at(min_feasible_x1(x2), x2));
    }
    return front;
}

}  // namespace quorlane::multi::problems
