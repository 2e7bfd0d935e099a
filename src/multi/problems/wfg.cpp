/*
 * Turns a genome into WFG objective values and supplies the matching fronts and reference points.
 * Problem::objectives normalises the genes, applies the transformations of its member in a fixed
 * order, reduces the result to M values, maps these through shape_positions, and feeds a shape
 * whose output is scaled. The transformations sit at their optimum where the distance part reduces
 * to 0, and that last value is then added to each objective. The toolkit functions keep no state,
 * and a Problem holds just k and l, checked once in create, on which the group slicing relies.
 */
#include "multi/problems/wfg.hpp"

#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "genome/bound.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems::wfg {

namespace {

using constants::pi;
constexpr std::uint64_t max_genes = std::uint64_t{1} << 24;

constexpr std::string_view wfg_reference =
    "S. Huband, P. Hingston, L. Barone and L. While, A review of multiobjective test problems and a scalable "
    "test problem toolkit, IEEE Transactions on Evolutionary Computation 10(5), 477-506, 2006";
constexpr std::string_view wfg_url = "https://doi.org/10.1109/TEVC.2005.861417";

// The larger of x and a, and a when x is NaN: the factor of the step from t to x.
double larger_or(double x, double a) { return x > a ? x : a; }
// The smaller of v and 0 (v is a floor, never NaN where it matters).
double smaller_or_zero(double v) { return v < 0.0 ? v : 0.0; }

// f_m = clamp(h_m) * 2m + x_M.
template <std::size_t M>
Point<M> scaled(const Point<M>& h, double x_m) {
    Point<M> f{};
    // Only h is clamped, and the same x_m is added to each objective. For h = (0.5, 1.2) and x_m =
    // 0.25 the result is (1.25, 4.25).
    for (std::size_t m = 0; m < M; ++m) f[m] = clamp(h[m]) * static_cast<double>(2 * (m + 1)) + x_m;
    return f;
}

// Position group j (0-based) of g genes.
std::span<const double> group(const std::vector<double>& y, std::uint64_t g, std::size_t j) {
    // With k = 4 and M = 3, g is 2 and group 1 is y[2], y[3].
    return std::span<const double>(y).subspan(static_cast<std::size_t>(j * g), static_cast<std::size_t>(g));
}

// t_j = clamp(mean of group j), t_M = clamp(mean of everything after the k position
// values): WFG2 to WFG5, WFG7 and WFG8.
template <std::size_t M>
Point<M> mean_reduction(const std::vector<double>& y, std::uint64_t k) {
    // The division is exact because check_parameters accepts k only as a multiple of M - 1;
    // otherwise trailing position genes would fall into no group.
    const std::uint64_t g = k / (M - 1);
    Point<M> t{};
    for (std::size_t j = 0; j + 1 < M; ++j) t[j] = clamp(r_mean(group(y, g, j)));
    t[M - 1] = clamp(r_mean(std::span<const double>(y).subspan(static_cast<std::size_t>(k))));
    return t;
}

// t_j = r_nonsep(group j, g), t_M = r_nonsep(distance genes, l): WFG6 and WFG9.
template <std::size_t M>
Point<M> r_nonsep_groups(const std::vector<double>& y, std::uint64_t k) {
    const std::uint64_t g = k / (M - 1);
    Point<M> t{};
    // The degree equals the group size, so each value is compared with all others in its group,
    // and the work grows with the square of that size.
    for (std::size_t j = 0; j + 1 < M; ++j) t[j] = r_nonsep(group(y, g, j), g);
    const auto distance = std::span<const double>(y).subspan(static_cast<std::size_t>(k));
    t[M - 1] = r_nonsep(distance, distance.size());
    return t;
}

// The concave shape and scaling of WFG4 to WFG9 (all A_i = 1).
template <std::size_t M>
Point<M> concave_objectives(const Point<M>& t) {
    const Point<M> x = shape_positions<M>(t, false);
    return scaled<M>(concave<M>(x), x[M - 1]);
}

// u_i = clamp(mean of y_{i+1} .. y_n) for i = 1 .. n - 1, the running sum taken from the
// last gene backwards; u[n - 1] stays 0 and is never read.
std::vector<double> following_means(const std::vector<double>& y) {
    const std::size_t n = y.size();
    std::vector<double> u(n, 0.0);
    if (n < 2) return u;
    double r = y[n - 1];
    // The loop starts at i = n - 2, where r already holds the last gene, so the addition is
    // skipped once. For y = (0.2, 0.4, 0.6), u[1] = 0.6 and u[0] = (0.6 + 0.4) / 2 = 0.5.
    for (std::size_t i = n - 1; i-- > 0;) {
        if (i + 1 < n - 1) r = r + y[i + 1];
        u[i] = clamp(r / static_cast<double>(n - 1 - i));
    }
    return u;
}

}  // namespace

