// The scalable classic functions. Every sum runs in gene order from -0.0 and every
// product from 1.0 unless said otherwise; the grouping written is the grouping computed,
// so values and gradients are the same bits on every platform.

#include "problems/classic_scalable.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "math/array.hpp"
#include "math/portable.hpp"
#include "problems/formula_support.hpp"
#include "problems/references.hpp"
#include "problems/scalable_function_impl.hpp"

namespace quorlane::problems {
namespace {

using formula::pi;
using formula::two_pi;
using formula::twenty_pi;

// The values routine(argument(i)) of all genes, computed in vector lanes a chunk at a
// time and handed to take(i, value) in gene order, so that a sum or product over them
// is formed exactly as a loop of the scalar routine forms it.
template <class Argument, class Take>
void over_genes(std::size_t n, math::ArrayRoutine routine, Argument argument, Take take) {
    // A fixed stack buffer avoids an allocation on each evaluation, whatever the number of genes.
    constexpr std::size_t chunk = 64;
    double values[chunk];
    for (std::size_t start = 0; start < n; start += chunk) {
        // The last chunk may be short: 150 genes run as 64, 64 and 22.
        const std::size_t m = n - start < chunk ? n - start : chunk;
        for (std::size_t i = 0; i < m; ++i) values[i] = argument(start + i);
        // The routine works in place, reading its arguments from values and overwriting them with
        // the results.
        routine(values, values, m);
        for (std::size_t i = 0; i < m; ++i) take(start + i, values[i]);
    }
}

// routine(argument(i)) for every point i of a batch view, in vector lanes.
template <class Argument>
void over_points(const BatchView& view, math::ArrayRoutine routine, double* out, Argument argument) {
    // All arguments are stored before the routine runs. The argument may therefore read out[i]
    // itself, as Ackley does, because each element is read before it is overwritten.
    for (std::size_t i = 0; i < view.count; ++i) out[i] = argument(i);
    routine(out, out, view.count);
}

// Sets the start value of each point's running sum or product, -0.0 for sums and 1.0 for products.
void fill_points(const BatchView& view, double* out, double value) {
    for (std::size_t i = 0; i < view.count; ++i) out[i] = value;
}

// An optimum at the same value for every gene.
Optimum repeated_optimum(std::uint64_t n, double value, double gene) {
    // Records a single solution and marks it as proven.
    return Optimum{value, {std::vector<double>(n, gene)}, true};
}

// One coordinate's term of Michalewicz, -sin(x) * sin(j x^2 / pi)^20.
double michalewicz_term(double j, double x) {
    // The product is grouped as in MichalewiczFormula::value, so the search minimises the same
    // rounded function that is evaluated later.
    const double s = math::sin(((j * x) * x) / pi);
    // Repeated squaring reaches the 20th power as 16 + 4 in five multiplications and avoids a call
    // to pow.
    const double s2 = s * s;
    const double s4 = s2 * s2;
    const double s8 = s4 * s4;
    const double s16 = s8 * s8;
    const double s20 = s16 * s4;
    return -(s20 * math::sin(x));
}

// A position and the term's value there, kept together so that segments can be compared without
// evaluating again.
struct Candidate {
    double x;
    double value;
};

// Golden-section search for the minimum of one Michalewicz term on [lo, hi], where the
// power factor rises and falls once.
Candidate golden_section(double j, double lo, double hi) {
    // The reciprocal of the golden ratio, for which r * r = 1 - r. After the interval shrinks, one
    // of the two old inner points lands where a new one is needed, so each step costs one
    // evaluation.
    constexpr double r = 0.6180339887498949;
    double x1 = hi - (hi - lo) * r;
    double x2 = lo + (hi - lo) * r;
    double f1 = michalewicz_term(j, x1);
    double f2 = michalewicz_term(j, x2);
    // The cap guarantees an end even if rounding stalls the interval. From a width of pi, about 77
    // steps already reach 2.2e-16.
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double scale = std::fabs(hi) > 1.0 ? std::fabs(hi) : 1.0;
        // Stops once the interval is as narrow as the spacing of doubles near hi, with 1 as the
        // smallest scale; further steps could not separate the points.
        if (scale * 2.220446049250313e-16 >= hi - lo) break;
        // The minimum lies left of x2, so hi moves there and the old x1 becomes the new x2. A tie
        // also takes this branch.
        if (f2 >= f1) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = (hi - lo) * (-r) + hi;
            f1 = michalewicz_term(j, x1);
        } else {
            // The mirror case: lo moves up to x1 and the old x2 is reused as the new x1.
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = (hi - lo) * r + lo;
            f2 = michalewicz_term(j, x2);
        }
    }
    // Returns the better of the two inner points, not the interval's middle, so the value belongs
    // exactly to the position returned.
    return f1 <= f2 ? Candidate{x1, f1} : Candidate{x2, f2};
}

