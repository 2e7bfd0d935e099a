// Scalable benchmark-suite functions, first group. Genes are indexed from 0; every sum
// runs in index order from -0.0 and is never split or reassociated, so the values come
// out the same bits everywhere.

#include "problems/benchmark_suite.hpp"

#include <bit>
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

// Builds an optimum of value 0 at a single point whose n genes are all equal to gene.
Optimum point_optimum(std::uint64_t n, double gene) { return Optimum{0.0, {std::vector<double>(n, gene)}, true}; }

// The penalty k (|v| - a)^4 beyond the threshold a (strictly); a NaN gene adds 0.
double penalty(double v, double a) {
    const double magnitude = std::fabs(v);
    // The negated comparison is what catches NaN: written as magnitude <= a, it would let a NaN
    // through and turn the whole sum into NaN. For v = 12 and a = 10, h is 2 and the result is 16
    // * 100 = 1600.
    if (!(magnitude > a)) return 0.0;
    const double h = magnitude - a;
    return ((h * h) * (h * h)) * 100.0;
}

// Derivative of penalty with respect to v, with the same threshold test so that value and slope
// switch on together. The factor 400 is 4 * 100 from the fourth power; v = -12 with a = 10 gives
// -(8 * 400) = -3200.
double penalty_slope(double v, double a) {
    const double magnitude = std::fabs(v);
    if (!(magnitude > a)) return 0.0;
    const double h = magnitude - a;
    return sign_of(v) * (((h * h) * h) * 400.0);
}

double penalty_sum(std::span<const double> x, double a) {
    // -0.0 is the neutral start of a floating-point sum: adding -0.0 to it keeps the sign, which a
    // start of 0.0 would lose. An empty span returns -0.0.
    double u = -0.0;
    for (double v : x) u = u + penalty(v, a);
    return u;
}

// Mixes the bits of z by xor-shifts and multiplications with odd constants, modulo 2^64. Each step
// can be undone, so different inputs give different outputs; 0 maps to 0.
std::uint64_t splitmix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// Weights the fourth power of each gene by its position counted from 1: genes (1, 2) give 1 * 1 +
// 2 * 16 = 33. Quartic::evaluate_with holds the matching derivative, so the two must change
// together.
double quartic_sum(std::span<const double> x) {
    double s = -0.0;
    for (std::size_t i = 0; i < x.size(); ++i) s = s + static_cast<double>(i + 1) * ((x[i] * x[i]) * (x[i] * x[i]));
    return s;
}

// The shared sum of the squares of genes 1 .. n-1 of BentCigar and Discus.
double tail_squares(std::span<const double> x) {
    double t = -0.0;
    for (std::size_t i = 1; i < x.size(); ++i) t = t + x[i] * x[i];
    return t;
}

}  // namespace

// The noise is a hash of the genes, not a random draw: the same genome gets the same noise on any
// thread and in any order of evaluation. The state h passes from gene to gene, so their order
// counts, and the raw bits are hashed, so 0.0 and -0.0 are different inputs.
double genome_noise(std::span<const double> x) {
    constexpr std::uint64_t golden = 0x9e3779b97f4a7c15u;
    std::uint64_t h = golden;
    for (double v : x) h = splitmix(h ^ std::bit_cast<std::uint64_t>(v)) + golden;
    // The shift keeps the top 53 bits, which a double holds exactly; scaling by 2^-53 puts the
    // result in [0, 1), with 1 itself out of reach.
    return static_cast<double>(splitmix(h) >> 11) * 0x1p-53;
}

// Raises the magnitude of gene i to the power i + 2, so the exponents start at 2 and later genes
// flatten out faster near 0. Genes (0.5, -0.5) give 0.25 + 0.125 = 0.375.
struct SumOfDifferentPowersFormula {
    static constexpr std::string_view name = "SumOfDifferentPowers";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::molga_smutnicki;
    static Bound range(std::uint64_t) { return {-1.0, 1.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        for (std::size_t i = 0; i < x.size(); ++i) s = s + integer_power(std::fabs(x[i]), i + 2);
        return s;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The power drops by one and its old exponent comes out as a factor; the sign puts
            // back what fabs removed. For genes (0.5, -0.5) this gives 1 and -(3 * 0.25) = -0.75.
            g[i] = sign_of(x[i]) * (static_cast<double>(i + 2) * integer_power(std::fabs(x[i]), i + 1));
        }
    }
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, 0.0); }
};

// Squares each gene after rounding, which makes the function constant between jumps; has_gradient
// is therefore false and gradient leaves its output untouched. The stated optimum is one of many
// points with value 0.
struct StepFormula {
    static constexpr std::string_view name = "Step";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = false;
    static constexpr const Citation& citation = references::yao_liu_lin;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        for (double v : x) {
            // Rounds to the nearest integer with halves going up: 2.5 becomes 3 and adds 9, while
            // -2.5 becomes -2 and adds 4.
            const double t = std::floor(v + 0.5);
            s = s + t * t;
        }
        return s;
    }
    static void gradient(std::span<const double>, std::span<double>) {}
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, 0.0); }
};

