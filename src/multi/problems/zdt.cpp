/*
 * Computes the objectives, reference fronts and ideal and nadir points of the ZDT problems. In the
 * real problems evaluate() reduces the tail of the genome to a factor g and combines it with f1
 * into f2; the fronts are the same formulas at g = 1, sampled through even_curve. The bit-string
 * problem sends its genome through count_ones, which evaluate() and substring_ones share, and
 * derives its front, ideal and nadir from front_points(). The constructors and create() check the
 * sizes that later code relies on.
 */
#include "multi/problems/zdt.hpp"

#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "math/portable.hpp"

namespace quorlane::multi::problems {

namespace {

constexpr std::string_view zdt_reference =
    "E. Zitzler, K. Deb and L. Thiele, Comparison of multiobjective evolutionary algorithms: empirical results, "
    "Evolutionary Computation 8(2), 173-195, 2000";
constexpr std::string_view zdt_url = "https://doi.org/10.1162/106365600568202";

constexpr double ten_pi = 31.41592653589793;
constexpr double four_pi = 12.566370614359172;
constexpr double six_pi = 18.84955592153876;

// ZDT3's front: five stretches of f1, the same for the sample and the nadir point.
struct Stretch {
    double from;
    double to;
};
constexpr Stretch zdt3_pieces[] = {{0.0, 0.0830015349},
                                   {0.182228728, 0.2577623634},
                                   {0.4093136748, 0.4538821041},
                                   {0.6183967944, 0.6525117038},
                                   {0.8233317983, 0.8518328654}};
// Must equal the end of the last stretch above: front_sample falls back to it and nadir_point
// reports it.
constexpr double zdt3_last_f1 = 0.8518328654;

// x2 + ... + xm, from -0.0.
double tail_sum(std::span<const double> x) {
    // -0.0 is the exact identity of addition; starting from +0.0 would turn a sum of negative
    // zeros into +0.0.
    double sum = -0.0;
    for (std::size_t i = 1; i < x.size(); ++i) sum += x[i];
    return sum;
}

// g = (S / (m - 1)) 9 + 1 of ZDT1 to ZDT3; NaN for a genome of one gene.
double linear_g(std::span<const double> x) {
    // Genes 2 .. m all at 0 give g = 1, the front; all at 1 give g = 10. The division uses the
    // genome's own length, and size() - 1 would wrap for an empty one.
    return (tail_sum(x) / static_cast<double>(x.size() - 1)) * 9.0 + 1.0;
}

// t_i = i / (k - 1), and 0 for a single point.
double even_t(std::uint64_t i, std::uint64_t k) {
    return k < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(k - 1);
}

// Calls point with t rising from 0 to exactly 1 at the last index. k = 0 gives an empty vector, k
// = 1 only point(0).
template <class F>
std::vector<Point2> even_curve(std::uint64_t k, F point) {
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(k));
    for (std::uint64_t i = 0; i < k; ++i) out.push_back(point(even_t(i, k)));
    return out;
}

}  // namespace

ZdtProblem::ZdtProblem(std::string_view name, std::uint64_t variables) : variables_(variables) {
    // The name comes in as an argument because a virtual name() call would not reach the derived
    // class while the base is still being constructed.
    if (variables < 2) internal_failure(fmt::format("{} needs at least 2 variables", name));
}

Real ZdtProblem::bounds() const { return unit_bounds(variables_); }
std::string_view ZdtProblem::reference() const { return zdt_reference; }
std::optional<std::string_view> ZdtProblem::reference_url() const { return zdt_url; }

// One text feeds both the constructor's failure message and name(), so the two cannot drift apart.
#define QUORLANE_ZDT_NAME(Type, text)                                                                          \
    Type::Type(std::uint64_t variables) : ZdtProblem(text, variables) {}                                       \
    std::string_view Type::name() const { return text; }
QUORLANE_ZDT_NAME(Zdt1, "ZDT1")
QUORLANE_ZDT_NAME(Zdt2, "ZDT2")
QUORLANE_ZDT_NAME(Zdt3, "ZDT3")
QUORLANE_ZDT_NAME(Zdt4, "ZDT4")
QUORLANE_ZDT_NAME(Zdt6, "ZDT6")
#undef QUORLANE_ZDT_NAME

MultiFitness Zdt1::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const double f1 = x[0];
    const double g = linear_g(x);
    // With f1 = 0.25, g = 1 gives f2 = 0.5, and g = 4 gives (1 - 0.25) 4 = 3.
    return two_objectives(f1, (1.0 - std::sqrt(f1 / g)) * g);
}

MultiFitness Zdt2::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const double f1 = x[0];
    const double g = linear_g(x);
    const double q = f1 / g;
    return two_objectives(f1, (1.0 - q * q) * g);
}