// ---- Toolkit -------------------------------------------------------------------------

std::vector<double> normalize(std::span<const double> z, std::uint64_t k, std::uint64_t l) {
    if (z.size() != k + l)
        internal_failure(fmt::format("WFG takes genomes of k + l genes (left: {}, right: {})", z.size(), k + l));
    std::vector<double> y(z.size());
    // The divisor is the gene's upper bound from gene_bounds, so the two must change together. A
    // third gene of 3 becomes 3 / 6 = 0.5. Genes outside their bounds are not pulled in here.
    for (std::size_t i = 0; i < z.size(); ++i) y[i] = z[i] / static_cast<double>(2 * (i + 1));
    return y;
}

Real gene_bounds(std::uint64_t n) {
    // The table is only built for a count the genome kind can take.
    QUORLANE_ENSURE(n >= 1 && n <= max_genes, "valid bounds");
    Bounds bounds(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < bounds.size(); ++i) bounds[i] = Bound{0.0, static_cast<double>(2 * (i + 1))};
    return table_bounds(bounds);
}

double s_linear(double y, double a) {
    // The floor is 0 up to a and -1 above it, so the divisor is a on the left and 1 - a in size on
    // the right, and both ends map to 1. For a = 0.35, y = 0.35 gives 0 and y = 0.675 gives 0.325
    // / 0.65 = 0.5.
    const double v = std::fabs((y - a) / (std::floor(a - y) + a));
    return v > 1.0 ? 1.0 : v;
}

double s_decept(double y) {
    // 349.94999999999993 = 1 - C + (A - B) / B and 649.95 = 1 - C + (1 - A - B) / B in
    // double arithmetic, for A = 0.35, B = 0.001, C = 0.05.
    const double a = y - 0.35;
    // The floors act as switches: p is non-zero only below 0.349 and q only above 0.351, leaving a
    // narrow well between them. At y = 0.35 the result is 1000 * -0.001 + 1 = 0, at 0.349 it is
    // back at 1, and at y = 0 and y = 1 it falls to 0.05, the deceptive minima.
    const double p = (std::floor(a + 0.001) * 349.94999999999993) / 0.349;
    const double q = (std::floor(0.351 - y) * 649.95) / 0.649;
    return clamp(((p + q) + 1000.0) * (std::fabs(a) - 0.001) + 1.0);
}

double s_multi(double y, double b) {
    // 383.27430373795477 = (4A + 2) pi for A = 30.
    const double d = std::fabs(y - 0.35) / ((std::floor(0.35 - y) + 0.35) * 2.0);
    const double v = ((d * (4.0 * b)) * d + (math::cos((0.5 - d) * 383.27430373795477) + 1.0)) / (b + 2.0);
    return clamp(v);
}

// An alpha below 1 lifts small values: with 0.02, as in WFG1, y = 0.001 already becomes about
// 0.87, while 0 stays 0.
double b_poly(double y, double alpha) { return clamp(math::pow(y, alpha)); }

double b_flat(double y) {
    // 0.19999999999999996 = 1 - A and 0.15000000000000002 = 1 - C in double arithmetic.
    const double p = smaller_or_zero(std::floor(y + -0.75));
    const double q = smaller_or_zero(std::floor(0.85 - y));
    const double u = ((0.75 - y) * (p * 0.8)) / 0.75;
    const double w = ((y - 0.85) * (q * 0.19999999999999996)) / 0.15000000000000002;
    return clamp((u + 0.8) - w);
}

double b_param(double y, double u) {
    // 0.0196078431372549 = 0.98 / 49.98 and 49.98 = C - B.
    const double e =
        (0.0196078431372549 - std::fabs(std::floor(0.5 - u) + 0.0196078431372549) * (1.0 - (u + u))) * 49.98 + 0.02;
    return clamp(math::pow(y, e));
}