// Works on y, which is 1 where a gene is -1. Each squared distance of y from 1 is weighted by a
// sine of the next gene's y, so neighbours are coupled; the first sine and the last distance stand
// alone. The penalty acts on the raw genes beyond 10 in magnitude.
struct Penalized1Formula {
    static constexpr std::string_view name = "Penalized1";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::yao_liu_lin;
    static Bound range(std::uint64_t) { return {-50.0, 50.0}; }
    // y_i depends on x_i alone, so it is recomputed where needed instead of stored.
    static double y_of(double v) { return ((v + 1.0) * 0.25) + 1.0; }
    static double value(std::span<const double> x) {
        formula::require_genes(x, 1);
        const std::size_t n = x.size();
        double a = -0.0;
        // The bound is written i + 1 < n because the body reads x[i + 1]. With one gene the loop
        // is skipped and only the two end terms count: x = (3) has y = 2, so the result is about
        // pi.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double s = math::sin(pi * y_of(x[i + 1]));
            const double m = y_of(x[i]) - 1.0;
            a = a + ((s * s) * 10.0 + 1.0) * (m * m);
        }
        const double e = math::sin(pi * y_of(x[0]));
        const double last = y_of(x[n - 1]) - 1.0;
        return (pi / static_cast<double>(n)) * (last * last + (a + (e * e) * 10.0)) + penalty_sum(x, 10.0);
    }
    // Terms are added to what g already holds, so its entries must be zero on entry. Each gene
    // gathers a part from its own distance and a part from its sine, and the common factor is
    // applied once at the end.
    static void gradient(std::span<const double> x, std::span<double> g) {
        formula::require_genes(x, 1);
        const std::size_t n = x.size();
        // The derivative of 10 sin^2(pi y) is 10 pi sin(2 pi y) by the double-angle identity,
        // which spares a cosine.
        g[0] = math::sin(formula::two_pi * y_of(x[0])) * formula::ten_pi + g[0];
        for (std::size_t i = 1; i < n; ++i) {
            const double m = y_of(x[i - 1]) - 1.0;
            const double y = y_of(x[i]);
            const double s = math::sin(pi * y);
            // Step i handles the product that joins genes i - 1 and i: first its derivative by the
            // distance, then by the sine.
            g[i - 1] = g[i - 1] + (m + m) * ((s * s) * 10.0 + 1.0);
            g[i] = g[i] + math::sin(formula::two_pi * y) * (((m * m) * 10.0) * pi);
        }
        const double last = y_of(x[n - 1]) - 1.0;
        g[n - 1] = (last + last) + g[n - 1];
        // The 4 comes from y changing a quarter as fast as the gene; for n = 2 the scale is pi /
        // 8. The penalty slope is added after scaling, since it is taken on the gene itself.
        const double scale = pi / (static_cast<double>(n) * 4.0);
        for (std::size_t i = 0; i < n; ++i) g[i] = g[i] * scale + penalty_slope(x[i], 10.0);
    }
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, -1.0); }
};

// Has the coupled form of Penalized1 but uses the genes directly, with the minimum at 1 and the
// penalty starting beyond 5. The last gene has no successor, so its distance is weighted by its
// own sine, at 2 pi instead of 3 pi.
struct Penalized2Formula {
    static constexpr std::string_view name = "Penalized2";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::yao_liu_lin;
    static Bound range(std::uint64_t) { return {-50.0, 50.0}; }
    static double value(std::span<const double> x) {
        formula::require_genes(x, 1);
        const std::size_t n = x.size();
        double a = -0.0;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double s = math::sin(formula::three_pi * x[i + 1]);
            a = a + (s * s + 1.0) * ((x[i] - 1.0) * (x[i] - 1.0));
        }
        const double sl = math::sin(formula::two_pi * x[n - 1]);
        const double l = (sl * sl + 1.0) * ((x[n - 1] - 1.0) * (x[n - 1] - 1.0));
        const double s0 = math::sin(formula::three_pi * x[0]);
        return (l + (a + s0 * s0)) * 0.1 + penalty_sum(x, 5.0);
    }
    // Adds into g like the gradient of Penalized1, so g must start at zero. With one gene, the
    // first and last terms both land in g[0].
    static void gradient(std::span<const double> x, std::span<double> g) {
        formula::require_genes(x, 1);
        const std::size_t n = x.size();
        g[0] = math::sin(formula::six_pi * x[0]) * formula::three_pi + g[0];
        for (std::size_t i = 1; i < n; ++i) {
            const double m = x[i - 1] - 1.0;
            const double s = math::sin(formula::three_pi * x[i]);
            g[i - 1] = g[i - 1] + (s * s + 1.0) * (m * 2.0);
            g[i] = g[i] + math::sin(formula::six_pi * x[i]) * ((m * m) * formula::three_pi);
        }
        const auto [s, c] = math::sincos(formula::two_pi * x[n - 1]);
        const double m = x[n - 1] - 1.0;
        // Product rule on the last term, where the gene appears in both factors: the sine part
        // gives 4 pi m^2 s c, the distance part 2 m (s^2 + 1).
        g[n - 1] = (((((m * m) * 4.0) * pi) * s) * c + (s * s + 1.0) * (m + m)) + g[n - 1];
        for (std::size_t i = 0; i < n; ++i) g[i] = g[i] * 0.1 + penalty_slope(x[i], 5.0);
    }
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, 1.0); }
};

