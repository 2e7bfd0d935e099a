/*
 * Evaluates the DTLZ1 to DTLZ7 test problems for two to six objectives and samples their optimal
 * fronts. An evaluation checks the gene count, then splits the genome: the first M - 1 genes place
 * the point on a plane, a sphere, a curve or a broken surface, and the remaining distance genes
 * collapse into one number that pushes it away from the front. Fronts are built separately from
 * that path, as the shapes the maps give at their best distance value: a simplex lattice halved
 * for DTLZ1 or normalised for DTLZ2 to DTLZ4, a curve for DTLZ5 and DTLZ6, and a grid for DTLZ7. A
 * change to a map therefore needs the matching change in its front and in its ideal and nadir
 * points.
 */
#include "multi/problems/dtlz.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/lattice/das_dennis.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/dtlz_texts.hpp"
#include "multi/problems/references.hpp"

namespace quorlane::multi::problems {

namespace {

using constants::pi;
using constants::twenty_pi;
using constants::three_pi;
using constants::quarter_pi;

// Cited by DTLZ1 to DTLZ4; DTLZ5 to DTLZ7 take the 2001 constants below.
constexpr std::string_view dtlz_2002_reference =
    "K. Deb, L. Thiele, M. Laumanns and E. Zitzler, Scalable multi-objective optimization test problems, "
    "Proceedings of the 2002 Congress on Evolutionary Computation (CEC'02), vol. 1, pp. 825-830, IEEE, 2002";
constexpr std::string_view dtlz_2002_url = "https://doi.org/10.1109/CEC.2002.1007032";
constexpr std::string_view dtlz_2001_reference = references::dtlz_2001;
constexpr std::string_view dtlz_2001_url = references::dtlz_2001_url;

// The first gene of the distance part; the maps have checked that it exists or the
// genome ends right before it.
template <std::size_t M>
std::span<const double> distance_genes(std::span<const double> x) {
    // With fewer than M - 1 genes this subspan would be undefined behaviour, so the count check
    // has to run before the call. With exactly M - 1 genes the result is an empty span.
    return x.subspan(M - 1);
}

// Guards the maps when they are called directly, without a problem's evaluate in front of them;
// the text stands in for the problem name that evaluate would pass.
template <std::size_t M>
void require_position_genes(std::span<const double> x) {
    require_genes("a DTLZ objective map", M - 1, x.size());
}

// Zero when every gene is 0.5. The sum starts at -0.0 because that is the exact identity of
// floating-point addition: -0.0 + v gives v back even when v is -0.0, while 0.0 + -0.0 would lose
// the sign.
double squared_sum(std::span<const double> distance) {
    double sum = -0.0;
    for (double v : distance) sum += (v - 0.5) * (v - 0.5);
    return sum;
}

// The products of a sphere point from its M - 1 angles: Q(0) = r, Q(j) = Q(j-1) cos θj;
// f1 = Q(M-1), fm = Q(M-m) sin θ(M-m+1).
template <std::size_t M>
Point<M> sphere_from_angles(double r, const std::array<double, M>& theta) {
    // Only theta[0] to theta[M - 2] are read; the array has M slots, and the last one is padding.
    std::array<double, M> running{};  // running[j] = Q(j)
    running[0] = r;
    for (std::size_t j = 1; j < M; ++j) running[j] = running[j - 1] * math::cos(theta[j - 1]);
    Point<M> f;
    f[0] = running[M - 1];
    // Each step splits what is left of the radius into a sine part, kept as an objective, and a
    // cosine part, passed on. The squares of the objectives therefore add up to r * r, apart from
    // rounding.
    for (std::size_t m = 2; m <= M; ++m) f[m - 1] = running[M - m] * math::sin(theta[M - m]);
    return f;
}

// Multiplies, but stops at UINT64_MAX instead of wrapping round. The limit is tested by division
// before multiplying, and a == 0 is let through first because it cannot be a divisor.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
    return a * b;
}

}  // namespace

