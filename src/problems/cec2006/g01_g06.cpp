// G01 to G06. Sums and products run left to right in the order written, and a power
// is formed before its coefficient multiplies it.

#include "problems/cec2006/g01_g06.hpp"

#include <array>
#include <cmath>

#include "math/portable.hpp"
#include "problems/cec2006/member_impl.hpp"
#include "problems/cec2006/support.hpp"

namespace quorlane::problems::cec2006 {

// ---- G01 -------------------------------------------------------------------------

std::span<const Bound> G01::ranges() {
    // Genes 9 to 11 may run to 100, but the constraints hold them far lower: g[6] gives x[9] <= 2
    // * x[3] + x[4], at most 3 with those genes in 0 to 1.
    static constexpr std::array<Bound, 13> r = {{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},
                                                 {0, 1}, {0, 100}, {0, 100}, {0, 100}, {0, 1}}};
    return r;
}

double G01::evaluate(const double* x, double* g, double*) {
    // Each g entry is written so that a value of 0 or less means the constraint holds; the other
    // problems here keep the same sign.
    g[0] = 2 * x[0] + 2 * x[1] + x[9] + x[10] - 10;
    g[1] = 2 * x[0] + 2 * x[2] + x[9] + x[11] - 10;
    g[2] = 2 * x[1] + 2 * x[2] + x[10] + x[11] - 10;
    g[3] = -8 * x[0] + x[9];
    g[4] = -8 * x[1] + x[10];
    g[5] = -8 * x[2] + x[11];
    g[6] = -2 * x[3] - x[4] + x[9];
    g[7] = -2 * x[5] - x[6] + x[10];
    g[8] = -2 * x[7] - x[8] + x[11];
    const double linear = x[0] + x[1] + x[2] + x[3];
    const double squares = sq(x[0]) + sq(x[1]) + sq(x[2]) + sq(x[3]);
    const double rest = x[4] + x[5] + x[6] + x[7] + x[8] + x[9] + x[10] + x[11] + x[12];
    return 5 * linear - 5 * squares - rest;
}

std::optional<Optimum> G01::optimum(double) {
    // Worked through evaluate: linear and squares are both 4 and cancel, and rest is 5 + 9 + 1 =
    // 15, which leaves -15. The first three constraints come to 2 + 2 + 3 + 3 - 10 = 0, so they
    // are met exactly.
    return one_solution(-15.0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 1}, true);
}

// ---- G02 -------------------------------------------------------------------------

std::span<const Bound> G02::ranges() {
    // The lower bound is not 0 because evaluate divides by the root of a sum of squares. 1.5e-154
    // squared is 2.25e-308, just above the smallest normal double, so that sum stays positive even
    // with every gene at its lower bound.
    static constexpr std::array<Bound, 20> r = same_range<20>(1.5e-154, 10.0);
    return r;
}

double G02::evaluate(const double* x, double* g, double*) {
    double s = 0.0;
    double p = 1.0;
    double d = 0.0;
    double product = 1.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < 20; ++i) {
        const double c = math::cos(x[i]);
        s = s + sq(c) * sq(c);
        p = p * (c * c);
        // The weight is the gene's position counted from 1: a third gene of 2 adds (3 * 2) * 2 =
        // 12. The brackets fix the rounding order, so regrouping can change the last bits.
        d = d + (static_cast<double>(i + 1) * x[i]) * x[i];
        product = product * x[i];
        sum = sum + x[i];
    }
    // Feasible points need a gene product of at least 0.75 and a gene sum of at most 150.
    g[0] = 0.75 - product;
    g[1] = sum - 150;
    const double q = (s - 2 * p) / std::sqrt(d);
    return -std::fabs(q);
}

std::optional<Optimum> G02::optimum(double) {
    return one_solution(-0.80361910412559,
                        {3.16246061572185,  3.12833142812967,  3.09479212988791,  3.06145059523469,
                         3.02792915885555,  2.9938260670173,   2.95866871765285,  2.9218422731245,
                         0.49482511456933,  0.4883571100549,   0.48231642711865,  0.47664475092742,
                         0.47129550835493,  0.46623099264167,  0.46142004984199,  0.45683664767217,
                         0.45245876903267,  0.44826762241853,  0.4442470095876,   0.44038285956317},
                        false);
}

// ---- G03 -------------------------------------------------------------------------

std::span<const Bound> G03::ranges() {
    static constexpr std::array<Bound, 10> r = same_range<10>(0.0, 1.0);
    return r;
}

double G03::evaluate(const double* x, double*, double* h) {
    // -(sqrt 10)^10 as stored: one unit above -100000 in magnitude.
    constexpr double k = -100000.0000000001;
    // Both accumulators start from gene 0, so the loop begins at 1; starting it at 0 would count
    // that gene twice.
    double product = x[0];
    double squares = sq(x[0]);
    for (std::size_t i = 1; i < 10; ++i) {
        product = product * x[i];
        squares = squares + sq(x[i]);
    }
    h[0] = squares - 1;
    return product * k;
}