double r_sum(std::span<const double> values, std::span<const double> weights) {
    QUORLANE_ENSURE(values.size() == weights.size(), "one weight per value");
    double s = 0.0;
    double w = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) s = s + weights[i] * values[i];
    for (double weight : weights) w = w + weight;
    return s / w;
}

double r_mean(std::span<const double> values) {
    double s = 0.0;
    for (double v : values) s = s + v;
    return s / static_cast<double>(values.size());
}

double r_nonsep(std::span<const double> values, std::uint64_t a) {
    const std::size_t s = values.size();
    // An empty group passes this check and ends in 0 / 0, so the result is NaN.
    QUORLANE_ENSURE(s == 0 || (a >= 1 && a <= s), "the degree of r_nonsep is within the group");
    double sum = 0.0;
    for (std::size_t j = 0; j < s; ++j) {
        sum = sum + values[j];
        // Adds the distance to each of the next a - 1 values, wrapping past the end of the group.
        for (std::uint64_t d = 1; d < a; ++d) sum = sum + std::fabs(values[j] - values[(j + d) % s]);
    }
    const double ad = static_cast<double>(a);
    // c is a / 2 rounded up, and the divisor is the largest sum possible for values in [0, 1].
    // With a = s = 2 it is 3: the values (1, 0) sum to 1 + 1 + 1 and give 1, while (1, 1) gives
    // 2/3. With a = 1 it is s, which makes the reduction a plain mean.
    const double c = static_cast<double>(a - a / 2);
    const double divisor = ((((ad + ad) + 1.0) - (c + c)) * (static_cast<double>(s) * c)) / ad;
    return clamp(sum / divisor);
}

std::vector<double> r_nonsep_pairs(std::span<const double> distance) {
    QUORLANE_ENSURE(distance.size() % 2 == 0, "the distance genes come in pairs");
    std::vector<double> out(distance.size() / 2);
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = r_nonsep(distance.subspan(2 * j, 2), 2);
    return out;
}

// For M = 3 the values are x1 x2, x1 (1 - x2) and 1 - x1, which add up to 1 apart from rounding.
template <std::size_t M>
Point<M> linear(const Point<M>& x) {
    // prefix[j] = x_1 ... x_j, formed from x_1 upward.
    std::array<double, M> prefix{};
    prefix[0] = 1.0;
    for (std::size_t j = 1; j < M; ++j) prefix[j] = j == 1 ? x[0] : prefix[j - 1] * x[j - 1];
    Point<M> h{};
    h[0] = prefix[M - 1];
    for (std::size_t m = 2; m < M; ++m) h[m - 1] = prefix[M - m] * (1.0 - x[M - m]);
    h[M - 1] = 1.0 - x[0];
    return h;
}

template <std::size_t M>
Point<M> convex(const Point<M>& x) {
    std::array<double, M> one_minus_cos{}, one_minus_sin{};
    for (std::size_t i = 0; i + 1 < M; ++i) {
        const double theta = (x[i] * pi) * 0.5;
        one_minus_cos[i] = 1.0 - math::cos(theta);
        one_minus_sin[i] = 1.0 - math::sin(theta);
    }
    // prefix[0] stays 0 here, unlike in linear, so it must not be used as an empty product.
    std::array<double, M> prefix{};
    for (std::size_t j = 1; j < M; ++j) prefix[j] = j == 1 ? one_minus_cos[0] : prefix[j - 1] * one_minus_cos[j - 1];
    Point<M> h{};
    h[0] = prefix[M - 1];
    for (std::size_t m = 2; m < M; ++m) {
        const std::size_t before = M - m;  // factors ahead of the sine one
        h[m - 1] = before == 0 ? one_minus_sin[0] : prefix[before] * one_minus_sin[before];
    }
    // The last entry is still 0; wfg1_shape overwrites it with mixed and wfg2_shape with disc.
    return h;
}

// For M = 3 the values are s1 s2, s1 c2 and c1, whose squares add up to 1. The shape therefore
// lies on the unit sphere, which is why scaled_spherical_front can sample the fronts of WFG4 to
// WFG9.
template <std::size_t M>
Point<M> concave(const Point<M>& x) {
    std::array<double, M> s{}, c{};
    for (std::size_t i = 0; i + 1 < M; ++i) {
        const double theta = (x[i] * pi) * 0.5;
        s[i] = math::sin(theta);
        c[i] = math::cos(theta);
    }
    std::array<double, M> prefix{};
    for (std::size_t j = 1; j < M; ++j) prefix[j] = j == 1 ? s[0] : prefix[j - 1] * s[j - 1];
    Point<M> h{};
    h[0] = prefix[M - 1];
    for (std::size_t m = 2; m < M; ++m) h[m - 1] = prefix[M - m] * c[M - m];
    h[M - 1] = c[0];
    return h;
}

