/*
 * Changes genomes in place and builds the mutation chosen in the settings. The create functions
 * check the kind first, then the amount (a rate or a count), then the parameters of their own, and
 * return the first refusal they meet. BitFlip applies its amount to all bits; the uniform,
 * Gaussian and polynomial mutations apply theirs to the kind's free genes and compute each new
 * value in mutate_gene. SelfAdaptiveMutation has no amount: it first changes the genome's step and
 * then moves each free gene by it. UniformMutation::mutate_gene is the shared last resort when
 * another method yields no usable new value.
 */
#include "operator/mutation.hpp"

#include <cmath>

#include <fmt/format.h>

#include "settings.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "operator/numeric.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op {

namespace {

// Limits the redraw loops, so a gene whose range holds hardly any other value cannot keep them
// running.
constexpr int tries = 64;

// Bounds and free gene numbers come from the kind and index into the genome, so the lengths must
// agree before any gene is read.
void check_length(std::size_t genome, std::size_t kind) {
    if (genome != kind)
        internal_failure(fmt::format("a genome of {} genes does not fit its kind of {} genes", genome, kind));
}

// Mutates free gene number p of the plan's walk, in ascending order, at once.
template <class Visit>
void over_free_genes(const MutationAmount& amount, std::span<const std::size_t> free_genes, StreamRng& rng,
                     Visit&& visit) {
    // The amount selects places in the list of free genes, not gene numbers. With free genes {1,
    // 4, 5}, a chosen p = 2 visits gene 5. A count or rate thus refers to the free genes and not
    // to the whole genome.
    amount.for_each_chosen(free_genes.size(), rng, [&](std::uint64_t p) { visit(free_genes[p]); });
}

Refusal mutation_refusal(Error error) { return Refusal(std::move(error)); }
Refusal mutation_refusal(std::string text) { return Refusal(std::move(text)); }

// The setting names that a refusal of the amount shows; they differ from one mutation to the next.
struct PlanNames {
    const char* rate;
    const char* count;
};

// Exactly one of `rate` and `count`, each within its range.
Built<MutationAmount> plan_from(const MutateSettings& settings, PlanNames names) {
    // The two flags are equal both when neither value is given and when both are, so one
    // comparison refuses both cases. Past it, an empty rate means that count holds a value.
    if (settings.rate.has_value() == settings.count.has_value())
        return std::unexpected(mutation_refusal(std::string("a mutation needs either `rate` (per gene) or `count` (genes)")));
    if (settings.rate) {
        const double rate = *settings.rate;
        if (auto ok = settings::check_above_0_at_most_1(names.rate, rate); !ok)
            return std::unexpected(mutation_refusal(ok.error()));
        return MutationAmount::rate(RateSampler::create(rate));
    }
    if (auto ok = settings::check_at_least_1(names.count, *settings.count); !ok)
        return std::unexpected(mutation_refusal(ok.error()));
    return MutationAmount::count(*settings.count);
}


// The bit p of a packed binary genome.
void flip_bit(std::span<std::uint64_t> words, std::uint64_t p) { words[p / 64] ^= std::uint64_t{1} << (p % 64); }

}  // namespace

// Reflects y at the bounds until it falls inside, instead of piling values up on the bounds. In
// [0, 10], y = 13 gives t = 1.3 and 2 - 1.3 = 0.7, hence 7; y = -3 gives t = -0.3, which becomes
// 1.7 and hence 3.
std::optional<double> fold_into(Bound bound, double y) {
    const double w = bound.high - bound.low;
    double t = (y - bound.low) / w;
    // y - bound.low can overflow for huge values while the separate quotients remain finite, so
    // the division is tried first on each term.
    if (!std::isfinite(t)) t = y / w - bound.low / w;
    // Nothing can be reflected when y is infinite or NaN, or when the range has zero width; the
    // callers then redraw or fall back.
    if (!std::isfinite(t)) return std::nullopt;
    double r = std::fmod(t, 2.0);
    // fmod keeps the sign of its first argument, so a y below the range leaves a negative
    // remainder. Adding one full period of 2 brings it into the range the reflection expects.
    if (r < 0.0) r += 2.0;
    const double folded = w * (r <= 1.0 ? r : 2.0 - r) + bound.low;
    return clamp_into(folded, bound.low, bound.high);
}

