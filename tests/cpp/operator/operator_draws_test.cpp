// Same stream, same offspring: every operator applied to fixed inputs on a stream of a
// fixed seed, against a model of it written out here from its definition, which takes
// its random numbers from a copy of the stream in the order the operator is defined
// to draw them. Both must give the same result bit for bit and leave the stream at the
// same place, so any change to the order or number of draws, or to the arithmetic,
// shows up here.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "math/portable.hpp"
#include "operator/any_select.hpp"
#include "operator/crossover.hpp"
#include "operator/draws.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op::operator_draws_test {
namespace {

// Hexadecimal floats, exact and short.
std::string text(const std::vector<double>& values) {
    // Two numbers print alike only when they are the same double, the sign of zero included, so
    // comparing texts compares bits.
    std::vector<std::string> parts;
    for (double v : values) parts.push_back(fmt::format("{:a}", v));
    return fmt::format("{}", fmt::join(parts, " "));
}
std::string text(const std::vector<std::uint64_t>& values) { return fmt::format("{}", fmt::join(values, " ")); }
std::string text(const std::vector<std::int64_t>& values) { return fmt::format("{}", fmt::join(values, " ")); }
// Whole words are printed, each padded to 16 digits, so a stray bit beyond the genome's length in
// the last word would also show.
std::string text(const BinaryGenome& g) { return fmt::format("{:016x}", fmt::join(g.words, " ")); }

using Run = std::function<std::string(StreamRng&)>;

// One comparison: op runs the library operator and model repeats it from its definition. Each
// returns its result as text, which lets genomes of different types share one check.
struct Case {
    const char* name;
    Run op, model;
};

// Both sides on streams of one seed; the model's draws must be the operator's.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (std::uint64_t seed : {42u, 7u, 2024u}) {
            // The replica is copied before either side runs, so both begin at the same stream
            // position and neither can disturb the other.
            StreamRng rng = StreamRng::seed_from_u64(seed), replica = rng;
            const std::string got = c.op(rng), expected = c.model(replica);
            EXPECT_EQ(got, expected) << c.name << ", seed " << seed;
            // The start is rebuilt from the seed because rng has moved on. Comparing counts adds
            // the two numbers of draws to a failure, where the stream comparison below just says
            // that the streams differ.
            EXPECT_EQ(test::draws_between(StreamRng::seed_from_u64(seed), rng),
                      test::draws_between(StreamRng::seed_from_u64(seed), replica))
                << c.name << ", seed " << seed;
            EXPECT_TRUE(rng == replica) << c.name << ", seed " << seed;
        }
    }
}

// ----- the random numbers, by their definitions

double unit(StreamRng& r) { return static_cast<double>(r.next_u64() >> 11) * 0x1p-53; }
// (high - low) × u + low, kept at most high.
double uniform(StreamRng& r, double low, double high) {
    // The draw is below 1, yet rounding can still reach high: from 1 to 2, the largest draw gives
    // 2 - 2^-53, which rounds to 2. The order of operations is part of the definition, since
    // another grouping could change the last bit.
    const double v = (high - low) * unit(r) + low;
    return v < high ? v : high;
}
// The argument order matters for NaN: max keeps low when the comparison is false, so a NaN comes
// out as low.
double clamp(double v, double low, double high) { return std::min(high, std::max(low, v)); }

// Reflection back into [low, high]; nothing when the position in widths is not finite.
std::optional<double> fold(double y, double low, double high) {
    const double w = high - low;
    // The position of y in widths from low. When y - low overflows, the next line divides each
    // term first, which stays finite for more inputs.
    double t = (y - low) / w;
    if (!std::isfinite(t)) t = y / w - low / w;
    if (!std::isfinite(t)) return std::nullopt;
    double r = std::fmod(t, 2.0);
    // fmod keeps the sign of t, so a negative remainder is moved up by one period of two widths.
    // In [0, 10], y = 13 is at 1.3, reflects to 0.7 and gives 7; y = -4 is at -0.4, becomes 1.6,
    // reflects to 0.4 and gives 4.
    if (r < 0) r += 2;
    return clamp(w * (r <= 1 ? r : 2 - r) + low, low, high);
}

// Up to 64 uniform candidates until one differs from x, then the bound x is not on.
double reset(double x, double low, double high, StreamRng& r) {
    for (int i = 0; i < 64; ++i)
        if (const double c = uniform(r, low, high); c != x) return c;
    // Reached after 64 candidates equal to x. The result still differs from x as long as low is
    // below high, so callers pass free genes only.
    return x != low ? low : high;
}

// The geometric walk of a rate below 0.4: one draw per chosen position, plus one
// that ends the walk unless the last position was chosen.
std::vector<std::uint64_t> skip_walk(double rate, std::uint64_t m, StreamRng& r) {
    const double log_q = math::log(1 - rate);
    std::vector<std::uint64_t> out;
    std::uint64_t i = 0;
    while (i < m) {
        // 1 - unit(r) lies in (0, 1], so the logarithm is finite. f counts the positions to pass
        // over: at rate 0.2 a draw of 0.5 gives ln 0.5 / ln 0.8, about 3.1, so three positions are
        // skipped and the fourth is chosen.
        const double f = math::log(1 - unit(r)) / log_q;
        // Compared as a double before the conversion below, because a large f may not fit the
        // integer type.
        if (f >= static_cast<double>(m - i)) break;
        i += static_cast<std::uint64_t>(f);
        // The increment moves past the chosen position, so positions come out ascending and
        // distinct. If the last one was chosen, i equals m and the loop ends without another draw.
        out.push_back(i++);
    }
    return out;
}

// One random bit per position, 64 to a draw, lowest bit first.
std::vector<std::uint64_t> half_walk(std::uint64_t m, StreamRng& r) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t w = 0; w * 64 < m; ++w) {
        // A partly used word still costs a whole draw: 130 positions take three draws and 5
        // positions take one.
        const std::uint64_t x = r.next_u64();
        for (std::uint64_t j = 0; j < 64 && 64 * w + j < m; ++j)
            if ((x >> j & 1) != 0) out.push_back(64 * w + j);
    }
    return out;
}

std::vector<std::uint64_t> all(std::uint64_t m) {
    std::vector<std::uint64_t> out(m);
    for (std::uint64_t i = 0; i < m; ++i) out[i] = i;
    return out;
}

// p^y as exp(y ln p), with the cases the definition fixes.
double power(double p, double y) {
    // An exponent of 1 returns p untouched, where exp(ln p) could be off in the last bit. The next
    // line handles p = 0 apart, since its logarithm is minus infinity and times a zero exponent
    // would give NaN.
    if (y == 1) return p;
    if (p == 0) return y < 0 ? HUGE_VAL : y == 0 ? 1.0 : 0.0;
    return math::exp(y * math::log(p));
}

std::vector<std::uint64_t> walk(const MutationAmount& plan, std::uint64_t m, StreamRng& rng) {
    // Runs the library's own walk and collects its positions, so that they can be compared with
    // skip_walk.
    std::vector<std::uint64_t> out;
    plan.for_each_chosen(m, rng, [&](std::uint64_t p) { out.push_back(p); });
    return out;
}

