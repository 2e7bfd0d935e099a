#include "multi/problems/cdtlz.hpp"

#include <cmath>
#include <limits>

#include "multi/pareto/das_dennis.hpp"
#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems::cdtlz {

namespace {

// 1 / sqrt(M), as the constant of each M.
template <std::size_t M>
constexpr double inverse_root() {
    if constexpr (M == 3) return 0.5773502691896258;
    else if constexpr (M == 4) return 0.5;
    else if constexpr (M == 5) return 0.4472135954999579;
    else return 0.4082482904638631;
}

// The mean of M values; M = 4 multiplies by 0.25, which is the same division.
template <std::size_t M>
double mean(double sum) {
    if constexpr (M == 4) return sum * 0.25;
    else return sum / static_cast<double>(M);
}

// Keeps the points `keep` accepts, in order, in the list's own storage.
template <std::size_t M, class Keep>
std::vector<Point<M>> keep_in_place(std::vector<Point<M>> points, Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Point<M> f;
        if (keep(points[i], f)) points[kept++] = f;
    }
    points.resize(kept);
    return points;
}

}  // namespace

template <std::size_t M>
std::vector<Point<M>> c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r) {
    const double big_r = r * r;
    return keep_in_place<M>(std::move(points), [big_r](const Point<M>& w, Point<M>& f) {
        double norm = -0.0;
        for (double v : w) norm += v * v;
        norm = std::sqrt(norm);
        double s = -0.0;
        for (std::size_t j = 0; j < M; ++j) {
            f[j] = w[j] / norm;
            s += f[j] * f[j];
        }
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < M; ++i) {
            const double e = ((s - 2.0 * f[i]) + 1.0) - big_r;
            if (e < least) least = e;
        }
        double c = -0.0;
        for (std::size_t j = 0; j < M; ++j) c += (f[j] - inverse_root<M>()) * (f[j] - inverse_root<M>());
        c = c - big_r;
        const double test = c < least ? c : least;
        return test <= 0.0;
    });
}

template <std::size_t M>
std::vector<Point<M>> convex_c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r) {
    const double big_r = r * r;
    return keep_in_place<M>(std::move(points), [big_r](const Point<M>& w, Point<M>& f) {
        double sum = -0.0;
        for (std::size_t j = 0; j < M; ++j) {
            f[j] = j + 1 < M ? w[j] * w[j] : w[j];
            sum += f[j];
        }
        const double lambda = mean<M>(sum);
        double d = -0.0;
        for (std::size_t j = 0; j < M; ++j) d += (f[j] - lambda) * (f[j] - lambda);
        return big_r - d <= 0.0;
    });
}

template <std::size_t M>
std::vector<Point<M>> c3_dtlz1_lattice_points(std::vector<Point<M>> points) {
    for (auto& w : points) {
        double least = std::numeric_limits<double>::infinity();
        for (double v : w)
            if (v < least) least = v;
        const double scale = 1.0 + least;
        for (double& v : w) v = v / scale;
    }
    return points;
}

template <std::size_t M>
std::vector<Point<M>> c3_dtlz4_lattice_points(std::vector<Point<M>> points) {
    for (auto& w : points) {
        double most = 0.0;
        double squares = -0.0;
        for (double v : w) {
            if (v > most) most = v;
            squares += v * v;
        }
        const double d = std::sqrt((most * -0.75) * most + squares);
        for (double& v : w) v = v / d;
    }
    return points;
}

template <std::size_t M>
std::vector<Point<M>> lattice_front(std::uint64_t k, const LatticeMap<M>& map, std::uint64_t lattice_limit,
                                    std::uint64_t mapped_limit) {
    std::vector<Point<M>> kept;
    if (k == 0) return kept;
    std::uint64_t h = lattice_divisions<M>(k);
    std::uint64_t mapped = 0;
    for (;;) {
        const std::uint64_t size = lattice_size<M>(h);
        std::vector<Point<M>> lattice;
        lattice.reserve(static_cast<std::size_t>(size));
        pareto::das_dennis_points<M>(h, lattice);
        mapped += size;
        kept = map(std::move(lattice));
        if (kept.size() >= k) return kept;
        const std::uint64_t next = lattice_size<M>(h + 1);
        if (next > lattice_limit || mapped >= mapped_limit || next > mapped_limit - mapped) return kept;
        ++h;
    }
}

#define QUORLANE_CDTLZ_INSTANTIATE(M)                                                                \
    template std::vector<Point<M>> c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double);        \
    template std::vector<Point<M>> convex_c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double); \
    template std::vector<Point<M>> c3_dtlz1_lattice_points<M>(std::vector<Point<M>>);                \
    template std::vector<Point<M>> c3_dtlz4_lattice_points<M>(std::vector<Point<M>>);                \
    template std::vector<Point<M>> lattice_front<M>(std::uint64_t, const LatticeMap<M>&, std::uint64_t, \
                                                    std::uint64_t);
QUORLANE_CDTLZ_INSTANTIATE(3)
QUORLANE_CDTLZ_INSTANTIATE(4)
QUORLANE_CDTLZ_INSTANTIATE(5)
QUORLANE_CDTLZ_INSTANTIATE(6)
#undef QUORLANE_CDTLZ_INSTANTIATE

}  // namespace quorlane::multi::problems::cdtlz
