// G19 to G24. Sums and products run left to right in the order written (a product
// written factor by factor keeps that order, coefficient first), sums over an index
// start from 0, and a power is formed before its coefficient multiplies it.

#include "problems/cec2006/g19_g24.hpp"

#include <array>
#include <cmath>

#include "math/portable.hpp"
#include "problems/cec2006/member_impl.hpp"
#include "problems/cec2006/support.hpp"

namespace quorlane::problems::cec2006 {

// ---- G19 -------------------------------------------------------------------------

std::span<const Bound> G19::ranges() {
    // The size must equal the 15 genes declared for G19 in the header. The array is built at
    // compile time, so the returned span stays valid for the whole program.
    static constexpr std::array<Bound, 15> r = same_range<15>(0.0, 10.0);
    return r;
}

// Genes 0 to 9 enter linearly through b and a, while genes 10 to 14 enter through the quadratic
// and cubic terms. The third parameter is unnamed because G19 has no equalities. With all genes 0
// the objective is 0 and g is 15, 27, 36, 18, 12, so the origin breaks all five inequalities.
double G19::evaluate(const double* x, double* g, double*) {
    // The matrix is symmetric, and the constraint loop relies on that: it sums down column j of c,
    // which equals row j.
    static constexpr double c[5][5] = {{30, -20, -10, 32, -10},
                                       {-20, 39, -6, -31, 32},
                                       {-10, -6, 10, -6, -10},
                                       {32, -31, -6, 39, -20},
                                       {-10, 32, -10, -20, 30}};
    // One row for each of the ten linear genes, one column for each of the five constraints.
    static constexpr double a[10][5] = {{-16, 2, 0, 1, 0},  {0, -2, 0, 0.4, 2},  {-3.5, 0, 2, 0, 0},
                                        {0, -2, 0, -4, -1}, {0, -9, -2, 1, -2.8}, {2, 0, -4, 0, 0},
                                        {-1, -1, -1, -1, -1}, {-1, -2, -3, -2, -1}, {1, 2, 3, 4, 5},
                                        {1, 1, 1, 1, 1}};
    static constexpr double b[10] = {-40, -2, -0.25, -4, -4, -1, -40, -60, 5, 1};
    static constexpr double d[5] = {4, 8, 10, 6, 2};
    static constexpr double e[5] = {-15, -27, -36, -18, -12};
    // A view into the caller's genome, not a copy: y[0] is gene 10 and y[4] is gene 14.
    const double* y = x + 10;
    double q = 0.0;
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = 0; j < 5; ++j) q = q + c[i][j] * y[i] * y[j];
    }
    double cubic = 0.0;
    for (std::size_t j = 0; j < 5; ++j) cubic = cubic + d[j] * y[j] * y[j] * y[j];
    double linear = 0.0;
    for (std::size_t i = 0; i < 10; ++i) linear = linear + b[i] * x[i];
    for (std::size_t j = 0; j < 5; ++j) {
        double s = 0.0;
        for (std::size_t i = 0; i < 5; ++i) s = s + c[i][j] * y[i];
        double sum_a = 0.0;
        for (std::size_t i = 0; i < 10; ++i) sum_a = sum_a + a[i][j] * x[i];
        // 2s + 3 d y^2 is the derivative of q + cubic with respect to y[j]. The constraint asks
        // that sum_a - e[j] does not exceed it.
        g[j] = -2 * s - 3 * d[j] * y[j] * y[j] - e[j] + sum_a;
    }
    // The cubic part counts twice here but once in the derivative that the constraints use, so the
    // two factors must not be merged.
    return q + 2 * cubic - linear;
}

std::optional<Optimum> G19::optimum(double) {
    // The tolerance is ignored because G19 has no equality to relax. The point is recorded as best
    // known, with proven set to false.
    return one_solution(32.6555929502463,
                        {1.6699134132629134e-17, 3.953782292824565e-16, 3.945990451432338, 1.0603659747972121e-16,
                         3.283177345845416, 9.999999999999998, 1.1282941467160533e-17, 1.2026194599794709e-17,
                         2.507062760007697e-15, 2.2462412298797068e-15, 0.370764847417014, 0.27845602494295557,
                         0.5238384876722412, 0.3886201525103228, 0.2981567649746786},
                        false);
}

// ---- G20 -------------------------------------------------------------------------

std::span<const Bound> G20::ranges() {
    static constexpr std::array<Bound, 24> r = same_range<24>(0.0, 10.0);
    return r;
}

