/*
 * Supplies the checks, genome bounds and front samplers that two-objective and scalable test
 * problems build on. Fronts come about in two ways: sample_pieces spreads a number of points over
 * parametric curves by their measured length, while nondominated_2d reduces a cloud of points to
 * an ordered front that fits the input pick_evenly expects. Conversions from floating-point shares
 * and indices to counts go through saturating_count, so NaN and huge values stay defined. The
 * functions keep no state between calls, and broken preconditions stop the program through
 * internal failures instead of returning errors.
 */
#include "multi/problems/problems.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "math/portable.hpp"

namespace quorlane::multi::problems {

namespace {

using fitness_detail::total_order_key;

// The polyline through 1001 evenly spaced parameters: long enough to share points among
// pieces in proportion to their lengths, cheap enough for every sample.
double piece_length(const FrontPiece& piece) {
    double sum = -0.0;
    Point2 previous = piece.curve(0.0);
    // Divides k afresh at each step instead of adding up 0.001, so the last parameter is exactly
    // 1. The end is measured even for pieces that leave it out of their samples.
    for (int k = 1; k <= 1000; ++k) {
        const Point2 next = piece.curve(static_cast<double>(k) / 1000.0);
        const double d1 = next[0] - previous[0];
        const double d2 = next[1] - previous[1];
        sum += std::sqrt(d1 * d1 + d2 * d2);
        previous = next;
    }
    return sum;
}

}  // namespace

void require_genes(std::string_view problem, std::size_t needed, std::size_t len) {
    if (len < needed) {
        internal_failure(fmt::format("{} reads {} genes, but the genome has {}: an index out of range", problem,
                                     needed, len));
    }
}

Real unit_bounds(std::uint64_t n) {
    auto real = Real::create(Bound{0.0, 1.0}, n);
    // Has to come before the dereference, which is undefined on an empty result.
    QUORLANE_ENSURE(real.has_value(), "valid bounds");
    return std::move(*real);
}

Real table_bounds(std::span<const Bound> bounds) {
    auto real = Real::create(bounds);
    QUORLANE_ENSURE(real.has_value(), "valid bounds");
    return std::move(*real);
}

std::uint64_t saturating_count(double x) {
    // The negated comparison also catches NaN, for which x > 0 is false.
    if (!(x > 0)) return 0;
    // The literal is 2^64, the first double too large for the type; converting it or anything
    // above would be undefined behaviour. Below it the fraction is cut off, so 2.7 gives 2.
    if (x >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(x);
}

std::vector<Point2> sample_pieces(std::span<const FrontPiece> pieces, std::uint64_t count) {
    std::vector<Point2> out;
    if (pieces.empty() || count == 0) return out;
    const std::size_t n = pieces.size();
    std::vector<double> lengths(n);
    double total = -0.0;
    for (std::size_t i = 0; i < n; ++i) {
        lengths[i] = piece_length(pieces[i]);
        total += lengths[i];
    }
    const double wanted = static_cast<double>(count);
    std::vector<std::uint64_t> counts(n);
    std::vector<std::int64_t> remainders(n);
    std::uint64_t given = 0;
    // Each piece first gets the floor of its share. Lengths 3 and 1 with 6 points give shares 4.5
    // and 1.5, so counts 4 and 1; the one point left goes to the first piece, as the remainders
    // tie.
    for (std::size_t i = 0; i < n; ++i) {
        const double share = (lengths[i] * wanted) / total;
        const double whole = std::floor(share);
        counts[i] = saturating_count(whole);
        // An integer key keeps the sort's ordering valid even when a share is NaN; comparing NaN
        // doubles directly would break the strict weak ordering that the sort requires.
        remainders[i] = total_order_key(share - whole);
        given = counts[i] > UINT64_MAX - given ? UINT64_MAX : given + counts[i];
    }
    // Largest remainder first; equal remainders keep piece order, so the apportionment
    // is fully determined.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // Hands out at most one extra point per piece, and none if the floors already reach count.
    for (std::size_t i = 0; i < n && given < count; ++i) {
        ++counts[order[i]];
        ++given;
    }
    // Floors of rounded shares can add up to a point or so more than asked.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(given, count + n)));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t c = counts[i];
        if (c == 0) continue;
        // A closed piece divides by c - 1 and reaches t = 1, a half-open one divides by c and
        // stops short: for c = 4 the steps are 0, 1/3, 2/3, 1 against 0, 0.25, 0.5, 0.75. A single
        // point in a closed piece is handled apart to avoid 0/0.
        if (pieces[i].includes_end) {
            if (c == 1) {
                out.push_back(pieces[i].curve(0.0));
                continue;
            }
            const double last = static_cast<double>(c - 1);
            for (std::uint64_t j = 0; j < c; ++j) out.push_back(pieces[i].curve(static_cast<double>(j) / last));
        } else {
            const double steps = static_cast<double>(c);
            for (std::uint64_t j = 0; j < c; ++j) out.push_back(pieces[i].curve(static_cast<double>(j) / steps));
        }
    }
    return out;
}

std::vector<Point2> nondominated_2d(std::vector<Point2> points) {
    std::sort(points.begin(), points.end(), [](const Point2& a, const Point2& b) {
        const auto a1 = total_order_key(a[0]), b1 = total_order_key(b[0]);
        if (a1 != b1) return a1 < b1;
        return total_order_key(a[1]) < total_order_key(b[1]);
    });
    std::vector<Point2> kept;
    for (const Point2& p : points) {
        // With f1 ascending, the last kept point holds the lowest f2 so far, so one comparison is
        // enough. From (1,3), (2,1), (2,3), (3,2) only (1,3) and (2,1) remain.
        if (kept.empty() || p[1] < kept.back()[1]) kept.push_back(p);
    }
    return kept;
}

std::vector<Point2> pick_evenly(std::span<const Point2> dense, std::uint64_t count) {
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(count));
    const double span = dense.empty() ? 0.0 : static_cast<double>(dense.size() - 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double t = count < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
        // Five dense points and count 4 give positions 0, 1.33, 2.67 and 4, rounded to the indices
        // 0, 1, 3 and 4.
        const std::uint64_t k = saturating_count(std::round(t * span));
        QUORLANE_ENSURE(k < dense.size(), "pick_evenly: an index out of range of the dense front");
        out.push_back(dense[k]);
    }
    return out;
}