TEST(OperatorDraws, SkipWalk) {
    auto rate = [](double r) { return MutationAmount::rate(RateSampler::create(r)); };
    std::vector<Case> cases;
    // All four rates lie below 0.4, one of them by a single step of a double, so each uses the
    // skip walk. With three lengths this makes twelve cases; the length 1 tests ending right after
    // the first position.
    for (double r : {0.07, 0.2, 0.39999999999999997, 0.01})
        for (std::uint64_t m : {1u, 12u, 100u})
            cases.push_back({"skip", [=](StreamRng& g) { return text(walk(rate(r), m, g)); },
                             [=](StreamRng& g) { return text(skip_walk(r, m, g)); }});
    check(cases);
}

// ----- mutations

// Bounds with one fixed gene, which no mutation touches: the plans walk the five
// others, eligible gene p being gene free[p].
const std::vector<Bound> real_bounds{{0, 1}, {-5, 5}, {2, 2}, {-1, 3}, {0, 10}, {0, 1}};
// Positions that a plan hands out index this list, so position 2 means gene 3. Gene 2 has a range
// of a single value and is left out.
const std::vector<std::size_t> free_genes{0, 1, 3, 4, 5};
// The last gene starts on its upper bound, which brings in folding and redrawing for candidates
// that do not move it.
const std::vector<double> real_start{0.25, -4.0, 2.0, 2.5, 9.0, 1.0};

double gaussian_gene(double x, Bound b, double sigma, StreamRng& r) {
    // Sigma is a fraction of the range width, so 0.2 on the range from -5 to 5 means steps with a
    // standard deviation of 2.
    const double s = sigma * (b.high - b.low);
    for (int i = 0; i < 64; ++i) {
        double y = r.standard_normal() * s + x;
        // Written as a negated inside test so that NaN also goes to the fold. If the fold finds no
        // position, the try is used up and the loop takes a new normal deviate.
        if (!(b.low <= y && y <= b.high)) {
            const std::optional<double> folded = fold(y, b.low, b.high);
            if (!folded) continue;
            y = *folded;
        }
        // A candidate equal to x is not accepted; the loop draws again, and after 64 tries the
        // uniform reset takes over.
        if (y != x) return y;
    }
    return reset(x, b.low, b.high, r);
}

double polynomial_gene(double x, Bound b, double eta, StreamRng& r) {
    // The textbook form raises 2u + (1 - 2u)(1 - delta)^e to the power 1 / e. With w = (1 -
    // delta)^e - 1 that sum is 1 + w(1 - 2u), which expm1 and log1p handle without losing small
    // changes.
    const double d = b.high - b.low, e = eta + 1;
    for (int i = 0; i < 64; ++i) {
        const double u = unit(r);
        double y;
        if (u < 0.5) {
            // The distance to the lower bound in widths. With delta 0.5, e = 1 and u = 0.25, w is
            // -0.5, the product is -0.25, and the gene moves down by a quarter of the width.
            const double delta = (x - b.low) / d;
            const double w = math::expm1(e * math::log1p(-(delta < 1 ? delta : 1)));
            y = math::expm1(math::log1p(w * (1 - 2 * u)) / e) * d + x;
        } else {
            const double delta = (b.high - x) / d;
            // The mirror image for upward moves, where 2(1 - u) + (2u - 1)(1 - delta)^e equals 1 +
            // w(2u - 1). A gene on its upper bound has delta 0 and w 0, so it stays at x.
            const double w = math::expm1(e * math::log1p(-(delta < 1 ? delta : 1)));
            y = x - math::expm1(math::log1p(w * (2 * u - 1)) / e) * d;
        }
        // Rounding may carry the result slightly past a bound. The clamp comes before the
        // comparison with x, so a gene pushed back onto the bound it started from counts as
        // unmoved and is redrawn.
        y = clamp(y, b.low, b.high);
        if (y != x) return y;
    }
    return reset(x, b.low, b.high, r);
}

// Step first, clamped to [min_step, 10]; then one normal step per eligible gene,
// folded without retry; one reset when nothing changed.
std::string self_adaptive(std::optional<double> learning_rate, double min_step, StreamRng& r) {
    std::vector<double> g = real_start;
    // The default learning rate depends on the number of free genes: five of them give 1 /
    // sqrt(5), about 0.447.
    const double m = static_cast<double>(free_genes.size());
    const double tau = learning_rate ? *learning_rate : 1 / std::sqrt(m);
    double step = 0.1 * math::exp(tau * r.standard_normal());
    // The limits apply before any gene moves, so the genes use the limited step. With a learning
    // rate of 0.8 and a minimum of 0.05, a deviate below about -0.87 would halve the step of 0.1
    // and is raised to 0.05.
    step = step > 10 ? 10 : step < min_step ? min_step : step;
    bool changed = false;
    for (std::size_t i : free_genes) {
        const Bound b = real_bounds[i];
        const double x = g[i];
        // The width is multiplied by the step first and the deviate after that; another grouping
        // could round differently and break the exact comparison.
        double y = r.standard_normal() * ((b.high - b.low) * step) + x;
        if (!(b.low <= y && y <= b.high)) {
            const std::optional<double> folded = fold(y, b.low, b.high);
            // Unlike gaussian_gene, a failed fold is not followed by another normal deviate: the
            // gene goes straight to the uniform reset.
            y = folded && b.low <= *folded && *folded <= b.high ? *folded : reset(x, b.low, b.high, r);
        }
        changed = changed || y != x;
        g[i] = y;
    }
    // Tested after all genes have moved, so this draw comes after all of theirs. Every gene still
    // holds its start value here, and the reset then changes the picked one.
    if (!changed) {
        const std::size_t i = free_genes[static_cast<std::size_t>(r.below(free_genes.size()))];
        g[i] = reset(g[i], real_bounds[i].low, real_bounds[i].high, r);
    }
    // The step is part of the offspring and is compared along with the genes.
    return text(g) + " | " + text(std::vector<double>{step});
}