MultiFitness Zdt3::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const double f1 = x[0];
    const double g = linear_g(x);
    const double q = f1 / g;
    // The sine takes f1 itself while its amplitude is q = f1 / g. This wave cuts the front into
    // separate pieces and can push f2 below 0.
    return two_objectives(f1, ((1.0 - std::sqrt(q)) - math::sin(ten_pi * f1) * q) * g);
}

MultiFitness Zdt4::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const double f1 = x[0];
    double sum = -0.0;
    for (std::size_t i = 1; i < x.size(); ++i) sum += x[i] * x[i] + math::cos(four_pi * x[i]) * -10.0;
    // A gene at 0 adds -10 to the sum, which the 10 per gene here cancels: with m = 10, 91 - 90 =
    // 1. A gene at 0.5 also has cosine 1 and adds only 0.25 to g, hence the many local fronts.
    const double g = (static_cast<double>(x.size() - 1) * 10.0 + 1.0) + sum;
    return two_objectives(f1, (1.0 - std::sqrt(f1 / g)) * g);
}

MultiFitness Zdt6::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const double u = math::sin(six_pi * x[0]);
    const double e = math::exp(-4.0 * x[0]);
    // The sixth power is built from products of u * u. Where the sine is 0, as at x1 = 0, f1 is 1,
    // its largest value, so f1 does not grow with x1.
    const double f1 = 1.0 - (((u * u) * (u * u)) * (u * u)) * e;
    // The fourth root makes g steep near the front: a tail mean of 0.0001 already gives 0.1 * 9 +
    // 1 = 1.9.
    const double g = math::pow(tail_sum(x) / static_cast<double>(x.size() - 1), 0.25) * 9.0 + 1.0;
    const double q = f1 / g;
    return two_objectives(f1, (1.0 - q * q) * g);
}

Real Zdt4::bounds() const {
    Bounds table(static_cast<std::size_t>(variables_), Bound{-5.0, 5.0});
    // The table has an entry 0 because the base constructor refuses fewer than 2 variables.
    table[0] = Bound{0.0, 1.0};
    return table_bounds(table);
}

std::optional<std::vector<Point2>> Zdt1::optimal_front(std::uint64_t points) const {
    return even_curve(points, [](double t) { return Point2{t, 1.0 - std::sqrt(t)}; });
}
std::optional<std::vector<Point2>> Zdt4::optimal_front(std::uint64_t points) const {
    return even_curve(points, [](double t) { return Point2{t, 1.0 - std::sqrt(t)}; });
}
std::optional<std::vector<Point2>> Zdt2::optimal_front(std::uint64_t points) const {
    return even_curve(points, [](double t) { return Point2{t, 1.0 - t * t}; });
}
std::optional<std::vector<Point2>> Zdt6::optimal_front(std::uint64_t points) const {
    return even_curve(points, [](double t) {
        // f1 cannot go below 0.2807753188153697, so t = 0 .. 1 is mapped onto that value .. 1
        // instead of starting at 0.
        const double x = t * 0.7192246811846303 + 0.2807753188153697;
        return Point2{x, 1.0 - x * x};
    });
}
std::optional<std::vector<Point2>> Zdt3::optimal_front(std::uint64_t points) const { return front_sample(points); }

std::vector<Point2> Zdt3::front_sample(std::uint64_t k) {
    double total = -0.0;
    for (const Stretch& s : zdt3_pieces) total += s.to - s.from;
    return even_curve(k, [total](double t) {
        // Evenly spaced in f1 over the union of the pieces; the gaps hold no point.
        double p = t * total;
        // Stands when rounding in the subtractions leaves p just above the last length at t = 1,
        // so the sample still ends on the front.
        double f1 = zdt3_last_f1;
        for (const Stretch& s : zdt3_pieces) {
            const double length = s.to - s.from;
            if (p <= length) {
                f1 = s.from + p;
                break;
            }
            // Takes off the stretch just passed. For t = 0.5, p starts near 0.13286; less 0.08300
            // it is 0.04986, which fits the second stretch and gives f1 = 0.18223 + 0.04986 =
            // 0.23209.
            p -= length;
        }
        return Point2{f1, (1.0 - std::sqrt(f1)) - math::sin(ten_pi * f1) * f1};
    });
}

std::optional<Point2> Zdt3::ideal_point() const {
    // f2 at the end of the last piece: 1 - sqrt(0.8518328654) and 10 pi 0.8518328654 folded.
    const double a = math::sin(26.76111872026983);
    // f2 comes to about -0.773, so the base class's ideal point of zeros would not bound this
    // front.
    return Point2{0.0, a * -0.8518328654 + 0.07705207871733089};
}
std::optional<Point2> Zdt3::nadir_point() const { return Point2{zdt3_last_f1, 1.0}; }
std::optional<Point2> Zdt6::ideal_point() const { return Point2{0.2807753188153697, 0.0}; }
// f2 at the smallest f1: 1 - 0.2807753188153697 squared.
std::optional<Point2> Zdt6::nadir_point() const { return Point2{1.0, 0.9211652203441275}; }

// ZDT5.

