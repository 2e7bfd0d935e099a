// Constraint values and violations at points inside the bounds, most of them
// infeasible, against the textbook formulas written out again independently (library
// math, 1-based genes, other groupings), and the rules of the violation sum.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "constrained/constrained_test_support.hpp"
#include "problems/cec2006/member.hpp"
#include "problems/violation.hpp"

namespace quorlane::problems::violations_test {
namespace {

using test_support::build;
using test_support::TestRandom;

// The constraint values of one point as the formulas here give them. An inequality in g is met at
// 0 or below, an equality in h at 0. Position matters: the first test compares entry k with entry
// k of the library's lists, so a formula has to list its constraints in the library's order and
// leave a list empty when the problem has none of that kind.
struct Values {
    std::vector<double> g;
    std::vector<double> h;
};
using Formula = std::function<Values(const std::vector<double>&)>;

// Squares and cubes go through std::pow, which keeps the arithmetic here apart from a plain
// product.
double p2(double v) { return std::pow(v, 2); }
double p3(double v) { return std::pow(v, 3); }

// The textbook forms. X(i) is gene i counted from 1.
#define X(i) x[(i) - 1]

// Three shared limits of 10, then six bounds that tie x10 to x12 to the earlier genes. With x1 =
// x2 = 1 and x10 = x11 = 3 the first value is 4 + 6 - 10 = 0, just met.
Values g01(const std::vector<double>& x) {
    return {{2 * (X(1) + X(2)) + X(10) + X(11) - 10, 2 * (X(1) + X(3)) + X(10) + X(12) - 10,
             2 * (X(2) + X(3)) + X(11) + X(12) - 10, X(10) - 8 * X(1), X(11) - 8 * X(2), X(12) - 8 * X(3),
             X(10) - 2 * X(4) - X(5), X(11) - 2 * X(6) - X(7), X(12) - 2 * X(8) - X(9)},
            {}};
}
Values g02(const std::vector<double>& x) {
    double prod = 1, sum = 0;
    // The comma operator puts both updates in the loop body, so one pass gives product and sum.
    for (double v : x) prod *= v, sum += v;
    // The limit on the sum is fixed at 7.5 * 20 = 150, so this form holds for 20 genes and no
    // other length. The product has to reach 0.75.
    return {{0.75 - prod, sum - 7.5 * 20}, {}};
}
// Takes its length from x, so it fits any number of genes: the squares have to add up to 1.
Values g03(const std::vector<double>& x) {
    double s = 0;
    for (double v : x) s += v * v;
    return {{}, {s - 1}};
}
// Three quantities with a lower and an upper limit apiece give six values: u within 0 to 92, v
// within 90 to 110, w within 20 to 25. At u = 95 the first pair is 3 and -95, so at most one side
// of a range can be broken at a time.
Values g04(const std::vector<double>& x) {
    const double u = 85.334407 + 0.0056858 * (X(2) * X(5)) + 0.0006262 * (X(1) * X(4)) - 0.0022053 * (X(3) * X(5));
    const double v = 80.51249 + 0.0071317 * (X(2) * X(5)) + 0.0029955 * (X(1) * X(2)) + 0.0021813 * p2(X(3));
    const double w = 9.300961 + 0.0047026 * (X(3) * X(5)) + 0.0012547 * (X(1) * X(3)) + 0.0019085 * (X(3) * X(4));
    return {{u - 92, -u, v - 110, 90 - v, w - 25, 20 - w}, {}};
}
// The two inequalities together say that x3 and x4 differ by at most 0.55. The third equality has
// no x1 or x2 in it, so it ties x3 and x4 to each other, and the first two then fix x1 and x2.
Values g05(const std::vector<double>& x) {
    return {{-X(4) + X(3) - 0.55, -X(3) + X(4) - 0.55},
            {1000 * (std::sin(-X(3) - 0.25) + std::sin(-X(4) - 0.25)) + 894.8 - X(1),
             1000 * (std::sin(X(3) - 0.25) + std::sin(X(3) - X(4) - 0.25)) + 894.8 - X(2),
             1000 * (std::sin(X(4) - 0.25) + std::sin(X(4) - X(3) - 0.25)) + 1294.8}};
}
// The point must lie outside the circle of radius 10 around (5, 5) and inside the one of radius
// 9.1 around (6, 5), since 9.1 * 9.1 = 82.81. What is left between them is a thin sliver, so a
// random point nearly always breaks one of the two.
Values g06(const std::vector<double>& x) {
    return {{100 - p2(X(1) - 5) - p2(X(2) - 5), p2(X(1) - 6) + p2(X(2) - 5) - 82.81}, {}};
}
Values g07(const std::vector<double>& x) {
    return {{4 * X(1) + 5 * X(2) - 3 * X(7) + 9 * X(8) - 105, 10 * X(1) - 8 * X(2) - 17 * X(7) + 2 * X(8),
             -8 * X(1) + 2 * X(2) + 5 * X(9) - 2 * X(10) - 12,
             3 * p2(X(1) - 2) + 4 * p2(X(2) - 3) + 2 * p2(X(3)) - 7 * X(4) - 120,
             5 * p2(X(1)) + 8 * X(2) + p2(X(3) - 6) - 2 * X(4) - 40,
             p2(X(1)) + 2 * p2(X(2) - 2) - 2 * X(1) * X(2) + 14 * X(5) - 6 * X(6),
             0.5 * p2(X(1) - 8) + 2 * p2(X(2) - 4) + 3 * p2(X(5)) - X(6) - 30,
             -3 * X(1) + 6 * X(2) + 12 * p2(X(9) - 8) - 7 * X(10)},
            {}};
}
// At (0, 0) the values are 0 - 0 + 1 = 1 and 1 - 0 + 16 = 17, so both are broken there.
Values g08(const std::vector<double>& x) { return {{p2(X(1)) - X(2) + 1, 1 - X(1) + p2(X(2) - 4)}, {}}; }
Values g09(const std::vector<double>& x) {
    return {{2 * p2(X(1)) + 3 * std::pow(X(2), 4) + X(3) + 4 * p2(X(4)) + 5 * X(5) - 127,
             7 * X(1) + 3 * X(2) + 10 * p2(X(3)) + X(4) - X(5) - 282,
             23 * X(1) + p2(X(2)) + 6 * p2(X(6)) - 8 * X(7) - 196,
             4 * p2(X(1)) + p2(X(2)) - 3 * X(1) * X(2) + 2 * p2(X(3)) + 5 * X(6) - 11 * X(7)},
            {}};
}
// The first three are ratios to a limit less 1, while the last three are left unscaled and
// subtract products that can be very large. This is where a fixed absolute tolerance in the
// comparison would be too strict.
Values g10(const std::vector<double>& x) {
    return {{(X(4) + X(6)) / 400 - 1, (X(5) + X(7) - X(4)) / 400 - 1, (X(8) - X(5)) / 100 - 1,
             -X(1) * X(6) + 833.33252 * X(4) + 100 * X(1) - 83333.333,
             -X(2) * X(7) + 1250 * X(5) + X(2) * X(4) - 1250 * X(4),
             -X(3) * X(8) + 1250000 + X(3) * X(5) - 2500 * X(5)},
            {}};
}
// x2 comes first and the square is taken off it. With x1 = 0 the value is x2 itself, which the
// tolerance test below builds on.
Values g11(const std::vector<double>& x) { return {{}, {X(2) - p2(X(1))}}; }
Values g13(const std::vector<double>& x) {
    return {{}, {p2(X(1)) + p2(X(2)) + p2(X(3)) + p2(X(4)) + p2(X(5)) - 10, X(2) * X(3) - 5 * X(4) * X(5),
                 p3(X(1)) + p3(X(2)) + 1}};
}
Values g14(const std::vector<double>& x) {
    return {{}, {X(1) + 2 * X(2) + 2 * X(3) + X(6) + X(10) - 2, X(4) + 2 * X(5) + X(6) + X(7) - 1,
                 X(3) + X(7) + X(8) + 2 * X(9) + X(10) - 1}};
}
// A sphere of radius 5 around the origin and a plane. Both have to be met at once, so the feasible
// points lie on the circle where they cross.
Values g15(const std::vector<double>& x) {
    return {{}, {p2(X(1)) + p2(X(2)) + p2(X(3)) - 25, 8 * X(1) + 14 * X(2) + 7 * X(3) - 56}};
}
Values g17(const std::vector<double>& x) {
    // The factors k and a are shared by the four equalities. The constants 300 and 200 appear in
    // the first and last, which use x3 squared, and the middle two use x4 squared.
    const double k = X(3) * X(4) / 131.078;
    const double a = 0.90798 / 131.078;
    return {{}, {300 - X(1) - k * std::cos(1.48477 - X(6)) + a * std::cos(1.47588) * p2(X(3)),
                 -X(2) - k * std::cos(1.48477 + X(6)) + a * std::cos(1.47588) * p2(X(4)),
                 -X(5) - k * std::sin(1.48477 + X(6)) + a * std::sin(1.47588) * p2(X(4)),
                 200 - k * std::sin(1.48477 - X(6)) + a * std::sin(1.47588) * p2(X(3))}};
}
Values g18(const std::vector<double>& x) {
    // Squared distance between the points (xi, xj) and (xk, xl) less 1, so it is at most 0 when
    // they are no more than 1 apart. For (0, 0) and (3, 4) it is 9 + 16 - 1 = 24. The lambda
    // captures by reference because X(i) expands to an access to x.
    auto dist = [&](int i, int j, int k, int l) { return p2(X(i) - X(k)) + p2(X(j) - X(l)) - 1; };
    return {{p2(X(3)) + p2(X(4)) - 1, p2(X(9)) - 1, p2(X(5)) + p2(X(6)) - 1, p2(X(1)) + p2(X(2) - X(9)) - 1,
             dist(1, 2, 5, 6), dist(1, 2, 7, 8), dist(3, 4, 5, 6), dist(3, 4, 7, 8), p2(X(7)) + p2(X(8) - X(9)) - 1,
             X(2) * X(3) - X(1) * X(4), -X(3) * X(9), X(5) * X(9), X(6) * X(7) - X(5) * X(8)},
            {}};
}
Values g19(const std::vector<double>& x) {
    const double c[5][5] = {{30, -20, -10, 32, -10}, {-20, 39, -6, -31, 32}, {-10, -6, 10, -6, -10},
                            {32, -31, -6, 39, -20}, {-10, 32, -10, -20, 30}};
    const double a[10][5] = {{-16, 2, 0, 1, 0}, {0, -2, 0, 0.4, 2}, {-3.5, 0, 2, 0, 0}, {0, -2, 0, -4, -1},
                             {0, -9, -2, 1, -2.8}, {2, 0, -4, 0, 0}, {-1, -1, -1, -1, -1}, {-1, -2, -3, -2, -1},
                             {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}};
    const double d[5] = {4, 8, 10, 6, 2};
    const double e[5] = {-15, -27, -36, -18, -12};
    Values out;
    // One inequality for each of the last five genes, x11 to x15, with the first ten entering
    // through a. At the zero vector the value is just -e, so the five come out as 15, 27, 36, 18
    // and 12, all broken.
    for (int j = 1; j <= 5; ++j) {
        double v = -e[j - 1] - 3 * d[j - 1] * p2(X(10 + j));
        // The matrix c is symmetric, so swapping its two indices would change nothing. For a in
        // the next loop the order does matter: rows are the first ten genes, columns the
        // constraints.
        for (int i = 1; i <= 5; ++i) v -= 2 * c[i - 1][j - 1] * X(10 + i);
        for (int i = 1; i <= 10; ++i) v += a[i - 1][j - 1] * X(i);
        out.g.push_back(v);
    }
    return out;
}
// The second and third equalities are factored products multiplied out: the first of the list is
// (x4 - 300) * (x3 - 25 * (x5 - x6)), so it vanishes at x4 = 300 whatever the rest. The logarithms
// need x4 below 350, or 700 - 2 * x4 is no longer positive and the values stop being finite.
Values g21(const std::vector<double>& x) {
    return {{35 * (std::pow(X(2), 0.6) + std::pow(X(3), 0.6)) - X(1)},
            {X(3) * X(4) - 300 * X(3) + 7500 * (X(5) - X(6)) - 25 * X(4) * (X(5) - X(6)),
             100 * X(2) + 155.365 * X(4) + 2500 * X(7) - X(2) * X(4) - 25 * X(4) * X(7) - 15536.5,
             std::log(900 - X(4)) - X(5), std::log(300 + X(4)) - X(6), std::log(700 - 2 * X(4)) - X(7)}};
}
Values g20(const std::vector<double>& x) {
    const double b[12] = {44.094, 58.12, 58.12, 137.4, 120.9, 170.9, 62.501, 84.94, 133.425, 82.507, 46.07, 60.097};
    const double c[12] = {123.7, 31.7, 45.7, 14.7, 84.7, 27.7, 49.7, 7.1, 2.1, 17.7, 0.85, 0.64};
    const double d[12] = {31.244, 36.12, 34.784, 92.7, 82.7, 91.6, 56.708, 82.7, 80.8, 64.517, 49.4, 49.1};
    const double e[6] = {0.1, 0.3, 0.4, 0.3, 0.6, 0.3};
    double s = 0, p = 0, q = 0, w = 0;
    // The 24 genes are two halves of 12, with gene j paired with gene j + 12. s runs over both
    // halves, p and w over the first, q over the second, and all four must be complete before a
    // constraint is formed.
    for (int j = 1; j <= 24; ++j) s += X(j);
    for (int j = 1; j <= 12; ++j) p += X(j) / b[j - 1], q += X(j + 12) / b[j - 1], w += X(j) / d[j - 1];
    Values out;
    for (int i = 1; i <= 3; ++i) out.g.push_back((X(i) + X(i + 12)) / (s + e[i - 1]));
    // The index jumps by 3 here: i = 4 pairs x7 with x19 and i = 6 pairs x9 with x21. Genes 4 to 6
    // and 16 to 18 therefore reach the inequalities through the sum s alone.
    for (int i = 4; i <= 6; ++i) out.g.push_back((X(i + 3) + X(i + 15)) / (s + e[i - 1]));
    for (int i = 1; i <= 12; ++i) {
        // Both terms divide by a sum over one half, so p and q must not be 0. An all-zero point
        // would give 0 / 0.
        out.h.push_back(X(i + 12) / (b[i - 1] * q) - c[i - 1] * X(i) / (40 * b[i - 1] * p));
    }
    out.h.push_back(s - 1);
    out.h.push_back(w + 0.7302 * 530 * (14.7 / 40) * q - 1.671);
    return out;
}
// One inequality and 19 equalities. The logarithms need x10 above 100, x8 below 300, x9 below 400
// and positive x16 and x17; at a zero argument both sides would be infinite and the comparison
// would fail. Terms of size 1e7 stand beside terms of size 1, so the allowed difference has to
// grow with the value.
Values g22(const std::vector<double>& x) {
    return {{std::pow(X(2), 0.6) + std::pow(X(3), 0.6) + std::pow(X(4), 0.6) - X(1)},
            {X(5) - 1e5 * X(8) + 1e7, X(6) + 1e5 * (X(8) - X(9)), X(7) + 1e5 * X(9) - 5e7, X(5) + 1e5 * X(10) - 3.3e7,
             X(6) + 1e5 * X(11) - 4.4e7, X(7) + 1e5 * X(12) - 6.6e7, X(5) - 120 * X(2) * X(13),
             X(6) - 80 * X(3) * X(14), X(7) - 40 * X(4) * X(15), X(8) - X(11) + X(16), X(9) - X(12) + X(17),
             std::log(X(10) - 100) - X(18), std::log(300 - X(8)) - X(19), std::log(X(16)) - X(20),
             std::log(400 - X(9)) - X(21), std::log(X(17)) - X(22),
             400 - X(8) - X(10) + X(13) * (X(18) - X(19)), 400 + X(8) - X(9) - X(11) + X(14) * (X(20) - X(21)),
             100 + X(9) - X(12) + X(15) * (X(22) - 4.60517)}};
}
// x9 multiplies x3 and x4 in both inequalities and in the second equality. The other three
// equalities are plain linear balances.
Values g23(const std::vector<double>& x) {
    return {{X(9) * X(3) + 0.02 * X(6) - 0.025 * X(5), X(9) * X(4) + 0.02 * X(7) - 0.015 * X(8)},
            {X(1) + X(2) - X(3) - X(4), 0.03 * X(1) + 0.01 * X(2) - X(9) * (X(3) + X(4)), X(3) + X(6) - X(5),
             X(4) + X(7) - X(8)}};
}
// Both are quartics in x1 with x2 added, so they act as two upper limits on x2. At (3, 4) the
// first is -162 + 216 - 72 + 4 - 2 = -16 and the second is -324 + 864 - 792 + 288 + 4 - 36 = 4, so
// the second alone is broken.
Values g24(const std::vector<double>& x) {
    const double a = X(1);
    return {{-2 * std::pow(a, 4) + 8 * p3(a) - 8 * p2(a) + X(2) - 2,
             -4 * std::pow(a, 4) + 32 * p3(a) - 88 * p2(a) + 96 * a + X(2) - 36},
            {}};
}

Values welded_beam(const std::vector<double>& x) {
    const double h = X(1), l = X(2), t = X(3), b = X(4);
    const double p = 6000, length = 14, e = 30e6, g = 12e6;
    const double tau1 = p / (std::sqrt(2.0) * h * l);
    const double m = p * (length + l / 2);
    const double r = std::sqrt(l * l / 4 + p2((h + t) / 2));
    const double j = 2 * (std::sqrt(2.0) * h * l * (l * l / 12 + p2((h + t) / 2)));
    const double tau2 = m * r / j;
    // The two shear parts are added as vectors: l / (2 * r) is the cosine of the angle between
    // them, which gives the mixed term. h and l must not be 0, since tau1 and j divide by them.
    const double tau = std::sqrt(tau1 * tau1 + 2 * tau1 * tau2 * l / (2 * r) + tau2 * tau2);
    const double sigma = 6 * p * length / (b * t * t);
    const double delta = 4 * p * p3(length) / (e * p3(t) * b);
    // The root is t * b^3 / 6 for positive genes, written unsimplified. The load p must stay at or
    // below pc, hence p - pc in the result.
    const double pc = 4.013 * e * std::sqrt(t * t * std::pow(b, 6) / 36) / (length * length) *
                      (1 - t / (2 * length) * std::sqrt(e / (4 * g)));
    return {{tau - 13600, sigma - 30000, h - b, 0.10471 * h * h + 0.04811 * t * b * (14 + l) - 5, 0.125 - h,
             delta - 0.25, p - pc},
            {}};
}
// A different model from welded_beam and not interchangeable with it: 2 * 0.707 makes j about half
// as large, the buckling load has its own factor, and there are five constraints in place of
// seven. Some constants are products already worked out: 504000 = 6 * 6000 * 14, and 2.1952 = 4 *
// 6000 * 14^3 / 30e6.
Values welded_beam_ragsdell(const std::vector<double>& x) {
    const double h = X(1), l = X(2), t = X(3), b = X(4);
    const double tau1 = 6000 / (std::sqrt(2.0) * h * l);
    const double r = std::sqrt(l * l / 4 + p2(h + t) / 4);
    const double j = 2 * 0.707 * h * l * (l * l / 12 + p2(h + t) / 4);
    const double tau2 = 6000 * (14 + l / 2) * r / j;
    const double tau = std::sqrt(tau1 * tau1 + tau1 * tau2 * l / r + tau2 * tau2);
    return {{tau - 13600, 504000 / (t * t * b) - 30000, h - b,
             6000 - 64746.022 * (1 - 0.0282346 * t) * t * p3(b), 2.1952 / (p3(t) * b) - 0.25},
            {}};
}
Values pressure_vessel(const std::vector<double>& x) {
    // The first two genes count as the nearest multiple of 1/16: 0.8 * 16 = 12.8 rounds to 13,
    // which gives 0.8125. Using the raw genes would shift the first two values by up to 1/32.
    const double t1 = std::round(X(1) * 16) / 16, t2 = std::round(X(2) * 16) / 16, r = X(3), l = X(4);
    return {{-t1 + 0.0193 * r, -t2 + 0.00954 * r, -M_PI * r * r * l - 4.0 / 3.0 * M_PI * p3(r) + 1296000, l - 240}, {}};
}
// The second value divides by d^3 * (coil - d), so coil and d must differ.
Values spring(const std::vector<double>& x) {
    const double d = X(1), coil = X(2), n = X(3);
    return {{1 - p3(coil) * n / (71785 * std::pow(d, 4)),
             (4 * coil * coil - d * coil) / (12566 * (coil * p3(d) - std::pow(d, 4))) + 1 / (5108 * d * d) - 1,
             1 - 140.45 * d / (coil * coil * n), (coil + d) / 1.5 - 1},
            {}};
}
Values speed_reducer(const std::vector<double>& x) {
    // The third gene stands for a whole number and is rounded before use, so 17.4 counts as 17 in
    // every term with z.
    const double b = X(1), m = X(2), z = std::round(X(3)), l1 = X(4), l2 = X(5), d1 = X(6), d2 = X(7);
    return {{27 / (b * m * m * z) - 1, 397.5 / (b * m * m * z * z) - 1,
             1.93 * p3(l1) / (m * z * std::pow(d1, 4)) - 1, 1.93 * p3(l2) / (m * z * std::pow(d2, 4)) - 1,
             std::sqrt(p2(745 * l1 / (m * z)) + 16.9e6) / (110 * p3(d1)) - 1,
             std::sqrt(p2(745 * l2 / (m * z)) + 157.5e6) / (85 * p3(d2)) - 1, m * z / 40 - 1, 5 * m / b - 1,
             b / (12 * m) - 1, (1.5 * d1 + 1.9) / l1 - 1, (1.1 * d2 + 1.9) / l2 - 1},
            {}};
}
Values three_bar_truss(const std::vector<double>& x) {
    const double load = 2, stress = 2;
    // Shared divisor of the first two values, 0 when x1 is 0. At (1, 1) it is about 3.414, and the
    // first value is 2.414 / 3.414 * 2 - 2, about -0.59.
    const double d = std::sqrt(2.0) * X(1) * X(1) + 2 * X(1) * X(2);
    return {{(std::sqrt(2.0) * X(1) + X(2)) / d * load - stress, X(2) / d * load - stress,
             load / (std::sqrt(2.0) * X(2) + X(1)) - stress},
            {}};
}
Values cantilever(const std::vector<double>& x) {
    const double c[5] = {61, 37, 19, 7, 1};
    // Starting at -1 takes off the limit at once. With all five genes at 5 the sum is 125 / 125 -
    // 1 = 0, exactly on the boundary.
    double s = -1;
    for (int i = 1; i <= 5; ++i) s += c[i - 1] / p3(X(i));
    return {{s}, {}};
}
// Each entry is a fitted response with its limit taken off at the end. At the zero vector the
// first is 1.16 - 1 = 0.16, broken, and the fifth 28.98 - 32 = -3.02, met.
Values car_side_impact(const std::vector<double>& x) {
    return {{1.16 - 0.3717 * X(2) * X(4) - 0.0092928 * X(3) - 1,
             0.261 - 0.0159 * X(1) * X(2) - 0.06486 * X(1) - 0.019 * X(2) * X(7) + 0.0144 * X(3) * X(5) +
                 0.0154464 * X(6) - 0.32,
             0.214 + 0.00817 * X(5) - (0.045195 + 0.0135168) * X(1) + 0.03099 * X(2) * X(6) -
                 0.018 * X(2) * X(7) + (0.007176 + 0.023232) * X(3) - 0.00364 * X(5) * X(6) - 0.018 * p2(X(2)) -
                 0.32,
             0.74 - 0.61 * X(2) - 0.031296 * X(3) - 0.031872 * X(7) + 0.227 * p2(X(2)) - 0.32,
             28.98 + 3.818 * X(3) - 4.2 * X(1) * X(2) + 1.27296 * X(6) - 2.68065 * X(7) - 32,
             33.86 + 2.95 * X(3) - 5.057 * X(1) * X(2) - 3.795 * X(2) - 3.4431 * X(7) + 1.45728 - 32,
             46.36 - 9.9 * X(2) - 4.4505 * X(1) - 32, 4.72 - 0.5 * X(4) - 0.19 * X(2) * X(3) - 4,
             10.58 - 0.674 * X(1) * X(2) - 0.67275 * X(2) - 9.9,
             16.45 - 0.489 * X(3) * X(7) - 0.843 * X(5) * X(6) - 15.7},
            {}};
}

#undef X

double oracle_violation(const Values& v, double tolerance) {
    double sum = 0;
    // The order of the arguments matters: std::max returns its first when the comparison is false,
    // so a NaN value stays NaN and reaches the sum. With 0.0 first it would vanish.
    for (double g : v.g) sum += std::max(g, 0.0);
    // The tolerance comes off every equality separately, before summing. At tolerance 0.0001 a
    // value of -0.0003 adds 0.0002.
    for (double h : v.h) sum += std::max(std::fabs(h) - tolerance, 0.0);
    return sum;
}

struct OracleCase {
    std::string_view name;
    Formula formula;
};

// Adding a formula takes a row here, under the name by which the test support finds the problem.
// All rows draw from one random stream, so inserting a row changes the points of those after it.
const OracleCase oracles[] = {
    {"G01", g01}, {"G02", g02}, {"G03", g03}, {"G04", g04}, {"G05", g05}, {"G06", g06}, {"G07", g07},
    {"G08", g08}, {"G09", g09}, {"G10", g10}, {"G11", g11}, {"G13", g13}, {"G14", g14}, {"G15", g15},
    {"G17", g17}, {"G18", g18}, {"G19", g19}, {"G20", g20}, {"G21", g21}, {"G22", g22}, {"G23", g23}, {"G24", g24},
    {"WeldedBeam", welded_beam}, {"WeldedBeamRagsdell", welded_beam_ragsdell}, {"PressureVessel", pressure_vessel},
    {"TensionCompressionSpring", spring}, {"SpeedReducer", speed_reducer}, {"ThreeBarTruss", three_bar_truss},
    {"CantileverBeam", cantilever}, {"CarSideImpact", car_side_impact},
};

bool close(double got, double want, double scale) {
    // Part absolute, part relative: for a wanted value of 1e7 and scale 1 the allowed difference
    // is about 0.01, for one near 0 it is 1e-9. A NaN on either side fails, and so do two equal
    // infinities, because their difference is NaN.
    return std::fabs(got - want) <= 1e-9 * (scale + std::fabs(want));
}

// Random points inside the bounds, most of them infeasible, for every problem with an
// independent form: each constraint value and the violation agree with it.
TEST(Violations, AgreeWithIndependentFormulasAtInfeasiblePoints) {
    TestRandom random(91);
    for (const OracleCase& c : oracles) {
        SCOPED_TRACE(c.name);
        const BoxedProblem problem = build(c.name);
        // Has to match the tolerance that build() gives the problem, or the violations would
        // differ by up to that much for each equality.
        const double tolerance = test_support::constrained(c.name).takes_tolerance ? 0.0001 : 0.0;
        int infeasible = 0;
        for (int i = 0; i < 50; ++i) {
            // The upper corner first: it breaks a constraint of the problems whose
            // random points are nearly all feasible.
            std::vector<double> x = test_support::random_inside(*problem, random);
            // The random draw is made even for this point; it gives x its length, and then every
            // gene is overwritten.
            if (i == 0) {
                for (std::size_t k = 0; k < x.size(); ++k) x[k] = problem->bounds().bounds()[k].high;
            }
            const ConstraintValues got = problem->constraints(x);
            const Values want = c.formula(x);
            // The loops below index the library's lists by the sizes of the formula's, so a
            // mismatch must stop the test here.
            ASSERT_EQ(got.inequalities.size(), want.g.size());
            ASSERT_EQ(got.equalities.size(), want.h.size());
            // Cancellation in a value scales with the size of its terms; 1 covers the
            // unit-scaled ones, the largest term size covers the rest.
            for (std::size_t k = 0; k < want.g.size(); ++k) {
                EXPECT_TRUE(close(got.inequalities[k], want.g[k], 1.0)) << "g" << k + 1 << " " << got.inequalities[k]
                                                                         << " vs " << want.g[k];
            }
            for (std::size_t k = 0; k < want.h.size(); ++k) {
                EXPECT_TRUE(close(got.equalities[k], want.h[k], 1.0)) << "h" << k + 1 << " " << got.equalities[k]
                                                                       << " vs " << want.h[k];
            }
            const Fitness f = problem->evaluate(x);
            // Summed from the formula's own values, not from the library's, so an error in either
            // the constraints or the sum shows up.
            const double expected = oracle_violation(want, tolerance);
            EXPECT_TRUE(close(f.violation, expected, 1.0)) << f.violation << " vs " << expected;
            if (expected > 0) ++infeasible;
        }
        // Guards the comparison itself: if all 50 points were feasible, the violations would agree
        // at 0 and prove nothing about the sum.
        EXPECT_GT(infeasible, 0);
    }
}

// The violation sum at hand-made values: inequality parts and equality excesses.
TEST(Violations, SumRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> g;
        std::vector<double> h;
        double tolerance;
        double expected;
        const char* why;
    };
    const Case cases[] = {
        {{}, {}, 0.0, 0.0, "nothing to violate"},
        {{-1.0, 0.0, -0.0}, {}, 0.0, 0.0, "values at most 0 add nothing"},
        {{0.5, -2.0, 0.25}, {}, 0.0, 0.75, "positive parts add"},
        {{}, {0.0001, -0.0001}, 0.0001, 0.0, "|h| equal to the tolerance adds nothing"},
        {{}, {0.0003, -0.0002}, 0.0001, 0.0003, "the excesses over the tolerance add"},
        {{}, {0.5, -0.25}, 0.0, 0.75, "tolerance 0: every |h| adds"},
        {{1.0}, {-2.0}, 0.5, 2.5, "inequality part, then equality part"},
        {{inf, -1.0}, {}, 0.0, inf, "an infinite value gives an infinite violation"},
        {{-1.0, nan}, {}, 0.0, nan, "a NaN inequality value makes the sum NaN"},
        {{}, {0.0, nan}, 0.0001, nan, "a NaN equality value makes the sum NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Calls the sum directly, with no problem around it, so values such as NaN and infinity
        // can be put in without a point that produces them.
        const double v = cec2006::violation(c.g, c.h, c.tolerance);
        // NaN is unequal to itself, so it needs its own check. Infinity compares equal to infinity
        // and goes through the exact comparison.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(v));
        } else {
            EXPECT_EQ(v, c.expected);
        }
    }
}

// Equality values against the tolerance through the problems themselves: G11's one
// equality at |h| exactly the tolerance, just above it, and with tolerance 0.
TEST(Violations, EqualityToleranceAtItsEdges) {
    const auto g11 = [](double tolerance) { return test_support::constrained("G11").make(tolerance); };
    // x2 - x1^2 with x1 = 0 is x2 itself, so h is exactly the second gene.
    const std::vector<double> at{0.0, 0.0001};
    const std::vector<double> above{0.0, 0.00015};
    // Compares bits, because an ordinary comparison would accept -0.0 as well.
    EXPECT_TRUE(test_support::same_bits(g11(0.0001)->evaluate(at).violation, 0.0));
    // The expected value is written as the subtraction, so it is rounded just as the excess is.
    // The literal 0.00005 might differ in the last bit.
    EXPECT_EQ(g11(0.0001)->evaluate(above).violation, 0.00015 - 0.0001);
    EXPECT_EQ(g11(0.0)->evaluate(above).violation, 0.00015);
    // A tolerance of negative zero has to act like 0, so the whole |h| counts.
    EXPECT_EQ(g11(-0.0)->evaluate(at).violation, 0.0001);
    // G05's best point meets its equalities only to the default tolerance.
    const BoxedProblem g05 = build("G05");
    const std::vector<double> best = g05->optimum()->solutions.at(0);
    // The stored solution uses up the tolerance: all its equalities sit at a distance of 0.0001
    // from 0, to within 1e-12.
    for (double h : g05->constraints(best).equalities) EXPECT_NEAR(std::fabs(h), 0.0001, 1e-12);
    EXPECT_LT(g05->evaluate(best).violation, 1e-11);
    // With no tolerance the same point pays for its three equalities in full, 3 * 0.0001 = 0.0003.
    EXPECT_NEAR(test_support::constrained("G05").make(0.0)->evaluate(best).violation, 0.0003, 1e-11);
}

}  // namespace
}  // namespace quorlane::problems