TEST(OperatorDraws, Mutations) {
    auto rate = [](double r) { return MutationAmount::rate(RateSampler::create(r)); };
    const Real kind = Real::create(real_bounds).value();
    // Wraps an operator as a runnable case. The inner lambda copies the operator and the kind, and
    // each run starts from a fresh copy of real_start.
    auto real = [&](RealMutation op) {
        return [=](StreamRng& r) {
            std::vector<double> g = real_start;
            op.mutate(kind, g, r);
            return text(g);
        };
    };
    // Covers ten values, two values, a fixed gene and a wide range. The model below visits genes
    // 0, 1 and 3, since the fixed one is never eligible.
    const std::vector<IntegerBound> int_bounds{{0, 9}, {3, 4}, {-5, -5}, {-100, 100}};
    const Integer ints = Integer::create(int_bounds).value();
    // 130 bits fill two words and put two bits in a third, so word boundaries and a partial last
    // word are both crossed.
    const Binary bin = Binary::create(130).value();
    const AdaptiveReal adaptive = AdaptiveReal::create(kind, 0.1).value();
    auto self_adaptive_op = [&](SelfAdaptiveMutation op) {
        return [=](StreamRng& r) {
            AdaptiveRealGenome g{real_start, 0.1};
            op.mutate(adaptive, g, r);
            return text(g.genes) + " | " + text(std::vector<double>{g.step});
        };
    };
    check({
        {"bit flip rate 0.05",
         [&](StreamRng& r) {
             // Starting from zeros makes the result a map of the flipped positions.
             BinaryGenome g = Binary::zeros(130);
             BitFlip(rate(0.05)).mutate(bin, g, r);
             return text(g);
         },
         [&](StreamRng& r) {
             BinaryGenome g = Binary::zeros(130);
             for (std::uint64_t p : skip_walk(0.05, 130, r)) g.words[p / 64] ^= std::uint64_t{1} << (p % 64);
             return text(g);
         }},
        {"bit flip count 5",
         [&](StreamRng& r) {
             BinaryGenome g = Binary::zeros(130);
             BitFlip(MutationAmount::count(5)).mutate(bin, g, r);
             return text(g);
         },
         [&](StreamRng& r) {
             BinaryGenome g = Binary::zeros(130);
             for (std::uint64_t p : rng::sample_distinct(r, 5, 130)) g.words[p / 64] ^= std::uint64_t{1} << (p % 64);
             return text(g);
         }},
        {"uniform mutation of every integer gene",
         [&](StreamRng& r) {
             std::vector<std::int64_t> g{5, 3, -5, 0};
             UniformMutation(rate(1.0)).mutate(ints, g, r);
             return text(g);
         },
         [&](StreamRng& r) {
             // Uniform over the other values: low + below(high - low), stepping over x.
             std::vector<std::int64_t> g{5, 3, -5, 0};
             for (std::size_t i : {0u, 1u, 3u}) {
                 const IntegerBound b = int_bounds[i];
                 // One value fewer than the range holds is drawn, because the current one is left
                 // out. For 0 to 9 with x = 5, below(9) gives 0 to 8.
                 std::int64_t v = b.low + static_cast<std::int64_t>(r.below(static_cast<std::uint64_t>(b.high - b.low)));
                 // Values from x upwards move up by one: 5 becomes 6 and 8 becomes 9, while 0 to 4
                 // stay, so each of the nine other values has the same chance.
                 if (v >= g[i]) ++v;
                 g[i] = v;
             }
             return text(g);
         }},
        {"uniform mutation of real genes at rate 0.5", real(RealMutation(UniformMutation(rate(0.5)))),
         [&](StreamRng& r) {
             std::vector<double> g = real_start;
             // One bit per eligible gene, then the resets in ascending order.
             const std::uint64_t mask = r.next_u64();
             for (std::uint64_t p = 0; p < free_genes.size(); ++p) {
                 // Bit p belongs to eligible position p, not to gene p: bit 2 decides about gene
                 // 3. Bits beyond the fifth are drawn but not used.
                 if ((mask >> p & 1) == 0) continue;
                 const std::size_t i = free_genes[p];
                 g[i] = reset(g[i], real_bounds[i].low, real_bounds[i].high, r);
             }
             return text(g);
         }},
        {"gaussian of every gene", real(RealMutation(GaussianMutation(rate(1.0), 0.2))),
         [&](StreamRng& r) {
             std::vector<double> g = real_start;
             for (std::size_t i : free_genes) g[i] = gaussian_gene(g[i], real_bounds[i], 0.2, r);
             return text(g);
         }},
        {"gaussian at rate 0.3", real(RealMutation(GaussianMutation(rate(0.3), 0.2))),
         [&](StreamRng& r) {
             // The skip walk's draws interleave with each visited gene's.
             std::vector<double> g = real_start;
             // Repeats the loop of skip_walk with the gene mutated inside it. Calling skip_walk
             // would take all position draws before the first normal deviate and leave the two
             // streams out of step.
             const double log_q = math::log(1 - 0.3);
             const std::uint64_t m = free_genes.size();
             std::uint64_t p = 0;
             while (p < m) {
                 const double f = math::log(1 - unit(r)) / log_q;
                 if (f >= static_cast<double>(m - p)) break;
                 p += static_cast<std::uint64_t>(f);
                 const std::size_t i = free_genes[p++];
                 g[i] = gaussian_gene(g[i], real_bounds[i], 0.2, r);
             }
             return text(g);
         }},
        {"polynomial of 3 genes", real(RealMutation(PolynomialMutation(MutationAmount::count(3), 20.0))),
         [&](StreamRng& r) {
             std::vector<double> g = real_start;
             // With a count, all three positions are drawn before the first gene is touched,
             // unlike the interleaved skip walk above.
             for (std::uint64_t p : rng::sample_distinct(r, 3, free_genes.size())) {
                 const std::size_t i = free_genes[p];
                 g[i] = polynomial_gene(g[i], real_bounds[i], 20.0, r);
             }
             return text(g);
         }},
        {"polynomial of every gene", real(RealMutation(PolynomialMutation(rate(1.0), 2.0))),
         [&](StreamRng& r) {
             std::vector<double> g = real_start;
             // At rate 1 the model draws nothing to choose genes; the stream serves the gene moves
             // alone.
             for (std::size_t i : free_genes) g[i] = polynomial_gene(g[i], real_bounds[i], 2.0, r);
             return text(g);
         }},
        {"self-adaptive", self_adaptive_op(SelfAdaptiveMutation(std::nullopt, 1e-12)),
         [&](StreamRng& r) { return self_adaptive(std::nullopt, 1e-12, r); }},
        {"self-adaptive with a learning rate", self_adaptive_op(SelfAdaptiveMutation(0.8, 0.05)),
         [&](StreamRng& r) { return self_adaptive(0.8, 0.05, r); }},
        {"self-adaptive at its minimum step", self_adaptive_op(SelfAdaptiveMutation(1e-3, 1e-300)),
         [&](StreamRng& r) { return self_adaptive(1e-3, 1e-300, r); }},
    });
}

// ----- crossovers of list genomes

const std::vector<Bound> cross_bounds{{0, 1}, {-5, 5}, {2, 2}, {-1, 3}, {0, 10}};
// The two parents agree on the fixed gene 2, so crossovers that treat equal genes specially meet
// that case in each run.
const std::vector<double> r1{0.25, -4.0, 2.0, 2.5, 9.0}, r2{0.75, 3.5, 2.0, -0.5, 1.0};

