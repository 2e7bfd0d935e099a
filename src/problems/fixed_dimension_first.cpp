// Himmelblau to SchafferF6. Brackets give the order of evaluation and sums over rows
// start from their first term; the gradient accumulates onto the zeroed slice in row
// order. The unproven optima are stored constants, not recomputed.

#include "problems/fixed_dimension_first.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "math/portable.hpp"
#include "problems/fixed_function_impl.hpp"
#include "problems/formula_support.hpp"
#include "problems/references.hpp"

namespace quorlane::problems {
namespace {

using formula::pi;

// Hartmann: four rows of weights alpha, scales A and centres P.
constexpr std::array<double, 4> hartmann_alpha = {1.0, 1.2, 3.0, 3.2};

// Rows are the four terms and columns the coordinates, so row i here belongs with row i of the
// centres and with hartmann_alpha[i]. The column count becomes N in the helpers, so it must match
// the number of genes.
constexpr double hartmann3_a[4][3] = {{3, 10, 30}, {0.1, 10, 35}, {3, 10, 30}, {0.1, 10, 35}};
constexpr double hartmann3_p[4][3] = {
    {0.3689, 0.117, 0.2673}, {0.4699, 0.4387, 0.747}, {0.1091, 0.8732, 0.5547}, {0.03815, 0.5743, 0.8828}};

constexpr double hartmann6_a[4][6] = {{10, 3, 17, 3.5, 1.7, 8},
                                      {0.05, 10, 17, 0.1, 8, 14},
                                      {3, 3.5, 1.7, 10, 17, 8},
                                      {17, 8, 0.05, 10, 0.1, 14}};
constexpr double hartmann6_p[4][6] = {{0.1312, 0.1696, 0.5569, 0.0124, 0.8283, 0.5886},
                                      {0.2329, 0.4135, 0.8307, 0.3736, 0.1004, 0.9991},
                                      {0.2348, 0.1451, 0.3522, 0.2883, 0.3047, 0.665},
                                      {0.4047, 0.8828, 0.8732, 0.5743, 0.1091, 0.0381}};

// One unweighted Hartmann term: exp of minus the scaled squared distance from x to the row's
// centre. The scales are positive, so the result is 1 at the centre and falls towards 0 away from
// it.
template <std::size_t N>
double hartmann_exponential(const double* x, const double (&a)[4][N], const double (&p)[4][N], std::size_t row) {
    double inner = 0.0;
    for (std::size_t j = 0; j < N; ++j) {
        const double d = x[j] - p[row][j];
        const double term = (d * d) * a[row][j];
        inner = j == 0 ? term : inner + term;
    }
    return math::exp(-inner);
}

template <std::size_t N>
double hartmann_value(const double* x, const double (&a)[4][N], const double (&p)[4][N]) {
    // The first weight is left out because it is 1, while the gradient does read
    // hartmann_alpha[0]. Changing that weight in the table alone would make value and gradient
    // disagree.
    double sum = hartmann_exponential(x, a, p, 0);  // alpha_1 = 1
    for (std::size_t i = 1; i < 4; ++i) sum = sum + hartmann_alpha[i] * hartmann_exponential(x, a, p, i);
    return -sum;
}

// Differentiating -alpha * exp(-inner) cancels the two minus signs, so each term adds 2 * alpha *
// exp(-inner) * a * (x - p). Results are added to g, so leftover contents would end up in the
// gradient; the formulas below with their own gradient expressions assign instead.
template <std::size_t N>
void hartmann_gradient(const double* x, double* g, const double (&a)[4][N], const double (&p)[4][N]) {
    for (std::size_t i = 0; i < 4; ++i) {
        const double k = (hartmann_alpha[i] * hartmann_exponential(x, a, p, i)) * 2.0;
        for (std::size_t j = 0; j < N; ++j) g[j] = g[j] + (k * a[i][j]) * (x[j] - p[i][j]);
    }
}

// Shekel: one table of ten rows; Shekel m uses its first m rows.
constexpr double shekel_a[10][4] = {{4, 4, 4, 4}, {1, 1, 1, 1}, {8, 8, 8, 8}, {6, 6, 6, 6}, {3, 7, 3, 7},
                                    {2, 9, 2, 9}, {5, 5, 3, 3}, {8, 1, 8, 1}, {6, 2, 6, 2}, {7, 3.6, 7, 3.6}};
// These offsets are positive and keep the denominators above zero even when x lies exactly on a
// row of shekel_a. They also set the depth of each well: on row 0 the term is 1 / 0.1 = 10.
constexpr double shekel_c[10] = {0.1, 0.2, 0.2, 0.4, 0.4, 0.6, 0.3, 0.7, 0.5, 0.5};

double shekel_denominator(const double* x, std::size_t row) {
    const double d0 = x[0] - shekel_a[row][0];
    const double d1 = x[1] - shekel_a[row][1];
    const double d2 = x[2] - shekel_a[row][2];
    const double d3 = x[3] - shekel_a[row][3];
    return (((d0 * d0 + d1 * d1) + d2 * d2) + d3 * d3) + shekel_c[row];
}

double shekel_value(const double* x, std::size_t m) {
    double sum = 1.0 / shekel_denominator(x, 0);
    for (std::size_t i = 1; i < m; ++i) sum = sum + 1.0 / shekel_denominator(x, i);
    return -sum;
}

void shekel_gradient(const double* x, double* g, std::size_t m) {
    for (std::size_t i = 0; i < m; ++i) {
        const double u = shekel_denominator(x, i);
        // The derivative of -1 / u is u' / u^2, and u' along coordinate j is twice the distance d,
        // written below as d + d.
        const double w = 1.0 / (u * u);
        for (std::size_t j = 0; j < 4; ++j) {
            const double d = x[j] - shekel_a[i][j];
            g[j] = g[j] + (d + d) * w;
        }
    }
}

}  // namespace

// A sum of two squares, so it cannot go below 0 and reaches 0 where both brackets vanish. At (3,
// 2) they are 9 + 2 - 11 = 0 and 4 + 3 - 7 = 0.
struct HimmelblauFormula {
    static constexpr std::string_view name = "Himmelblau";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::himmelblau;
    static constexpr auto ranges = same_range<2>(-5.0, 5.0);
    static double value(const double* x) {
        const double a = (x[0] * x[0] + x[1]) - 11.0;
        const double b = (x[1] * x[1] + x[0]) - 7.0;
        return a * a + b * b;
    }
    static void gradient(const double* x, double* g) {
        const double a = (x[0] * x[0] + x[1]) - 11.0;
        const double b = (x[1] * x[1] + x[0]) - 7.0;
        // Chain rule on a * a + b * b: x[0] enters a squared and b linearly, which gives 4 * a *
        // x[0] and 2 * b. The next line swaps the two roles.
        g[0] = 2.0 * b + a * (4.0 * x[0]);
        g[1] = 2.0 * a + b * (4.0 * x[1]);
    }
    static Optimum optimum() {
        return Optimum{0.0,
                       {{3.0, 2.0},
                        {-2.805118086952745, 3.131312518250573},
                        {-3.779310253377747, -3.2831859912861696},
                        {3.5844283403304917, -1.8481265269644036}},
                       true};
    }
};

// The minimum needs the squared part to vanish while the cosine is -1, leaving 10 - sigma =
// 0.397887. At (pi, 2.275), inner is 5 - 1.275 + 2.275 - 6 = 0; the other two listed points do the
// same at -pi and 3 pi.
struct BraninFormula {
    static constexpr std::string_view name = "Branin";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::branin;
    static constexpr std::array<Bound, 2> ranges = {Bound{-5.0, 10.0}, Bound{0.0, 15.0}};
    static constexpr double beta = 0.12918450914398066;  // 5.1 / (4 pi^2)
    static constexpr double gamma = 1.5915494309189535;  // 5 / pi
    static constexpr double sigma = 9.602112642270262;   // 10 (1 - 1 / (8 pi))
    static double inner(const double* x) { return (gamma * x[0] + ((-beta * x[0]) * x[0] + x[1])) - 6.0; }
    static double value(const double* x) {
        const double u = inner(x);
        return (math::cos(x[0]) * sigma + u * u) + 10.0;
    }
    static void gradient(const double* x, double* g) {
        const double u = inner(x);
        // The two literals are -2 * beta and -sigma written out as numbers, so a change to either
        // constant must be repeated here or the gradient will no longer match value.
        g[0] = (x[0] * (-0.2583690182879613) + gamma) * (2.0 * u) + math::sin(x[0]) * -9.602112642270262;
        g[1] = 2.0 * u;
    }
    static Optimum optimum() {
        return Optimum{0.3978873577297384, {{-pi, 12.275}, {pi, 2.275}, {9.42477796076938, 2.475}}, true};
    }
};

// The function is a product of two factors, a and b, and parts computes them with their building
// blocks so that value and gradient work from identical intermediates. At (0, -1), h = 0 makes a =
// 1, while d = 3 and m2 = 18 - 48 + 27 = -3 make b = 30 - 27 = 3, so the product is the stored
// optimum 3.
struct GoldsteinPriceFormula {
    static constexpr std::string_view name = "GoldsteinPrice";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::goldstein_price;
    static constexpr auto ranges = same_range<2>(-2.0, 2.0);
    struct Parts {
        double h, d, m1, m2, a, b;
    };
    static Parts parts(const double* x) {
        const double x1 = x[0], x2 = x[1];
        Parts p{};
        p.h = (x1 + x2) + 1.0;
        p.d = 2.0 * x1 - 3.0 * x2;
        // Equals 3 * t^2 - 14 * t + 19 with t = x1 + x2. The shared derivative in gradient relies
        // on this, so the coefficients of x1 and x2 must stay symmetric.
        p.m1 = ((((3.0 * x1) * x1 + (-14.0 * x1 + 19.0)) - 14.0 * x2) + (6.0 * x1) * x2) + (3.0 * x2) * x2;
        p.m2 = ((((12.0 * x1) * x1 + (-32.0 * x1 + 18.0)) + 48.0 * x2) - (36.0 * x1) * x2) + (27.0 * x2) * x2;
        p.a = p.m1 * (p.h * p.h) + 1.0;
        p.b = p.m2 * (p.d * p.d) + 30.0;
        return p;
    }
    static double value(const double* x) {
        const Parts p = parts(x);
        return p.a * p.b;
    }
    static void gradient(const double* x, double* g) {
        const double x1 = x[0], x2 = x[1];
        const Parts p = parts(x);
        const double h2 = p.h * p.h;
        const double d2 = p.d * p.d;
        // A depends on x1 and x2 through x1 + x2 alone, so its derivative is shared.
        const double da = h2 * (6.0 * x2 + (6.0 * x1 - 14.0)) + (2.0 * p.h) * p.m1;
        // The inner derivatives of d are 2 and -3, hence 4 * d here and -6 * d on the next line;
        // the other part of each is d2 times the derivative of m2.
        const double db1 = p.m2 * (4.0 * p.d) + ((-32.0 + 24.0 * x1) - 36.0 * x2) * d2;
        const double db2 = (54.0 * x2 + (48.0 - 36.0 * x1)) * d2 - (6.0 * p.d) * p.m2;
        // Product rule on a * b. At the optimum (0, -1), da is 0 because h is 0, db1 is -36 + 36
        // and db2 is -54 + 54, so both components vanish.
        g[0] = p.b * da + p.a * db1;
        g[1] = p.b * da + p.a * db2;
    }
    static Optimum optimum() { return Optimum{3.0, {{0.0, -1.0}}, true}; }
};

// Negating both coordinates leaves the value unchanged, since the powers are even and x1 * x2
// keeps its sign. That is why the two stored optimal points are mirror images.
struct SixHumpCamelFormula {
    static constexpr std::string_view name = "SixHumpCamel";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::six_hump_camel;
    static constexpr auto ranges = same_range<2>(-5.0, 5.0);
    static double value(const double* x) {
        const double x1 = x[0], x2 = x[1];
        const double c = x1 * x1;
        return (((4.0 * x2) * x2 - 4.0) * x2) * x2 + (x1 * x2 + ((c * c) / 3.0 + (-2.1 * c + 4.0)) * c);
    }
    static void gradient(const double* x, double* g) {
        const double x1 = x[0], x2 = x[1];
        const double c = x1 * x1;
        // With c = x1^2 this is 2 * x1^5 - 8.4 * x1^3 + 8 * x1 + x2, the derivative of the sextic
        // in x1 plus the cross term.
        g[0] = (2.0 * ((c * c) * x1) + ((x1 * c) * (-8.4) + 8.0 * x1)) + x2;
        g[1] = (x1 - 8.0 * x2) + ((x2 * x2) * x2) * 16.0;
    }
    static Optimum optimum() {
        return Optimum{-1.0316284534898774,
                       {{0.08984201310031806, -0.7126564030207396}, {-0.08984201310031806, 0.7126564030207396}},
                       true};
    }
};

struct Hartmann3Formula {
    static constexpr std::string_view name = "Hartmann3";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::hartmann;
    static constexpr auto ranges = same_range<3>(0.0, 1.0);
    static double value(const double* x) { return hartmann_value(x, hartmann3_a, hartmann3_p); }
    static void gradient(const double* x, double* g) { hartmann_gradient(x, g, hartmann3_a, hartmann3_p); }
    static Optimum optimum() {
        // The last row, with the largest weight, dominates here: it contributes about 3.09, the
        // second row about 0.70 and the third about 0.08, together about 3.86 before the sign
        // change.
        return Optimum{-3.862782147820755, {{0.11461433858967196, 0.5556488499718569, 0.8525469535208658}}, false};
    }
};

struct Hartmann6Formula {
    static constexpr std::string_view name = "Hartmann6";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::hartmann;
    static constexpr auto ranges = same_range<6>(0.0, 1.0);
    static double value(const double* x) { return hartmann_value(x, hartmann6_a, hartmann6_p); }
    static void gradient(const double* x, double* g) { hartmann_gradient(x, g, hartmann6_a, hartmann6_p); }
    static Optimum optimum() {
        return Optimum{-3.3223680114155147,
                       {{0.20168951100670543, 0.15001069182345797, 0.476873974221897, 0.2753324304940561,
                         0.31165161660011326, 0.6573005340656204}},
                       false};
    }
};

struct Shekel5Formula {
    static constexpr std::string_view name = "Shekel5";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::shekel;
    static constexpr auto ranges = same_range<4>(0.0, 10.0);
    static double value(const double* x) { return shekel_value(x, 5); }
    static void gradient(const double* x, double* g) { shekel_gradient(x, g, 5); }
    static Optimum optimum() {
        return Optimum{-10.153199679058227,
                       {{4.000037152819676, 4.00013327659156, 4.000037152819676, 4.00013327659156}},
                       false};
    }
};

// Rows 5 and 6 come on top of the Shekel5 sum. At (4, 4, 4, 4) they add about 0.017 and 0.233,
// which takes the value from about -10.153 to -10.403.
struct Shekel7Formula {
    static constexpr std::string_view name = "Shekel7";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::shekel;
    static constexpr auto ranges = same_range<4>(0.0, 10.0);
    static double value(const double* x) { return shekel_value(x, 7); }
    static void gradient(const double* x, double* g) { shekel_gradient(x, g, 7); }
    static Optimum optimum() {
        return Optimum{-10.40294056681866,
                       {{4.000572916185823, 4.000689366185305, 3.9994897088591506, 3.9996061588586316}},
                       false};
    }
};

// Uses the whole table. Rows 7 to 9 add about 0.133 at (4, 4, 4, 4), deepening the value to about
// -10.536.
struct Shekel10Formula {
    static constexpr std::string_view name = "Shekel10";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::shekel;
    static constexpr auto ranges = same_range<4>(0.0, 10.0);
    static double value(const double* x) { return shekel_value(x, 10); }
    static void gradient(const double* x, double* g) { shekel_gradient(x, g, 10); }
    static Optimum optimum() {
        return Optimum{-10.536409816692043,
                       {{4.000746531592046, 4.000592934138532, 3.9996633980403224, 3.9995098005868077}},
                       false};
    }
};

// A single narrow well in a nearly flat plane. At (pi, pi) the exponential is 1 and the cosine
// product is -1, giving -1; ten units away the exponential is already about e^-100, so value and
// gradient offer almost no direction there.
struct EasomFormula {
    static constexpr std::string_view name = "Easom";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::easom;
    static constexpr auto ranges = same_range<2>(-100.0, 100.0);
    static double value(const double* x) {
        const double a1 = x[0] - pi;
        const double a2 = x[1] - pi;
        const double s = a1 * a1 + a2 * a2;
        return math::exp(-s) * (math::cos(x[1]) * (-math::cos(x[0])));
    }
    static void gradient(const double* x, double* g) {
        const double a1 = x[0] - pi;
        const double a2 = x[1] - pi;
        const double s = a1 * a1 + a2 * a2;
        // The pair is bound as sine first, cosine second; the products below depend on that order.
        const auto [s1, c1] = math::sincos(x[0]);
        const auto [s2, c2] = math::sincos(x[1]);
        const double e = math::exp(-s);
        // The first product comes from differentiating the exponential, the second from
        // differentiating cos(x[0]); both are positive because the function's leading minus sign
        // cancels theirs.
        g[0] = e * ((c1 * (2.0 * a1)) * c2 + c2 * s1);
        g[1] = e * ((c1 * (2.0 * a2)) * c2 + s2 * c1);
    }
    static Optimum optimum() { return Optimum{-1.0, {{pi, pi}}, true}; }
};

// The absolute values keep the square roots real, but they also create points without a derivative
// where their arguments cross zero. The stored optimum has x[0] = 512, on the edge of the range,
// so a search that excludes the upper bound cannot reach it.
struct EggholderFormula {
    static constexpr std::string_view name = "Eggholder";
    static constexpr bool has_gradient = false;
    static constexpr const Citation& citation = references::eggholder;
    static constexpr auto ranges = same_range<2>(-512.0, 512.0);
    static double value(const double* x) {
        const double y = x[1] + 47.0;
        return math::sin(std::sqrt(std::fabs((0.5 * x[0] + x[1]) + 47.0))) * (-y) -
               math::sin(std::sqrt(std::fabs(x[0] - y))) * x[0];
    }
    // Leaves g untouched, so the slice holds no derivative after a call; has_gradient = false is
    // the matching declaration.
    static void gradient(const double*, double*) {}
    static Optimum optimum() { return Optimum{-959.6406627208509, {{512.0, 404.2318051137578}}, false}; }
};

// Depends on x only through its distance from the origin. The fraction is never below -0.5,
// because t * t is at least 0 and d at least 1, so the value is never negative; at the origin it
// is -0.5 / 1 + 0.5 = 0.
struct SchafferF6Formula {
    static constexpr std::string_view name = "SchafferF6";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::schaffer;
    static constexpr auto ranges = same_range<2>(-100.0, 100.0);
    static double value(const double* x) {
        const double s = x[0] * x[0] + x[1] * x[1];
        const double t = math::sin(std::sqrt(s));
        const double d = 0.001 * s + 1.0;
        return (t * t - 0.5) / (d * d) + 0.5;
    }
    static void gradient(const double* x, double* g) {
        const double s = x[0] * x[0] + x[1] * x[1];
        const double r = std::sqrt(s);
        const double d = 0.001 * s + 1.0;
        const auto [sine, cosine] = math::sincos(r);
        const double numerator = sine * sine - 0.5;
        // 2 sin(r) cos(r) / r tends to 2 at the origin.
        const double k = s > 0.0 ? (cosine * (2.0 * sine)) / r : 2.0;
        // q is the derivative with respect to the radius r, divided by r. Multiplying it by a
        // coordinate yields that component without another division by r, so the origin gives a
        // zero gradient rather than NaN.
        const double q = k / (d * d) - ((numerator * 0.004) * d) / ((d * d) * (d * d));
        g[0] = x[0] * q;
        g[1] = x[1] * q;
    }
    static Optimum optimum() { return Optimum{0.0, {{0.0, 0.0}}, true}; }
};

// Explicit instantiation emits the members of FixedFunction for each formula in this translation
// unit; a formula added above needs its own line here to be emitted the same way.
template class FixedFunction<HimmelblauFormula>;
template class FixedFunction<BraninFormula>;
template class FixedFunction<GoldsteinPriceFormula>;
template class FixedFunction<SixHumpCamelFormula>;
template class FixedFunction<Hartmann3Formula>;
template class FixedFunction<Hartmann6Formula>;
template class FixedFunction<Shekel5Formula>;
template class FixedFunction<Shekel7Formula>;
template class FixedFunction<Shekel10Formula>;
template class FixedFunction<EasomFormula>;
template class FixedFunction<EggholderFormula>;
template class FixedFunction<SchafferF6Formula>;

}  // namespace quorlane::problems
