// Scalable benchmark-suite functions, second group, under the same rules as the first:
// genes indexed from 0, sums in index order from -0.0 unless said otherwise, integer
// powers by square-and-multiply, and m = max(n - 1, 1) wherever a formula divides by
// n - 1.

#include "problems/benchmark_suite_second.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "math/portable.hpp"
#include "problems/formula_support.hpp"
#include "problems/references.hpp"
#include "problems/scalable_function_impl.hpp"

namespace quorlane::problems {
namespace {

using formula::integer_power;
using formula::pi;
using formula::sign_of;
using formula::two_pi;

Optimum optimum_at_point(std::uint64_t n, double gene) { return Optimum{0.0, {std::vector<double>(n, gene)}, true}; }

// The size is tested before subtracting because it is unsigned: 0 - 1 would wrap to a huge
// divisor. Ten genes give 9.
double m_of(std::size_t n) { return n > 1 ? static_cast<double>(n - 1) : 1.0; }

// Weierstrass with a = 0.5, b = 3 and k = 0 .. 20: the frequencies 3^k 2 pi, the
// weights 0.5^k and the gradient's factors ((0.5^k + 0.5^k) pi) 3^k, all exact powers
// formed once at compile time.
constexpr std::size_t weierstrass_terms = 21;

// For k = 2 the three tables hold 9 * 2 pi, 0.25 and (0.25 + 0.25) * pi * 9 = 4.5 pi. The last is
// frequency times weight, the factor that differentiating a weighted cosine brings out.
constexpr std::array<double, weierstrass_terms> weierstrass_table(int which) {
    std::array<double, weierstrass_terms> table{};
    for (std::size_t k = 0; k < weierstrass_terms; ++k) {
        const double three_k = integer_power(3.0, k);
        const double half_k = integer_power(0.5, k);
        table[k] = which == 0 ? three_k * two_pi : which == 1 ? half_k : ((half_k + half_k) * pi) * three_k;
    }
    return table;
}

constexpr auto weierstrass_frequency = weierstrass_table(0);
constexpr auto weierstrass_weight = weierstrass_table(1);
constexpr auto weierstrass_slope = weierstrass_table(2);

// Buche-Rastrigin's transformed gene z_i (already scaled) and its scale factor phi_i.
struct BucheGene {
    double z;
    double phi;
};

// Bends |x| through logarithm, sines and exponential, restores the sign and multiplies by phi. A
// zero gene skips the logarithm and stays 0. Even indices scale ten times more when z is positive:
// with i = 0, x = 1 has logarithm 0 and gives 1 * 10 = 10, while x = -1 gives -1.
BucheGene buche_gene(double x, std::size_t i, double m) {
    double z = 0.0;
    if (x != 0.0) {
        const double lx = math::log(std::fabs(x));
        const double c1 = x > 0.0 ? 10.0 : 5.5;
        const double c2 = x > 0.0 ? 7.9 : 3.1;
        z = math::exp((math::sin(c1 * lx) + math::sin(c2 * lx)) * 0.049 + lx) * sign_of(x);
    }
    const double s = math::pow(10.0, (static_cast<double>(i) * 0.5) / m);
    const double phi = (i % 2 == 1) ? s : (z > 0.0 ? s * 10.0 : s);
    return BucheGene{z * phi, phi};
}

struct PlainSums {
    double squares;
    double total;
};

// The sums of squares and of genes of HappyCat and HgBat, both from +0.0.
PlainSums plain_sums(std::span<const double> x) {
    PlainSums sums{0.0, 0.0};
    for (double v : x) {
        sums.squares = sums.squares + v * v;
        sums.total = sums.total + v;
    }
    return sums;
}

}  // namespace

struct DifferentPowersFormula {
    static constexpr std::string_view name = "DifferentPowers";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bbob2009;
    static Bound range(std::uint64_t) { return {-5.0, 5.0}; }
    // Exponents rise evenly from 2 for the first gene to 6 for the last: with 5 genes m is 4 and
    // they are 2, 3, 4, 5 and 6.
    static double exponent(std::size_t i, double m) { return ((static_cast<double>(i) * 4.0) / m) + 2.0; }
    static double power_sum(std::span<const double> x) {
        const double m = m_of(x.size());
        double s = -0.0;
        for (std::size_t i = 0; i < x.size(); ++i) s = s + math::pow(std::fabs(x[i]), exponent(i, m));
        return s;
    }
    static double value(std::span<const double> x) { return std::sqrt(power_sum(x)); }
    // Chain rule on the square root: each partial is sign(x_i) e |x_i|^(e - 1) times 0.5 /
    // sqrt(s). For x = (3, 0), s is 9 and q is 1/6, so g[0] = 3 * (2 / 6) = 1.
    static void gradient(std::span<const double> x, std::span<double> g) {
        const double s = power_sum(x);
        // At the origin every partial derivative is 0 (the slice is already zeroed).
        if (s == 0.0) return;
        const double m = m_of(x.size());
        // The return above keeps s nonzero here. At the origin q would be infinite, and
        // multiplying it by the zero powers would fill g with NaN.
        const double q = 0.5 / std::sqrt(s);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double e = exponent(i, m);
            g[i] = sign_of(x[i]) * (math::pow(std::fabs(x[i]), e + (-1.0)) * (q * e));
        }
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

struct BucheRastriginFormula {
    static constexpr std::string_view name = "BucheRastrigin";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bbob2009;
    static Bound range(std::uint64_t) { return {-5.0, 5.0}; }
    static double value(std::span<const double> x) {
        const double m = m_of(x.size());
        double c = 0.0;
        double z2 = 0.0;
        double p2 = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double z = buche_gene(x[i], i, m).z;
            // The penalty looks at the raw gene, not at z, and starts only beyond 5 in size: a
            // gene of 5.5 adds 0.5^2 * 100 = 25.
            const double p = formula::positive_part(std::fabs(x[i]) - 5.0);
            c = c + math::cos(two_pi * z);
            z2 = z2 + z * z;
            p2 = p2 + p * p;
        }
        return ((static_cast<double>(x.size()) - c) * 10.0 + z2) + p2 * 100.0;
    }
    // Each partial is the penalty's slope plus dz/dx times 2 z + 20 pi sin(2 pi z). As |z| is phi
    // |x| exp(0.049 (s1 + s2)), dz/dx is phi e (1 + 0.049 dd); phi depends on x only through its
    // sign and counts as a constant.
    static void gradient(std::span<const double> x, std::span<double> g) {
        const double m = m_of(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double p = formula::positive_part(std::fabs(x[i]) - 5.0);
            double d = (p * 200.0) * sign_of(x[i]);
            if (x[i] != 0.0) {
                const BucheGene gene = buche_gene(x[i], i, m);
                const double lx = math::log(std::fabs(x[i]));
                // These constants repeat the ones in buche_gene and must change together with
                // them, or the gradient stops matching value.
                const double c1 = x[i] > 0.0 ? 10.0 : 5.5;
                const double c2 = x[i] > 0.0 ? 7.9 : 3.1;
                const auto [s1, k1] = math::sincos(c1 * lx);
                const auto [s2, k2] = math::sincos(c2 * lx);
                const double e = math::exp((s1 + s2) * 0.049);
                const double dd = k2 * c2 + k1 * c1;
                d = d + (e * (dd * 0.049 + 1.0)) *
                            (gene.phi * (gene.z * 2.0 + math::sin(two_pi * gene.z) * formula::twenty_pi));
            }
            g[i] = d;
        }
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

// Rastrigin on genes snapped to halves once they reach 0.5 in size: 0.3 stays 0.3, 0.7 becomes
// round(1.4) * 0.5 = 0.5 and 0.8 becomes round(1.6) * 0.5 = 1. The steps this makes are why
// has_gradient is false.
struct NonContinuousRastriginFormula {
    static constexpr std::string_view name = "NonContinuousRastrigin";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = false;
    static constexpr const Citation& citation = references::clpso;
    static Bound range(std::uint64_t) { return {-5.12, 5.12}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        for (double v : x) {
            // A NaN gene takes the rounding branch, as every comparison with it fails.
            const double y = std::fabs(v) < 0.5 ? v : std::round(2.0 * v) * 0.5;
            s = s + ((y * y - math::cos(two_pi * y) * 10.0) + 10.0);
        }
        return s;
    }
    static void gradient(std::span<const double>, std::span<double>) {}
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

struct WeierstrassFormula {
    static constexpr std::string_view name = "Weierstrass";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::cec2005;
    static Bound range(std::uint64_t) { return {-0.5, 0.5}; }
    // One gene's truncated cosine series. At 0.5 the k-th cosine is cos(3^k pi) = -1, as 3^k is
    // odd, so the sum is close to -(2 - 2^-20), its lowest value.
    static double series(double shifted) {
        double w = -0.0;
        for (std::size_t k = 0; k < weierstrass_terms; ++k) {
            w = w + math::cos(weierstrass_frequency[k] * shifted) * weierstrass_weight[k];
        }
        return w;
    }
    static double value(std::span<const double> x) {
        // The constant c is one gene's series at x = 0, so subtracting it once per gene moves the
        // minimum to 0, up to rounding in the running sum.
        const double c = series(0.5);
        double f = -0.0;
        for (double v : x) f = f + series(v + 0.5);
        return f - c * static_cast<double>(x.size());
    }
    // The sine takes x_i itself: as 3^k is odd, sin(3^k 2 pi (x + 0.5)) is
    // -sin(3^k 2 pi x), so no shifted argument is needed.
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            double d = -0.0;
            for (std::size_t k = 0; k < weierstrass_terms; ++k) {
                d = d + math::sin(weierstrass_frequency[k] * x[i]) * weierstrass_slope[k];
            }
            g[i] = d;
        }
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

// Product over the genes of (1 + (i + 1) t)^e, where t adds up the distance of 2^j x_i from the
// nearest integer, divided by 2^j, for j = 1 to 32. A multiple of 0.5 gives t = 0, so the origin
// is one of many points with value 0.
struct KatsuuraFormula {
    static constexpr std::string_view name = "Katsuura";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = false;
    static constexpr const Citation& citation = references::bbob2009;
    static Bound range(std::uint64_t) { return {-5.0, 5.0}; }
    static double value(std::span<const double> x) {
        const double n = static_cast<double>(x.size());
        const double e = 10.0 / math::pow(n, 1.2);
        double product = 1.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            double s = -0.0;
            for (std::uint64_t j = 1; j <= 31; ++j) {
                const double scale = integer_power(2.0, j);
                const double v = x[i] * scale;
                s = s + std::fabs(v - std::round(v)) / scale;
            }
            // The last term, j = 32, stands outside the loop with 2^32 and 2^-32 as constants and
            // is added to s.
            const double v = x[i] * 4294967296.0;
            const double t = std::fabs(v - std::round(v)) * 2.3283064365386963e-10 + s;
            product = product * math::pow(static_cast<double>(i + 1) * t + 1.0, e);
        }
        const double c = 10.0 / (n * n);
        return product * c - c;
    }
    static void gradient(std::span<const double>, std::span<double>) {}
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

struct HappyCatFormula {
    static constexpr std::string_view name = "HappyCat";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::happy_cat;
    static Bound range(std::uint64_t) { return {-5.0, 5.0}; }
    // At x_i = -1 the squares add up to n and the genes to -n, so the three parts are -0.5, 0 and
    // 0.5 and cancel to 0.
    static double value(std::span<const double> x) {
        const PlainSums s = plain_sums(x);
        const double n = static_cast<double>(x.size());
        return ((s.squares * 0.5 + s.total) / n + math::pow(std::fabs(s.squares - n), 0.25)) + 0.5;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        const PlainSums s = plain_sums(x);
        const double n = static_cast<double>(x.size());
        const double delta = s.squares - n;
        // Dividing by delta restores the sign and lowers the power to -0.75; the 2 x_i from the
        // squares turns the factor 0.25 into 0.5. A delta of 16 gives 2 * 0.5 / 16 = 0.0625. At
        // delta 0 the slope is unbounded, so the term is dropped.
        const double c = delta != 0.0 ? (math::pow(std::fabs(delta), 0.25) * 0.5) / delta : 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = (x[i] + 1.0) / n + c * x[i];
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, -1.0); }
};

struct HgBatFormula {
    static constexpr std::string_view name = "HgBat";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::cec2014;
    static Bound range(std::uint64_t) { return {-5.0, 5.0}; }
    // The root vanishes wherever the two sums agree in size. That holds at x_i = -1, where they
    // are n and -n, but also at the origin, where the value is 0.5.
    static double value(std::span<const double> x) {
        const PlainSums s = plain_sums(x);
        const double n = static_cast<double>(x.size());
        return ((s.total + s.squares * 0.5) / n + std::sqrt(std::fabs(s.squares * s.squares - s.total * s.total))) +
               0.5;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        const PlainSums s = plain_sums(x);
        const double n = static_cast<double>(x.size());
        const double d = s.squares * s.squares - s.total * s.total;
        // This is the sign of d over sqrt(|d|). The root's factor 0.5 has already been multiplied
        // into the inner derivative, leaving 2 squares x_i - total below. A zero d drops the term
        // instead of dividing by it.
        const double c = d != 0.0 ? std::sqrt(std::fabs(d)) / d : 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = (x[i] + 1.0) / n + ((s.squares * 2.0) * x[i] - s.total) * c;
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, -1.0); }
};

struct SchafferF7Formula {
    static constexpr std::string_view name = "SchafferF7";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::schaffer;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double value(std::span<const double> x) {
        double f = -0.0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            const double s = std::sqrt(x[i + 1] * x[i + 1] + x[i] * x[i]);
            const double r = std::sqrt(s);
            const double t = math::sin(math::pow(s, 0.2) * 50.0);
            f = f + ((t * t) + 1.0) * r;
        }
        const double v = f / m_of(x.size());
        return v * v;
    }
    // The first loop adds each pair's derivative to both of its genes and collects the unsquared
    // sum; the second scales the result. Inner genes belong to two pairs, so g is added to and
    // must be zero on entry.
    static void gradient(std::span<const double> x, std::span<double> g) {
        double total = 0.0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            const double s = std::sqrt(x[i + 1] * x[i + 1] + x[i] * x[i]);
            const double r = std::sqrt(s);
            const double p = math::pow(s, 0.2);
            const auto [sine, cosine] = math::sincos(p * 50.0);
            const double h = sine * sine + 1.0;
            // A pair at the origin has no derivative term (its slope tends to 0).
            if (x[i] * x[i] + x[i + 1] * x[i + 1] > 0.0) {
                // Derivative of r h with respect to s. The sine part has p r / s, which shortens
                // to p / r because r * r is s; h / (r + r) comes from the root. The factor x / s
                // below carries it over to the gene.
                const double tau = (p * (cosine * (sine * 20.0))) / r + h / (r + r);
                g[i] = g[i] + (tau * x[i]) / s;
                g[i + 1] = g[i + 1] + (tau * x[i + 1]) / s;
            }
            total = total + r * h;
        }
        const double m = m_of(x.size());
        // Squaring total / m brings out the common factor 2 total / m^2, which is known only after
        // the last pair.
        total = total + total;
        total = total / (m * m);
        for (std::size_t j = 0; j < x.size(); ++j) g[j] = g[j] * total;
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

struct RotatedHyperEllipsoidFormula {
    static constexpr std::string_view name = "RotatedHyperEllipsoid";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::molga_smutnicki;
    static Bound range(std::uint64_t) { return {-65.536, 65.536}; }
    // q is the running sum of squares and f adds up the prefixes, so one pass replaces a double
    // sum: (1, 2) gives q = 1, then 5, and f = 6.
    static double value(std::span<const double> x) {
        double q = 0.0;
        double f = 0.0;
        for (double v : x) {
            q = v * v + q;
            f = f + q;
        }
        return f;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        const std::size_t n = x.size();
        // Gene i occurs in n - i prefixes, so its partial is 2 (n - i) x_i; (1, 2) gives 4 and 4.
        for (std::size_t i = 0; i < n; ++i) g[i] = (static_cast<double>(n - i) * 2.0) * x[i];
    }
    static Optimum optimum(std::uint64_t n) { return optimum_at_point(n, 0.0); }
};

// These lines supply the code that the header's extern template lines promise, so the two lists
// must match and each formula must be complete above this point.
template class ScalableFunction<DifferentPowersFormula>;
template class ScalableFunction<BucheRastriginFormula>;
template class ScalableFunction<NonContinuousRastriginFormula>;
template class ScalableFunction<WeierstrassFormula>;
template class ScalableFunction<KatsuuraFormula>;
template class ScalableFunction<HappyCatFormula>;
template class ScalableFunction<HgBatFormula>;
template class ScalableFunction<SchafferF7Formula>;
template class ScalableFunction<RotatedHyperEllipsoidFormula>;

}  // namespace quorlane::problems