Zdt5 Zdt5::create(std::uint64_t first_bits, std::uint64_t substrings) {
    if (first_bits == 0 || substrings == 0) internal_failure("ZDT5 needs at least 1 bit in x₁ and 1 substring");
    // limit / 5 is 3355443, and 5 times that is 16777215, so the subtraction in the second test
    // cannot wrap: it runs only once the first has passed.
    constexpr std::uint64_t limit = std::uint64_t{1} << 24;
    // Checked before multiplying, so no overflow can pass the limit.
    if (substrings > limit / 5 || first_bits > limit - 5 * substrings) {
        internal_failure("ZDT5's genome has at most 2^24 bits");
    }
    return Zdt5(first_bits, substrings);
}

std::string_view Zdt5::name() const { return "ZDT5"; }
std::string_view Zdt5::reference() const { return zdt_reference; }
std::optional<std::string_view> Zdt5::reference_url() const { return zdt_url; }

Binary Zdt5::bounds() const {
    auto kind = Binary::create(first_bits_ + 5 * substrings_);
    QUORLANE_ENSURE(kind.has_value(), "checked by the constructor");
    return *kind;
}

namespace {

// Calls visit(k, ones) for x1 (k = 0) and then each substring (k = 1 .. s), after
// checking the genome's length and words, so no bit past the end is ever read.
template <class Visit>
void count_ones(const BinaryGenome& genome, std::uint64_t first_bits, std::uint64_t substrings, Visit visit) {
    const std::uint64_t len = first_bits + 5 * substrings;
    // The word count is rounded up: 80 bits need (80 + 63) / 64 = 2 words.
    if (genome.len != len || genome.words.size() != (len + 63) / 64) {
        internal_failure(fmt::format("ZDT5 takes genomes of {} bits, not {} (in {} words)", len, genome.len,
                                     genome.words.size()));
    }
    auto ones = [&](std::uint64_t from, std::uint64_t count) {
        std::uint64_t n = 0;
        // Bit i is counted from the low end of its word. Locating each bit separately lets a
        // substring straddle words: with 30 first bits, substring index 6 covers bits 60 to 64, in
        // words 0 and 1.
        for (std::uint64_t i = from; i < from + count; ++i) n += (genome.words[i / 64] >> (i % 64)) & 1;
        return n;
    };
    visit(0, ones(0, first_bits));
    // x1 is visited before the substrings, in genome order; substring_ones appends in this order.
    for (std::uint64_t k = 0; k < substrings; ++k) visit(k + 1, ones(first_bits + 5 * k, 5));
}

}  // namespace

std::vector<std::uint64_t> Zdt5::substring_ones(const BinaryGenome& genome) const {
    std::vector<std::uint64_t> out;
    out.reserve(static_cast<std::size_t>(substrings_ + 1));
    count_ones(genome, first_bits_, substrings_, [&](std::uint64_t, std::uint64_t ones) { out.push_back(ones); });
    return out;
}

MultiFitness Zdt5::evaluate(const BinaryGenome& genome) const {
    std::uint64_t x1_ones = 0, g = 0;
    // A full substring scores 1, the least; otherwise 2 + its ones.
    count_ones(genome, first_bits_, substrings_, [&](std::uint64_t k, std::uint64_t ones) {
        // Scores rise from 2 for no ones to 6 for four, then drop to 1 for five, so single-bit
        // gains lead away from the optimum.
        if (k == 0) x1_ones = ones;
        else g += ones < 5 ? 2 + ones : 1;
    });
    // The added 1 keeps f1 at least 1, so the division below never meets 0.
    const double f1 = 1.0 + static_cast<double>(x1_ones);
    return two_objectives(f1, static_cast<double>(g) / f1);
}

std::vector<Point2> Zdt5::front_points() const {
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(first_bits_ + 1));
    const double s = static_cast<double>(substrings_);
    for (std::uint64_t j = 0; j <= first_bits_; ++j) {
        // The value evaluate() gives for j ones in x1 and full substrings, where g = s. With b =
        // 30 and s = 10 the points run from (1, 10) to (31, 10/31).
        const double f1 = static_cast<double>(j + 1);
        out.push_back({f1, s / f1});
    }
    return out;
}

std::optional<std::vector<Point2>> Zdt5::optimal_front(std::uint64_t points) const {
    // Zero points yield an empty front rather than nullopt, without building the full list.
    if (points == 0) return std::vector<Point2>{};
    return pick_evenly(front_points(), points);
}

std::optional<Point2> Zdt5::ideal_point() const {
    const auto front = front_points();
    // f1 rises and f2 falls along the list, so the two minima sit at opposite ends: (1, s / (b +
    // 1)). nadir_point takes the other two ends, (b + 1, s).
    return Point2{front.front()[0], front.back()[1]};
}

std::optional<Point2> Zdt5::nadir_point() const {
    const auto front = front_points();
    return Point2{front.back()[0], front.front()[1]};
}

}  // namespace quorlane::multi::problems