namespace dtlz {

// Adds a cosine ripple to the squared distance from 0.5, which gives many local minima. A gene at
// 0.5 has d = 0 and contributes 0 - 1 = -1, so k such genes sum to -k and cancel the size added at
// the end: g = 0. An empty span also gives 0.
double multimodal_g(std::span<const double> distance) {
    double sum = -0.0;
    for (double v : distance) {
        const double d = v - 0.5;
        sum += d * d - math::cos(d * twenty_pi);
    }
    return (static_cast<double>(distance.size()) + sum) * 100.0;
}

// The factor 1 + g, which is 1 on the front. DTLZ3 uses it as its radius and DTLZ1 uses half of it
// as its plane height.
double multimodal_scale(std::span<const double> distance) { return multimodal_g(distance) + 1.0; }

double squared_scale(std::span<const double> distance) { return squared_sum(distance) + 1.0; }

template <std::size_t M>
Point<M> linear_objectives(double h, std::span<const double> x) {
    require_position_genes<M>(x);
    std::array<double, M> running{};  // running[j] = h x(1) ... x(j)
    running[0] = h;
    for (std::size_t j = 1; j < M; ++j) running[j] = running[j - 1] * x[j - 1];
    Point<M> f;
    f[0] = running[M - 1];
    for (std::size_t m = 2; m <= M; ++m) f[m - 1] = running[M - m] * (1.0 - x[M - m]);
    return f;
}

// Turns each position gene in [0, 1] into an angle from 0 to a quarter turn, and places the point
// at radius r. An alpha above 1 bends the genes towards 0 first: with 100, a gene of 0.5 becomes
// about 8e-31, so evenly spread genes crowd near angle 0.
template <std::size_t M>
Point<M> spherical_objectives(double r, double alpha, std::span<const double> x) {
    require_position_genes<M>(x);
    std::array<double, M> theta{};
    for (std::size_t i = 0; i + 1 < M; ++i) {
        // An exponent of exactly 1 bypasses pow, so the gene enters the angle unchanged and
        // without the cost of the call.
        const double a = alpha == 1.0 ? x[i] : math::pow(x[i], alpha);
        theta[i] = (a * pi) * 0.5;
    }
    return sphere_from_angles<M>(r, theta);
}

template <std::size_t M>
Point<M> dtlz1_objectives(std::span<const double> x) {
    require_position_genes<M>(x);
    // The half makes the objectives add up to 0.5 when g = 0, the plane that linear_front samples.
    return linear_objectives<M>(multimodal_scale(distance_genes<M>(x)) * 0.5, x);
}

template <std::size_t M>
Point<M> dtlz2_objectives(std::span<const double> x) {
    require_position_genes<M>(x);
    return spherical_objectives<M>(squared_scale(distance_genes<M>(x)), 1.0, x);
}

template <std::size_t M>
Point<M> dtlz3_objectives(std::span<const double> x) {
    require_position_genes<M>(x);
    return spherical_objectives<M>(multimodal_scale(distance_genes<M>(x)), 1.0, x);
}

template <std::size_t M>
Point<M> dtlz4_objectives(std::span<const double> x) {
    require_position_genes<M>(x);
    return spherical_objectives<M>(squared_scale(distance_genes<M>(x)), 100.0, x);
}

// Only the first angle runs freely over the quarter turn. Each later one lies between pi / (4 (1 +
// g)) and (1 + 2g) pi / (4 (1 + g)), a range that closes on pi/4 as g falls to 0, so the front
// shrinks to a curve. With g = 1, genes 0, 0.5 and 1 give pi/8, pi/4 and 3 pi/8.
template <std::size_t M>
Point<M> degenerate_objectives(double g, std::span<const double> x) {
    require_position_genes<M>(x);
    std::array<double, M> theta{};
    theta[0] = (x[0] * pi) * 0.5;
    // The raw g, not 1 + g, scales the gene: at g = 0 every later angle is pi/4.
    for (std::size_t i = 1; i + 1 < M; ++i) theta[i] = (((g + g) * x[i] + 1.0) * pi) / ((g + 1.0) * 4.0);
    return sphere_from_angles<M>(g + 1.0, theta);
}

// The first M - 1 objectives are the position genes themselves; only the last one depends on the
// distance genes, through s. Distance genes that are all 0 give s = 2, the value built into the
// front code below as factors of 0.5 and 2.
template <std::size_t M>
Point<M> dtlz7_objectives(std::span<const double> x) {
    require_position_genes<M>(x);
    const auto distance = distance_genes<M>(x);
    double u = -0.0;
    for (double v : distance) u += v;
    if (!distance.empty()) u = u * 9.0;
    // Without distance genes k = 0 makes s NaN: the invalid evaluation.
    const double s = ((u / static_cast<double>(distance.size())) + 1.0) + 1.0;
    Point<M> f;
    double c = -0.0;
    for (std::size_t m = 0; m + 1 < M; ++m) {
        f[m] = x[m];
        c += (math::sin(x[m] * three_pi) + 1.0) * (x[m] / s);
    }
    f[M - 1] = (static_cast<double>(M) - c) * s;
    return f;
}

// Spreads k values over the two stretches of one position objective that belong to the front, in
// ascending order and in proportion to their lengths. total is first_end + second_length. For k =
// 10 the share is 10 * 0.2514 / 0.4792 = 5.25, so five values go to each stretch; k = 2 gives just
// 0 and second_end.
std::vector<double> dtlz7_axis_values(std::uint64_t k) {
    constexpr double first_end = 0.2514118360889171;
    constexpr double total = 0.4791861620335798;
    constexpr double second_end = 0.8594008566447239;
    constexpr double second_length = 0.22777432594466263;
    std::vector<double> axis;
    if (k == 0) return axis;
    axis.reserve(static_cast<std::size_t>(k));
    if (k == 1) {
        axis.push_back(0.0);
        return axis;
    }
    std::uint64_t a = saturating_count(std::round((static_cast<double>(k) * first_end) / total));
    // The two clamps keep 1 <= a <= k - 1, so both stretches receive a value and b, a divisor
    // below, is never 0.
    if (a == 0) a = 1;
    if (a > k - 1) a = k - 1;
    const std::uint64_t b = k - a;
    for (std::uint64_t i = 0; i < a; ++i) {
        // A single value sits at 0, since dividing by a - 1 would give 0 / 0. Otherwise both ends
        // of the first stretch are included.
        axis.push_back(a == 1 ? 0.0 : (static_cast<double>(i) / static_cast<double>(a - 1)) * first_end);
    }
    // The open lower end of the second interval is never produced.
    for (std::uint64_t j = 0; j < b; ++j) {
        // Counting back from the upper end makes the last value exactly second_end, because its
        // offset is 0. For b = 5 the first value lies four fifths of the length below that end.
        axis.push_back(second_end - (static_cast<double>(b - 1 - j) * second_length) / static_cast<double>(b));
    }
    return axis;
}

// Two-objective front points for the half-open index range from start to end. Indices from k on
// wrap round and repeat the axis. The second objective is the DTLZ7 map with M = 2 and s = 2, so v
// = 0 gives the point (0, 4).
std::vector<Point2> dtlz7_grid_points(std::span<const double> axis, std::uint64_t k, std::uint64_t start,
                                      std::uint64_t end) {
    std::vector<Point2> out;
    if (end <= start) return out;
    // Protects both the modulo by k and the read from axis. An empty range has already returned,
    // so it is accepted with any k and axis.
    QUORLANE_ENSURE(k > 0 && k <= axis.size(), "DTLZ7's grid reads axis values past the list");
    out.reserve(static_cast<std::size_t>(end - start));
    for (std::uint64_t i = start; i < end; ++i) {
        const double v = axis[static_cast<std::size_t>(i % k)];
        out.push_back({v, ((math::sin(v * three_pi) + 1.0) * (v * -0.5) + 2.0) * 2.0});
    }
    return out;
}

// For two objectives this returns exactly count points. Otherwise it returns the full grid of k
// values per position objective, with the smallest k that reaches count, so the result may be
// larger: count = 10 with M = 3 gives k = 4 and 16 points.
template <std::size_t M>
std::vector<Point<M>> dtlz7_front(std::uint64_t count) {
    std::vector<Point<M>> out;
    // Needed for three or more objectives, where the search would stop at k = 1 and return one
    // point for a count of 0.
    if (count == 0) return out;
    if constexpr (M == 2) {
        const auto axis = dtlz7_axis_values(count);
        return dtlz7_grid_points(axis, count, 0, count);
    } else {
        // count <= 2^64 - 1, so k stays below 2^13 for M >= 3.
        std::uint64_t k = 1;
        // Computes k to the power M - 1. Saturation matters because a wrapped product could look
        // smaller than count and let the search run past the right k.
        auto grid_size = [](std::uint64_t k) {
            std::uint64_t size = 1;
            for (std::size_t m = 0; m + 1 < M; ++m) size = saturating_mul(size, k);
            return size;
        };
        while (grid_size(k) < count) ++k;
        const auto axis = dtlz7_axis_values(k);
        const std::uint64_t size = grid_size(k);
        out.reserve(static_cast<std::size_t>(size));
        std::array<std::uint64_t, M - 1> digits{};  // row-major: the last objective fastest
        for (std::uint64_t j = 0; j < size; ++j) {
            Point<M> p;
            double c = -0.0;
            for (std::size_t m = 0; m + 1 < M; ++m) {
                p[m] = axis[static_cast<std::size_t>(digits[m])];
                c += (math::sin(p[m] * three_pi) + 1.0) * (p[m] * 0.5);
            }
            p[M - 1] = (static_cast<double>(M) - c) * 2.0;
            out.push_back(p);
            // Advances the digits like an odometer: a digit that reaches k returns to 0 and
            // carries into the one before it. After the last point all digits are 0 again, and the
            // count in j ends the loop.
            for (std::size_t m = M - 1; m-- > 0;) {
                if (++digits[m] < k) break;
                digits[m] = 0;
            }
        }
        return out;
    }
}

// Samples what degenerate_objectives gives for three objectives at g = 0: the second angle is
// fixed at pi/4 and the first runs evenly from 0 to pi/2, both ends included. A count of 1 yields
// only the t = 0 end, which also avoids dividing by 0.
std::vector<Point<3>> degenerate_curve_points(std::uint64_t count) {
    std::vector<Point<3>> out;
    out.reserve(static_cast<std::size_t>(count));
    const double c4 = math::cos(quarter_pi);
    const double s4 = math::sin(quarter_pi);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double t = count < 2 ? 0.0 : ((static_cast<double>(i) / static_cast<double>(count - 1)) * pi) * 0.5;
        const double ct = math::cos(t);
        out.push_back({ct * c4, ct * s4, math::sin(t)});
    }
    return out;
}

}  // namespace dtlz