struct HighConditionedEllipticFormula {
    static constexpr std::string_view name = "HighConditionedElliptic";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::cec2005;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double weight(std::size_t i, std::size_t n) {
        // Weights grow geometrically from 1 to 1000000; three genes get 1, 1000 and 1000000. The
        // casts keep the division from truncating, and n = 1 would divide 0 by 0, hence
        // min_dimensions of 2.
        return math::pow(1000000.0, static_cast<double>(i) / static_cast<double>(n - 1));
    }
    static double value(std::span<const double> x) {
        double s = -0.0;
        for (std::size_t i = 0; i < x.size(); ++i) s = s + (weight(i, x.size()) * x[i]) * x[i];
        return s;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double w = weight(i, x.size());
            g[i] = (w + w) * x[i];
        }
    }
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, 0.0); }
};

// Leaves the first gene unweighted and multiplies the sum of the other squares by 1000000, once,
// after summing. Genes (3, 1) give 9 + 1000000 = 1000009.
struct BentCigarFormula {
    static constexpr std::string_view name = "BentCigar";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bbob2009;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double value(std::span<const double> x) {
        formula::require_genes(x, 1);
        return x[0] * x[0] + tail_squares(x) * 1000000.0;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        formula::require_genes(x, 1);
        g[0] = x[0] * 2.0;
        for (std::size_t i = 1; i < x.size(); ++i) g[i] = x[i] * 2000000.0;
    }
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, 0.0); }
};

// Reverses the weighting of BentCigar: the first gene carries the factor 1000000 and the others
// none, so genes (3, 1) give 9000001.
struct DiscusFormula {
    static constexpr std::string_view name = "Discus";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::bbob2009;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double value(std::span<const double> x) {
        formula::require_genes(x, 1);
        return (1000000.0 * x[0]) * x[0] + tail_squares(x);
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        formula::require_genes(x, 1);
        g[0] = x[0] * 2000000.0;
        for (std::size_t i = 1; i < x.size(); ++i) g[i] = x[i] + x[i];
    }
    static Optimum optimum(std::uint64_t n) { return point_optimum(n, 0.0); }
};

// Explicit instantiation emits the members of each class in this translation unit; a new formula
// needs its own line here to get the same.
template class ScalableFunction<SumOfDifferentPowersFormula>;
template class ScalableFunction<StepFormula>;
template class ScalableFunction<Penalized1Formula>;
template class ScalableFunction<Penalized2Formula>;
template class ScalableFunction<HighConditionedEllipticFormula>;
template class ScalableFunction<BentCigarFormula>;
template class ScalableFunction<DiscusFormula>;

Quartic::Quartic(std::uint64_t dimensions, bool noisy) : dimensions_(dimensions), noisy_(noisy) {
    require_dimensions("Quartic", 1, dimensions);
}

std::string_view Quartic::name() const { return "Quartic"; }

Real Quartic::bounds() const { return uniform_bounds(dimensions_, -1.28, 1.28); }

Fitness Quartic::evaluate(std::span<const double> x) const {
    const double sum = quartic_sum(x);
    // The noise is never negative and stays below 1, so it can only raise the sum or leave it as
    // it is.
    return unconstrained_fitness(noisy_ ? sum + genome_noise(x) : sum);
}

std::optional<Optimum> Quartic::optimum() const {
    // With noise the value at the zero genome depends on its hash, so the noiseless minimum no
    // longer holds.
    if (noisy_) return std::nullopt;
    return point_optimum(dimensions_, 0.0);
}

std::string_view Quartic::reference() const { return references::quartic.text; }

std::optional<std::string_view> Quartic::reference_url() const { return references::quartic.url; }

// Must agree with evaluate_with, which writes a gradient only when noisy_ is false.
Provides Quartic::provides() const { return Provides{0, !noisy_}; }

Fitness Quartic::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    if (!noisy_) {
        if (auto gradient = prepare_gradient(x, extras)) {
            std::span<double> g = *gradient;
            for (std::size_t i = 0; i < x.size(); ++i) {
                // Derivative of (i + 1) x^4: a gene of 2 at index 1 gives 8 * 8 = 64. Entries are
                // assigned, so the earlier content of g doesn't matter.
                g[i] = ((x[i] * x[i]) * x[i]) * (static_cast<double>(i + 1) * 4.0);
            }
        }
    }
    // The value comes from evaluate in both cases, so asking for a gradient can't change its bits.
    return evaluate(x);
}

}  // namespace quorlane::problems