std::string simulated_binary(double eta, StreamRng& r) {
    std::vector<double> a = r1, b = r2;
    const double e = eta + 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // One draw per gene, spent even if the gene is then skipped; its top bit passes over the
        // gene half of the time.
        if (r.next_u64() >> 63 == 1) continue;
        // Nearly equal genes are left alone, which also keeps the divisor y2 - y1 below away from
        // zero. This comes after the draw above, so such a gene still costs one draw.
        if (std::fabs(a[i] - b[i]) <= 1e-14) continue;
        const double y1 = std::min(a[i], b[i]), y2 = std::max(a[i], b[i]);
        // Both children use the same draw u; they differ through their distances to the lower and
        // the upper bound.
        const double u = unit(r);
        const Bound bound = cross_bounds[i];
        auto spread = [&](double beta) {
            // The more room there is to the bound, the larger beta and the closer alpha gets to 2.
            // An infinite beta, from a tiny gap between the parents, is given that limit directly.
            const double alpha = std::isfinite(beta) ? 2 - power(beta, -e) : 2;
            return u <= 1 / alpha ? power(u * alpha, 1 / e) : power(1 / (2 - u * alpha), 1 / e);
        };
        // For gene 0 with eta 0, the parents 0.25 and 0.75 give beta = 1 + 2 × 0.25 / 0.5 = 2 and
        // alpha = 1.5. A draw of 0.5 is below 1 / 1.5, so q1 = 0.75 and the lower child is 0.5 ×
        // (1 - 0.75 × 0.5) = 0.3125.
        const double q1 = spread(1 + 2 * (y1 - bound.low) / (y2 - y1));
        const double q2 = spread(1 + 2 * (bound.high - y2) / (y2 - y1));
        const double c1 = clamp(0.5 * ((y1 + y2) - q1 * (y2 - y1)), bound.low, bound.high);
        const double c2 = clamp(0.5 * ((y1 + y2) + q2 * (y2 - y1)), bound.low, bound.high);
        // Drawn last for the gene. It decides which genome gets the lower child, so a does not
        // systematically keep the side its parent was on.
        const bool keep = r.next_u64() >> 63 == 1;
        a[i] = keep ? c1 : c2;
        b[i] = keep ? c2 : c1;
    }
    return text(a) + " | " + text(b);
}

// Exchanges [c0, c1), [c2, c3), ... and, for an odd count, [c_last, n).
template <class G>
void exchange_segments(G& a, G& b, const std::vector<std::uint64_t>& cuts) {
    // Cuts are read in pairs and must ascend. With nine genes, the cuts 2 and 5 exchange genes 2
    // to 4, and the cuts 2, 5 and 7 also exchange genes 7 and 8.
    for (std::size_t t = 0; t < cuts.size(); t += 2) {
        const std::uint64_t end = t + 1 < cuts.size() ? cuts[t + 1] : a.size();
        for (std::uint64_t i = cuts[t]; i < end; ++i) std::swap(a[i], b[i]);
    }
}

// k cuts in 1..n-1: k distinct positions below n - 1, each plus one.
std::vector<std::uint64_t> cuts(std::uint64_t points, std::uint64_t n, StreamRng& r) {
    std::vector<std::uint64_t> out;
    // The number of cuts is limited to the n - 1 places between genes. Nine points on five genes
    // give the cuts 1, 2, 3 and 4, which exchange genes 1 and 3. No cut falls at 0, so gene 0
    // stays where it is.
    for (std::uint64_t s : rng::sample_distinct(r, std::min(points, n - 1), n - 1)) out.push_back(s + 1);
    return out;
}