// Number of points with H divisions, the binomial C(H + M - 1, M - 1), capped at UINT64_MAX. For M
// = 3 and H = 12 the steps give 13 and then 13 * 14 / 2 = 91.
template <std::size_t M>
std::uint64_t lattice_size(std::uint64_t h) {
    // C(H + j, j) from C(H + j - 1, j - 1): the division is exact at every step.
    unsigned __int128 c = 1;
    for (std::uint64_t j = 1; j < M; ++j) {
        c = c * (static_cast<unsigned __int128>(h) + j) / j;
        // Later steps multiply by (h + j) / j, which is at least 1, so a count past the limit
        // cannot come back under it. Leaving here also keeps the next product within 128 bits.
        if (c > UINT64_MAX) return UINT64_MAX;
    }
    return static_cast<std::uint64_t>(c);
}

// Finds the smallest H >= 1 whose lattice has at least n points. For M = 3 and n = 100, doubling
// stops at 16 (153 points); bisecting between 8 and 16 tries 12 (91), 14 (120) and 13 (105), and
// returns 13.
template <std::size_t M>
std::uint64_t lattice_divisions(std::uint64_t n) {
    // The size grows with H, so double H until it is enough, then bisect: a few dozen
    // binomials even for counts near 2^64, where stepping H by one would take billions.
    std::uint64_t high = 1;
    while (lattice_size<M>(high) < n) high *= 2;
    std::uint64_t low = high / 2;  // too small, or 0 when H = 1 is enough
    // Throughout the loop low is too small, or 0, and high is large enough, so when they are
    // neighbours high is the least sufficient value.
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (lattice_size<M>(mid) < n) low = mid;
        else high = mid;
    }
    return high;
}

