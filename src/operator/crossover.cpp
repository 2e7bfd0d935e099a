/*
 * Recombines two children in place and builds the chosen crossover from the run settings. The
 * from_settings functions check the parameters of the chosen kind and return either a ready
 * operator or a refusal. A cross call on RealCrossover or ListCrossover then checks the lengths,
 * visits the stored variant and hands the children to the operator held there. Exchanging
 * operators swap genes at equal positions and need no bounds, while the arithmetic ones read the
 * kind's bounds for each gene. The order and number of random draws are part of the result, since
 * a moved draw shifts what later code gets from the same stream.
 */
#include "operator/crossover.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "settings.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "operator/numeric.hpp"
#include "operator/rate.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op {

namespace {

// Must run before any gene is touched: the loops take their length from the first child and index
// the second with it.
void check_pair(std::size_t length1, std::size_t length2) {
    QUORLANE_ENSURE(length1 == length2, "genomes of different lengths");
}

// The operators that read bounds index them by gene number, so the genome must have exactly as
// many genes as its kind.
void check_kind(std::size_t length, std::size_t kind) {
    if (length != kind)
        internal_failure(fmt::format("a genome of {} genes does not fit its kind of {} genes", length, kind));
}

template <class T>
void uniform_genes(double rate, std::span<T> child1, std::span<T> child2, StreamRng& rng) {
    check_pair(child1.size(), child2.size());
    // The sampler decides which positions are exchanged and takes its draws from rng; the lambda
    // just swaps the pair at each position it is given.
    RateSampler::create(rate).for_each_chosen(child1.size(), rng,
                                              [&](std::uint64_t p) { std::swap(child1[p], child2[p]); });
}

// Calls exchange(from, to) for every other segment between the drawn cuts:
// [c0, c1), [c2, c3), ..., and [c(k-1), n) when k is odd.
template <class Exchange>
void point_segments(std::uint64_t points, std::uint64_t n, StreamRng& rng, Exchange&& exchange) {
    // A cut lies between two genes, so genomes of 0 or 1 genes have none and take no draw. The
    // test also keeps n - 1 below from wrapping around when n is 0.
    if (n <= 1) return;
    // There are n - 1 places for a cut, so a larger request is reduced to that many distinct cuts.
    const std::uint64_t k = std::min(points, n - 1);
    const auto sample = rng::sample_distinct(rng, k, n - 1);
    for (std::uint64_t t = 0; t < k; t += 2) {
        // Samples count from 0 and cuts from 1, so the first gene stays outside the exchanged
        // segments. With n = 6 and samples 0, 2, 4 the cuts are 1, 3, 5, which exchanges [1, 3)
        // and, as the last cut has no partner, [5, 6). The samples must ascend for from to stay
        // below to.
        const std::uint64_t from = sample[t] + 1;
        const std::uint64_t to = t + 1 < k ? sample[t + 1] + 1 : n;
        exchange(from, to);
    }
}

template <class T>
void point_genes(std::uint64_t points, std::span<T> child1, std::span<T> child2, StreamRng& rng) {
    check_pair(child1.size(), child2.size());
    point_segments(points, child1.size(), rng, [&](std::uint64_t from, std::uint64_t to) {
        std::swap_ranges(child1.begin() + from, child1.begin() + to, child2.begin() + from);
    });
}

// The word count is the bit length divided by 64, rounded up: 0 bits need 0 words, 64 need 1 and
// 65 need 2. Word loops and bit indexing rely on this match.
void check_binary(const Binary::Genome& genome) {
    if (genome.words.size() != (genome.len + 63) / 64)
        internal_failure(fmt::format("a binary genome of {} bits held in {} words", genome.len, genome.words.size()));
}

void check_binary_pair(const Binary::Genome& child1, const Binary::Genome& child2) {
    check_pair(child1.len, child2.len);
    check_binary(child1);
    check_binary(child2);
}

// d has bit p set just when the two genomes differ there, and flipping that bit in both exchanges
// the values. Equal bits give d = 0 and change nothing.
void swap_bit(std::span<std::uint64_t> a, std::span<std::uint64_t> b, std::uint64_t p) {
    const std::uint64_t mask = std::uint64_t{1} << (p % 64);
    const std::uint64_t d = (a[p / 64] ^ b[p / 64]) & mask;
    a[p / 64] ^= d;
    b[p / 64] ^= d;
}

Refusal refusal(Error error) { return Refusal(std::move(error)); }
Refusal refusal(std::string text) { return Refusal(std::move(text)); }


}  // namespace