TEST(OperatorDraws, ListCrossovers) {
    const Real kind = Real::create(cross_bounds).value();
    auto real = [&](RealCrossover op) {
        return [=](StreamRng& r) {
            std::vector<double> a = r1, b = r2;
            op.cross(kind, a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    const Integer ints = Integer::create(IntegerBound{-100, 100}, 9).value();
    // The sign of a gene tells which parent it came from and its size tells its position, so a
    // misplaced exchange can be read from the failure text.
    const std::vector<std::int64_t> i1{1, 2, 3, 4, 5, 6, 7, 8, 9}, i2{-1, -2, -3, -4, -5, -6, -7, -8, -9};
    auto integer = [&](ListCrossover op) {
        return [=](StreamRng& r) {
            std::vector<std::int64_t> a = i1, b = i2;
            op.cross(ints, a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    const Binary bin = Binary::create(130).value();
    // The other binary parent is all zeros, so the two differ in every bit and each exchanged
    // position is visible in both children.
    auto ones = [] {
        BinaryGenome b = Binary::zeros(130);
        for (std::uint64_t i = 0; i < 130; ++i) b.set(i, true);
        return b;
    };
    auto binary = [&](ListCrossover op) {
        return [=](StreamRng& r) {
            BinaryGenome a = Binary::zeros(130), b = ones();
            op.cross(bin, a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    // The bits of a and b after exchanging the chosen positions.
    auto binary_model = [=](const std::vector<std::uint64_t>& exchanged) {
        BinaryGenome a = Binary::zeros(130), b = ones();
        for (std::uint64_t p : exchanged) {
            a.set(p, true);
            b.set(p, false);
        }
        return text(a) + " | " + text(b);
    };
    // Lists the positions that exchange_segments would swap, for use with binary_model. The cuts
    // 3, 10 and 128 give 3 to 9 and then 128 and 129.
    auto segments = [](const std::vector<std::uint64_t>& cut, std::uint64_t n) {
        std::vector<std::uint64_t> out;
        for (std::size_t t = 0; t < cut.size(); t += 2)
            for (std::uint64_t i = cut[t]; i < (t + 1 < cut.size() ? cut[t + 1] : n); ++i) out.push_back(i);
        return out;
    };
    check({
        {"simulated binary, eta 10", real(RealCrossover(SimulatedBinaryCrossover{10})),
         [](StreamRng& r) { return simulated_binary(10, r); }},
        {"simulated binary, eta 0", real(RealCrossover(SimulatedBinaryCrossover{0})),
         [](StreamRng& r) { return simulated_binary(0, r); }},
        {"blend", real(RealCrossover(BlendCrossover{0.5})),
         [](StreamRng& r) {
             std::vector<double> a = r1, b = r2;
             for (std::size_t i = 0; i < a.size(); ++i) {
                 // The interval extends by half the parents' gap on each side and is then cut to
                 // the bounds. Gene 0 has a gap of 0.5, so 0.25 to 0.75 widens to 0 to 1. The
                 // equal gene 2 gets an empty interval, returns 2 and still takes its two draws.
                 const double l = std::fabs(r1[i] - r2[i]) * 0.5;
                 const double low = std::max(std::min(r1[i], r2[i]) - l, cross_bounds[i].low);
                 const double high = std::min(std::max(r1[i], r2[i]) + l, cross_bounds[i].high);
                 a[i] = uniform(r, low, high);
                 b[i] = uniform(r, low, high);
             }
             return text(a) + " | " + text(b);
         }},
        {"arithmetic", real(RealCrossover(ArithmeticCrossover{})),
         [](StreamRng& r) {
             std::vector<double> a = r1, b = r2;
             // A single weight serves all genes and both children, so the whole crossover costs
             // one draw.
             const double w = unit(r);
             for (std::size_t i = 0; i < a.size(); ++i) {
                 // The second parent's term is written first, and the clamp removes rounding that
                 // would leave the bounds.
                 a[i] = clamp((1 - w) * r2[i] + w * r1[i], cross_bounds[i].low, cross_bounds[i].high);
                 b[i] = clamp(w * r2[i] + (1 - w) * r1[i], cross_bounds[i].low, cross_bounds[i].high);
             }
             return text(a) + " | " + text(b);
         }},
        {"uniform real", real(RealCrossover(UniformCrossover{0.5})),
         [](StreamRng& r) {
             std::vector<double> a = r1, b = r2;
             // Five positions need a single draw, whose lowest bits decide the exchanges.
             for (std::uint64_t p : half_walk(5, r)) std::swap(a[p], b[p]);
             return text(a) + " | " + text(b);
         }},
        {"uniform real at rate 0.2", real(RealCrossover(UniformCrossover{0.2})),
         [](StreamRng& r) {
             std::vector<double> a = r1, b = r2;
             for (std::uint64_t p : skip_walk(0.2, 5, r)) std::swap(a[p], b[p]);
             return text(a) + " | " + text(b);
         }},
        {"point real", real(RealCrossover(PointCrossover{2})),
         [](StreamRng& r) {
             std::vector<double> a = r1, b = r2;
             exchange_segments(a, b, cuts(2, 5, r));
             return text(a) + " | " + text(b);
         }},
        {"point real, more points than cuts", real(RealCrossover(PointCrossover{9})),
         [](StreamRng& r) {
             std::vector<double> a = r1, b = r2;
             exchange_segments(a, b, cuts(9, 5, r));
             return text(a) + " | " + text(b);
         }},
        {"uniform integer", integer(ListCrossover(UniformCrossover{0.5})),
         [=](StreamRng& r) {
             std::vector<std::int64_t> a = i1, b = i2;
             for (std::uint64_t p : half_walk(9, r)) std::swap(a[p], b[p]);
             return text(a) + " | " + text(b);
         }},
        {"point integer", integer(ListCrossover(PointCrossover{3})),
         [=](StreamRng& r) {
             std::vector<std::int64_t> a = i1, b = i2;
             exchange_segments(a, b, cuts(3, 9, r));
             return text(a) + " | " + text(b);
         }},
        {"uniform binary", binary(ListCrossover(UniformCrossover{0.5})),
         [=](StreamRng& r) { return binary_model(half_walk(130, r)); }},
        {"uniform binary at rate 0.7", binary(ListCrossover(UniformCrossover{0.7})),
         [=](StreamRng& r) {
             // At this rate each position costs a whole draw, compared as an integer with the
             // rate's threshold, so the 130 positions take 130 draws.
             const std::uint64_t threshold = RateSampler::create(0.7).threshold();
             std::vector<std::uint64_t> chosen;
             for (std::uint64_t p = 0; p < 130; ++p)
                 if (r.next_u64() < threshold) chosen.push_back(p);
             return binary_model(chosen);
         }},
        {"uniform binary at rate 0.05", binary(ListCrossover(UniformCrossover{0.05})),
         [=](StreamRng& r) { return binary_model(skip_walk(0.05, 130, r)); }},
        {"point binary", binary(ListCrossover(PointCrossover{3})),
         [=](StreamRng& r) { return binary_model(segments(cuts(3, 130, r), 130)); }},
    });
}

// ----- permutations

const std::vector<std::uint64_t> p1{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, p2{4, 9, 2, 7, 0, 5, 8, 1, 6, 3};
using Perm = std::vector<std::uint64_t>;

// Cut points a < b in 0..n with 1 to n - 1 genes between them.
std::pair<std::uint64_t, std::uint64_t> crossover_segment(std::uint64_t n, StreamRng& r) {
    for (;;) {
        // Picks two of the n + 1 places around the genes. For n = 10 there are 55 pairs, and just
        // the pair 0 and 10 is rejected, since a segment of all genes would leave nothing to
        // combine. A rejected pair still consumes its draws.
        const auto s = rng::sample_distinct(r, 2, n + 1);
        if (s[1] - s[0] < n) return {s[0], s[1]};
    }
}
// At least 2 genes, possibly all of them.
std::pair<std::uint64_t, std::uint64_t> mutation_segment(std::uint64_t n, StreamRng& r) {
    for (;;) {
        // For n = 10 the ten pairs of neighbouring places are rejected, because reversing or
        // shuffling a single gene changes nothing.
        const auto s = rng::sample_distinct(r, 2, n + 1);
        if (s[1] - s[0] >= 2) return {s[0], s[1]};
    }
}

// The child keeps [a, b); the donor's other genes follow in the donor's order from b
// on, wrapping around.
Perm order_fill(Perm child, const Perm& donor, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t n = child.size();
    // Indexed by gene value, so genomes must hold the numbers 0 to n - 1.
    std::vector<bool> kept(n, false);
    for (std::uint64_t i = a; i < b; ++i) kept[child[i]] = true;
    // The modulo handles b = n, where filling starts at position 0. As many genes are missing as
    // there are places outside the segment, so writing stops before it reaches a.
    std::uint64_t w = b % n;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t g = donor[(b + k) % n];
        if (kept[g]) continue;
        // With p1 as child, p2 as donor, a = 3 and b = 6, genes 3, 4 and 5 stay. The donor read
        // from position 6 supplies 8, 1, 6, 9, 2, 7, 0, and the child becomes 2 7 0 3 4 5 8 1 6 9.
        child[w] = g;
        w = (w + 1) % n;
    }
    return child;
}

// Puts the segment at [a, a + len) by swaps along the position table.
Perm mapped_place(Perm child, const Perm& segment, std::uint64_t a) {
    for (std::uint64_t k = 0; k < segment.size(); ++k) {
        // The gene is found in the current child, not in the parent, since earlier swaps may have
        // moved it. Putting 7 0 5 at position 3 of p1 swaps 3 with 7, then 4 with 0, and gives 4 1
        // 2 7 0 5 6 3 8 9. Swaps keep it a permutation.
        const std::uint64_t j = static_cast<std::uint64_t>(std::find(child.begin(), child.end(), segment[k]) - child.begin());
        std::swap(child[a + k], child[j]);
    }
    return child;
}

// Every ring neighbour of each gene, the first genome's first, without repeats.
std::vector<std::vector<std::uint64_t>> edges(const Perm& first, const Perm& second) {
    const std::uint64_t n = first.size();
    std::vector<std::vector<std::uint64_t>> table(n);
    for (const Perm* p : {&first, &second})
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t g = (*p)[i];
            // The left neighbour is listed before the right one, and the order matters because
            // ties are later picked by index. Gene 0 gets 9 and 1 from p1, then 7 and 5 from p2;
            // gene 4 has 3 beside it in both and lists it once.
            for (std::uint64_t nb : {(*p)[(i + n - 1) % n], (*p)[(i + 1) % n]})
                if (nb != g && std::find(table[g].begin(), table[g].end(), nb) == table[g].end()) table[g].push_back(nb);
        }
    return table;
}

Perm edge_grow(std::vector<std::vector<std::uint64_t>> table, std::uint64_t start, StreamRng& r) {
    const std::uint64_t n = table.size();
    // unvisited is a plain list that is also picked from by index. Removing a gene moves the last
    // one into its place, and this order has to match the operator's for the same draw to pick the
    // same gene.
    Perm unvisited = all(n), child;
    std::uint64_t current = start;
    for (;;) {
        child.push_back(current);
        const auto at = std::find(unvisited.begin(), unvisited.end(), current);
        *at = unvisited.back();
        unvisited.pop_back();
        if (unvisited.empty()) return child;
        // The list is moved out because the loop below changes the table; clearing it afterwards
        // gives the moved-from vector a definite empty state.
        const std::vector<std::uint64_t> neighbours = std::move(table[current]);
        table[current].clear();
        // Edges run both ways, so the neighbours' lists are the ones that mention the current
        // gene. After this, list lengths count unvisited neighbours only.
        for (std::uint64_t nb : neighbours) std::erase(table[nb], current);
        // A dead end: the gene has no unvisited neighbour, so the tour goes on from a random
        // unvisited gene.
        if (neighbours.empty()) {
            current = unvisited[static_cast<std::size_t>(r.below(unvisited.size()))];
            continue;
        }
        // The neighbour with the fewest remaining neighbours is preferred, as it is the likeliest
        // to be cut off later.
        std::size_t fewest = SIZE_MAX;
        for (std::uint64_t nb : neighbours) fewest = std::min(fewest, table[nb].size());
        std::vector<std::uint64_t> tied;
        for (std::uint64_t nb : neighbours)
            if (table[nb].size() == fewest) tied.push_back(nb);
        // A single candidate is taken without a draw; drawing here anyway would shift the rest of
        // the stream.
        current = tied.size() == 1 ? tied[0] : tied[static_cast<std::size_t>(r.below(tied.size()))];
    }
}

// Fisher-Yates from the top.
void shuffle(std::vector<std::uint64_t>::iterator first, std::uint64_t length, StreamRng& r) {
    // The element at i - 1 changes places with one at 0 to i - 1, possibly itself. A list of n
    // elements takes n - 1 calls of below, and a list of one takes none.
    for (std::uint64_t i = length; i >= 2; --i) std::swap(first[i - 1], first[r.below(i)]);
}

TEST(OperatorDraws, Permutations) {
    auto cross = [](OrderCrossovers::Kind kind) {
        return [=](StreamRng& r) {
            Perm a = p1, b = p2;
            OrderCrossovers(kind).cross(a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    auto mutate = [](OrderMutation m) {
        return [=](StreamRng& r) {
            // Starts from the mixed order p2, so a moved gene is not mistaken for one in its
            // natural place.
            Perm a = p2;
            m.mutate(a, r);
            return text(a);
        };
    };
    using Kind = OrderCrossovers::Kind;
    check({
        {"order", cross(Kind::Order),
         [](StreamRng& r) {
             // Both children use the same segment, so the pair costs one choice of segment.
             const auto [a, b] = crossover_segment(10, r);
             return text(order_fill(p1, p2, a, b)) + " | " + text(order_fill(p2, p1, a, b));
         }},
        {"partially mapped", cross(Kind::PartiallyMapped),
         [](StreamRng& r) {
             const auto [a, b] = crossover_segment(10, r);
             // The segments are copied from the untouched parents, and each child receives the
             // other parent's segment.
             const Perm s1(p1.begin() + a, p1.begin() + b), s2(p2.begin() + a, p2.begin() + b);
             return text(mapped_place(p1, s2, a)) + " | " + text(mapped_place(p2, s1, a));
         }},
        {"cycle", cross(Kind::Cycle),
         [](StreamRng&) {
             // Cycles of p1 against p2, every second one exchanged; no draw.
             Perm a = p1, b = p2;
             std::vector<bool> seen(10, false);
             bool odd = false;
             for (std::uint64_t start = 0; start < 10; ++start) {
                 if (seen[start]) continue;
                 // Follows positions until the cycle closes. From 0, p2 holds 4, which p1 has at
                 // position 4, where p2 holds 0, so the cycle is 0 and 4. The next one is 1, 9, 3,
                 // 7 and is exchanged.
                 for (std::uint64_t p = start; !seen[p];) {
                     seen[p] = true;
                     // Looked up in p1 rather than in a, whose genes are being exchanged during
                     // the walk.
                     const std::uint64_t next = static_cast<std::uint64_t>(
                         std::find(p1.begin(), p1.end(), p2[p]) - p1.begin());
                     if (odd) std::swap(a[p], b[p]);
                     p = next;
                 }
                 odd = !odd;
             }
             return text(a) + " | " + text(b);
         }},
        {"edge recombination", cross(Kind::EdgeRecombination),
         [](StreamRng& r) {
             // The two tables hold the same neighbours in a different order, each child's own
             // first parent coming first, and that order decides what a tie draw selects.
             const auto t1 = edges(p1, p2), t2 = edges(p2, p1);
             // The first child is grown completely before the second, so all its draws come first.
             const Perm a = edge_grow(t1, p1[0], r);
             const Perm b = edge_grow(t2, p2[0], r);
             return text(a) + " | " + text(b);
         }},
        {"swap 1", mutate(OrderMutation::swap(1)),
         [](StreamRng& r) {
             Perm g = p2;
             const std::uint64_t i = r.below(10), t = r.below(9);
             // t counts the nine other positions and is shifted past i, so the two positions
             // differ: with i = 4, a t of 4 means position 5.
             std::swap(g[i], g[t >= i ? t + 1 : t]);
             return text(g);
         }},
        {"swap 3", mutate(OrderMutation::swap(3)),
         [](StreamRng& r) {
             Perm g = p2;
             Perm at = rng::sample_distinct(r, 6, 10).to_vector();
             // The sample comes in ascending order, so without the shuffle the lowest two
             // positions would always be paired. The six are distinct, so the three swaps do not
             // touch each other.
             shuffle(at.begin(), 6, r);
             for (std::size_t k = 0; k < 6; k += 2) std::swap(g[at[k]], g[at[k + 1]]);
             return text(g);
         }},
        {"inversion", mutate(OrderMutation::inversion()),
         [](StreamRng& r) {
             Perm g = p2;
             const auto [a, b] = mutation_segment(10, r);
             std::reverse(g.begin() + a, g.begin() + b);
             return text(g);
         }},
        {"insertion", mutate(OrderMutation::insertion()),
         [](StreamRng& r) {
             Perm g = p2;
             // The target is the gene's place in the finished genome and never equals its source.
             // Moving the gene at 2 to 6 turns 4 9 2 7 0 5 8 1 6 3 into 4 9 7 0 5 8 2 1 6 3.
             const std::uint64_t from = r.below(10), t = r.below(9), to = t >= from ? t + 1 : t;
             const std::uint64_t gene = g[from];
             g.erase(g.begin() + from);
             g.insert(g.begin() + to, gene);
             return text(g);
         }},
        {"scramble", mutate(OrderMutation::scramble()),
         [](StreamRng& r) {
             Perm g = p2;
             const auto [a, b] = mutation_segment(10, r);
             const Perm old(g.begin() + a, g.begin() + b);
             // Shuffles again until the segment differs from its old order. The segment has at
             // least two distinct genes, so a different order exists; for two genes each shuffle
             // has an even chance of finding it.
             do shuffle(g.begin() + a, b - a, r);
             while (Perm(g.begin() + a, g.begin() + b) == old);
             return text(g);
         }},
    });
}


// ----- selections

struct Entry {
    // Without a value the entry has not been evaluated, which key() ranks lowest together with
    // NaN.
    std::optional<Fitness> fitness;
    std::vector<std::uint64_t> genome;
    std::uint32_t age = 0;
};

// Twelve entries: values, sizes, one unevaluated, one infeasible, one NaN.
std::vector<Entry> selection_entries() {
    const double values[] = {3, 7, 1, 4, 4, 9, 2, 6, 5, 8, 0.5, 3};
    const std::size_t sizes[] = {4, 2, 7, 3, 3, 1, 9, 2, 5, 6, 8, 2};
    std::vector<Entry> entries;
    for (int i = 0; i < 12; ++i) entries.push_back({Fitness{values[i], 0.0}, std::vector<std::uint64_t>(sizes[i])});
    // Entry 7 gets the lowest value of all together with a violation, so a selection that ignored
    // violations would favour it. Entries 0 and 11 share the value 3 with sizes 4 and 2, which
    // leaves a tie for size to settle.
    entries[3].fitness.reset();
    entries[7].fitness = Fitness{-10, 0.5};
    entries[9].fitness = Fitness::invalid();
    return entries;
}

// The fitness key when minimising, as (violation word, value word): larger is better,
// and an entry without a number as value has (0, 0).
using Key = std::pair<std::uint64_t, std::uint64_t>;
Key key(const Entry& e) {
    // NaN is the one value that differs from itself, so the second test catches it.
    if (!e.fitness || e.fitness->value != e.fitness->value) return {0, 0};
    // Maps doubles to unsigned words in numeric order: the sign bit is set for positive numbers,
    // and all bits are inverted for negative ones, whose raw patterns run backwards.
    const auto total_order = [](double x) {
        const auto b = std::bit_cast<std::uint64_t>(x);
        return b >> 63 == 0 ? b ^ 0x8000000000000000u : ~b;
    };
    // Inverting both words makes the smaller number the larger key. The violation comes first, so
    // an entry with a violation ranks below all entries without one, whatever its value.
    return {~std::bit_cast<std::uint64_t>(e.fitness->violation), ~total_order(e.fitness->value)};
}

// Contestants from `draw`; a later one wins when `better` says so.
template <class Draw, class Better>
std::uint64_t tournament(std::uint64_t size, Draw&& draw, Better&& better) {
    // The first contestant holds its place until a strictly better one appears, so ties go to the
    // earlier draw. A tournament of size s takes s contestants, repeats allowed.
    std::uint64_t winner = draw();
    for (std::uint64_t k = 1; k < size; ++k)
        if (const std::uint64_t c = draw(); better(c, winner)) winner = c;
    return winner;
}

// The first cumulative sum above x, never past the last positive weight.
std::uint64_t wheel(const std::vector<double>& weights, double x) {
    double cum = 0;
    std::uint64_t last = 0;
    for (std::uint64_t i = 0; i < weights.size(); ++i)
        if (weights[i] > 0) last = i;
    for (std::uint64_t i = 0; i < weights.size(); ++i) {
        cum += weights[i];
        // Zero weights add nothing to the sum, so such an entry is not selected. With weights 2,
        // 0, 3 and x = 2, the sum first exceeds x at index 2. The limit and the final return cover
        // an x that rounding has put at the total.
        if (cum > x) return std::min(i, last);
    }
    return last;
}
double total(const std::vector<double>& weights) {
    // Adds in the same index order as wheel, so it rounds to the very same last cumulative sum.
    double sum = 0;
    for (double w : weights) sum += w;
    return sum;
}

// Minimising: the worst usable value minus each usable value; 0 for the rest.
std::vector<double> proportional(const std::vector<Entry>& entries) {
    // In this data the worst usable value is 9, so entry 5 gets weight 0 like the unusable entries
    // 3, 7 and 9. Entry 10 with value 0.5 gets the largest weight, 8.5 of a total of 46.5.
    double worst = -HUGE_VAL;
    for (const Entry& e : entries)
        if (e.fitness && e.fitness->violation == 0 && e.fitness->value == e.fitness->value)
            worst = std::max(worst, e.fitness->value);
    std::vector<double> w;
    for (const Entry& e : entries)
        w.push_back(e.fitness && e.fitness->violation == 0 && e.fitness->value == e.fitness->value
                        ? worst - e.fitness->value
                        : 0.0);
    return w;
}

// Sorted positions worst first, a run of equal keys sharing its mean position.
std::vector<double> rank_weights(const std::vector<Entry>& entries, double pressure) {
    const std::size_t n = entries.size();
    std::vector<std::uint64_t> order = all(n);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(entries[a]) < key(entries[b]); });
    std::vector<double> w(n);
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first;
        while (last + 1 < n && key(entries[order[last + 1]]) == key(entries[order[first]])) ++last;
        // Entries 3 and 9 both have the lowest key and share position 0.5. With a pressure of 1.6
        // and 12 entries they weigh 0.5 × 1.2 / 11 + 0.4, about 0.45, while the best at position
        // 11 weighs 1.6.
        const double position = static_cast<double>(first + last) * 0.5;
        for (std::size_t k = first; k <= last; ++k)
            w[order[k]] = position * (2 * (pressure - 1)) / static_cast<double>(n - 1) + (2 - pressure);
        first = last + 1;
    }
    return w;
}

TEST(OperatorDraws, Selections) {
    const std::vector<Entry> entries = selection_entries();
    const std::uint64_t n = entries.size(), count = 40;
    auto pick = [&](AnySelect s) {
        return [=](StreamRng& r) { return text(s.select(entries, true, count, r)); };
    };
    auto tarpeian = [](AnySelect inner, double rate) {
        return AnySelect(Tarpeian{std::make_shared<const AnySelect>(std::move(inner)), rate});
    };
    auto size = [&](std::uint64_t i) { return entries[i].genome.size(); };
    auto fitter = [&](const std::vector<Entry>& list) {
        // Holds a reference to the list, so the list has to outlive the comparison. This lets the
        // tarpeian case pass its own altered copy.
        return [&list](std::uint64_t c, std::uint64_t w) { return key(list[c]) > key(list[w]); };
    };
    auto tournaments = [&](const std::vector<Entry>& list, std::uint64_t s, StreamRng& r) {
        std::vector<std::uint64_t> out;
        for (std::uint64_t k = 0; k < count; ++k)
            out.push_back(tournament(s, [&] { return r.below(n); }, fitter(list)));
        return text(out);
    };
    auto lexicographic = [&](auto&& better_of, StreamRng& r) {
        std::vector<std::uint64_t> out;
        for (std::uint64_t k = 0; k < count; ++k) out.push_back(tournament(3, [&] { return r.below(n); }, better_of));
        return text(out);
    };
    // The smaller genome at rate 0.7 (a draw below 0.7 × 2^64), the first on equal sizes.
    auto parsimony = [&](std::uint64_t a, std::uint64_t b, StreamRng& r) {
        // Equal sizes return without a draw, so the number of draws depends on the contestants.
        if (size(a) == size(b)) return a;
        const std::uint64_t smaller = size(a) < size(b) ? a : b, larger = smaller == a ? b : a;
        // The whole 64-bit draw is compared with 0.7 × 2^64; 0.7 is half of the 1.4 given to the
        // double tournaments below.
        return r.next_u64() < static_cast<std::uint64_t>(0.7 * 0x1p64) ? smaller : larger;
    };
    check({
        {"random", pick(AnySelect(Random{})),
         [&](StreamRng& r) {
             std::vector<std::uint64_t> out;
             for (std::uint64_t k = 0; k < count; ++k) out.push_back(r.below(n));
             return text(out);
         }},
        {"tournament", pick(AnySelect(Tournament{3})), [&](StreamRng& r) { return tournaments(entries, 3, r); }},
        {"truncation", pick(AnySelect(Truncation{0.3})),
         [&](StreamRng& r) {
             // 12 × 0.3 is 3.5999999999999996: the best 4 are the candidates.
             std::vector<std::uint64_t> order = all(n);
             // Best first, and stable, so equal keys keep their index order. The four candidates
             // are 10, 2, 6 and 0; entry 11 ties with 0 but comes fifth.
             std::stable_sort(order.begin(), order.end(),
                              [&](std::uint64_t a, std::uint64_t b) { return key(entries[a]) > key(entries[b]); });
             std::vector<std::uint64_t> out;
             for (std::uint64_t k = 0; k < count; ++k) out.push_back(order[r.below(4)]);
             return text(out);
         }},
        {"roulette", pick(AnySelect(Roulette{})),
         [&](StreamRng& r) {
             const std::vector<double> w = proportional(entries);
             std::vector<std::uint64_t> out;
             // Each spin costs one draw over the whole wheel.
             for (std::uint64_t k = 0; k < count; ++k) out.push_back(wheel(w, unit(r) * total(w)));
             return text(out);
         }},
        {"stochastic universal sampling", pick(AnySelect(StochasticUniversalSampling{})),
         [&](StreamRng& r) {
             const std::vector<double> w = proportional(entries);
             // One draw places all 40 pointers, which lie 46.5 / 40 = 1.1625 apart, starting
             // inside the first gap.
             const double spacing = total(w) / static_cast<double>(count), start = unit(r) * spacing;
             std::vector<std::uint64_t> out;
             for (std::uint64_t k = 0; k < count; ++k) out.push_back(wheel(w, static_cast<double>(k) * spacing + start));
             // The pointers ascend, so the picks come out sorted by index; the shuffle removes
             // that order and takes its draws after the single one above.
             shuffle(out.begin(), count, r);
             return text(out);
         }},
        {"rank", pick(AnySelect(Rank{1.6})),
         [&](StreamRng& r) {
             const std::vector<double> w = rank_weights(entries, 1.6);
             std::vector<std::uint64_t> out;
             for (std::uint64_t k = 0; k < count; ++k) out.push_back(wheel(w, unit(r) * total(w)));
             return text(out);
         }},
        {"lexicographic", pick(AnySelect(LexicographicTournament{3, std::nullopt})),
         [&](StreamRng& r) {
             return lexicographic(
                 [&](std::uint64_t c, std::uint64_t w) {
                     // Size decides only between equal keys: entry 11 with size 2 beats entry 0
                     // with size 4, as both have the value 3.
                     return key(entries[c]) > key(entries[w]) || (key(entries[c]) == key(entries[w]) && size(c) < size(w));
                 },
                 r);
         }},
        {"lexicographic buckets", pick(AnySelect(LexicographicTournament{3, 0.3})),
         [&](StreamRng& r) {
             // Buckets cut from the worst end: ceil(k × 0.3) of the k left, never
             // splitting equal keys.
             std::vector<std::uint64_t> order = all(n), bucket(n);
             std::stable_sort(order.begin(), order.end(),
                              [&](std::uint64_t a, std::uint64_t b) { return key(entries[a]) < key(entries[b]); });
             // Twelve entries cut ceil(3.6) = 4 first: entries 3, 9, 7 and 5. Of the 8 left,
             // ceil(2.4) = 3 follow, then 2 of 5, and then one at a time, six buckets in all. The
             // minimum of 1 makes sure that the loop advances.
             for (std::uint64_t j = 0, b = 0; j < n; ++b) {
                 std::uint64_t e = j + std::max<std::uint64_t>(
                                           1, std::min<std::uint64_t>(static_cast<std::uint64_t>(std::ceil((n - j) * 0.3)), n - j));
                 while (e < n && key(entries[order[e]]) == key(entries[order[e - 1]])) ++e;
                 for (; j < e; ++j) bucket[order[j]] = b;
             }
             return lexicographic(
                 [&](std::uint64_t c, std::uint64_t w) {
                     // Bucket numbers grow with quality, since cutting began at the worst end.
                     // Entries in one bucket count as equal even when their values differ, and the
                     // smaller genome wins.
                     return bucket[c] > bucket[w] || (bucket[c] == bucket[w] && size(c) < size(w));
                 },
                 r);
         }},
        {"double tournament, size last", pick(AnySelect(DoubleTournament{3, 1.4, false})),
         [&](StreamRng& r) {
             std::vector<std::uint64_t> out;
             for (std::uint64_t k = 0; k < count; ++k) {
                 // The two tournaments are separate statements, because the order in which
                 // function arguments are evaluated is not fixed and the draws must come in this
                 // order.
                 const std::uint64_t first = tournament(3, [&] { return r.below(n); }, fitter(entries));
                 const std::uint64_t second = tournament(3, [&] { return r.below(n); }, fitter(entries));
                 out.push_back(parsimony(first, second, r));
             }
             return text(out);
         }},
        {"double tournament, size first", pick(AnySelect(DoubleTournament{3, 1.4, true})),
         [&](StreamRng& r) {
             std::vector<std::uint64_t> out;
             for (std::uint64_t k = 0; k < count; ++k)
                 out.push_back(tournament(
                     3,
                     [&] {
                         // Here each contestant of the fitness tournament is already the winner of
                         // a size contest. That costs two index draws, and a third draw if the
                         // sizes differ.
                         const std::uint64_t a = r.below(n);
                         const std::uint64_t b = r.below(n);
                         return parsimony(a, b, r);
                     },
                     fitter(entries)));
             return text(out);
         }},
        {"tarpeian", pick(tarpeian(AnySelect(Tournament{2}), 0.6)),
         [&](StreamRng& r) {
             // Sizes above the mean (52 / 12): a draw below 0.6 × 2^64 makes one invalid.
             std::vector<Entry> views = entries;
             // Compares size × 12 with the total of 52, which avoids a division: sizes from 5 up
             // pass, so entries 2, 6, 8, 9 and 10 take one draw each. The smaller ones take none,
             // as the size test comes first.
             for (std::uint64_t i = 0; i < n; ++i)
                 if (size(i) * n > 52 && r.next_u64() < static_cast<std::uint64_t>(0.6 * 0x1p64))
                     views[i].fitness = Fitness::invalid();
             // The tournaments run on the altered copy, after all of the invalidation draws.
             return tournaments(views, 2, r);
         }},
    });
}

}  // namespace
}  // namespace quorlane::op