// Genes work in pairs: x[i] and x[i + 12] share the table entries at index i. Six inequalities and
// fourteen equalities are written.
double G20::evaluate(const double* x, double* g, double* h) {
    static constexpr std::array<double, 12> a = {0.0693, 0.0577, 0.05, 0.2, 0.26, 0.55,
                                                 0.06,   0.1,    0.12, 0.18, 0.1, 0.09};
    static constexpr std::array<double, 12> b = {44.094, 58.12, 58.12,  137.4,   120.9, 170.9,
                                                 62.501, 84.94, 133.425, 82.507, 46.07, 60.097};
    static constexpr std::array<double, 12> c = {123.7, 31.7, 45.7, 14.7, 84.7, 27.7,
                                                 49.7,  7.1,  2.1,  17.7, 0.85, 0.64};
    static constexpr std::array<double, 12> d = {31.244, 36.12, 34.784, 92.7, 82.7, 91.6,
                                                 56.708, 82.7,  80.8,   64.517, 49.4, 49.1};
    static constexpr std::array<double, 6> e = {0.1, 0.3, 0.4, 0.3, 0.6, 0.3};
    // 0.7302 * 530 * 14.7 / 40 in exact arithmetic, as stored.
    constexpr double k = 142.224705;
    // The two halves of the objective are summed apart and added at the end. One loop over 24
    // genes would round differently.
    double first = 0.0;
    double second = 0.0;
    for (std::size_t i = 0; i < 12; ++i) first = first + a[i] * x[i];
    for (std::size_t i = 0; i < 12; ++i) second = second + a[i] * x[i + 12];
    double s = 0.0;
    for (std::size_t i = 0; i < 24; ++i) s = s + x[i];
    double p = 0.0;
    // p and q are the sums of gene / b over the lower and upper twelve genes. They are the
    // denominators of h[0] to h[11], so an all-zero half gives 0/0, a NaN that violation() passes
    // on.
    for (std::size_t j = 0; j < 12; ++j) p = p + x[j] / b[j];
    double q = 0.0;
    for (std::size_t j = 0; j < 12; ++j) q = q + x[j + 12] / b[j];
    // With genes in range the numerator is at least 0 and the denominator at least 0.1, so these
    // ratios cannot be negative. Each one is met only when both of its genes are 0.
    for (std::size_t i = 0; i < 3; ++i) g[i] = (x[i] + x[i + 12]) / (s + e[i]);
    // The index jumps here: g[3] to g[5] pair genes 6 to 8 with genes 18 to 20. Genes 3 to 5 and 9
    // to 11, with their partners, appear in no numerator.
    for (std::size_t i = 3; i < 6; ++i) g[i] = (x[i + 3] + x[i + 15]) / (s + e[i]);
    for (std::size_t i = 0; i < 12; ++i) h[i] = x[i + 12] / (b[i] * q) - c[i] * x[i] / (40 * b[i] * p);
    // All 24 genes must add up to 1.
    h[12] = s - 1;
    double weighted = 0.0;
    for (std::size_t i = 0; i < 12; ++i) weighted = weighted + x[i] / d[i];
    h[13] = weighted + k * q - 1.671;
    return first + second;
}

// The literature's best point violates the inequalities: no feasible point is known,
// so the record is a reference value, never a proven optimum.
std::optional<Optimum> G20::optimum(double tolerance) {
    // A tolerance other than the default yields no record at all, not an approximate one.
    return stored_for_default(
        tolerance, 0.2049794002,
        {1.2858234349852809e-18, 4.834603025261307e-34, 0, 0, 6.3045992966078185e-18, 7.571925262011451e-34,
         5.033506983728404e-34, 9.28268079616618e-34, 0, 1.7672338452554736e-17, 3.556861018229657e-34,
         2.9941385008347135e-34, 0.15814337633758083, 2.2960177416169983e-19, 1.0610693861104295e-18,
         1.319683443195064e-18, 0.5309025250442095, 0, 2.8914831025777353e-18, 3.3489212618066616e-18, 0,
         0.3109999741515773, 5.4124466631783356e-05, 4.849931652469596e-16});
}

// ---- G21 -------------------------------------------------------------------------

std::span<const Bound> G21::ranges() {
    // The range of x[3], 100 to 300, keeps the three logarithms in evaluate defined: their
    // arguments stay within 600 to 800, 400 to 600 and 100 to 500.
    static constexpr std::array<Bound, 7> r = {
        {{0, 1000}, {0, 40}, {0, 40}, {100, 300}, {6.3, 6.7}, {5.9, 6.4}, {4.5, 6.25}}};
    return r;
}