// Falls from 1 at x1 = 0 to 0 at x1 = 1 with a ripple on the way. Rounding may leave the end
// slightly off 0, which the clamp in scaled absorbs.
double mixed(double x1) {
    // 31.41592653589793 = 2A pi = 10 pi, 1.5707963267948966 = pi / 2.
    return math::pow((1.0 - x1) - math::cos(x1 * 31.41592653589793 + 1.5707963267948966) / 31.41592653589793, 1.0);
}

// Computes 1 - x1 cos²(5 pi x1): 1 at x1 = 0 and 0.1, 0.8 at 0.2 and 0 at 1. These rises and dips
// are what split the WFG2 front into pieces.
double disc(double x1) {
    const double p = math::pow(x1, 1.0);
    const double c = math::cos((p * 5.0) * pi);
    return 1.0 - (math::pow(x1, 1.0) * c) * c;
}

template <std::size_t M>
Point<M> shape_positions(const Point<M>& t, bool degenerate) {
    // Done as written even when the factor is 1: (t - 0.5) + 0.5 is not always t.
    Point<M> x{};
    // Set first, because the other positions are scaled by it.
    x[M - 1] = t[M - 1];
    for (std::size_t i = 0; i + 1 < M; ++i) {
        const double a = (i == 0 || !degenerate) ? 1.0 : 0.0;
        // With a = 1 and t in [0, 1] the factor is 1. With a = 0 it is x_M itself: t = 0.9 and x_M
        // = 0.25 give 0.6, and at x_M = 0 the position collapses to 0.5 whatever t is.
        x[i] = (t[i] - 0.5) * larger_or(x[M - 1], a) + 0.5;
    }
    return x;
}

template <std::size_t M>
Point<M> wfg1_shape(const Point<M>& t, bool degenerate) {
    const Point<M> x = shape_positions<M>(t, degenerate);
    Point<M> h = convex<M>(x);
    h[M - 1] = mixed(x[0]);
    return scaled<M>(h, x[M - 1]);
}

template <std::size_t M>
Point<M> wfg2_shape(const Point<M>& t, bool degenerate) {
    const Point<M> x = shape_positions<M>(t, degenerate);
    Point<M> h = convex<M>(x);
    h[M - 1] = disc(x[0]);
    return scaled<M>(h, x[M - 1]);
}

template <std::size_t M>
Point<M> wfg2_transitions(std::vector<double> y, std::uint64_t k) {
    // The shift must come before the pairing, which compares shifted neighbours. The pairs then
    // replace the distance genes, so k = 2 and l = 4 leave 2 + 2 values, and mean_reduction still
    // finds the distance part at index k.
    for (std::size_t i = static_cast<std::size_t>(k); i < y.size(); ++i) y[i] = s_linear(y[i], 0.35);
    const auto pairs = r_nonsep_pairs(std::span<const double>(y).subspan(static_cast<std::size_t>(k)));
    y.resize(static_cast<std::size_t>(k));
    y.insert(y.end(), pairs.begin(), pairs.end());
    return mean_reduction<M>(y, k);
}

void check_parameters(std::size_t objectives, std::string_view name, std::uint64_t k, std::uint64_t l, bool even) {
    const std::uint64_t groups = objectives - 1;
    // Zero needs its own test because 0 % groups is 0. objectives must be at least 2, or groups
    // would be 0. For M = 3, k = 4 passes and k = 3 stops.
    if (k == 0 || k % groups != 0)
        internal_failure(fmt::format("{} needs a positive multiple of M − 1 = {} position parameters, not {}", name,
                                     groups, k));
    if (l == 0) internal_failure(fmt::format("{} needs at least 1 distance parameter", name));
    if (even && l % 2 != 0)
        internal_failure(fmt::format("{} needs an even number of distance parameters, not {}", name, l));
}

// ---- The problems --------------------------------------------------------------------