// The minimiser of coordinate j's term. [0, pi] splits into j segments, each holding one
// bump of the power factor; the search starts at the segment that reaches pi/2 (where
// sin(x) peaks) and walks outwards until a segment cannot beat the best found.
double michalewicz_coordinate(std::uint64_t j) {
    // j counts from 1, so the division in edge is defined.
    const double jd = static_cast<double>(j);
    // At edge(k) the inner argument j x^2 / pi equals k pi, so the power factor is 0 there. For j
    // = 2 the edges are 0, about 2.221 and pi.
    const auto edge = [&](std::uint64_t k) { return std::sqrt(static_cast<double>(k) / jd) * pi; };
    std::uint64_t start = 0;
    while (start + 1 < j && edge(start + 1) < formula::half_pi) ++start;
    // For j = 10 the edges near pi/2 are 1.405 and 1.721, so the search starts at segment 2. A
    // good first value lets the walks below stop early.
    Candidate best = golden_section(jd, edge(start), edge(start + 1));

    // Searches segment k if it could still win. False means that this direction is finished, true
    // that the next segment is worth a look.
    const auto visit = [&](std::uint64_t k) {
        const double lo = edge(k);
        const double hi = edge(k + 1);
        // A lower limit for the term on this segment: the power factor is at most 1, so the term
        // cannot fall below minus the largest sin(x) there.
        double bound;
        if (lo <= formula::half_pi && formula::half_pi <= hi) {
            bound = -1.0;
        } else {
            const double sl = math::sin(lo);
            const double sh = math::sin(hi);
            // Away from pi/2 sin(x) is monotone on the segment, so its largest value is at one of
            // the two ends.
            bound = -(sl > sh ? sl : sh);
        }
        // Segments farther out have smaller sines and so weaker limits, which is why one failure
        // ends the whole walk.
        if (bound >= best.value) return false;
        const Candidate found = golden_section(jd, lo, hi);
        if (found.value < best.value) best = found;
        // Continues even without an improvement, because only the limit test can rule out the
        // segments beyond.
        return true;
    };
    // The walk to the left has an empty body because visit does the work in the condition. Testing
    // k > 0 first keeps the unsigned k - 1 from wrapping.
    for (std::uint64_t k = start; k > 0 && visit(k - 1); --k) {
    }
    // The walk to the right ends at segment j - 1, whose upper edge is pi.
    for (std::uint64_t k = start + 1; k < j && visit(k); ++k) {
    }
    // Only the position is returned; MichalewiczFormula::optimum computes the total value from the
    // complete point.
    return best.x;
}

}  // namespace