// Points with non-negative coordinates that add up to 1. Two objectives give exactly n points;
// more objectives give the whole lattice, which can exceed n, so callers must not rely on the
// size.
template <std::size_t M>
std::vector<Point<M>> simplex_points(std::uint64_t n) {
    std::vector<Point<M>> out;
    if (n == 0) return out;
    if constexpr (M == 2) {
        // h must stay at least 1 because it is a divisor. n = 1 therefore uses h = 1 and keeps
        // only (0, 1), while n = 5 uses h = 4 and keeps all five points from (0, 1) to (1, 0).
        const std::uint64_t h = n >= 3 ? n - 1 : 1;
        const std::uint64_t keep = n < h + 1 ? n : h + 1;
        out.reserve(static_cast<std::size_t>(keep));
        for (std::uint64_t i = 0; i < keep; ++i) {
            out.push_back({static_cast<double>(i) / static_cast<double>(h),
                           static_cast<double>(h - i) / static_cast<double>(h)});
        }
    } else {
        const std::uint64_t h = lattice_divisions<M>(n);
        out.reserve(static_cast<std::size_t>(lattice_size<M>(h)));
        pareto::das_dennis_points<M>(h, out);
    }
    return out;
}

// Halving moves the lattice from the plane with sum 1 to the one with sum 0.5, where DTLZ1 lies at
// g = 0.
template <std::size_t M>
std::vector<Point<M>> linear_front(std::uint64_t n) {
    auto points = simplex_points<M>(n);
    for (auto& p : points)
        for (double& v : p) v = v * 0.5;
    return points;
}

