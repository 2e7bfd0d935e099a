/*
 * Evaluates the two constrained DTLZ problems and samples their fronts. Both evaluate and
 * constraints fold the genome block by block into M objectives and then derive the constraint
 * values from those objectives alone, so the two calls agree on them. The DTLZ8 sampler first
 * searches for a resolution whose closed-form point count is large enough and then emits exactly
 * that many points, so the formula and the loops must change together. Nothing is kept between
 * calls.
 */
#include "multi/problems/dtlz_constrained.hpp"

#include <limits>

#include "math/portable.hpp"
#include "multi/problems/dtlz_texts.hpp"
#include "multi/problems/references.hpp"
#include "problems/violation.hpp"

namespace quorlane::multi::problems::dtlz_constrained {

namespace {

// The first gene of block j (from 0) of M over n genes; block j ends where j + 1 starts.
template <std::size_t M>
std::size_t block_start(std::size_t j, std::size_t n) {
    // The product is formed in 128 bits so that j * n cannot wrap before the division. Ten genes
    // in three blocks give the starts 0, 3, 6 and the end 10, hence lengths 3, 3 and 4.
    return static_cast<std::size_t>((static_cast<unsigned __int128>(j) * n) / M);
}

// Each value is 0 on its constraint's boundary and falls as the objectives grow: f = (0.2, 0.2,
// 0.5) gives about (-0.3, -0.3, -0.4).
template <std::size_t M>
Point<M> dtlz8_values(const Point<M>& f) {
    Point<M> c;
    for (std::size_t j = 0; j + 1 < M; ++j) c[j] = (1.0 - f[M - 1]) - 4.0 * f[j];
    // The two least of f_1 .. f_(M-1), a value met twice counting twice; NaN spreads.
    double least = std::numeric_limits<double>::infinity();
    double second = least;
    bool nan = false;
    for (std::size_t j = 0; j + 1 < M; ++j) {
        const double v = f[j];
        // NaN fails both comparisons below and would drop out unnoticed, leaving a pair built from
        // the other values, so it is remembered here.
        if (v != v) nan = true;
        else if (v < least) {
            // The former least has to move to second before it is overwritten. An equal value
            // fails v < least and lands in second, so 0.2 met twice makes a pair of 0.4.
            second = least;
            least = v;
        } else if (v < second) {
            second = v;
        }
    }
    const double pair = nan ? std::numeric_limits<double>::quiet_NaN() : least + second;
    c[M - 1] = (1.0 - 2.0 * f[M - 1]) - pair;
    return c;
}

// One value fewer than DTLZ8, as no constraint joins the first M - 1 objectives to each other. For
// f = (0.6, 0.6, 0.8) both values are 0 up to rounding.
template <std::size_t M>
std::array<double, M - 1> dtlz9_values(const Point<M>& f) {
    std::array<double, M - 1> c;
    for (std::size_t j = 0; j + 1 < M; ++j) c[j] = (1.0 - f[M - 1] * f[M - 1]) - f[j] * f[j];
    return c;
}

template <std::size_t M, std::size_t K>
MultiFitness with_violation(const Point<M>& f, const std::array<double, K>& c) {
    return MultiFitness::new_or_invalid(f, quorlane::problems::constraint_violation(c, {}, 0.0));
}

template <std::size_t K>
ConstraintValues values_of(const std::array<double, K>& c) {
    return ConstraintValues{std::vector<double>(c.begin(), c.end()), {}};
}

// The terms are the line without its end, the first plane in full, and the other m - 2 planes
// without the edge they share with it. For m = 3 the counts are 5, 11, 19 and 29 at l = 1 to 4.
// Needs m >= 2, since m - 2 is unsigned; 128 bits keep the products from wrapping while the search
// doubles l.
unsigned __int128 dtlz8_count(std::uint64_t l, std::size_t m) {
    const unsigned __int128 big = l;
    return big + (big + 1) * (big + 2) / 2 + static_cast<unsigned __int128>(m - 2) * (big * (big + 1) / 2);
}

}  // namespace

template <std::size_t M>
Point<M> dtlz8_objectives(std::span<const double> x) {
    const std::size_t n = x.size();
    // Integer division: with 10 genes and M = 3 every block is divided by 3, so the last one, with
    // 4 genes, can reach 4/3.
    const double k = static_cast<double>(n / M);
    Point<M> f;
    for (std::size_t j = 0; j < M; ++j) {
        double sum = -0.0;
        for (std::size_t i = block_start<M>(j, n); i < block_start<M>(j + 1, n); ++i) sum += x[i];
        f[j] = sum / k;
    }
    return f;
}

// The sums are not divided by the block length, so longer blocks weigh more: ten genes of 1 with M
// = 3 give (3, 3, 4).
template <std::size_t M>
Point<M> dtlz9_objectives(std::span<const double> x) {
    const std::size_t n = x.size();
    Point<M> f;
    for (std::size_t j = 0; j < M; ++j) {
        double sum = -0.0;
        for (std::size_t i = block_start<M>(j, n); i < block_start<M>(j + 1, n); ++i) sum += math::pow(x[i], 0.1);
        f[j] = sum;
    }
    return f;
}

template <std::size_t M>
std::uint64_t dtlz8_resolution(std::uint64_t n) {
    // The count grows with L: double L until it is enough, then bisect.
    std::uint64_t high = 1;
    while (dtlz8_count(high, M) < n) high *= 2;
    // For high > 1, half of it has just been found too small, so the bisection keeps low too small
    // and high sufficient until they are neighbours. For M = 3 and n = 12 doubling stops at 4, low
    // is 2, and mid = 3 with 19 points becomes the answer.
    std::uint64_t low = high / 2;
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        if (dtlz8_count(mid, M) < n) low = mid;
        else high = mid;
    }
    return high;
}