// Like the other formula types here, it has only static members and serves as the parameter of
// ScalableFunction. value, value_batch and gradient must describe the same function, and
// value_batch must repeat the operations of value in the same order to give the same bits.
struct SphereFormula {
    static constexpr std::string_view name = "Sphere";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::sphere;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double value(std::span<const double> x) {
        // -0.0 is the exact neutral element of addition: adding it changes no value, whereas
        // starting from 0.0 would turn a sum of -0.0 into 0.0.
        double s = -0.0;
        for (double v : x) s = s + v * v;
        return s;
    }
    // A row holds one gene for all points. Genes run in the outer loop, so each point still adds
    // its terms in gene order while the inner loop runs over adjacent memory.
    static void value_batch(const BatchView& view, double* out) {
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            for (std::size_t i = 0; i < view.count; ++i) out[i] = out[i] + x[i] * x[i];
        }
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = 2.0 * x[i];
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// A sphere whose gene i has weight i + 1, counting from 0: the point (1, 2, 3) gives 1 + 8 + 27 =
// 36.
struct AxisParallelEllipsoidFormula {
    static constexpr std::string_view name = "AxisParallelEllipsoid";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::molga_smutnicki;
    static Bound range(std::uint64_t) { return {-5.12, 5.12}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        // The weight multiplies the first factor before the second; value_batch repeats this
        // grouping.
        for (std::size_t i = 0; i < x.size(); ++i) s = s + (static_cast<double>(i + 1) * x[i]) * x[i];
        return s;
    }
    static void value_batch(const BatchView& view, double* out) {
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            const double w = static_cast<double>(j + 1);
            for (std::size_t i = 0; i < view.count; ++i) out[i] = out[i] + (w * x[i]) * x[i];
        }
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        // Forms the factor 2(i + 1) first, which is exact for any realistic gene count, so only
        // the final product rounds.
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = x[i] * (2.0 * static_cast<double>(i + 1));
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Sums the squares of the prefix sums in a single pass: for (1, 2, 3) the prefixes are 1, 3, 6 and
// the value is 1 + 9 + 36 = 46.
struct Schwefel1_2Formula {
    static constexpr std::string_view name = "Schwefel1_2";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::schwefel;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    static double value(std::span<const double> x) {
        double p = 0.0;
        double s = 0.0;
        for (double v : x) {
            p = p + v;
            s = s + p * p;
        }
        return s;
    }
    // g_k = 2 (p_k + ... + p_n): the prefix sums go forward into g, then a suffix sum
    // walks back over them.
    static void gradient(std::span<const double> x, std::span<double> g) {
        double p = 0.0;
        // After this pass g holds the prefix sums, 1, 3, 6 for the point (1, 2, 3), so no extra
        // buffer is needed.
        for (std::size_t i = 0; i < x.size(); ++i) {
            p = p + x[i];
            g[i] = p;
        }
        double q = 0.0;
        // The decrement inside the condition lets an unsigned index run down to 0 without
        // wrapping.
        for (std::size_t i = x.size(); i-- > 0;) {
            // The prefix sum must be read before the next line overwrites it. For (1, 2, 3) the
            // suffix sums are 6, 9, 10 and g ends as 20, 18, 12.
            q = q + g[i];
            g[i] = q + q;
        }
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// The part that depends on the genes is summed first and the constant 10 per gene is added last,
// in value and value_batch alike.
struct RastriginFormula {
    static constexpr std::string_view name = "Rastrigin";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::rastrigin;
    static Bound range(std::uint64_t) { return {-5.12, 5.12}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        over_genes(x.size(), &math::cos_array, [&](std::size_t i) { return x[i] * two_pi; },
                   [&](std::size_t i, double c) { s = s + (c * (-10.0) + x[i] * x[i]); });
        // With 30 genes at 0 the sum is 30 * -10 = -300, and adding 300 gives exactly 0.
        return static_cast<double>(x.size()) * 10.0 + s;
    }
    static void value_batch(const BatchView& view, double* out) {
        // One cosine for each point of the batch, so view.count must not exceed batch_points. The
        // same holds for the local arrays of the other batch methods.
        double c[batch_points];
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            over_points(view, &math::cos_array, c, [&](std::size_t i) { return x[i] * two_pi; });
            for (std::size_t i = 0; i < view.count; ++i) out[i] = out[i] + (c[i] * (-10.0) + x[i] * x[i]);
        }
        const double base = static_cast<double>(view.genes) * 10.0;
        for (std::size_t i = 0; i < view.count; ++i) out[i] = base + out[i];
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        // The derivative 2x + 20 pi sin(2 pi x), with 2x formed as an exact doubling.
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = math::sin(x[i] * two_pi) * twenty_pi + (x[i] + x[i]);
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Couples each gene with the next, which is why at least two genes are required; with one gene the
// loops would not run at all.
struct RosenbrockFormula {
    static constexpr std::string_view name = "Rosenbrock";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::rosenbrock;
    static Bound range(std::uint64_t) { return {-30.0, 30.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            // For the point (2, 3), d is 3 - 4 = -1 and the value is 100 + 1 = 101.
            const double d = x[i + 1] - x[i] * x[i];
            s = s + ((d * d) * 100.0 + (x[i] - 1.0) * (x[i] - 1.0));
        }
        return s;
    }
    static void value_batch(const BatchView& view, double* out) {
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j + 1 < view.genes; ++j) {
            const double* x = view.row(j);
            // Neighbouring rows supply the two genes of a term, so the outer loop stops one gene
            // before the end.
            const double* y = view.row(j + 1);
            for (std::size_t i = 0; i < view.count; ++i) {
                const double d = y[i] - x[i] * x[i];
                out[i] = out[i] + ((d * d) * 100.0 + (x[i] - 1.0) * (x[i] - 1.0));
            }
        }
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            const double b = x[i + 1] - x[i] * x[i];
            // Adds to g instead of assigning, because an inner gene receives a share from two
            // terms. g must therefore hold zeros on entry. For (2, 3) the result is 802 and -200.
            g[i] = g[i] + ((x[i] - 1.0) * 2.0 + (x[i] * (-400.0)) * b);
            g[i + 1] = g[i + 1] + b * 200.0;
        }
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 1.0); }
};

// Collects the squares and the cosines in one pass, then applies an exponential to the mean of
// each.
struct AckleyFormula {
    static constexpr std::string_view name = "Ackley";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::ackley;
    static Bound range(std::uint64_t) { return {-32.0, 32.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        double c = -0.0;
        over_genes(x.size(), &math::cos_array, [&](std::size_t i) { return x[i] * two_pi; },
                   [&](std::size_t i, double cosine) {
                       s = s + x[i] * x[i];
                       c = c + cosine;
                   });
        const double n = static_cast<double>(x.size());
        // The grouping decides the rounding near the optimum: at the origin 20 - 20 cancels
        // exactly, which leaves e minus exp(1).
        return ((20.0 - math::exp(std::sqrt(s / n) * (-0.2)) * 20.0) + 2.718281828459045) - math::exp(c / n);
    }
    static void value_batch(const BatchView& view, double* out) {
        double s[batch_points];
        double c[batch_points];
        double t[batch_points];
        fill_points(view, s, -0.0);
        fill_points(view, c, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            over_points(view, &math::cos_array, t, [&](std::size_t i) { return x[i] * two_pi; });
            for (std::size_t i = 0; i < view.count; ++i) {
                s[i] = s[i] + x[i] * x[i];
                c[i] = c[i] + t[i];
            }
        }
        const double n = static_cast<double>(view.genes);
        // s and c are reused as input and output of the exponentials. From here on they hold the
        // finished exponentials, no longer the sums.
        over_points(view, &math::exp_array, s, [&](std::size_t i) { return std::sqrt(s[i] / n) * (-0.2); });
        over_points(view, &math::exp_array, c, [&](std::size_t i) { return c[i] / n; });
        for (std::size_t i = 0; i < view.count; ++i) out[i] = ((20.0 - s[i] * 20.0) + 2.718281828459045) - c[i];
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        double s = -0.0;
        double c = -0.0;
        for (double v : x) {
            s = s + v * v;
            c = c + math::cos(v * two_pi);
        }
        const double n = static_cast<double>(x.size());
        const double m = s / n;
        // At the origin the first term's derivative has the limit 0 per gene.
        double a = 0.0;
        // Guards the division by t, which is 0 at the origin. A NaN mean also fails this test and
        // leaves a at 0, but the cosine sum still carries the NaN into b.
        if (m > 0.0) {
            const double t = std::sqrt(m);
            // The constant 4 comes from 20 * 0.2. The factor x[i] of the chain rule is left out
            // here and applied in the loop below.
            a = (math::exp(-0.2 * t) * 4.0) / (t * n);
        }
        // This factor is the same for all genes, so the exponential is computed once.
        const double b = (two_pi / n) * math::exp(c / n);
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = math::sin(x[i] * two_pi) * b + a * x[i];
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Combines a sum of squares with a product of cosines, where gene i is divided by sqrt(i + 1)
// before its cosine is taken.
struct GriewankFormula {
    static constexpr std::string_view name = "Griewank";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::griewank;
    static Bound range(std::uint64_t) { return {-600.0, 600.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        double p = 1.0;
        over_genes(x.size(), &math::cos_array,
                   [&](std::size_t i) { return x[i] / std::sqrt(static_cast<double>(i + 1)); },
                   [&](std::size_t i, double cosine) {
                       s = s + x[i] * x[i];
                       p = p * cosine;
                   });
        // At the origin the sum is 0 and the product 1, so 0 / 4000 + 1 - 1 gives exactly 0.
        return (s / 4000.0 + 1.0) - p;
    }
    static void value_batch(const BatchView& view, double* out) {
        double p[batch_points];
        double c[batch_points];
        fill_points(view, out, -0.0);
        fill_points(view, p, 1.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            // The root depends only on the gene, so it is taken once per row. Dividing by it, not
            // multiplying by a reciprocal, keeps the bits equal to value.
            const double root = std::sqrt(static_cast<double>(j + 1));
            over_points(view, &math::cos_array, c, [&](std::size_t i) { return x[i] / root; });
            for (std::size_t i = 0; i < view.count; ++i) {
                out[i] = out[i] + x[i] * x[i];
                p[i] = p[i] * c[i];
            }
        }
        for (std::size_t i = 0; i < view.count; ++i) out[i] = (out[i] / 4000.0 + 1.0) - p[i];
    }
    // The product's derivative at gene i is the product of the other cosines, formed as
    // prefix times suffix (no division, so a zero cosine is harmless). The prefixes go
    // forward into g, the suffixes are multiplied in on the way back.
    static void gradient(std::span<const double> x, std::span<double> g) {
        double left = 1.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Stored before left takes in this gene's cosine, so the prefix leaves gene i out.
            g[i] = left;
            left = left * math::cos(x[i] / std::sqrt(static_cast<double>(i + 1)));
        }
        double right = 1.0;
        for (std::size_t i = x.size(); i-- > 0;) {
            const double root = std::sqrt(static_cast<double>(i + 1));
            const auto [s, c] = math::sincos(x[i] / root);
            // g[i] * right is the product of all cosines except the one for gene i. x / 2000 is
            // the derivative of x^2 / 4000.
            g[i] = (s / root) * (g[i] * right) + x[i] / 2000.0;
            // Updated only after use, so that right covers just the genes after the one being
            // handled.
            right = right * c;
        }
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Separable: each gene contributes -x * sin(sqrt(|x|)), so one best gene value serves all
// positions.
struct Schwefel2_26Formula {
    static constexpr std::string_view name = "Schwefel2_26";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::schwefel;
    static Bound range(std::uint64_t) { return {-500.0, 500.0}; }
    static double value(std::span<const double> x) {
        double t = -0.0;
        over_genes(x.size(), &math::sin_array, [&](std::size_t i) { return std::sqrt(std::fabs(x[i])); },
                   [&](std::size_t i, double sine) { t = t + sine * x[i]; });
        // Subtracting from 0.0 instead of negating gives 0.0, not -0.0, when the sum is zero.
        return 0.0 - t;
    }
    static void value_batch(const BatchView& view, double* out) {
        double sine[batch_points];
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            over_points(view, &math::sin_array, sine, [&](std::size_t i) { return std::sqrt(std::fabs(x[i])); });
            for (std::size_t i = 0; i < view.count; ++i) out[i] = out[i] + sine[i] * x[i];
        }
        for (std::size_t i = 0; i < view.count; ++i) out[i] = 0.0 - out[i];
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double s = std::sqrt(std::fabs(x[i]));
            const auto [sine, cosine] = math::sincos(s);
            // The chain rule would divide by s, but x * sign(x) = s^2 cancels that division, so a
            // gene of 0 gives a zero slope and no NaN.
            g[i] = -((s * 0.5) * cosine + sine);
        }
    }
    static Optimum optimum(std::uint64_t n) {
        // The minimum grows with the gene count: for 30 genes the value is 30 * -418.98289, about
        // -12569.487.
        return repeated_optimum(n, static_cast<double>(n) * -418.9828872724337, 420.96874635998205);
    }
};

// Works on shifted genes w. The first gene has an extra sine term and the last a weight of its
// own; with a single gene both apply to it.
struct LevyFormula {
    static constexpr std::string_view name = "Levy";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::levy;
    static Bound range(std::uint64_t) { return {-10.0, 10.0}; }
    // Maps 1 to 1, so the optimum stays at 1, and shrinks the range -10 to 10 to -1.75 to 3.25.
    static double w_of(double v) { return (v - 1.0) * 0.25 + 1.0; }
    static double value(std::span<const double> x) {
        // n - 1 is used as an index below, and for an empty genome it would wrap around.
        formula::require_genes(x, 1);
        const std::size_t n = x.size();
        double m = -0.0;
        // Leaves out the last gene, whose term uses another sine argument and is added at the end.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double w = w_of(x[i]);
            const double s = math::sin(w * pi + 1.0);
            m = m + ((s * s) * 10.0 + 1.0) * ((w - 1.0) * (w - 1.0));
        }
        const double wn = w_of(x[n - 1]);
        const double sn = math::sin(wn * two_pi);
        const double s1 = math::sin(w_of(x[0]) * pi);
        return (1.0 + sn * sn) * ((wn - 1.0) * (wn - 1.0)) + (m + s1 * s1);
    }
    static void value_batch(const BatchView& view, double* out) {
        double s[batch_points];
        double s1[batch_points];
        const std::size_t n = view.genes;
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j + 1 < n; ++j) {
            const double* x = view.row(j);
            over_points(view, &math::sin_array, s, [&](std::size_t i) { return w_of(x[i]) * pi + 1.0; });
            for (std::size_t i = 0; i < view.count; ++i) {
                const double w = w_of(x[i]);
                out[i] = out[i] + ((s[i] * s[i]) * 10.0 + 1.0) * ((w - 1.0) * (w - 1.0));
            }
        }
        const double* first = view.row(0);
        const double* last = view.row(n - 1);
        // s no longer needs its earlier contents, as the loop has already added them to out, so
        // the buffer is reused for the last gene's sine.
        over_points(view, &math::sin_array, s, [&](std::size_t i) { return w_of(last[i]) * two_pi; });
        over_points(view, &math::sin_array, s1, [&](std::size_t i) { return w_of(first[i]) * pi; });
        for (std::size_t i = 0; i < view.count; ++i) {
            const double wn = w_of(last[i]);
            // out[i] stands in for m and is read before it is overwritten. The order of the
            // additions is the one in value.
            out[i] = (1.0 + s[i] * s[i]) * ((wn - 1.0) * (wn - 1.0)) + (out[i] + s1[i] * s1[i]);
        }
    }
    // D_i, the derivative with respect to w_i, goes into g first; dw/dx = 0.25 is applied
    // once every D_i is complete.
    static void gradient(std::span<const double> x, std::span<double> g) {
        formula::require_genes(x, 1);
        const std::size_t n = x.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double a = w_of(x[i]) - 1.0;
            const auto [s, c] = math::sincos(w_of(x[i]) * pi + 1.0);
            // Product rule for a^2 * (1 + 10 sin^2): the first part differentiates a^2, the second
            // the sine, where 20 pi comes from 10 * 2 * pi.
            g[i] = (2.0 * a) * (10.0 * (s * s) + 1.0) + (((20.0 * (a * a)) * pi) * s) * c;
        }
        {
            const double a = w_of(x[n - 1]) - 1.0;
            const auto [s, c] = math::sincos(w_of(x[n - 1]) * two_pi);
            // The last gene's sine runs at 2 pi w and has no factor 10, which gives 4 pi in the
            // second part. This slot is assigned, so g need not be zeroed beforehand.
            g[n - 1] = (2.0 * a) * ((s * s) + 1.0) + (((4.0 * (a * a)) * pi) * s) * c;
        }
        // The first gene also carries the leading sin^2(pi w_1) term.
        g[0] = pi * math::sin(w_of(x[0]) * two_pi) + g[0];
        // Must come after the first gene's extra term has been added, or that term would miss the
        // factor 0.25.
        for (std::size_t i = 0; i < n; ++i) g[i] = g[i] * 0.25;
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 1.0); }
};

struct ZakharovFormula {
    static constexpr std::string_view name = "Zakharov";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::jamil_yang;
    static Bound range(std::uint64_t) { return {-5.0, 10.0}; }
    // Shared by value and gradient so that both see the same rounded sums. For (1, 2) it yields
    // squares = 5 and weighted = 0.5 + 2 = 2.5.
    static void sums(std::span<const double> x, double& squares, double& weighted) {
        squares = -0.0;
        weighted = -0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            squares = squares + x[i] * x[i];
            weighted = weighted + (static_cast<double>(i + 1) * 0.5) * x[i];
        }
    }
    static double value(std::span<const double> x) {
        double squares, s;
        sums(x, squares, s);
        // For (1, 2) this is 39.0625 + (5 + 6.25) = 50.3125. The fourth power is formed as the
        // square of a square.
        return (s * s) * (s * s) + (squares + s * s);
    }
    static void value_batch(const BatchView& view, double* out) {
        double s[batch_points];
        fill_points(view, out, -0.0);
        fill_points(view, s, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            const double w = static_cast<double>(j + 1) * 0.5;
            for (std::size_t i = 0; i < view.count; ++i) {
                out[i] = out[i] + x[i] * x[i];
                s[i] = s[i] + w * x[i];
            }
        }
        for (std::size_t i = 0; i < view.count; ++i) out[i] = (s[i] * s[i]) * (s[i] * s[i]) + (out[i] + s[i] * s[i]);
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        double squares, s;
        sums(x, squares, s);
        // The derivative 4s^3 + 2s of the two power terms, times the 0.5 of the weights; the loop
        // supplies the remaining factor i + 1. For (1, 2) b is 33.75 and the gradient is 35.75 and
        // 71.5.
        const double b = (((s * s) * s) * 4.0 + (s + s)) * 0.5;
        for (std::size_t i = 0; i < x.size(); ++i) g[i] = static_cast<double>(i + 1) * b + 2.0 * x[i];
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Separable, with v^4 - 16 v^2 + 5 v for each gene. The common factor 0.5 is applied once, after
// the sum.
struct StyblinskiTangFormula {
    static constexpr std::string_view name = "StyblinskiTang";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::styblinski_tang;
    static Bound range(std::uint64_t) { return {-5.0, 5.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        for (double v : x) s = s + (v * 5.0 + ((v * v) * (v * v) - (v * 16.0) * v));
        return s * 0.5;
    }
    static void value_batch(const BatchView& view, double* out) {
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            for (std::size_t i = 0; i < view.count; ++i) {
                const double v = x[i];
                out[i] = out[i] + (v * 5.0 + ((v * v) * (v * v) - (v * 16.0) * v));
            }
        }
        for (std::size_t i = 0; i < view.count; ++i) out[i] = out[i] * 0.5;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double v = x[i];
            // The factor 0.5 is already worked into the coefficients: 4, 32 and 5 become 2, 16 and
            // 2.5.
            g[i] = (((v * v) * v) * 2.0 - v * 16.0) + 2.5;
        }
    }
    static Optimum optimum(std::uint64_t n) {
        // Scales one gene's minimum by the gene count, since the genes do not interact.
        return repeated_optimum(n, static_cast<double>(n) * -39.16616570377141, -2.903534027771177);
    }
};

// Separable, but the term depends on the gene's position, so the best gene differs from place to
// place and is found numerically.
struct MichalewiczFormula {
    static constexpr std::string_view name = "Michalewicz";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::michalewicz;
    static Bound range(std::uint64_t) { return {0.0, pi}; }
    static double value(std::span<const double> x) {
        double a = -0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Repeats the arithmetic of michalewicz_term inline; change both together, or the
            // optimum search would fit a different function.
            const double s = math::sin(((static_cast<double>(i + 1) * x[i]) * x[i]) / pi);
            const double s2 = s * s;
            const double s4 = s2 * s2;
            const double s8 = s4 * s4;
            const double s16 = s8 * s8;
            const double s20 = s16 * s4;
            a = a - s20 * math::sin(x[i]);
        }
        return a;
    }
    static void value_batch(const BatchView& view, double* out) {
        double s[batch_points];
        double sx[batch_points];
        fill_points(view, out, -0.0);
        for (std::size_t j = 0; j < view.genes; ++j) {
            const double* x = view.row(j);
            const double index = static_cast<double>(j + 1);
            over_points(view, &math::sin_array, s, [&](std::size_t i) { return ((index * x[i]) * x[i]) / pi; });
            // Copies the row before taking the sines, because the routine overwrites its output
            // buffer and the genes are still to be read.
            over_points(view, &math::sin_array, sx, [&](std::size_t i) { return x[i]; });
            for (std::size_t i = 0; i < view.count; ++i) {
                const double s2 = s[i] * s[i];
                const double s4 = s2 * s2;
                const double s8 = s4 * s4;
                const double s16 = s8 * s8;
                const double s20 = s16 * s4;
                out[i] = out[i] - s20 * sx[i];
            }
        }
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double index = static_cast<double>(i + 1);
            const double y = ((x[i] * index) * x[i]) / pi;
            const auto [s, cy] = math::sincos(y);
            const auto [sx, cx] = math::sincos(x[i]);
            const double s2 = s * s;
            const double s4 = s2 * s2;
            const double s8 = s4 * s4;
            const double s16 = s8 * s8;
            // The 19th power is 16 + 3 and is shared by both parts of the derivative; multiplying
            // it by s once more gives the 20th.
            const double s19 = s16 * (s * s2);
            // The first part differentiates sin(x), the second the power factor: 20 from the
            // exponent, and 2 * index * x / pi from the inner argument.
            g[i] = ((-cx) * s19) * s - (((((sx * 20.0) * s19) * cy) * 2.0) * index) * x[i] / pi;
        }
    }
    static Optimum optimum(std::uint64_t n) {
        std::vector<double> point(n);
        // Each coordinate can be minimised alone because the terms are independent; j counts from
        // 1 as in the formula.
        for (std::uint64_t j = 1; j <= n; ++j) point[j - 1] = michalewicz_coordinate(j);
        // Computed by value() itself, so the recorded optimum equals what evaluating the recorded
        // point returns. It must run before point is moved away.
        const double value = MichalewiczFormula::value(point);
        return Optimum{value, {std::move(point)}, true};
    }
};