template <int Member, std::size_t M>
Problem<Member, M> Problem<Member, M>::create(std::uint64_t position, std::uint64_t distance) {
    // The constructor is private, so a Problem built from parameters passes this check. WFG2 and
    // WFG3 need an even l because r_nonsep_pairs takes distance genes two at a time.
    check_parameters(M, fmt::format("WFG{}", Member), position, distance, Member == 2 || Member == 3);
    return Problem(position, distance);
}

template <int Member, std::size_t M>
std::string_view Problem<Member, M>::name() const {
    static constexpr std::array<std::string_view, 9> names = {"WFG1", "WFG2", "WFG3", "WFG4", "WFG5",
                                                              "WFG6", "WFG7", "WFG8", "WFG9"};
    return names[Member - 1];
}

template <int Member, std::size_t M>
std::string_view Problem<Member, M>::reference() const {
    return wfg_reference;
}

template <int Member, std::size_t M>
std::optional<std::string_view> Problem<Member, M>::reference_url() const {
    return wfg_url;
}

template <int Member, std::size_t M>
Point<M> Problem<Member, M>::objectives(std::span<const double> z) const {
    const std::uint64_t k = position_;
    std::vector<double> y = normalize(z, k, distance_);
    const std::size_t n = y.size();
    const std::size_t first_distance = static_cast<std::size_t>(k);
    if constexpr (Member == 1) {
        for (std::size_t i = first_distance; i < n; ++i) y[i] = b_flat(s_linear(y[i], 0.35));
        // The bias covers position genes too, and for distance genes it must follow the shift and
        // the flat region.
        for (double& v : y) v = b_poly(v, 0.02);
        // Every gene weighted by twice its 1-based index in the whole genome.
        std::vector<double> weights(n);
        for (std::size_t i = 0; i < n; ++i) weights[i] = static_cast<double>(i + 1) + static_cast<double>(i + 1);
        const std::uint64_t g = k / (M - 1);
        const std::span<const double> all(y), all_weights(weights);
        Point<M> t{};
        for (std::size_t j = 0; j + 1 < M; ++j)
            t[j] = clamp(r_sum(all.subspan(j * g, g), all_weights.subspan(j * g, g)));
        t[M - 1] = clamp(r_sum(all.subspan(first_distance), all_weights.subspan(first_distance)));
        return wfg1_shape<M>(t, false);
    } else if constexpr (Member == 2) {
        return wfg2_shape<M>(wfg2_transitions<M>(std::move(y), k), false);
    } else if constexpr (Member == 3) {
        // The degenerate flag matters from three objectives up; with two, the only scaled position
        // is x_1, whose constant is 1 either way.
        const Point<M> x = shape_positions<M>(wfg2_transitions<M>(std::move(y), k), true);
        return scaled<M>(linear<M>(x), x[M - 1]);
    } else if constexpr (Member == 4) {
        for (double& v : y) v = s_multi(v, 10.0);
        return concave_objectives<M>(mean_reduction<M>(y, k));
    } else if constexpr (Member == 5) {
        for (double& v : y) v = s_decept(v);
        return concave_objectives<M>(mean_reduction<M>(y, k));
    } else if constexpr (Member == 6) {
        for (std::size_t i = first_distance; i < n; ++i) y[i] = s_linear(y[i], 0.35);
        return concave_objectives<M>(r_nonsep_groups<M>(y, k));
    } else if constexpr (Member == 7) {
        // The means are taken before any gene changes. Computing them inside the loops below would
        // feed shifted distance genes into the position bias.
        const std::vector<double> u = following_means(y);
        for (std::size_t i = 0; i < first_distance; ++i) y[i] = b_param(y[i], u[i]);
        for (std::size_t i = first_distance; i < n; ++i) y[i] = s_linear(y[i], 0.35);
        return concave_objectives<M>(mean_reduction<M>(y, k));
    } else if constexpr (Member == 8) {
        double p = 0.0;
        for (std::size_t i = 0; i < first_distance; ++i) p = p + y[i];
        for (std::size_t i = first_distance; i < n; ++i) {
            // The original value is saved because the sum runs over unmodified genes, while y[i]
            // is overwritten. With k = 2 and y starting 0.2, 0.4, the third gene gets u = 0.6 / 2
            // = 0.3. As k >= 1, i is never 0 in the division.
            const double before = y[i];
            const double u = clamp(p / static_cast<double>(i));  // i genes precede gene i + 1
            y[i] = s_linear(b_param(before, u), 0.35);
            p = p + before;
        }
        return concave_objectives<M>(mean_reduction<M>(y, k));
    } else {
        const std::vector<double> u = following_means(y);
        // The last gene has no followers to steer it and is skipped. All the means come from the
        // unbiased genes, so the bias must be complete before the shifts below overwrite y.
        for (std::size_t i = 0; i + 1 < n; ++i) y[i] = b_param(y[i], u[i]);
        for (std::size_t i = 0; i < first_distance; ++i) y[i] = s_decept(y[i]);
        for (std::size_t i = first_distance; i < n; ++i) y[i] = s_multi(y[i], 95.0);
        return concave_objectives<M>(r_nonsep_groups<M>(y, k));
    }
}