// ----- BitFlip

Built<BitFlip> BitFlip::create(const MutateSettings& settings) {
    if (settings.kind != MutationKind::BitFlip)
        return std::unexpected(mutation_refusal(unsuitable_kind(class_name(settings.kind), "binary", "BitFlip")));
    auto plan = plan_from(settings, {"bit_flip_rate", "bit_flip_count"});
    if (!plan) return std::unexpected(plan.error());
    return BitFlip(*plan);
}

void BitFlip::mutate(Binary::Genome& genome, StreamRng& rng) const {
    const std::uint64_t len = genome.len;
    std::span<std::uint64_t> words = genome.words;
    // flip_bit indexes words without a check of its own, so the word count must cover len before
    // any position is drawn.
    if (words.size() != (len + 63) / 64)
        internal_failure(fmt::format("a binary genome of {} bits held in {} words", len, words.size()));
    amount_.for_each_chosen(len, rng, [&](std::uint64_t p) { flip_bit(words, p); });
}

// Adds the comparison with the kind's length; the overload it calls knows nothing of a kind and
// checks just the packing.
void BitFlip::mutate(const Binary& kind, Binary::Genome& genome, StreamRng& rng) const {
    check_length(genome.len, kind.len());
    mutate(genome, rng);
}

// ----- UniformMutation

Built<UniformMutation> UniformMutation::create(const MutateSettings& settings) {
    if (settings.kind != MutationKind::Uniform)
        return std::unexpected(mutation_refusal(unsuitable_kind(class_name(settings.kind), "integer", "UniformMutation")));
    auto plan = plan_from(settings, {"uniform_mutation_rate", "uniform_mutation_count"});
    if (!plan) return std::unexpected(plan.error());
    return UniformMutation(*plan);
}

// Draws from the whole range until the value differs from x. If every try repeats x, it returns
// the lower bound, or the upper one when x already sits on the lower. A NaN x compares unequal to
// everything, so the first draw replaces it.
double UniformMutation::mutate_gene(Bound bound, double x, StreamRng& rng) {
    for (int t = 0; t < tries; ++t) {
        const double c = rng.uniform_in(bound.low, bound.high);
        if (!(c == x)) return c;
    }
    return x != bound.low ? bound.low : bound.high;
}

void UniformMutation::mutate(const Integer& kind, Integer::Genome& genome, StreamRng& rng) const {
    check_length(genome.size(), kind.len());
    const auto& bounds = kind.bounds();
    over_free_genes(amount_, kind.free_genes(), rng, [&](std::size_t i) {
        // The old value is passed along because the draw has to yield a different integer from the
        // gene's range.
        genome[i] = rng::integer_other_than(rng, bounds[i].low, bounds[i].high, genome[i]);
    });
}

void UniformMutation::mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const {
    check_length(genome.size(), kind.len());
    const Bounds& bounds = kind.bounds();
    over_free_genes(amount_, kind.free_genes(), rng,
                    [&](std::size_t i) { genome[i] = mutate_gene(bounds[i], genome[i], rng); });
}

// ----- GaussianMutation

double GaussianMutation::mutate_gene(Bound bound, double x, StreamRng& rng) const {
    // sigma is a share of the gene's range: 0.1 on [0, 50] gives a standard deviation of 5.
    const double scale = sigma_ * (bound.high - bound.low);
    for (int t = 0; t < tries; ++t) {
        double y = rng.standard_normal() * scale + x;
        // Written as a negated test so that a NaN y enters this branch too, where fold_into turns
        // it away and the loop draws again.
        if (!(bound.low <= y && y <= bound.high)) {
            const std::optional<double> folded = fold_into(bound, y);
            if (!folded) continue;
            y = *folded;
        }
        // A step that is tiny next to x can vanish in rounding. Returning x would leave the gene
        // unmutated, so another step is drawn.
        if (y != x) return y;
    }
    return UniformMutation::mutate_gene(bound, x, rng);
}