// The largest absolute gene. It has no gradient, and the empty method only completes the set of
// members.
struct Schwefel2_21Formula {
    static constexpr std::string_view name = "Schwefel2_21";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = false;
    static constexpr const Citation& citation = references::schwefel;
    static Bound range(std::uint64_t) { return {-100.0, 100.0}; }
    // A running maximum that skips NaN genes, so the value stays a number.
    static double value(std::span<const double> x) {
        double m = 0.0;
        for (double v : x) {
            const double a = std::fabs(v);
            // Any comparison with NaN is false, which is how such a gene gets skipped.
            if (a > m) m = a;
        }
        return m;
    }
    static void gradient(std::span<const double>, std::span<double>) {}
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Adds the sum and the product of the absolute values: (1, -2, 3) gives 6 + 6 = 12. Unlike
// Schwefel2_21, a NaN gene makes the result NaN.
struct Schwefel2_22Formula {
    static constexpr std::string_view name = "Schwefel2_22";
    static constexpr std::uint64_t min_dimensions = 1;
    static constexpr bool has_gradient = false;
    static constexpr const Citation& citation = references::schwefel;
    static Bound range(std::uint64_t) { return {-10.0, 10.0}; }
    static double value(std::span<const double> x) {
        double s = -0.0;
        double p = 1.0;
        for (double v : x) {
            s = s + std::fabs(v);
            p = p * std::fabs(v);
        }
        return s + p;
    }
    static void gradient(std::span<const double>, std::span<double>) {}
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// A chain in which gene i is tied to the gene before it; the first gene has a term of its own.
struct DixonPriceFormula {
    static constexpr std::string_view name = "DixonPrice";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::dixon_price;
    static Bound range(std::uint64_t) { return {-10.0, 10.0}; }
    static double value(std::span<const double> x) {
        // x[0] is read without a loop test. This guard asks for one gene only, while
        // min_dimensions asks for two.
        formula::require_genes(x, 1);
        double d = -0.0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            const double e = (x[i] + x[i]) * x[i] - x[i - 1];
            // The weight is the position counted from 1, so the first chained term has weight 2.
            d = d + static_cast<double>(i + 1) * (e * e);
        }
        return (x[0] - 1.0) * (x[0] - 1.0) + d;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        formula::require_genes(x, 1);
        // Assigned, while the later genes are added to, so from the second gene on g must hold
        // zeros on entry.
        g[0] = (x[0] - 1.0) * 2.0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            const double index = static_cast<double>(i + 1);
            const double e = (x[i] + x[i]) * x[i] - x[i - 1];
            // Each chained term feeds two genes: -2 * index * e for the previous one and 8 * index
            // * e * x[i] for its own.
            g[i - 1] = g[i - 1] - (2.0 * index) * e;
            g[i] = g[i] + ((8.0 * index) * e) * x[i];
        }
    }
    // x_1 = 1 and x_i = sqrt(x_(i-1) / 2); only the sign of the last gene is free.
    static Optimum optimum(std::uint64_t n) {
        std::vector<double> first(n);
        first[0] = 1.0;
        // Makes each e exactly 0 in real arithmetic: 1, 0.7071, 0.5946 and so on.
        for (std::uint64_t i = 1; i < n; ++i) first[i] = std::sqrt(first[i - 1] * 0.5);
        std::vector<double> second = first;
        // The last gene enters only as a square, so its sign does not matter. Any earlier gene
        // also enters linearly in the next term, where a flip would raise the value.
        second[n - 1] = -second[n - 1];
        return Optimum{0.0, {std::move(first), std::move(second)}, true};
    }
};