double G21::evaluate(const double* x, double* g, double* h) {
    // The power 0.6 needs x[1] and x[2] to be at least 0, which their ranges guarantee.
    g[0] = -x[0] + 35 * math::pow(x[1], 0.6) + 35 * math::pow(x[2], 0.6);
    // Factors to (300 - x[3]) * (25 * (x[4] - x[5]) - x[2]). At the stored point 25 * (6.68445 -
    // 5.99168) is about 17.319, which is x[2].
    h[0] = -300 * x[2] + 7500 * x[4] - 7500 * x[5] - 25 * x[3] * x[4] + 25 * x[3] * x[5] + x[2] * x[3];
    // Factors to (100 - x[3]) * (x[1] + 25 * x[6] - 155.365). The expanded form is kept because
    // the factored one would round differently.
    h[1] = 100 * x[1] + 155.365 * x[3] + 2500 * x[6] - x[1] * x[3] - 25 * x[3] * x[6] - 15536.5;
    h[2] = -x[4] + math::log(-x[3] + 900);
    h[3] = -x[5] + math::log(x[3] + 300);
    h[4] = -x[6] + math::log(-2 * x[3] + 700);
    return x[0];
}

std::optional<Optimum> G21::optimum(double tolerance) {
    return stored_for_default(tolerance, 193.724510070035,
                              {193.72451007003497, 5.569441315533684e-27, 17.31918872940849, 100.04789780138684,
                               6.684451853623779, 5.991684284442648, 6.2145164888607045});
}

// ---- G22 -------------------------------------------------------------------------

std::span<const Bound> G22::ranges() {
    // The odd limits protect the logarithms in evaluate: 299.99, 399.99 and 100.01 hold 300 -
    // x[7], 400 - x[8] and x[9] - 100 at 0.01 or more, and x[15] and x[16] start at 0.01.
    static constexpr std::array<Bound, 22> r = {{{0, 20000},         {0, 1000000},    {0, 1000000},  {0, 1000000},
                                                 {0, 40000000},      {0, 40000000},   {0, 40000000}, {100, 299.99},
                                                 {100, 399.99},      {100.01, 300},   {100, 400},    {100, 600},
                                                 {0, 500},           {0, 500},        {0, 500},      {0.01, 300},
                                                 {0.01, 400},        {-4.7, 6.25},    {-4.7, 6.25},  {-4.7, 6.25},
                                                 {-4.7, 6.25},       {-4.7, 6.25}}};
    return r;
}

double G22::evaluate(const double* x, double* g, double* h) {
    g[0] = -x[0] + math::pow(x[1], 0.6) + math::pow(x[2], 0.6) + math::pow(x[3], 0.6);
    // h[0] to h[5] are linear and tie x[4], x[5] and x[6] to differences of genes 7 to 11. For
    // example x[4] = 100000 * (x[7] - 100), so x[7] = 130.0754 needs x[4] near 3007540.
    h[0] = x[4] - 100000 * x[7] + 10000000;
    h[1] = x[5] + 100000 * x[7] - 100000 * x[8];
    h[2] = x[6] + 100000 * x[8] - 50000000;
    h[3] = x[4] + 100000 * x[9] - 33000000;
    h[4] = x[5] + 100000 * x[10] - 44000000;
    h[5] = x[6] + 100000 * x[11] - 66000000;
    h[6] = x[4] - 120 * x[1] * x[12];
    h[7] = x[5] - 80 * x[2] * x[13];
    h[8] = x[6] - 40 * x[3] * x[14];
    h[9] = x[7] - x[10] + x[15];
    h[10] = x[8] - x[11] + x[16];
    // h[11] to h[15] make genes 17 to 21 the logarithms of other genes' differences, so that the
    // last three equalities can use them without calling log again.
    h[11] = -x[17] + math::log(x[9] - 100);
    h[12] = -x[18] + math::log(-x[7] + 300);
    h[13] = -x[19] + math::log(x[15]);
    h[14] = -x[20] + math::log(-x[8] + 400);
    h[15] = -x[21] + math::log(x[16]);
    // Solved for x[12], this is the difference of x[9] - 100 and 300 - x[7] divided by the
    // difference of their logarithms. At the stored point that is 30 / 0.16259, about 184.52.
    h[16] = -x[7] - x[9] + x[12] * x[17] - x[12] * x[18] + 400;
    h[17] = x[7] - x[8] - x[10] + x[13] * x[19] - x[13] * x[20] + 400;
    // The same quotient for x[14], with x[16] and the constant 100; 4.60517 is ln 100 to the
    // digits given.
    h[18] = x[8] - x[11] - 4.60517 * x[14] + x[14] * x[21] + 100;
    return x[0];
}

