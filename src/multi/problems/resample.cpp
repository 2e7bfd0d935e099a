/*
 * Thins an ordered list of two-objective points to n of them, in two variants that follow the same
 * plan. Each cuts the list into runs where neighbours lie too far apart, hands the runs whole
 * numbers of points by largest remainder, then picks in each run the input points nearest to
 * evenly spaced arc lengths. With fewer points than runs, spread_index decides which runs get one.
 * The variants differ in distance function, gap rule, run weights and the handling of ties and
 * single points, so a change to one does not carry over to the other.
 */
#include "multi/problems/resample.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "fitness.hpp"
#include "math/portable.hpp"

namespace quorlane::multi::problems {

namespace {

using fitness_detail::total_order_key;

struct Segment {
    std::size_t start;
    std::size_t end;  // inclusive
    double length;
};

// Used by resample_curve, while sample_front measures with hypot_distance. The two can differ in
// the last bits, enough to move a pair across a gap limit, so they are not interchangeable.
double distance(const Point2& a, const Point2& b) {
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    return std::sqrt(dy * dy + dx * dx);
}

double hypot_distance(const Point2& a, const Point2& b) { return math::hypot(b[0] - a[0], b[1] - a[1]); }

// The piece index nearest to t (m - 1) for t in [0, 1], halves away from zero.
std::size_t spread_index(std::uint64_t i, std::uint64_t count, std::size_t pieces) {
    // Needs pieces >= 1, since pieces - 1 would wrap. With count 3 and pieces 6, t runs 0, 0.5, 1
    // and the indices are 0, 3 (2.5 rounds up) and 5.
    const double t = count < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
    const std::uint64_t k = saturating_count(std::round(t * static_cast<double>(pieces - 1)));
    return static_cast<std::size_t>(std::min<std::uint64_t>(k, pieces - 1));
}

// Piece indices by decreasing fractional part of their shares, in the total order of
// doubles; equal parts keep piece order.
std::vector<std::size_t> by_remainder(const std::vector<double>& shares) {
    std::vector<std::int64_t> keys(shares.size());
    // Integer keys keep the sort's comparison consistent even when a share is NaN. Shares 1.5,
    // 0.25 and 2.5 give the order 0, 2, 1.
    for (std::size_t k = 0; k < shares.size(); ++k) keys[k] = total_order_key(shares[k] - std::floor(shares[k]));
    std::vector<std::size_t> order(shares.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
    return order;
}

}  // namespace

std::vector<Point2> resample_curve(std::span<const Point2> curve, std::uint64_t n, double gap) {
    std::vector<Point2> out;
    if (curve.empty() || n == 0) return out;
    std::vector<Segment> segments{{0, 0, 0.0}};
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const double d = distance(curve[i - 1], curve[i]);
        if (d > gap) {
            segments.push_back({i, i, 0.0});
        } else {
            segments.back().end = i;
            segments.back().length += d;
        }
    }
    const std::size_t m = segments.size();
    std::vector<std::uint64_t> counts(m, 0);
    if (n < m) {
        // The step between indices exceeds 1 here, so no segment is picked twice: n = 2 of m = 5
        // takes segments 0 and 4.
        for (std::uint64_t i = 0; i < n; ++i) ++counts[spread_index(i, n, m)];
    } else {
        std::fill(counts.begin(), counts.end(), std::uint64_t{1});
        const std::uint64_t rest = n - m;
        double total = -0.0;
        for (const Segment& s : segments) total += s.length;
        if (total > 0) {
            std::vector<double> shares(m);
            std::uint64_t given = m;
            for (std::size_t k = 0; k < m; ++k) {
                // Two segments of length 2 and 1 with n = 7 leave rest = 5 and shares 3.33 and
                // 1.67. The floors bring the counts to 4 and 2, and the missing seventh point goes
                // to the second segment, whose remainder is larger.
                shares[k] = (segments[k].length * static_cast<double>(rest)) / total;
                const std::uint64_t whole = saturating_count(std::floor(shares[k]));
                counts[k] += whole;
                given += whole;
            }
            for (std::size_t k : by_remainder(shares)) {
                if (given >= n) break;
                ++counts[k];
                ++given;
            }
        } else {
            // With no length to share by, as when each segment is a single point, the rest is
            // spread by index: rest = 4 over 2 segments adds 2 to each.
            for (std::uint64_t i = 0; i < rest; ++i) ++counts[spread_index(i, rest, m)];
        }
    }
    out.reserve(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < m; ++k) {
        const Segment& s = segments[k];
        const std::uint64_t w = counts[k];
        if (w == 0) continue;
        if (w == 1 || s.start == s.end) {
            // A one-point segment repeats its point w times. A lone sample is the segment's start,
            // except in the last segment, so n = 1 on an unbroken curve returns its final point.
            const Point2& p = k + 1 == m ? curve[s.end] : curve[s.start];
            out.insert(out.end(), static_cast<std::size_t>(w), p);
            continue;
        }
        // The targets ascend, so j and walked carry over from one to the next and the walk never
        // restarts.
        std::size_t j = s.start;
        double walked = 0.0;
        // Without this relative tolerance, rounding could leave the walk one point short of a
        // target that falls on an input point.
        const double slack = 1e-15 * s.length;
        for (std::uint64_t q = 0; q < w; ++q) {
            const double target = (static_cast<double>(q) / static_cast<double>(w - 1)) * s.length;
            std::size_t chosen = s.end;
            while (j < s.end) {
                const double ahead = walked + distance(curve[j], curve[j + 1]);
                if (ahead <= target + slack) {
                    walked = ahead;
                    ++j;
                    continue;
                }
                // A tie keeps the earlier point: between 1 and 2, a target of 1.5 picks j.
                chosen = (target - walked) > (ahead - target) ? j + 1 : j;
                break;
            }
            if (q + 1 == w) chosen = s.end;
            out.push_back(curve[chosen]);
        }
    }
    return out;
}

std::vector<Point2> sample_front(std::span<const Point2> dense, std::uint64_t n) {
    std::vector<Point2> out;
    const std::size_t size = dense.size();
    if (size == 0 || n == 0) return out;
    const double threshold = 0.01 * hypot_distance(dense.front(), dense[size - 1]);
    // Pieces as [start, end] with their lengths and weights; a non-finite closing gap
    // (the one past the last point) counts as 0 in the weights.
    std::vector<Segment> pieces;
    std::vector<double> weights;
    std::size_t start = 0;
    double length = 0.0;
    double gap_before = 0.0;
    // The extra step at a == size has an infinite gap, which closes the last piece.
    for (std::size_t a = 1; a <= size; ++a) {
        const double gap =
            a < size ? hypot_distance(dense[a - 1], dense[a]) : std::numeric_limits<double>::infinity();
        if (gap > threshold) {
            const double gap_after = std::isfinite(gap) ? gap : 0.0;
            pieces.push_back({start, a - 1, length});
            // Each inner gap is split between its two neighbours. Lengths 2 and 1 around a gap of
            // 1 weigh 2.5 and 1.5, so n = 10 leaves 8 to share as 5 and 3, for counts 6 and 4.
            weights.push_back((gap_before + gap_after) * 0.5 + length);
            gap_before = gap_after;
            start = a;
            length = 0.0;
        } else {
            length += gap;
        }
    }
    const std::size_t count = pieces.size();
    if (count == 0) return out;  // the end-to-end distance is not finite
    std::vector<std::uint64_t> counts(count, 0);
    if (n < count) {
        for (std::uint64_t i = 0; i < n; ++i) ++counts[spread_index(i, n, count)];
    } else {
        const double spare = static_cast<double>(n - count);
        double total = -0.0;
        for (double w : weights) total += w;
        std::vector<double> shares(count);
        std::uint64_t given = 0;
        for (std::size_t k = 0; k < count; ++k) {
            shares[k] = (weights[k] * spare) / total;
            counts[k] = 1 + saturating_count(std::floor(shares[k]));
            given += counts[k];
        }
        if (given < n) {
            // One point at a time in remainder order, cycling: whole rounds first.
            const std::uint64_t missing = n - given;
            const std::uint64_t rounds = missing / count;
            const std::uint64_t extra = missing % count;
            const auto order = by_remainder(shares);
            // With 5 missing over 2 pieces, rounds is 2 and extra is 1, so the piece with the
            // larger remainder gains 3 and the other 2.
            for (std::size_t i = 0; i < count; ++i) counts[order[i]] += rounds + (i < extra ? 1 : 0);
        }
    }
    out.reserve(static_cast<std::size_t>(n));
    std::vector<double> cumulative;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t c = counts[k];
        if (c == 0) continue;
        const Segment& piece = pieces[k];
        cumulative.assign(1, 0.0);
        for (std::size_t j = piece.start + 1; j <= piece.end; ++j)
            cumulative.push_back(cumulative.back() + hypot_distance(dense[j - 1], dense[j]));
        const double total_length = cumulative.back();
        for (std::uint64_t j = 0; j < c; ++j) {
            double target;
            // The k == 0 test comes first, so one point from a single-piece front is its start,
            // where resample_curve would return the end.
            if (c > 1) target = (static_cast<double>(j) / static_cast<double>(c - 1)) * total_length;
            else if (k == 0) target = 0.0;
            else if (k + 1 == count) target = total_length;
            else target = 0.5 * total_length;
            std::size_t w = static_cast<std::size_t>(
                std::lower_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
            if (w >= cumulative.size()) w = cumulative.size() - 1;
            // A tie keeps the later point, the opposite of resample_curve.
            if (w > 0 && cumulative[w] - target > target - cumulative[w - 1]) --w;
            out.push_back(dense[piece.start + w]);
        }
    }
    return out;
}

}  // namespace quorlane::multi::problems