struct TridFormula {
    static constexpr std::string_view name = "Trid";
    static constexpr std::uint64_t min_dimensions = 2;
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::jamil_yang;
    static Bound range(std::uint64_t n) {
        // The range grows with the square of the gene count, 10 genes giving -100 to 100, so that
        // it contains the optimum's genes.
        const double limit = static_cast<double>(n * n);
        return {-limit, limit};
    }
    static double value(std::span<const double> x) {
        double s = -0.0;
        double p = -0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            s = s + (x[i] - 1.0) * (x[i] - 1.0);
            // The first gene has no predecessor, and without the test i - 1 would wrap.
            if (i > 0) p = p + x[i - 1] * x[i];
        }
        return s - p;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        const std::size_t n = x.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Twice the distance from 1, less each neighbour that exists; the first and last genes
            // have just one.
            double d = (x[i] - 1.0) * 2.0;
            if (i > 0) d = d - x[i - 1];
            if (i + 1 < n) d = d - x[i + 1];
            g[i] = d;
        }
    }
    static Optimum optimum(std::uint64_t n) {
        const double nd = static_cast<double>(n);
        std::vector<double> point(n);
        // For n = 3 the point is 3, 4, 3. Its value is 17 - 24 = -7, and the closed form below
        // also gives 2 * 21 / -6 = -7.
        for (std::uint64_t i = 1; i <= n; ++i) point[i - 1] = static_cast<double>(i * (n + 1 - i));
        return Optimum{((nd - 1.0) * ((4.0 + nd) * nd)) / -6.0, {std::move(point)}, true};
    }
};

