// G13 to G18. Sums and products run left to right in the order written (a product
// written factor by factor keeps that order, coefficient first), and a power is formed
// before its coefficient multiplies it.

#include "problems/cec2006/g13_g18.hpp"

#include <array>
#include <cmath>

#include "math/portable.hpp"
#include "problems/cec2006/member_impl.hpp"
#include "problems/cec2006/support.hpp"

namespace quorlane::problems::cec2006 {

// ---- G13 -------------------------------------------------------------------------

std::span<const Bound> G13::ranges() {
    static constexpr std::array<Bound, 5> r = {{{-2.3, 2.3}, {-2.3, 2.3}, {-3.2, 3.2}, {-3.2, 3.2}, {-3.2, 3.2}}};
    return r;
}

double G13::evaluate(const double* x, double*, double* h) {
    h[0] = sq(x[0]) + sq(x[1]) + sq(x[2]) + sq(x[3]) + sq(x[4]) - 10;
    h[1] = x[1] * x[2] - 5 * x[3] * x[4];
    h[2] = cube(x[0]) + cube(x[1]) + 1;
    // exp only rises with the product of the genes, so the best point makes that product as
    // negative as the equalities allow.
    return math::exp(x[0] * x[1] * x[2] * x[3] * x[4]);
}

std::optional<Optimum> G13::optimum(double tolerance) {
    // The tolerance is passed on because a relaxed equality lets the best value move. The stored
    // genes show this: their squares add up to about 10.0001, so h[0] is not 0 but about 0.0001.
    return stored_for_default(
        tolerance, 0.053941514041898,
        {-1.71714224003, 1.59572124049468, 1.8272502406271, -0.763659881912867, -0.76365986736498});
}

// ---- G14 -------------------------------------------------------------------------

std::span<const Bound> G14::ranges() {
    // The smallest positive normal double, not 0: the objective takes ln of each gene.
    static constexpr std::array<Bound, 10> r = same_range<10>(2.2250738585072014e-308, 10.0);
    return r;
}

double G14::evaluate(const double* x, double*, double* h) {
    static constexpr std::array<double, 10> c = {-6.089, -17.164, -34.054, -5.914, -24.721,
                                                 -14.986, -24.1,   -10.708, -26.662, -22.179};
    double s = 0.0;
    // The total has to be complete before the second loop, since every term takes the logarithm of
    // its gene's share of it. With ten equal genes each share is 0.1, and the first term is x[0] *
    // (-6.089 - 2.3026).
    for (std::size_t i = 0; i < 10; ++i) s = s + x[i];
    double f = 0.0;
    for (std::size_t i = 0; i < 10; ++i) f = f + x[i] * (c[i] + math::log(x[i] / s));
    h[0] = x[0] + 2 * x[1] + 2 * x[2] + x[5] + x[9] - 2;
    h[1] = x[3] + 2 * x[4] + x[5] + x[6] - 1;
    h[2] = x[2] + x[6] + x[7] + 2 * x[8] + x[9] - 1;
    return f;
}

std::optional<Optimum> G14::optimum(double tolerance) {
    return stored_for_default(tolerance, -47.7648884594915,
                              {0.0406684113216282, 0.147721240492452, 0.783205732104114, 0.00141433931889084,
                               0.485293636780388, 0.000693183051556082, 0.0274052040687766, 0.0179509660214818,
                               0.0373268186859717, 0.0968844604336845});
}

// ---- G15 -------------------------------------------------------------------------

std::span<const Bound> G15::ranges() {
    static constexpr std::array<Bound, 3> r = same_range<3>(0.0, 10.0);
    return r;
}

double G15::evaluate(const double* x, double*, double* h) {
    // The equalities leave the circle where a sphere of radius 5 meets a plane. The stored optimum
    // for this problem misses both by about 0.0001, so it counts as feasible only under a
    // tolerance.
    h[0] = sq(x[0]) + sq(x[1]) + sq(x[2]) - 25;
    h[1] = 8 * x[0] + 14 * x[1] + 7 * x[2] - 56;
    return 1000 - sq(x[0]) - 2 * sq(x[1]) - sq(x[2]) - x[0] * x[1] - x[0] * x[2];
}

std::optional<Optimum> G15::optimum(double tolerance) {
    return stored_for_default(tolerance, 961.715022289961,
                              {3.5121281261179513, 0.21698751042955614, 3.552178549291799});
}

// ---- G16 -------------------------------------------------------------------------

std::span<const Bound> G16::ranges() {
    static constexpr std::array<Bound, 5> r = {
        {{704.4148, 906.3855}, {68.6, 288.88}, {0, 134.75}, {193, 287.0966}, {25, 84.1988}}};
    return r;
}

// Computes a chain of dependent values once, for both the constraints and the objective. The
// statements are in dependency order: y and c entries feed each other in turn, and since m starts
// zeroed, moving a line above one of its inputs would read 0 without any warning.
G16::Intermediates G16::intermediates(const double* x) {
    Intermediates m{};
    auto& y = m.y;
    auto& c = m.c;
    // These names count from 1 while y and c count from 0, so x1 is x[0] but y[1] is the second
    // entry.
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4];
    y[0] = x2 + x3 + 41.6;
    c[0] = 0.024 * x4 - 4.62;
    // The range of x4 keeps c[0] positive. At 193 it is 0.012, so y[1] is 12.5 / 0.012 + 12 =
    // 1053.67; at 287.0966 it is about 2.27, so y[1] is about 17.506. These ends agree with the
    // limits on y[1] in evaluate.
    y[1] = 12.5 / c[0] + 12;
    c[1] = 0.0003535 * x1 * x1 + 0.5311 * x1 + 0.08705 * y[1] * x1;
    c[2] = 0.052 * x1 + 78 + 0.002377 * y[1] * x1;
    y[2] = c[1] / c[2];
    y[3] = 19 * y[2];
    c[3] = 0.04782 * (x1 - y[2]) + 0.1956 * (x1 - y[2]) * (x1 - y[2]) / x2 + 0.6376 * y[3] + 1.594 * y[2];
    c[4] = 100 * x2;
    c[5] = x1 - y[2] - y[3];
    c[6] = 0.95 - c[3] / c[4];
    y[4] = c[5] * c[6];
    y[5] = x1 - y[4] - y[3] - y[2];
    c[7] = 0.995 * (y[4] + y[3]);
    y[6] = c[7] / y[0];
    y[7] = c[7] / 3798;
    c[8] = y[6] - 0.0663 * y[6] / y[7] - 0.3153;
    y[8] = 96.82 / c[8] + 0.321 * y[0];
    y[9] = 1.29 * y[4] + 1.258 * y[3] + 2.29 * y[2] + 1.71 * y[5];
    y[10] = 1.71 * x1 - 0.452 * y[3] + 0.58 * y[2];
    c[9] = 0.016349860428020738;  // 12.3 / 752.3 as stored
    c[10] = (1.75 * y[1]) * (0.995 * x1);
    c[11] = 0.995 * y[9] + 1998;
    y[11] = c[9] * x1 + c[10] / c[11];
    y[12] = c[11] - 1.75 * y[1];
    y[13] = 3623 + 64.4 * x2 + 58.4 * x3 + 146312 / (y[8] + x5);
    c[12] = 0.995 * y[9] + 60.8 * x2 + 48 * x4 - 0.1121 * y[13] - 5095;
    y[14] = y[12] / c[12];
    y[15] = 148000 - 331000 * y[14] + 40 * y[12] - 61 * y[14] * y[12];
    c[13] = 2324 * y[9] - 28740000 * y[1];
    y[16] = 14130000 - 1328 * y[9] - 531 * y[10] + c[13] / c[11];
    // The last three c entries are not used again in this function; evaluate reads them for g[3]
    // and for one term of the objective.
    c[14] = y[12] / y[14] - y[12] / 0.52;
    c[15] = 1.104 - 0.72 * y[14];
    c[16] = y[8] + x5;
    return m;
}