double sbx_power(double p, double y) {
    // Returned directly so that p comes back exactly, without the rounding of a logarithm and an
    // exponential. It applies when eta is 0, because then 1 / e is 1.
    if (y == 1.0) return p;
    // ln 0 is minus infinity, and multiplying it by y = 0 would give NaN, so zero is settled
    // before the logarithm is taken.
    if (p == 0.0) return y < 0.0 ? INFINITY : (y == 0.0 ? 1.0 : 0.0);
    return math::exp(y * math::log(p));
}

// ----- UniformCrossover

void UniformCrossover::cross(std::span<double> child1, std::span<double> child2, StreamRng& rng) const {
    uniform_genes(rate, child1, child2, rng);
}

void UniformCrossover::cross(std::span<std::int64_t> child1, std::span<std::int64_t> child2, StreamRng& rng) const {
    uniform_genes(rate, child1, child2, rng);
}

void UniformCrossover::cross(Binary::Genome& child1, Binary::Genome& child2, StreamRng& rng) const {
    check_binary_pair(child1, child2);
    std::span<std::uint64_t> a = child1.words;
    std::span<std::uint64_t> b = child2.words;
    const RateSampler plan = RateSampler::create(rate);
    // The sampler's form picks the cheapest walk. None and All need no random numbers here, Half
    // works on whole words, and the other two visit chosen bits one at a time.
    switch (plan.form()) {
    case RateSampler::Form::None: return;
    case RateSampler::Form::All:
        std::swap_ranges(a.begin(), a.end(), b.begin());
        return;
    case RateSampler::Form::Half:
        // The tails beyond the length are 0 in both words, so they stay 0.
        for (std::size_t w = 0; w < a.size(); ++w) {
            // One random word decides 64 positions at once, each set bit marking a gene to
            // exchange with probability one half. The xor mask then swaps the marked bits that
            // differ.
            const std::uint64_t d = (a[w] ^ b[w]) & rng.next_u64();
            a[w] ^= d;
            b[w] ^= d;
        }
        return;
    case RateSampler::Form::Threshold:
    case RateSampler::Form::Skip:
        plan.for_each_chosen(child1.len, rng, [&](std::uint64_t p) { swap_bit(a, b, p); });
        return;
    }
}

// ----- PointCrossover

void PointCrossover::cross(std::span<double> child1, std::span<double> child2, StreamRng& rng) const {
    point_genes(points, child1, child2, rng);
}

void PointCrossover::cross(std::span<std::int64_t> child1, std::span<std::int64_t> child2, StreamRng& rng) const {
    point_genes(points, child1, child2, rng);
}

void PointCrossover::cross(Binary::Genome& child1, Binary::Genome& child2, StreamRng& rng) const {
    // Both lengths and both word counts are confirmed first, because the segments are computed
    // from child1.len alone and applied to both genomes.
    check_binary_pair(child1, child2);
    point_segments(points, child1.len, rng,
                   [&](std::uint64_t from, std::uint64_t to) { Binary::swap_range(child1, child2, from, to); });
}

// ----- SimulatedBinaryCrossover