template <std::size_t M>
std::vector<Point<M>> quarter_circle_points(std::uint64_t n, std::uint64_t start, std::uint64_t end) {
    std::vector<Point<M>> out;
    // Also keeps the unsigned subtraction below from wrapping round.
    if (end <= start) return out;
    out.reserve(static_cast<std::size_t>(end - start));
    for (std::uint64_t i = start; i < end; ++i) {
        // (i / (n - 1)) * (pi / 2) has the bits of ((i / (n - 1)) * pi) * 0.5: halving is exact.
        const double t = n >= 2 ? (static_cast<double>(i) / static_cast<double>(n - 1)) * 1.5707963267948966 : 0.0;
        const double c = math::cos(t);
        const double s = math::sin(t);
        Point<M> p;
        p.fill(c);
        p[M - 1] = s;
        out.push_back(p);
    }
    return out;
}

// Match the extern template declarations in the header, which stop including files from
// instantiating these themselves; a size missing here would fail to link.
template std::vector<Point<2>> quarter_circle_points<2>(std::uint64_t, std::uint64_t, std::uint64_t);
template std::vector<Point<3>> quarter_circle_points<3>(std::uint64_t, std::uint64_t, std::uint64_t);
template std::vector<Point<4>> quarter_circle_points<4>(std::uint64_t, std::uint64_t, std::uint64_t);
template std::vector<Point<5>> quarter_circle_points<5>(std::uint64_t, std::uint64_t, std::uint64_t);
template std::vector<Point<6>> quarter_circle_points<6>(std::uint64_t, std::uint64_t, std::uint64_t);

}  // namespace quorlane::multi::problems
