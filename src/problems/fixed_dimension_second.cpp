// Beale to Kowalik. Expressions are evaluated left to right as written, powers before
// products; sums over terms start from their first term (ShekelFoxholes from 0.002).

#include "problems/fixed_dimension_second.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "math/portable.hpp"
#include "problems/fixed_function_impl.hpp"
#include "problems/formula_support.hpp"
#include "problems/references.hpp"

namespace quorlane::problems {
namespace {

using formula::pi;

constexpr double three_pi = formula::three_pi;
constexpr double four_pi = formula::four_pi;
// The factor 0.3 * 3 pi that differentiating 0.3 * cos(3 pi x[0]) brings down. It, 1.2 pi (0.3 * 4
// pi) and 1.6 pi (0.4 * 4 pi) must change together with the weights in the value formulas.
constexpr double point_nine_pi = 2.827433388230814;
constexpr double one_point_two_pi = 3.7699111843077517;
constexpr double one_point_six_pi = 5.026548245743669;

// Row i is the centre of term i and langermann_c[i] its weight, so both tables must keep the same
// order.
constexpr double langermann_a[5][2] = {{3, 5}, {5, 2}, {2, 1}, {1, 4}, {7, 9}};
constexpr double langermann_c[5] = {1, 2, 5, 2, 3};

// Squared distance with no root taken, so its slope in x[j] is simply 2 * (x[j] -
// langermann_a[i][j]).
double langermann_distance(const double* x, std::size_t i) {
    const double d1 = x[0] - langermann_a[i][0];
    const double d2 = x[1] - langermann_a[i][1];
    return d1 * d1 + d2 * d2;
}

// The 25 foxholes on a 5 x 5 grid; x1's coordinate cycles fastest.
constexpr double foxhole_grid[5] = {-32, -16, 0, 16, 32};

// The offsets are kept beside the denominator t because the gradient needs their fifth powers.
struct Foxhole {
    double d1, d2, t;
};

// For j = 7, the column is 7 % 5 = 2 and the row 7 / 5 = 1, so the hole is at (0, -16) and t
// starts from 8. Since j + 1 is at least 1 and sixth powers are not negative, dividing by t never
// divides by zero.
Foxhole foxhole(const double* x, std::size_t j) {
    const double d1 = x[0] - foxhole_grid[j % 5];
    const double d2 = x[1] - foxhole_grid[j / 5];
    const double s1 = d1 * d1;
    const double s2 = d2 * d2;
    return Foxhole{d1, d2, (static_cast<double>(j + 1) + (s1 * s1) * s1) + (s2 * s2) * s2};
}

// At (-32, -32) hole 0 contributes 1 and the others almost nothing, so the sum is about 1.002 and
// its reciprocal about 0.998.
double foxholes_sum(const double* x) {
    double s = 0.002;
    for (std::size_t j = 0; j < 25; ++j) s = s + 1.0 / foxhole(x, j).t;
    return s;
}

// Entry i is the target of residual i and pairs with kowalik_u[i], so the two tables must be
// edited together.
constexpr double kowalik_a[11] = {0.1957, 0.1947, 0.1735, 0.16,   0.0844, 0.0627,
                                  0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
constexpr double kowalik_u[11] = {0.25, 0.5, 1, 2, 4, 6, 8, 10, 12, 14, 16};

struct KowalikTerm {
    double b, h, l, r;
};

// The table holds the reciprocal of b: 0.25 gives b = 4, hence h = 16 + 4 * x[1] and l = 16 + 4 *
// x[2] + x[3]. All parts are returned because the gradient reuses them with the residual r.
KowalikTerm kowalik_term(const double* x, std::size_t i) {
    const double b = 1.0 / kowalik_u[i];
    const double h = b * b + b * x[1];
    const double l = (b * b + b * x[2]) + x[3];
    return KowalikTerm{b, h, l, kowalik_a[i] - (x[0] * h) / l};
}

// The quadratic bowl the three Bohachevsky functions share.
double bohachevsky_bowl(const double* x) { return x[0] * x[0] + 2.0 * (x[1] * x[1]); }

}  // namespace

// Sum of three squared residuals of the shape c - x[0] + x[0] * x[1]^k, for k = 1, 2, 3. At (3,
// 0.5) each is zero, the first being 1.5 - 3 + 1.5; at the origin the value is 2.25 + 5.0625 +
// 6.890625 = 14.203125.
struct BealeFormula {
    static constexpr std::string_view name = "Beale";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::beale;
    static constexpr auto ranges = same_range<2>(-4.5, 4.5);
    // The powers of x[1] travel with the residuals so that the gradient need not rebuild them.
    struct Terms {
        double y2, y3, t1, t2, t3;
    };
    static Terms terms(const double* x) {
        const double y2 = x[1] * x[1];
        const double y3 = y2 * x[1];
        return Terms{y2, y3, (1.5 - x[0]) + x[0] * x[1], (2.25 - x[0]) + x[0] * y2, (2.625 - x[0]) + x[0] * y3};
    }
    static double value(const double* x) {
        const Terms t = terms(x);
        return (t.t1 * t.t1 + t.t2 * t.t2) + t.t3 * t.t3;
    }
    static void gradient(const double* x, double* g) {
        const Terms t = terms(x);
        g[0] = 2.0 * ((t.t1 * (x[1] - 1.0) + t.t2 * (t.y2 - 1.0)) + t.t3 * (t.y3 - 1.0));
        // The slope of residual k in x[1] is x[0] * k * x[1]^(k - 1), so 2 * x[0] is factored out
        // of all three terms.
        g[1] = (2.0 * x[0]) * ((t.t1 + (2.0 * t.t2) * x[1]) + (3.0 * t.t3) * t.y2);
    }
    static Optimum optimum() { return Optimum{0.0, {{3.0, 0.5}}, true}; }
};

// Two squared linear residuals, both zero where their lines cross, at (1, 3): 1 + 6 - 7 and 2 + 3
// - 5.
struct BoothFormula {
    static constexpr std::string_view name = "Booth";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::test_function_library;
    static constexpr auto ranges = same_range<2>(-10.0, 10.0);
    static double value(const double* x) {
        const double w = (x[0] + 2.0 * x[1]) - 7.0;
        const double u = (2.0 * x[0] + x[1]) - 5.0;
        return w * w + u * u;
    }
    static void gradient(const double* x, double* g) {
        const double w = (x[0] + 2.0 * x[1]) - 7.0;
        const double u = (2.0 * x[0] + x[1]) - 5.0;
        // The coefficients are twice each residual's slope: x[0] moves w by 1 and u by 2, and x[1]
        // the reverse. At the origin w = -7 and u = -5 give (-34, -38).
        g[0] = 2.0 * w + 4.0 * u;
        g[1] = 4.0 * w + 2.0 * u;
    }
    static Optimum optimum() { return Optimum{0.0, {{1.0, 3.0}}, true}; }
};

// A shallow valley runs along x[0] = x[1]: (1, 1) gives 0.52 - 0.48 = 0.04, while (1, -1) gives 1.
struct MatyasFormula {
    static constexpr std::string_view name = "Matyas";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::test_function_library;
    static constexpr auto ranges = same_range<2>(-10.0, 10.0);
    static double value(const double* x) { return 0.26 * (x[0] * x[0] + x[1] * x[1]) - (0.48 * x[0]) * x[1]; }
    static void gradient(const double* x, double* g) {
        g[0] = 0.52 * x[0] - 0.48 * x[1];
        g[1] = 0.52 * x[1] - 0.48 * x[0];
    }
    static Optimum optimum() { return Optimum{0.0, {{0.0, 0.0}}, true}; }
};

// Each cosine has its own weight, so the origin loses 0.3 and 0.4 and the closing 0.7 brings the
// minimum back to 0.
struct Bohachevsky1Formula {
    static constexpr std::string_view name = "Bohachevsky1";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bohachevsky;
    static constexpr auto ranges = same_range<2>(-100.0, 100.0);
    static double value(const double* x) {
        return ((bohachevsky_bowl(x) - 0.3 * math::cos(three_pi * x[0])) - 0.4 * math::cos(four_pi * x[1])) + 0.7;
    }
    static void gradient(const double* x, double* g) {
        g[0] = 2.0 * x[0] + point_nine_pi * math::sin(three_pi * x[0]);
        g[1] = 4.0 * x[1] + one_point_six_pi * math::sin(four_pi * x[1]);
    }
    static Optimum optimum() { return Optimum{0.0, {{0.0, 0.0}}, true}; }
};

// The cosines are multiplied under one weight, so each partial keeps the other gene's cosine as a
// factor.
struct Bohachevsky2Formula {
    static constexpr std::string_view name = "Bohachevsky2";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bohachevsky;
    static constexpr auto ranges = same_range<2>(-100.0, 100.0);
    static double value(const double* x) {
        return (bohachevsky_bowl(x) - (0.3 * math::cos(three_pi * x[0])) * math::cos(four_pi * x[1])) + 0.3;
    }
    static void gradient(const double* x, double* g) {
        g[0] = 2.0 * x[0] + (point_nine_pi * math::sin(three_pi * x[0])) * math::cos(four_pi * x[1]);
        g[1] = 4.0 * x[1] + (one_point_two_pi * math::cos(three_pi * x[0])) * math::sin(four_pi * x[1]);
    }
    static Optimum optimum() { return Optimum{0.0, {{0.0, 0.0}}, true}; }
};

// A single cosine takes the summed angles, so both partials share one sine and their wave parts
// differ only in the constant factor.
struct Bohachevsky3Formula {
    static constexpr std::string_view name = "Bohachevsky3";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bohachevsky;
    static constexpr auto ranges = same_range<2>(-100.0, 100.0);
    static double value(const double* x) {
        return (bohachevsky_bowl(x) - 0.3 * math::cos(three_pi * x[0] + four_pi * x[1])) + 0.3;
    }
    static void gradient(const double* x, double* g) {
        const double s = math::sin(three_pi * x[0] + four_pi * x[1]);
        g[0] = 2.0 * x[0] + point_nine_pi * s;
        g[1] = 4.0 * x[1] + one_point_two_pi * s;
    }
    static Optimum optimum() { return Optimum{0.0, {{0.0, 0.0}}, true}; }
};

struct ThreeHumpCamelFormula {
    static constexpr std::string_view name = "ThreeHumpCamel";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::test_function_library;
    static constexpr auto ranges = same_range<2>(-5.0, 5.0);
    static double value(const double* x) {
        const double s = x[0] * x[0];
        // Equals x[0]^6 / 6 - 1.05 * x[0]^4 + 2 * x[0]^2 + x[0] * x[1] + x[1]^2. Regrouping it
        // keeps the mathematics but can change the last bits.
        return x[1] * x[1] + (((s * s) / 6.0 + (2.0 - 1.05 * s)) * s + x[0] * x[1]);
    }
    static void gradient(const double* x, double* g) {
        const double s = x[0] * x[0];
        g[0] = (((s * s) * x[0] - 4.2 * (s * x[0])) + 4.0 * x[0]) + x[1];
        g[1] = x[0] + 2.0 * x[1];
    }
    static Optimum optimum() { return Optimum{0.0, {{0.0, 0.0}}, true}; }
};

struct LangermannFormula {
    static constexpr std::string_view name = "Langermann";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::langermann;
    static constexpr auto ranges = same_range<2>(0.0, 10.0);
    // A decaying ripple in the squared distance r. At its own centre r = 0, so the term equals its
    // weight; at r = 1 the cosine is -1 and the term is negative.
    static double term(const double* x, std::size_t i) {
        const double r = langermann_distance(x, i);
        return (langermann_c[i] * math::exp(-r / pi)) * math::cos(pi * r);
    }
    static double value(const double* x) {
        double f = term(x, 0);
        for (std::size_t i = 1; i < 5; ++i) f = f + term(x, i);
        return f;
    }
    // Adds into g without clearing it, so g must arrive zeroed; evaluate_with gets that from
    // prepare_gradient.
    static void gradient(const double* x, double* g) {
        for (std::size_t i = 0; i < 5; ++i) {
            const double r = langermann_distance(x, i);
            const auto [s, c] = math::sincos(pi * r);
            // The term's slope in r, by the product rule on the decay and the cosine. Here c is
            // the cosine, not the weight. The next line multiplies by the slope of r in x[j].
            const double k = (langermann_c[i] * (-math::exp(-r / pi))) * (pi * s + c / pi);
            for (std::size_t j = 0; j < 2; ++j) g[j] = g[j] + (k * 2.0) * (x[j] - langermann_a[i][j]);
        }
    }
    static Optimum optimum() {
        // The third term dominates here: the squared distance to (2, 1) is about 0.986, and its
        // weight of 5 contributes about -3.65.
        return Optimum{-4.155809291847785, {{2.7934022086450367, 1.5972325013283601}}, false};
    }
};

struct ShekelFoxholesFormula {
    static constexpr std::string_view name = "ShekelFoxholes";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::shekel_foxholes;
    static constexpr auto ranges = same_range<2>(-65.536, 65.536);
    static double value(const double* x) { return 1.0 / foxholes_sum(x); }
    // The minus sign from differentiating 1 / s cancels the one from 1 / t, so each partial is the
    // sum of 6 * d^5 / t^2, divided by s^2. It assigns g instead of adding to it.
    static void gradient(const double* x, double* g) {
        const double s = foxholes_sum(x);
        double sum1 = 0.0;
        double sum2 = 0.0;
        for (std::size_t j = 0; j < 25; ++j) {
            const Foxhole f = foxhole(x, j);
            const double t2 = f.t * f.t;
            const double p1 = (6.0 * ((f.d1 * f.d1) * (f.d1 * f.d1)) * f.d1) / t2;
            const double p2 = (6.0 * ((f.d2 * f.d2) * (f.d2 * f.d2)) * f.d2) / t2;
            // Starting from the first term keeps a -0 there, which adding to 0.0 would turn into
            // +0.
            sum1 = j == 0 ? p1 : sum1 + p1;
            sum2 = j == 0 ? p2 : sum2 + p2;
        }
        const double scale = 1.0 / (s * s);
        g[0] = scale * sum1;
        g[1] = scale * sum2;
    }
    static Optimum optimum() {
        return Optimum{0.9980038377944502, {{-31.97833483565697, -31.978334837300796}}, false};
    }
};

// Sums eleven squared residuals, one for each table entry, with value and gradient both taking
// them from kowalik_term.
struct KowalikFormula {
    static constexpr std::string_view name = "Kowalik";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::kowalik;
    static constexpr auto ranges = same_range<4>(-5.0, 5.0);
    static double value(const double* x) {
        const double r0 = kowalik_term(x, 0).r;
        double f = r0 * r0;
        for (std::size_t i = 1; i < 11; ++i) {
            const double r = kowalik_term(x, i).r;
            f = f + r * r;
        }
        return f;
    }
    // Adds 2 * r times the slope of r for each term, so g must start at zero. The first two genes
    // scale or shift the numerator and get a minus sign; x[2] and x[3] sit in the denominator l,
    // which flips the sign and brings in l squared.
    static void gradient(const double* x, double* g) {
        for (std::size_t i = 0; i < 11; ++i) {
            const KowalikTerm t = kowalik_term(x, i);
            const double l2 = t.l * t.l;
            g[0] = g[0] + ((-2.0 * t.r) * t.h) / t.l;
            g[1] = g[1] + (((-2.0 * t.r) * x[0]) * t.b) / t.l;
            g[2] = g[2] + ((((2.0 * t.r) * x[0]) * t.h) * t.b) / l2;
            g[3] = g[3] + (((2.0 * t.r) * x[0]) * t.h) / l2;
        }
    }
    static Optimum optimum() {
        return Optimum{0.00030748598780560606,
                       {{0.1928334529825086, 0.19083623878262915, 0.12311729627785713, 0.13576598998153702}},
                       false};
    }
};

// These must follow the complete formula types, since the member bodies read their static members.
// They supply the definitions that the header's extern declarations promise; a new formula needs a
// line in both places.
template class FixedFunction<BealeFormula>;
template class FixedFunction<BoothFormula>;
template class FixedFunction<MatyasFormula>;
template class FixedFunction<Bohachevsky1Formula>;
template class FixedFunction<Bohachevsky2Formula>;
template class FixedFunction<Bohachevsky3Formula>;
template class FixedFunction<ThreeHumpCamelFormula>;
template class FixedFunction<LangermannFormula>;
template class FixedFunction<ShekelFoxholesFormula>;
template class FixedFunction<KowalikFormula>;

}  // namespace quorlane::problems