void SimulatedBinaryCrossover::cross(const Real& kind, std::span<double> child1, std::span<double> child2,
                                     StreamRng& rng) const {
    check_pair(child1.size(), child2.size());
    check_kind(child1.size(), kind.len());
    const Bounds& bounds = kind.bounds();
    // The exponent of the spread distribution. A larger eta gives a larger e, which pulls the
    // spread factors towards 1 and so keeps children nearer to their parents.
    const double e = eta + 1.0;
    // The spread factor for one side: the side's distance to its bound, in units of
    // the parents' distance, fixes how far the child may go.
    auto spread = [&](double beta, double u) {
        // A parent on its bound has beta = 1, so alpha = 1 and the factor is at most 1, which
        // keeps that child from passing the bound. A beta that is infinite or NaN, as after a
        // division that overflows, counts as a bound infinitely far away and gives alpha = 2.
        // There, u = 0.5 yields a factor of 1 and the child equals the parent.
        const double alpha = std::isfinite(beta) ? 2.0 - sbx_power(beta, -e) : 2.0;
        return u <= 1.0 / alpha ? sbx_power(u * alpha, 1.0 / e) : sbx_power(1.0 / (2.0 - u * alpha), 1.0 / e);
    };
    for (std::size_t i = 0; i < child1.size(); ++i) {
        // The top bit acts as a coin, so about half of the genes keep their values and take no
        // further draws.
        if ((rng.next_u64() >> 63) != 0) continue;
        const double a = child1[i], b = child2[i];
        // Parents this close have nothing useful to recombine, and y2 - y1 is a divisor below. The
        // coin has already been drawn at this point, but u has not.
        if (std::fabs(a - b) <= 1e-14) continue;
        const double y1 = a < b ? a : b;
        const double y2 = a < b ? b : a;
        const double u = rng.next_f64();
        const Bound bound = bounds[i];
        // Both sides share the same u but have their own distance to a bound, so the two children
        // may lie at different distances from the middle.
        const double bq1 = spread(1.0 + 2.0 * (y1 - bound.low) / (y2 - y1), u);
        const double bq2 = spread(1.0 + 2.0 * (bound.high - y2) / (y2 - y1), u);
        double c1, c2;
        const double sum = y1 + y2, diff = y2 - y1;
        if (std::isfinite(sum) && std::isfinite(diff)) {
            // The children lie around the parents' mean. Parents 2 and 4 with both factors 0.5
            // give 0.5 * (6 - 1) = 2.5 and 0.5 * (6 + 1) = 3.5; with both factors 1 they give the
            // parents back.
            c1 = 0.5 * (sum - bq1 * diff);
            c2 = 0.5 * (sum + bq2 * diff);
        } else {
            // Halved first so that parents near the largest doubles do not overflow.
            const double mid = y1 / 2.0 + y2 / 2.0, half = y2 / 2.0 - y1 / 2.0;
            c1 = mid - bq1 * half;
            c2 = mid + bq2 * half;
        }
        // Rounding can carry a value slightly past a bound even though the spread factor was
        // limited by it.
        c1 = clamp_into(c1, bound.low, bound.high);
        c2 = clamp_into(c2, bound.low, bound.high);
        // c1 comes from the lower parent value and c2 from the upper one. A second coin assigns
        // them, so neither child collects the lower values across the genes.
        if ((rng.next_u64() >> 63) != 0) {
            child1[i] = c1;
            child2[i] = c2;
        } else {
            child1[i] = c2;
            child2[i] = c1;
        }
    }
}

// ----- BlendCrossover

void BlendCrossover::cross(const Real& kind, std::span<double> child1, std::span<double> child2,
                           StreamRng& rng) const {
    check_pair(child1.size(), child2.size());
    check_kind(child1.size(), kind.len());
    const Bounds& bounds = kind.bounds();
    for (std::size_t i = 0; i < child1.size(); ++i) {
        const double a = child1[i], b = child2[i];
        const double widen = std::fabs(a - b) * alpha;
        // Parents 2 and 4 with alpha 0.5 widen by 1 to [1, 5]; a gene range starting at 1.5 cuts
        // that to [1.5, 5]. Equal parents widen by 0, so the interval shrinks to their common
        // value.
        const double low = max_or_low(bounds[i].low, (a < b ? a : b) - widen);
        const double high = min_or_high(bounds[i].high, (a < b ? b : a) + widen);
        // Both parent values were copied to a and b before this line, so overwriting the children
        // does not disturb the interval. The two draws are independent of each other.
        child1[i] = rng.uniform_in(low, high);
        child2[i] = rng.uniform_in(low, high);
    }
}

// ----- ArithmeticCrossover

void ArithmeticCrossover::cross(const Real& kind, std::span<double> child1, std::span<double> child2,
                                StreamRng& rng) const {
    check_pair(child1.size(), child2.size());
    check_kind(child1.size(), kind.len());
    const Bounds& bounds = kind.bounds();
    // One weight serves all genes of a crossing, so both children lie on the straight line between
    // the parents. A draw is taken just when no weight is set.
    const double w = weight ? *weight : rng.next_f64();
    for (std::size_t i = 0; i < child1.size(); ++i) {
        const double a = child1[i], b = child2[i];
        // The two children use mirrored weights. With w = 0.25, a = 8 and b = 4 they become 0.75 *
        // 4 + 0.25 * 8 = 5 and 0.25 * 4 + 0.75 * 8 = 7, which keeps the sum of 12 before any
        // clamping.
        child1[i] = clamp_into((1.0 - w) * b + w * a, bounds[i].low, bounds[i].high);
        child2[i] = clamp_into(w * b + (1.0 - w) * a, bounds[i].low, bounds[i].high);
    }
}

// ----- RealCrossover