void GaussianMutation::mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const {
    check_length(genome.size(), kind.len());
    const Bounds& bounds = kind.bounds();
    over_free_genes(amount_, kind.free_genes(), rng,
                    [&](std::size_t i) { genome[i] = mutate_gene(bounds[i], genome[i], rng); });
}

// ----- PolynomialMutation

double PolynomialMutation::mutate_gene(Bound bound, double x, StreamRng& rng) const {
    const double width = bound.high - bound.low;
    const double e = eta_ + 1.0;
    // min(δ, 1), with a NaN δ taken as 1.
    auto capped = [](double delta) { return delta < 1.0 ? delta : 1.0; };
    for (int t = 0; t < tries; ++t) {
        const double u = rng.next_f64();
        double y;
        // (1 - δ)^e and the e-th root through log1p and expm1, accurate near 0.
        if (u < 0.5) {
            // The lower half of u moves the gene down and the upper half moves it up, each scaled
            // by the room on that side. In [0, 10] with eta 0, x = 5 and u = 0.25: delta = 0.5, w
            // = -0.5, q = -0.25 and y = 2.5. At u = 0 the gene reaches the lower bound.
            const double delta = (x - bound.low) / width;
            const double w = math::expm1(e * math::log1p(-capped(delta)));
            const double q = math::expm1(math::log1p(w * (1.0 - 2.0 * u)) / e);
            y = q * width + x;
        } else {
            const double delta = (bound.high - x) / width;
            const double w = math::expm1(e * math::log1p(-capped(delta)));
            const double q = math::expm1(math::log1p(w * (2.0 * u - 1.0)) / e);
            // q is zero or negative here as well, so subtracting it moves the gene up. u = 0.5
            // gives q = 0 and leaves y at x, which leads to a redraw.
            y = x - q * width;
        }
        // The formula stays within the range on paper, but rounding may overstep it. The clamp
        // comes before the comparison with x, so a gene pushed back onto its own value counts as
        // unchanged.
        y = clamp_into(y, bound.low, bound.high);
        if (y != x) return y;
    }
    return UniformMutation::mutate_gene(bound, x, rng);
}

void PolynomialMutation::mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const {
    check_length(genome.size(), kind.len());
    const Bounds& bounds = kind.bounds();
    over_free_genes(amount_, kind.free_genes(), rng,
                    [&](std::size_t i) { genome[i] = mutate_gene(bounds[i], genome[i], rng); });
}

// ----- RealMutation

Built<RealMutation> RealMutation::create(const MutateSettings& settings) {
    // Each case checks the amount before sigma or eta, so settings wrong in both are refused for
    // the amount.
    switch (settings.kind) {
    case MutationKind::Uniform: {
        auto plan = plan_from(settings, {"uniform_mutation_rate", "uniform_mutation_count"});
        if (!plan) return std::unexpected(plan.error());
        return RealMutation(UniformMutation(*plan));
    }
    case MutationKind::Gaussian: {
        auto plan = plan_from(settings, {"gaussian_mutation_rate", "gaussian_mutation_count"});
        if (!plan) return std::unexpected(plan.error());
        if (auto ok = settings::check_positive_finite("gaussian_sigma", settings.sigma); !ok)
            return std::unexpected(mutation_refusal(ok.error()));
        return RealMutation(GaussianMutation(*plan, settings.sigma));
    }
    case MutationKind::Polynomial: {
        auto plan = plan_from(settings, {"polynomial_mutation_rate", "polynomial_mutation_count"});
        if (!plan) return std::unexpected(plan.error());
        if (auto ok = settings::check_0_or_more_finite("polynomial_eta", settings.eta); !ok)
            return std::unexpected(mutation_refusal(ok.error()));
        return RealMutation(PolynomialMutation(*plan, settings.eta));
    }
    default:
        return std::unexpected(mutation_refusal(unsuitable_kind(class_name(settings.kind), "real",
                                                       "PolynomialMutation, GaussianMutation or UniformMutation")));
    }
}