double G16::evaluate(const double* x, double* g, double*) {
    static constexpr std::array<double, 17> low = {213.1,   17.505,   11.275,   214.228,  7.458,   0.961,
                                                   1.612,   0.146,    107.99,   922.693,  926.832, 18.766,
                                                   1072.163, 8961.448, 0.063,   71084.33, 2802713};
    static constexpr std::array<double, 17> high = {405.23,   1053.6667, 35.03,    665.585,  584.463,  265.916,
                                                    7.046,    0.222,     273.366,  1286.105, 1444.046, 537.141,
                                                    3247.039, 26844.086, 0.386,    140000,   12146108};
    const Intermediates m = intermediates(x);
    const auto& y = m.y;
    const auto& c = m.c;
    // 0.28 / 0.72 divided in double precision, one unit above the double nearest 7/18.
    g[0] = 0.38888888888888895 * y[4] - y[3];
    g[1] = x[2] - 1.5 * x[1];
    g[2] = 3496 * y[1] / c[11] - 21;
    g[3] = 110.6 + y[0] - 62212 / c[16];
    // Every y entry has a lower and an upper limit, stored as neighbouring constraints after the
    // first four. Entry k fills g[4 + 2k] and g[5 + 2k], so k = 16 ends at g[37], giving 38 in
    // all. The low and high tables must stay in the order of y.
    for (std::size_t k = 0; k < 17; ++k) {
        g[4 + 2 * k] = low[k] - y[k];
        g[5 + 2 * k] = y[k] - high[k];
    }
    // The division by c[15] is harmless at feasible points: y[14] is at most 0.386 there, so c[15]
    // is at least 1.104 - 0.278 = 0.826.
    return 0.000117 * y[13] + 0.1365 + 0.00002358 * y[12] + 0.000001502 * y[15] + 0.0321 * y[11] +
           0.004324 * y[4] + 0.0001 * c[14] / c[15] + 37.48 * y[1] / c[11] - 0.0000005843 * y[16];
}