Built<RealCrossover> RealCrossover::from_settings(const CrossoverSettings& settings) {
    switch (settings.kind) {
    case CrossoverKind::SimulatedBinary:
        if (auto ok = settings::check_0_or_more_finite("sbx_eta", settings.eta); !ok) return std::unexpected(refusal(ok.error()));
        return RealCrossover(SimulatedBinaryCrossover{settings.eta});
    case CrossoverKind::Blend:
        if (auto ok = settings::check_0_or_more_finite("blend_alpha", settings.alpha); !ok) return std::unexpected(refusal(ok.error()));
        return RealCrossover(BlendCrossover{settings.alpha});
    // The weight is left empty, so each crossing draws its own.
    case CrossoverKind::Arithmetic: return RealCrossover(ArithmeticCrossover{});
    case CrossoverKind::Uniform: return RealCrossover(UniformCrossover{0.5});
    case CrossoverKind::Point:
        if (auto ok = settings::check_at_least_1("crossover_points", settings.points); !ok)
            return std::unexpected(refusal(ok.error()));
        return RealCrossover(PointCrossover{settings.points});
    case CrossoverKind::None: return RealCrossover(NoCrossover{});
    case CrossoverKind::DifferentialEvolution:
        return std::unexpected(
            refusal(std::string("DifferentialEvolutionCrossover works with Moead only; use SimulatedBinaryCrossover")));
    // Permutation and tree kinds, as well as OnePoint, end up here and are refused with the list
    // of kinds that real genomes accept.
    default:
        return std::unexpected(refusal(unsuitable_kind(class_name(settings.kind), "real",
                                                       "SimulatedBinaryCrossover, BlendCrossover, ArithmeticCrossover, "
                                                       "UniformCrossover, PointCrossover or NoCrossover")));
    }
}

void RealCrossover::cross(const Real& kind, Real::Genome& child1, Real::Genome& child2, StreamRng& rng) const {
    // Checked ahead of the visit, so a mismatch is reported even when the stored operator is
    // NoCrossover.
    check_pair(child1.size(), child2.size());
    check_kind(child1.size(), kind.len());
    std::visit(
        [&](const auto& op) {
            using Op = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<Op, NoCrossover>) return;
            else if constexpr (std::is_same_v<Op, UniformCrossover> || std::is_same_v<Op, PointCrossover>)
                op.cross(std::span<double>(child1), std::span<double>(child2), rng);
            else op.cross(kind, child1, child2, rng);
        },
        op_);
}

// ----- ListCrossover

Built<ListCrossover> ListCrossover::from_settings(const CrossoverSettings& settings, std::string_view genome) {
    // The accepted kinds move genes between equal positions without computing new values, which is
    // why one class can serve three genome types.
    switch (settings.kind) {
    case CrossoverKind::Uniform: return ListCrossover(UniformCrossover{0.5});
    case CrossoverKind::Point:
        if (auto ok = settings::check_at_least_1("crossover_points", settings.points); !ok)
            return std::unexpected(refusal(ok.error()));
        return ListCrossover(PointCrossover{settings.points});
    case CrossoverKind::None: return ListCrossover(NoCrossover{});
    default:
        return std::unexpected(refusal(
            unsuitable_kind(class_name(settings.kind), genome, "UniformCrossover, PointCrossover or NoCrossover")));
    }
}

void ListCrossover::cross(const Binary& kind, Binary::Genome& child1, Binary::Genome& child2, StreamRng& rng) const {
    check_binary_pair(child1, child2);
    // Both lengths count bits here, not words.
    check_kind(child1.len, kind.len());
    std::visit(
        [&](const auto& op) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(op)>, NoCrossover>) op.cross(child1, child2, rng);
        },
        op_);
}

void ListCrossover::cross(const Integer& kind, Integer::Genome& child1, Integer::Genome& child2,
                          StreamRng& rng) const {
    check_pair(child1.size(), child2.size());
    check_kind(child1.size(), kind.len());
    std::visit(
        [&](const auto& op) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(op)>, NoCrossover>)
                op.cross(std::span<std::int64_t>(child1), std::span<std::int64_t>(child2), rng);
        },
        op_);
}

void ListCrossover::cross(const AdaptiveReal& kind, AdaptiveReal::Genome& child1, AdaptiveReal::Genome& child2,
                          StreamRng& rng) const {
    check_pair(child1.genes.size(), child2.genes.size());
    // The gene count comes from the inner real kind. Exchanged genes stay at their position, where
    // the same bounds hold for both children, so no clamping is needed.
    check_kind(child1.genes.size(), kind.real().len());
    std::visit(
        [&](const auto& op) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(op)>, NoCrossover>)
                op.cross(std::span<double>(child1.genes), std::span<double>(child2.genes), rng);
        },
        op_);
}

}  // namespace quorlane::op