// Independent blocks of four genes. The size rule is a multiple and not just a minimum, so it
// supplies require_dimensions in place of min_dimensions.
struct PowellFormula {
    static constexpr std::string_view name = "Powell";
    static constexpr bool has_gradient = true;
    static constexpr const Citation& citation = references::powell;
    static void require_dimensions(std::uint64_t n) {
        // Zero is a multiple of 4, so it needs the separate n < 4 test.
        if (n < 4 || n % 4 != 0) {
            internal_failure(fmt::format("Powell needs a positive multiple of 4 dimensions, got {}", n));
        }
    }
    static Bound range(std::uint64_t) { return {-4.0, 5.0}; }
    // Genes after the last whole block of four are ignored.
    static double value(std::span<const double> x) {
        double s = -0.0;
        // Written as k + 4 <= size because subtracting 4 from a smaller unsigned size would wrap.
        for (std::size_t k = 0; k + 4 <= x.size(); k += 4) {
            const double a = x[k], b = x[k + 1], c = x[k + 2], d = x[k + 3];
            const double u = a - d;
            const double v = b - (c + c);
            const double w = b * 10.0 + a;
            // For the block (3, -1, 0, 1), u = 2, v = -1 and w = -7, which gives 160 + (5 + 49 +
            // 1) = 215.
            s = s + (((u * u) * (u * u)) * 10.0 + ((((c - d) * (c - d)) * 5.0 + w * w) + (v * v) * (v * v)));
        }
        return s;
    }
    static void gradient(std::span<const double> x, std::span<double> g) {
        // Uses the same blocks as value and writes each slot once; slots after the last whole
        // block are left as they came in.
        for (std::size_t k = 0; k + 4 <= x.size(); k += 4) {
            const double a = x[k], b = x[k + 1], c = x[k + 2], d = x[k + 3];
            const double u = a - d;
            const double v = b - (c + c);
            const double w = b * 10.0 + a;
            const double u3 = (u * u) * u;
            const double v3 = (v * v) * v;
            g[k] = 2.0 * w + 40.0 * u3;
            g[k + 1] = 20.0 * w + 4.0 * v3;
            g[k + 2] = 10.0 * (c - d) - 8.0 * v3;
            g[k + 3] = -10.0 * (c - d) - 40.0 * u3;
        }
    }
    static Optimum optimum(std::uint64_t n) { return repeated_optimum(n, 0.0, 0.0); }
};

// Generates the ScalableFunction code for these formulas here, the one place where their
// definitions are visible together with the template's implementation.
template class ScalableFunction<SphereFormula>;
template class ScalableFunction<AxisParallelEllipsoidFormula>;
template class ScalableFunction<Schwefel1_2Formula>;
template class ScalableFunction<RastriginFormula>;
template class ScalableFunction<RosenbrockFormula>;
template class ScalableFunction<AckleyFormula>;
template class ScalableFunction<GriewankFormula>;
template class ScalableFunction<Schwefel2_26Formula>;
template class ScalableFunction<LevyFormula>;
template class ScalableFunction<ZakharovFormula>;
template class ScalableFunction<StyblinskiTangFormula>;
template class ScalableFunction<MichalewiczFormula>;
template class ScalableFunction<Schwefel2_21Formula>;
template class ScalableFunction<Schwefel2_22Formula>;
template class ScalableFunction<DixonPriceFormula>;
template class ScalableFunction<TridFormula>;
template class ScalableFunction<PowellFormula>;

}  // namespace quorlane::problems