std::optional<Optimum> G16::optimum(double) {
    // Two limits meet here: 68.6 + 102.9 + 41.6 = 213.1 is the lower limit of y[0], and 1.5 * 68.6
    // = 102.9 puts g[1] at 0.
    return one_solution(-1.90515525853479,
                        {705.1745370700905, 68.6, 102.89999999999999, 282.3249315936603, 37.58411642580548}, false);
}

// ---- G17 -------------------------------------------------------------------------

std::span<const Bound> G17::ranges() {
    static constexpr std::array<Bound, 6> r = {
        {{0, 400}, {0, 1000}, {340, 420}, {340, 420}, {-1000, 1000}, {0, 0.5236}}};
    return r;
}

double G17::evaluate(const double* x, double*, double* h) {
    // The rate applies to the whole amount and not just to the part above the step, so the cost
    // jumps: x[0] just below 300 costs nearly 9000, and 300 itself costs 9300. The objective is
    // therefore discontinuous at 300 for x[0], and at 100 and 200 for x[1].
    const double f1 = x[0] < 300 ? 30 * x[0] : 31 * x[0];
    const double f2 = x[1] < 100 ? 28 * x[1] : (x[1] < 200 ? 29 * x[1] : 30 * x[1]);
    const double k = x[2] * x[3] / 131.078;
    const double a3 = 0.90798 * x[2] * x[2] / 131.078;
    const double a4 = 0.90798 * x[3] * x[3] / 131.078;
    // The angle is constant, so its sine and cosine are taken once and shared by the four
    // equalities.
    const math::SinCos angle = math::sincos(1.47588);
    h[0] = 300 - x[0] - k * math::cos(1.48477 - x[5]) + angle.cos * a3;
    h[1] = -x[1] - k * math::cos(1.48477 + x[5]) + angle.cos * a4;
    h[2] = -x[4] - k * math::sin(1.48477 + x[5]) + angle.sin * a4;
    h[3] = 200 - k * math::sin(1.48477 - x[5]) + angle.sin * a3;
    return f1 + f2;
}

std::optional<Optimum> G17::optimum(double tolerance) {
    // The second gene must stay just under 100 to keep the rate of 28: 30 * 201.784 + 28 * 100 is
    // about 8853.53. Rounded up to 100 it would be charged at 29, and the value would rise by 100.
    return stored_for_default(tolerance, 8853.5338748065,
                              {201.78446249355, 99.9999999999999, 383.07103485277327, 420.0, -10.907658451429265,
                               0.07314823120842871});
}

// ---- G18 -------------------------------------------------------------------------

std::span<const Bound> G18::ranges() {
    static constexpr std::array<Bound, 9> r = {
        {{-10, 10}, {-10, 10}, {-10, 10}, {-10, 10}, {-10, 10}, {-10, 10}, {-10, 10}, {-10, 10}, {0, 20}}};
    return r;
}

double G18::evaluate(const double* x, double* g, double*) {
    // The first nine constraints limit distances: each is a squared length that may not exceed 1.
    // g[1] also caps x[8] at 1, although its range reaches 20.
    g[0] = sq(x[2]) + sq(x[3]) - 1;
    g[1] = sq(x[8]) - 1;
    g[2] = sq(x[4]) + sq(x[5]) - 1;
    g[3] = sq(x[0]) + sq(x[1] - x[8]) - 1;
    g[4] = sq(x[0] - x[4]) + sq(x[1] - x[5]) - 1;
    g[5] = sq(x[0] - x[6]) + sq(x[1] - x[7]) - 1;
    g[6] = sq(x[2] - x[4]) + sq(x[3] - x[5]) - 1;
    g[7] = sq(x[2] - x[6]) + sq(x[3] - x[7]) - 1;
    g[8] = sq(x[6]) + sq(x[7] - x[8]) - 1;
    // The last four constraints are the negated terms of the objective, which equals 0.5 * (g[9] +
    // g[10] + g[11] + g[12]). Holding each at 0 or less makes every term count towards a lower
    // value, so a sign changed here must be changed in the return line as well.
    g[9] = x[1] * x[2] - x[0] * x[3];
    g[10] = -x[2] * x[8];
    g[11] = x[4] * x[8];
    g[12] = x[5] * x[6] - x[4] * x[7];
    return -0.5 * (x[0] * x[3] - x[1] * x[2] + x[2] * x[8] - x[4] * x[8] + x[4] * x[7] - x[5] * x[6]);
}

std::optional<Optimum> G18::optimum(double) {
    // The four terms of the bracket are about 0.672, 0.194, 0.395 and 0.471 here; they add up to
    // 1.732, and half of that, negated, is the stored value.
    return one_solution(-0.866025403784439,
                        {-0.6577761924279432, -0.15341877348243854, 0.32341387167524094, -0.9462576116513044,
                         -0.6577761943767989, -0.7532134346326914, 0.32341387412357697, -0.34646294796233174,
                         0.5997946628521754},
                        false);
}

// The instantiations come last, after every G13 to G18 function they draw on has been defined.
template class Member<G13>;
template class Member<G14>;
template class Member<G15>;
template class Member<G16>;
template class Member<G17>;
template class Member<G18>;

}  // namespace quorlane::problems::cec2006