// The optimum of the relaxed problem: the product is largest with every gene equal
// and the squares summing to 1 + t.
std::optional<Optimum> G03::optimum(double tolerance) {
    const double t = relaxation(tolerance);
    // Ten equal squares of (1 + t) / 10 use up the whole relaxed sum. Their product is ((1 + t) /
    // 10)^5, and the factor of about -100000 turns it into -(1 + t)^5. With t = 0.0001 that is
    // about -1.0005, slightly better than the -1 of the exact equality.
    const double gene = std::sqrt((1 + t) / 10);
    return one_solution(-math::pow(1 + t, 5.0), std::vector<double>(10, gene), true);
}

// ---- G04 -------------------------------------------------------------------------

std::span<const Bound> G04::ranges() {
    static constexpr std::array<Bound, 5> r = {{{78, 102}, {33, 45}, {27, 45}, {27, 45}, {27, 45}}};
    return r;
}

double G04::evaluate(const double* x, double* g, double*) {
    const double u = 85.334407 + 0.0056858 * x[1] * x[4] + 0.0006262 * x[0] * x[3] - 0.0022053 * x[2] * x[4];
    const double v = 80.51249 + 0.0071317 * x[1] * x[4] + 0.0029955 * x[0] * x[1] + 0.0021813 * x[2] * x[2];
    const double w = 9.300961 + 0.0047026 * x[2] * x[4] + 0.0012547 * x[0] * x[2] + 0.0019085 * x[2] * x[3];
    // Three quantities are each held between two limits, one constraint per side: u in 0 to 92, v
    // in 90 to 110 and w in 20 to 25. At the stored optimum u is about 92 and w about 20, so g[0]
    // and g[5] are close to 0.
    g[0] = u - 92;
    g[1] = -u;
    g[2] = v - 110;
    g[3] = 90 - v;
    g[4] = w - 25;
    g[5] = 20 - w;
    return 0.8356891 * x[0] * x[4] + 5.3578547 * x[2] * x[2] + 37.293239 * x[0] - 40792.141;
}

std::optional<Optimum> G04::optimum(double) {
    return one_solution(-30665.53867178332, {78, 33, 29.9952560256816, 45, 36.77581290578821}, true);
}

// ---- G05 -------------------------------------------------------------------------

std::span<const Bound> G05::ranges() {
    static constexpr std::array<Bound, 4> r = {{{0, 1200}, {0, 1200}, {-0.55, 0.55}, {-0.55, 0.55}}};
    return r;
}

double G05::evaluate(const double* x, double* g, double* h) {
    constexpr double c = 6.666666666666666e-07;  // 0.000002 / 3 as stored
    // The pair keeps the two angles within 0.55 of each other. The stored point has a difference
    // of about 0.515, so both hold with room to spare.
    g[0] = x[2] - x[3] - 0.55;
    g[1] = x[3] - x[2] - 0.55;
    // The first two equalities tie x[0] and x[1] to the angles. At the stored point h[0] is about
    // -360.6 + 145.7 + 894.8 - 679.9, which is close to 0.
    h[0] = math::sin(-x[2] - 0.25) * 1000 + math::sin(-x[3] - 0.25) * 1000 + 894.8 - x[0];
    h[1] = math::sin(x[2] - 0.25) * 1000 + math::sin(x[2] - x[3] - 0.25) * 1000 + 894.8 - x[1];
    h[2] = math::sin(x[3] - 0.25) * 1000 + math::sin(x[3] - x[2] - 0.25) * 1000 + 1294.8;
    return 3 * x[0] + 0.000001 * cube(x[0]) + 2 * x[1] + c * cube(x[1]);
}

// The stored best point belongs to the default tolerance; its equalities sit just
// inside it, so no other tolerance has a record.
std::optional<Optimum> G05::optimum(double tolerance) {
    // An exact comparison on purpose: even a slightly different tolerance gets no optimum.
    if (tolerance != default_tolerance) return std::nullopt;
    return one_solution(5126.4967140071,
                        {679.9451482970287, 1026.066976000047, 0.11887636909441043, -0.39623348521517826}, false);
}

// ---- G06 -------------------------------------------------------------------------

std::span<const Bound> G06::ranges() {
    static constexpr std::array<Bound, 2> r = {{{13, 100}, {0, 100}}};
    return r;
}

double G06::evaluate(const double* x, double* g, double*) {
    // The feasible region is a thin sliver: outside the circle of radius 10 around (5, 5) and
    // inside the circle of radius 9.1 around (6, 5), as 9.1 squared is 82.81.
    g[0] = -sq(x[0] - 5) - sq(x[1] - 5) + 100;
    g[1] = sq(x[0] - 6) + sq(x[1] - 5) - 82.81;
    return cube(x[0] - 10) + cube(x[1] - 20);
}

std::optional<Optimum> G06::optimum(double) {
    // This point is where the two circles cross, so both constraints are about 0: 82.719 + 17.281
    // = 100 for the first and 65.529 + 17.281 = 82.81 for the second.
    return one_solution(-6961.81387558015, {14.095, 0.8429607892154796}, true);
}

// The header declares these as extern templates, so the Member code for each formula is generated
// here. A new formula type needs its line in both places.
template class Member<G01>;
template class Member<G02>;
template class Member<G03>;
template class Member<G04>;
template class Member<G05>;
template class Member<G06>;

}  // namespace quorlane::problems::cec2006