void RealMutation::mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const {
    std::visit([&](const auto& op) { op.mutate(kind, genome, rng); }, op_);
}

// ----- SelfAdaptiveMutation

Built<SelfAdaptiveMutation> SelfAdaptiveMutation::create(const MutateSettings& settings) {
    if (settings.kind != MutationKind::SelfAdaptive)
        return std::unexpected(
            mutation_refusal(unsuitable_kind(class_name(settings.kind), "adaptive real", "SelfAdaptiveMutation")));
    if (settings.learning_rate)
        if (auto ok = settings::check_positive_finite("learning_rate", *settings.learning_rate); !ok)
            return std::unexpected(mutation_refusal(ok.error()));
    double min_step = default_min_step;
    if (settings.min_step) {
        if (auto ok = settings::check_positive_finite("min_step", *settings.min_step); !ok)
            return std::unexpected(mutation_refusal(ok.error()));
        // A minimum above max_step is lowered to max_step, which keeps the limits in order for the
        // clamp in mutate.
        min_step = *settings.min_step > max_step ? max_step : *settings.min_step;
    }
    return SelfAdaptiveMutation(settings.learning_rate, min_step);
}

void SelfAdaptiveMutation::mutate(const AdaptiveReal& kind, AdaptiveReal::Genome& genome, StreamRng& rng) const {
    const Real& real = kind.real();
    check_length(genome.genes.size(), real.len());
    const std::vector<std::size_t>& free_genes = real.free_genes();
    const std::size_t m = free_genes.size();
    // Without free genes there is nothing to move. Leaving here takes no draws, keeps the step as
    // it was and avoids dividing by the square root of 0 below.
    if (m == 0) return;

    const double z0 = rng.standard_normal();
    // Without a set rate, more free genes mean gentler step changes: 4 of them give tau = 0.5, so
    // z0 = 1 multiplies the step by e^0.5, about 1.65. The exponential keeps a positive step
    // positive.
    const double tau = learning_rate_ ? *learning_rate_ : 1.0 / std::sqrt(static_cast<double>(m));
    double step = genome.step * math::exp(tau * z0);
    // A NaN step stays NaN; the clamp applies to numbers only.
    if (step == step) step = step < min_step_ ? min_step_ : (step > max_step ? max_step : step);
    // Stored before the genes move, so the genome carries the very step that produced its genes.
    genome.step = step;

    const Bounds& bounds = real.bounds();
    bool changed = false;
    for (std::size_t i : free_genes) {
        const Bound bound = bounds[i];
        const double x = genome.genes[i];
        // The step is relative to each gene's range: 0.1 on a range of width 20 gives a standard
        // deviation of 2. Every free gene takes its own normal draw.
        double y = rng.standard_normal() * ((bound.high - bound.low) * step) + x;
        if (!(bound.low <= y && y <= bound.high)) {
            const std::optional<double> folded = fold_into(bound, y);
            // A NaN step makes y NaN, which cannot be folded, so the gene gets a uniform value
            // instead. The folded value is tested again before it is accepted.
            y = folded && bound.low <= *folded && *folded <= bound.high ? *folded
                                                                          : UniformMutation::mutate_gene(bound, x, rng);
        }
        genome.genes[i] = y;
        if (!(y == x)) changed = true;
    }
    // With a very small step all moves can round away. One free gene picked at random is then
    // redrawn uniformly, so that the child does not simply repeat its parent's genes.
    if (!changed) {
        const std::size_t i = free_genes[rng.below(m)];
        genome.genes[i] = UniformMutation::mutate_gene(bounds[i], genome.genes[i], rng);
    }
}

}  // namespace quorlane::op