template <std::size_t M>
std::vector<Point<M>> dtlz8_front(std::uint64_t n) {
    std::vector<Point<M>> out;
    // Without this return a request for no points would get the whole front of resolution 1.
    if (n == 0) return out;
    const std::uint64_t l = dtlz8_resolution<M>(n);
    const double steps = static_cast<double>(l);
    out.reserve(static_cast<std::size_t>(dtlz8_count(l, M)));
    // The line stops before i = l, because its end (1/6, ..., 1/6, 1/3) is the j = l point of the
    // first plane.
    for (std::uint64_t i = 0; i < l; ++i) {
        const double b = (static_cast<double>(i) / steps) / 6.0;
        Point<M> p;
        p.fill(b);
        p[M - 1] = b * -4.0 + 1.0;
        out.push_back(p);
    }
    for (std::size_t free = 0; free + 1 < M; ++free) {
        for (std::uint64_t j = 0; j <= l; ++j) {
            for (std::uint64_t c = 0; c <= l - j; ++c) {
                // The point with all first M - 1 objectives equal comes once, with the first.
                if (free > 0 && c == l - j) continue;
                // The last objective e runs from 0 to 1/3. The free objective f starts at (1 - e)
                // / 4, where its own constraint is 0, and rises to (1 - 2e) / 2, where it equals
                // g. As f never exceeds g beyond rounding, they are the two least, and g = (1 -
                // 2e) - f holds the last constraint at 0.
                const double e = (static_cast<double>(j) / steps) / 3.0;
                double f = (1.0 - e) * 0.25;
                // At j = l the plane has shrunk to one point and l - j is 0; the test avoids 0 /
                // 0.
                if (j != l) f = f + (((1.0 - 3.0 * e) * 0.25) * static_cast<double>(c)) / static_cast<double>(l - j);
                const double g = (1.0 - 2.0 * e) - f;
                Point<M> p;
                p.fill(g);
                p[free] = f;
                p[M - 1] = e;
                out.push_back(p);
            }
        }
    }
    return out;
}