// Divides each point by its Euclidean length, so (0.5, 0.5) becomes about (0.707, 0.707). A point
// of all zeros would become NaN; simplex points cannot be that, as their coordinates add up to 1.
template <std::size_t M>
std::vector<Point<M>> normalize_rows(std::vector<Point<M>> points) {
    for (auto& p : points) {
        double s = -0.0;
        for (double v : p) s += v * v;
        const double e = std::sqrt(s);
        for (double& v : p) v = v / e;
    }
    return points;
}

// Projects the lattice onto the unit sphere, the radius that DTLZ2, DTLZ3 and DTLZ4 have at their
// best distance genes. The points are not evenly spaced in angle.
template <std::size_t M>
std::vector<Point<M>> spherical_front(std::uint64_t n) {
    return normalize_rows<M>(simplex_points<M>(n));
}

template <std::size_t M>
DtlzProblem<M>::DtlzProblem(std::string_view name, std::uint64_t variables) : variables_(variables) {
    // With at least M variables, a genome of the declared length has one or more distance genes,
    // which the mean in DTLZ7 needs.
    if (variables < M) internal_failure(fmt::format("{} needs at least as many variables as objectives", name));
}

// The seven problems: their names, maps, fronts and points.

QUORLANE_DTLZ_TEXTS(Dtlz1, "DTLZ1", dtlz_2002_reference, dtlz_2002_url)
QUORLANE_DTLZ_TEXTS(Dtlz2, "DTLZ2", dtlz_2002_reference, dtlz_2002_url)
QUORLANE_DTLZ_TEXTS(Dtlz3, "DTLZ3", dtlz_2002_reference, dtlz_2002_url)
QUORLANE_DTLZ_TEXTS(Dtlz4, "DTLZ4", dtlz_2002_reference, dtlz_2002_url)
QUORLANE_DTLZ_TEXTS(Dtlz5, "DTLZ5", dtlz_2001_reference, dtlz_2001_url)
QUORLANE_DTLZ_TEXTS(Dtlz6, "DTLZ6", dtlz_2001_reference, dtlz_2001_url)
QUORLANE_DTLZ_TEXTS(Dtlz7, "DTLZ7", dtlz_2001_reference, dtlz_2001_url)