std::optional<Optimum> G22::optimum(double tolerance) {
    return stored_for_default(
        tolerance, 236.430975504001,
        {236.43097550400105, 135.82847151732463, 204.81815254482458, 6446.546540594364, 3007540.839402156,
         4074188.6577134193, 32918270.50289529, 130.07540839431417, 170.81729497052862, 299.92459160547855,
         399.2581134235952, 330.81729497114276, 184.51831230897065, 248.64670239647424, 127.65854669454586,
         269.1826275287467, 160.00001672409095, 5.297882881026806, 5.135297359039457, 5.595315264440688,
         5.434444793144535, 5.075174535358344});
}

// ---- G23 -------------------------------------------------------------------------

std::span<const Bound> G23::ranges() {
    static constexpr std::array<Bound, 9> r = {
        {{0, 300}, {0, 300}, {0, 100}, {0, 200}, {0, 100}, {0, 300}, {0, 100}, {0, 200}, {0.01, 0.03}}};
    return r;
}

double G23::evaluate(const double* x, double* g, double* h) {
    // With h[2] at 0, x[4] equals x[2] + x[5], so this limits the weighted mean of x[8] and 0.02
    // to 0.025. g[1] does the same for x[7] with the limit 0.015.
    g[0] = x[8] * x[2] + 0.02 * x[5] - 0.025 * x[4];
    g[1] = x[8] * x[3] + 0.02 * x[6] - 0.015 * x[7];
    h[0] = x[0] + x[1] - x[2] - x[3];
    // Makes x[8] the mean of 0.03 and 0.01 weighted by x[0] and x[1], given that h[0] holds.
    h[1] = 0.03 * x[0] + 0.01 * x[1] - x[8] * (x[2] + x[3]);
    h[2] = x[2] + x[5] - x[4];
    h[3] = x[3] + x[6] - x[7];
    return -9 * x[4] - 15 * x[7] + 6 * x[0] + 16 * x[1] + 10 * (x[5] + x[6]);
}

std::optional<Optimum> G23::optimum(double tolerance) {
    // The stored point uses up the tolerance: x[0] + x[1] is 99.9998 and x[2] + x[3] is 99.9999,
    // so h[0] is -0.0001.
    return stored_for_default(tolerance, -400.0550999999996,
                              {0.005100000000002595, 99.99470000000005, 9.019201629960459e-18, 99.99990000000005,
                               0.00010000000002708609, 2.7570068338958454e-14, 99.99999999999996, 200,
                               0.01000001000001});
}

// ---- G24 -------------------------------------------------------------------------

std::span<const Bound> G24::ranges() {
    static constexpr std::array<Bound, 2> r = {{{0, 3}, {0, 4}}};
    return r;
}

double G24::evaluate(const double* x, double* g, double*) {
    // Each power of x1 is x1 times the one below it.
    const double p2 = x[0] * x[0];
    // Multiplying up one power at a time fixes the rounding; squaring p2 for the fourth power
    // could give other bits.
    const double p3 = x[0] * p2;
    const double p4 = x[0] * p3;
    // Equivalent to x[1] <= 2 + 2 * x[0]^2 * (x[0] - 2)^2. At the optimum, x[0] = 2.32952 gives
    // 3.17849, so this constraint is active there.
    g[0] = -2 * p4 + 8 * p3 - 8 * p2 + x[1] - 2;
    g[1] = -88 * p2 + (32 * p3 - 4 * p4) + 96 * x[0] + x[1] - 36;
    return -x[0] - x[1];
}

std::optional<Optimum> G24::optimum(double) {
    return one_solution(-5.50801327159536, {2.32952019747762, 3.17849307411774}, true);
}

// These definitions answer the extern template declarations in the header. A formula declared
// there but left out here would fail to link.
template class Member<G19>;
template class Member<G20>;
template class Member<G21>;
template class Member<G22>;
template class Member<G23>;
template class Member<G24>;

}  // namespace quorlane::problems::cec2006