QUORLANE_DTLZ_TEXTS(Dtlz8, "DTLZ8", references::dtlz_2001, references::dtlz_2001_url)
QUORLANE_DTLZ_TEXTS(Dtlz9, "DTLZ9", references::dtlz_2001, references::dtlz_2001_url)

template <std::size_t M>
MultiFitness Dtlz8<M>::evaluate(std::span<const double> x) const {
    const Point<M> f = dtlz8_objectives<M>(x);
    return with_violation<M>(f, dtlz8_values<M>(f));
}
template <std::size_t M>
ConstraintValues Dtlz8<M>::constraints(std::span<const double> x) const {
    return values_of(dtlz8_values<M>(dtlz8_objectives<M>(x)));
}
template <std::size_t M>
std::uint64_t Dtlz8<M>::constraint_count() const {
    return M;
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz8<M>::optimal_front(std::uint64_t points) const {
    return dtlz8_front<M>(points);
}
template <std::size_t M>
std::optional<Point<M>> Dtlz8<M>::ideal_point() const {
    return zeros<M>();
}
// The 0.75 is g at j = 0, c = 0, where e = 0 and f = 0.25; the 1 is the last objective at the
// start of the line.
template <std::size_t M>
std::optional<Point<M>> Dtlz8<M>::nadir_point() const {
    Point<M> p = filled<M>(0.75);
    p[M - 1] = 1.0;
    return p;
}

template <std::size_t M>
MultiFitness Dtlz9<M>::evaluate(std::span<const double> x) const {
    const Point<M> f = dtlz9_objectives<M>(x);
    return with_violation<M>(f, dtlz9_values<M>(f));
}
template <std::size_t M>
ConstraintValues Dtlz9<M>::constraints(std::span<const double> x) const {
    return values_of(dtlz9_values<M>(dtlz9_objectives<M>(x)));
}
template <std::size_t M>
std::uint64_t Dtlz9<M>::constraint_count() const {
    return M - 1;
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> Dtlz9<M>::optimal_front(std::uint64_t points) const {
    return quarter_circle_points<M>(points, 0, points);
}
template <std::size_t M>
std::optional<Point<M>> Dtlz9<M>::ideal_point() const {
    return zeros<M>();
}
// The ends of the quarter circle are (0, ..., 0, 1) and (1, ..., 1, 0), so the worst value of
// every objective is 1.
template <std::size_t M>
std::optional<Point<M>> Dtlz9<M>::nadir_point() const {
    return ones<M>();
}

#define QUORLANE_DTLZ8_INSTANTIATE(M)                                                               \
    template class Dtlz8<M>;                                                                        \
    template Point<M> dtlz8_objectives<M>(std::span<const double>);                                 \
    template std::uint64_t dtlz8_resolution<M>(std::uint64_t);                                      \
    template std::vector<Point<M>> dtlz8_front<M>(std::uint64_t);
#define QUORLANE_DTLZ9_INSTANTIATE(M)                                                               \
    template class Dtlz9<M>;                                                                        \
    template Point<M> dtlz9_objectives<M>(std::span<const double>);
// The template bodies live in this file, so a new M needs an entry here and in the header's extern
// list. DTLZ8 starts at 3 because its class asserts M >= 3.
QUORLANE_DTLZ9_INSTANTIATE(2)
QUORLANE_DTLZ8_INSTANTIATE(3)
QUORLANE_DTLZ9_INSTANTIATE(3)
QUORLANE_DTLZ8_INSTANTIATE(4)
QUORLANE_DTLZ9_INSTANTIATE(4)
QUORLANE_DTLZ8_INSTANTIATE(5)
QUORLANE_DTLZ9_INSTANTIATE(5)
QUORLANE_DTLZ8_INSTANTIATE(6)
QUORLANE_DTLZ9_INSTANTIATE(6)
#undef QUORLANE_DTLZ8_INSTANTIATE
#undef QUORLANE_DTLZ9_INSTANTIATE

}  // namespace quorlane::multi::problems::dtlz_constrained