template <std::size_t M>
MultiFitness Dtlz1<M>::evaluate(std::span<const double> x) const {
    // Checks under the problem's own name; the map repeats the check under its general one. Only
    // the M - 1 position genes are asked for, and variables_ is not compared.
    require_genes(name(), M - 1, x.size());
    return MultiFitness::new_or_invalid(dtlz::dtlz1_objectives<M>(x), 0.0);
}
template <std::size_t M>
MultiFitness Dtlz2<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return MultiFitness::new_or_invalid(dtlz::dtlz2_objectives<M>(x), 0.0);
}
template <std::size_t M>
MultiFitness Dtlz3<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return MultiFitness::new_or_invalid(dtlz::dtlz3_objectives<M>(x), 0.0);
}
template <std::size_t M>
MultiFitness Dtlz4<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return MultiFitness::new_or_invalid(dtlz::dtlz4_objectives<M>(x), 0.0);
}
template <std::size_t M>
MultiFitness Dtlz5<M>::evaluate(std::span<const double> x) const {
    // This check must come first: distance_genes is evaluated as an argument, before
    // degenerate_objectives can make its own check.
    require_genes(name(), M - 1, x.size());
    return MultiFitness::new_or_invalid(dtlz::degenerate_objectives<M>(squared_sum(distance_genes<M>(x)), x), 0.0);
}
template <std::size_t M>
MultiFitness Dtlz6<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    double g = -0.0;
    // The distance is 0 when all these genes are 0, not 0.5 as in DTLZ5. The small exponent makes
    // the approach steep: a gene of 1e-10 still adds 0.1.
    for (double v : distance_genes<M>(x)) g += math::pow(v, 0.1);
    return MultiFitness::new_or_invalid(dtlz::degenerate_objectives<M>(g, x), 0.0);
}
template <std::size_t M>
MultiFitness Dtlz7<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return MultiFitness::new_or_invalid(dtlz::dtlz7_objectives<M>(x), 0.0);
}