template <int Member, std::size_t M>
MultiFitness Problem<Member, M>::evaluate(std::span<const double> z) const {
    return MultiFitness::new_or_invalid(objectives(z), 0.0);
}

template <int Member, std::size_t M>
std::optional<std::vector<Point<M>>> Problem<Member, M>::optimal_front(std::uint64_t points) const {
    if constexpr (Member == 1) {
        if constexpr (M == 2) return wfg1_front_2d(points);
        else return wfg1_lattice_front<M>(points);
    } else if constexpr (Member == 2) {
        if constexpr (M == 2) {
            const auto pieces = disc_pieces();
            return curve_front(points, pieces, wfg2_curve_point);
        } else {
            return wfg2_lattice_front<M>(points);
        }
    } else if constexpr (Member == 3) {
        if constexpr (M == 2) return wfg3_front(points);
        else return std::nullopt;
    } else {
        // WFG4 to WFG9 differ in their transformations but end in the same concave shape, so one
        // sample serves them all.
        return scaled_spherical_front<M>(points);
    }
}

template <int Member, std::size_t M>
std::optional<Point<M>> Problem<Member, M>::ideal_point() const {
    if constexpr (Member == 3 && M > 2) return std::nullopt;
    else return zeros<M>();
}

template <int Member, std::size_t M>
std::optional<Point<M>> Problem<Member, M>::nadir_point() const {
    // Must exclude the same cases as ideal_point and optimal_front. Elsewhere each shape value
    // reaches at most 1 and x_M is 0 on the front, so f_m peaks at 2m: (2, 4, 6) for M = 3.
    if constexpr (Member == 3 && M > 2) {
        return std::nullopt;
    } else {
        Point<M> p{};
        for (std::size_t m = 0; m < M; ++m) p[m] = static_cast<double>(2 * (m + 1));
        return p;
    }
}

template <std::size_t M>
std::vector<Point<M>> scaled_spherical_front(std::uint64_t n) {
    auto points = spherical_front<M>(n);
    for (auto& p : points)
        for (std::size_t m = 0; m < M; ++m) p[m] = p[m] * static_cast<double>(2 * (m + 1));
    return points;
}

// The templates are defined in this source file, and the header declares these instantiations
// extern, so a new template or objective count has to be added to both lists or its users fail to
// link.
#define QUORLANE_WFG_INSTANTIATE(M)                                                    \
    template class Problem<1, M>;                                                      \
    template class Problem<2, M>;                                                      \
    template class Problem<3, M>;                                                      \
    template class Problem<4, M>;                                                      \
    template class Problem<5, M>;                                                      \
    template class Problem<6, M>;                                                      \
    template class Problem<7, M>;                                                      \
    template class Problem<8, M>;                                                      \
    template class Problem<9, M>;                                                      \
    template Point<M> linear<M>(const Point<M>&);                                      \
    template Point<M> convex<M>(const Point<M>&);                                      \
    template Point<M> concave<M>(const Point<M>&);                                     \
    template Point<M> shape_positions<M>(const Point<M>&, bool);                       \
    template Point<M> wfg1_shape<M>(const Point<M>&, bool);                            \
    template Point<M> wfg2_shape<M>(const Point<M>&, bool);                            \
    template Point<M> wfg2_transitions<M>(std::vector<double>, std::uint64_t);         \
    template std::vector<Point<M>> scaled_spherical_front<M>(std::uint64_t);
QUORLANE_WFG_INSTANTIATE(2)
QUORLANE_WFG_INSTANTIATE(3)
QUORLANE_WFG_INSTANTIATE(4)
QUORLANE_WFG_INSTANTIATE(5)
QUORLANE_WFG_INSTANTIATE(6)
#undef QUORLANE_WFG_INSTANTIATE

}  // namespace quorlane::multi::problems::wfg