template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz1<M>::optimal_front(std::uint64_t points) const {
    return linear_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz2<M>::optimal_front(std::uint64_t points) const {
    return spherical_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz3<M>::optimal_front(std::uint64_t points) const {
    return spherical_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz4<M>::optimal_front(std::uint64_t points) const {
    return spherical_front<M>(points);
}

// DTLZ5's and DTLZ6's curve is sampled for two and three objectives only.
template <std::size_t M>
std::optional<std::vector<Point<M>>> degenerate_front(std::uint64_t points) {
    // With two objectives there is no later angle to fix, so the curve is the whole quarter
    // circle. Above three objectives callers get no front and no nadir point, although an ideal
    // point is still returned.
    if constexpr (M == 2) return quarter_circle_points<2>(points, 0, points);
    else if constexpr (M == 3) return dtlz::degenerate_curve_points(points);
    else return std::nullopt;
}
template <std::size_t M>
std::optional<Point<M>> degenerate_nadir() {
    // Along the three-objective curve the first two objectives are largest at t = 0, and the third
    // reaches 1 at t = pi/2.
    if constexpr (M == 2) return Point<2>{1.0, 1.0};
    else if constexpr (M == 3) return Point<3>{math::cos(quarter_pi), math::sin(quarter_pi), 1.0};
    else return std::nullopt;
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz5<M>::optimal_front(std::uint64_t points) const {
    return degenerate_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz6<M>::optimal_front(std::uint64_t points) const {
    return degenerate_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz7<M>::optimal_front(std::uint64_t points) const {
    return dtlz::dtlz7_front<M>(points);
}

// Defines both point getters for one problem. The arguments are pasted into member templates, so
// they may use M; DTLZ7 is written out by hand because its points need a calculation.
#define QUORLANE_DTLZ_POINTS(Type, ideal, nadir)                                                               \
    template <std::size_t M>                                                                                   \
    std::optional<Point<M>> Type<M>::ideal_point() const {                                                     \
        return ideal;                                                                                          \
    }                                                                                                          \
    template <std::size_t M>                                                                                   \
    std::optional<Point<M>> Type<M>::nadir_point() const {                                                     \
        return nadir;                                                                                          \
    }
// Objectives that add up to 0.5 each range from 0 to 0.5 on the DTLZ1 front; on the unit sphere
// the upper end is 1.
QUORLANE_DTLZ_POINTS(Dtlz1, zeros<M>(), filled<M>(0.5))
QUORLANE_DTLZ_POINTS(Dtlz2, zeros<M>(), ones<M>())
QUORLANE_DTLZ_POINTS(Dtlz3, zeros<M>(), ones<M>())
QUORLANE_DTLZ_POINTS(Dtlz4, zeros<M>(), ones<M>())
QUORLANE_DTLZ_POINTS(Dtlz5, zeros<M>(), degenerate_nadir<M>())
QUORLANE_DTLZ_POINTS(Dtlz6, zeros<M>(), degenerate_nadir<M>())
#undef QUORLANE_DTLZ_POINTS

// DTLZ7's last objective on the front (g = 0) is least where every other objective sits
// at the end of the second interval, and largest where they are all 0.
template <std::size_t M>
std::optional<Point<M>> Dtlz7<M>::ideal_point() const {
    double c = -0.0;
    // The literals are second_end from dtlz7_axis_values, once multiplied by three_pi and once
    // halved for s = 2. They must change together with that constant. The other objectives stay 0
    // from the initialisation of p below.
    for (std::size_t m = 0; m + 1 < M; ++m) c += (math::sin(8.099662253171518) + 1.0) * 0.42970042832236194;
    Point<M> p{};
    p[M - 1] = (static_cast<double>(M) - c) * 2.0;
    return p;
}
template <std::size_t M>
std::optional<Point<M>> Dtlz7<M>::nadir_point() const {
    Point<M> p = filled<M>(0.8594008566447239);
    // With every other objective at 0 the subtracted sum vanishes, leaving (M - 0) * 2, for
    // example 6 for three objectives.
    p[M - 1] = 2.0 * static_cast<double>(M);
    return p;
}

// The template bodies live in this source file, so other sources can link only against what is
// instantiated here. A new template meant for use elsewhere needs its own line. The macro must
// expand inside the problems namespace, because it reopens the nested dtlz namespace by its short
// name.
#define QUORLANE_DTLZ_INSTANTIATE(M)                                                                     \
    template class DtlzProblem<M>;                                                                       \
    template class Dtlz1<M>;                                                                             \
    template class Dtlz2<M>;                                                                             \
    template class Dtlz3<M>;                                                                             \
    template class Dtlz4<M>;                                                                             \
    template class Dtlz5<M>;                                                                             \
    template class Dtlz6<M>;                                                                             \
    template class Dtlz7<M>;                                                                             \
    template std::uint64_t lattice_divisions<M>(std::uint64_t);                                          \
    template std::uint64_t lattice_size<M>(std::uint64_t);                                               \
    template std::vector<Point<M>> simplex_points<M>(std::uint64_t);                                     \
    template std::vector<Point<M>> linear_front<M>(std::uint64_t);                                       \
    template std::vector<Point<M>> spherical_front<M>(std::uint64_t);                                    \
    template std::vector<Point<M>> normalize_rows<M>(std::vector<Point<M>>);                             \
    namespace dtlz {                                                                                     \
    template Point<M> dtlz1_objectives<M>(std::span<const double>);                                      \
    template Point<M> dtlz2_objectives<M>(std::span<const double>);                                      \
    template Point<M> dtlz3_objectives<M>(std::span<const double>);                                      \
    template Point<M> dtlz4_objectives<M>(std::span<const double>);                                      \
    template Point<M> spherical_objectives<M>(double, double, std::span<const double>);                  \
    template Point<M> linear_objectives<M>(double, std::span<const double>);                             \
    template Point<M> degenerate_objectives<M>(double, std::span<const double>);                         \
    template Point<M> dtlz7_objectives<M>(std::span<const double>);                                      \
    template std::vector<Point<M>> dtlz7_front<M>(std::uint64_t);                                        \
    }
// These are the supported objective counts; using another M from a different source file would end
// in an unresolved symbol at link time.
QUORLANE_DTLZ_INSTANTIATE(2)
QUORLANE_DTLZ_INSTANTIATE(3)
QUORLANE_DTLZ_INSTANTIATE(4)
QUORLANE_DTLZ_INSTANTIATE(5)
QUORLANE_DTLZ_INSTANTIATE(6)
#undef QUORLANE_DTLZ_INSTANTIATE

}  // namespace quorlane::multi::problems
