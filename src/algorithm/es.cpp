/*
 * Runs an evolution strategy as an ask/tell loop in which the step sizes mutate along with the
 * genes. Creation validates the settings and builds the first parents; the first ask hands those
 * out for evaluation, and once their values are told, the next ask breeds children. The evaluated
 * flag decides whether ask and tell work on parents or children, and ask_pending makes a repeated
 * ask before the tell return the same list. Selection then ranks the candidates, keeps genomes and
 * steps aligned by index, and recycles the losers' buffers for later children.
 */
#include "algorithm/es.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "algorithm/nan_rules.hpp"
#include "algorithm/ranking.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "float_text.hpp"
#include "math/portable.hpp"
#include "pool.hpp"
#include "rng/sampling.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::es {
namespace {

// Stream number of the evolution strategy's parallel breeding under the main stream.
constexpr std::uint64_t breeding_stream = 2;

// Draws after a mutation left the range and could not be folded back: a uniform value
// of the range other than the gene's old value x (a NaN x differs from everything).
double reset_gene(double x, double low, double high, StreamRng& rng) {
    const double width = high - low;
    for (int attempt = 0; attempt < 64; ++attempt) {
        double v = rng.next_f64() * width + low;
        // Rounding can carry the sum up to high or past it; the negated test sends a NaN there
        // too.
        if (!(v < high)) v = high;
        if (v != x) return v;
    }
    // Reached when 64 draws all gave x again, as a range of very few doubles can; with low below
    // high, the bound chosen here still differs from x.
    return x != low ? low : high;
}

}  // namespace

// Reflects y at the bounds as often as needed, a triangle wave with a period of two widths. In [0,
// 10], y = 13 gives t = 1.3, mirrored to 0.7 and so 7; y = -4 gives t = -0.4, shifted to 1.6,
// mirrored to 0.4 and so 4.
std::optional<double> fold_into(double y, double low, double high) {
    const double width = high - low;
    double t = (y - low) / width;
    // (y - low) may overflow where y / width - low / width does not.
    if (!std::isfinite(t)) t = y / width - low / width;
    // An infinite or NaN y has no place to fold to; breed answers the empty result with
    // reset_gene.
    if (!std::isfinite(t)) return std::nullopt;
    double r = std::fmod(t, 2.0);
    // fmod keeps the sign of t, so a negative remainder is shifted by one period into the range
    // the mirroring expects.
    if (r < 0) r += 2.0;
    if (r > 1) r = 2.0 - r;
    return clamp_keeping_nan(width * r + low, low, high);
}

Result<Es> Es::create(EsSettings settings) {
    if (!settings.parents) return fail(Error::missing_setting("parents"));
    if (!settings.offspring) return fail(Error::missing_setting("offspring"));
    const std::uint64_t mu = *settings.parents, lambda = *settings.offspring;
    const bool comma = settings.selection == EsSelection::Comma;

    if (auto ok = settings::check_at_least_1("parents", mu); !ok) return fail(ok.error());
    if (auto ok = settings::check_at_most_2_24("parents", mu); !ok) return fail(ok.error());
    // Comma selection fills the parents from the children alone, so 3 children could not replace 5
    // parents, and breed would then sample indices beyond the population.
    if (lambda == 0 || (comma && lambda < mu))
        return fail(Error::invalid_setting(
            "offspring",
            fmt::format("must be at least 1, and at least the {} parents with comma selection, got {}", mu, lambda)));
    if (auto ok = settings::check_at_most_2_24("offspring", lambda); !ok) return fail(ok.error());
    const std::uint64_t genes = settings.genome.len();
    if (auto ok = check_table_size("parents", mu, "parents", genes); !ok) return fail(ok.error());
    if (auto ok = check_table_size("offspring", lambda, "children", genes); !ok) return fail(ok.error());

    // Without a recombination setting, each child averages all mu parents.
    const Recombination kind = settings.recombination ? settings.recombination->kind : Recombination::Intermediate;
    const std::uint64_t rho = settings.recombination ? settings.recombination->rho : mu;
    // breed samples rho distinct parents, so more than mu could not be found.
    if (rho < 1 || rho > mu)
        return fail(
            Error::invalid_setting("rho", fmt::format("must be between 1 and the {} parents, got {}", mu, rho)));

    const double step = settings.initial_step;
    // Written as a negated condition so that a NaN step is refused as well.
    if (!(step > 0 && step <= max_step))
        return fail(Error::invalid_setting("initial_step",
                                           fmt::format("must be greater than 0 and at most {}, got {}",
                                                       float_display(max_step), float_display(step))));
    // breed divides by the square root of this count, and the steps are laid out by it, so zero
    // has to stop here.
    const std::size_t varying = settings.genome.free_genes().size();
    if (varying == 0)
        return fail(Error::invalid_setting("real", "an evolution strategy needs a gene with more than one value"));
    if (settings.initial_genomes.size() > mu)
        return fail(Error::invalid_setting(
            "initial_genomes", fmt::format("at most the {} parents, got {}", mu, settings.initial_genomes.size())));
    for (const auto& genome : settings.initial_genomes)
        if (auto ok = settings.genome.check(genome); !ok) return fail(ok.error());

    // The seed goes into the state even when it was drawn here, so that such a run can be
    // repeated.
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    StreamRng rng = StreamRng::seed_from_u64(seed);

    std::vector<Genome> genomes = std::move(settings.initial_genomes);
    // Must run before the genome description is moved into the state. The generator is stored
    // after these draws, so serial breeding continues the same stream.
    settings.genome.extend_random(genomes, genomes.size(), mu, rng);
    std::vector<Individual> population;
    population.reserve(genomes.size());
    for (auto& genome : genomes) population.emplace_back(std::move(genome));

    // With per-gene steps, entry i belongs to the i-th gene that can vary, not to gene i of the
    // genome; otherwise one entry serves the whole genome.
    const Steps first(settings.step_sizes == StepSizes::PerGene ? varying : 1, step);
    std::vector<Steps> population_steps(static_cast<std::size_t>(mu), first);

    return Es(EsState{
        .genome = std::move(settings.genome),
        .parents = mu,
        .offspring = lambda,
        .recombination = kind,
        .rho = rho,
        .selection = settings.selection,
        .step_sizes = settings.step_sizes,
        .minimize = settings.minimize,
        .seed = seed,
        .rng = rng,
        .parallel_breeding = settings.parallel_breeding,
        .population = std::move(population),
        .population_steps = std::move(population_steps),
    });
}

Es Es::from_state(EsState state) { return Es(std::move(state)); }

// Makes one child in three stages: recombination, mutation of the steps, then mutation of the
// genes with the new steps, so that selection judges a child together with the steps that produced
// it. Parents are read through the context and results go to the caller's genome and steps, so
// parallel calls need their own generator and outputs. Changing the order of draws changes the
// results for a given seed.
void Es::breed(const BreedContext& context, StreamRng& rng, Genome& genome, Steps& steps) {
    const Real& kind = *context.genome;
    const auto& varying = kind.free_genes();
    const std::uint64_t rho = context.rho;
    const rng::DistinctIndices chosen = rng::sample_distinct(rng, rho, context.parents);
    auto parent = [&](std::uint64_t u) -> std::size_t { return static_cast<std::size_t>(chosen[u]); };

    // Overwrites whatever a recycled buffer held. Genes that cannot vary keep this parent's
    // values, since the loops below visit the varying ones; with rho of 1 this copy is the entire
    // recombination.
    genome = context.population[parent(0)].genome;
    steps = context.population_steps[parent(0)];
    const bool per_gene = context.step_sizes == StepSizes::PerGene;

    if (rho >= 2) {
        if (context.recombination == Recombination::Dominant) {
            for (std::size_t i = 0; i < varying.size(); ++i) {
                // One donor supplies both the gene and its step, so the pair stays matched.
                const std::size_t donor = parent(rng.below(rho));
                genome[varying[i]] = context.population[donor].genome[varying[i]];
                if (per_gene) steps[i] = context.population_steps[donor][i];
            }
            if (!per_gene) steps = context.population_steps[parent(rng.below(rho))];
        } else {
            // Weighting before summing avoids overflow: two genes of 1e308 give 5e307 + 5e307,
            // while their plain sum would be infinite.
            const double w = 1.0 / static_cast<double>(rho);
            for (std::size_t j : varying) {
                double sum = context.population[parent(0)].genome[j] * w;
                for (std::uint64_t k = 1; k < rho; ++k) sum += context.population[parent(k)].genome[j] * w;
                genome[j] = sum;
            }
            // The geometric mean of the chosen parents' steps, from logarithms taken
            // once per generation.
            const std::size_t length = steps.size();
            // The table holds one row of length entries per parent, with 1/rho already multiplied
            // in. For steps 0.1 and 0.4 with rho of 2, the sum is half of log 0.04 and the result
            // 0.2.
            for (std::size_t i = 0; i < length; ++i) {
                double sum = context.log_steps[parent(0) * length + i];
                for (std::uint64_t k = 1; k < rho; ++k) sum += context.log_steps[parent(k) * length + i];
                steps[i] = math::exp(sum);
            }
        }
    }

    const double n = static_cast<double>(varying.size());
    if (per_gene) {
        const double tau = 1.0 / std::sqrt(2.0 * std::sqrt(n));
        // One draw shared by all steps of the child, added to a separate draw per step below. With
        // 4 varying genes the shared part has deviation 0.354 and the separate part 0.5.
        const double global = rng.standard_normal() / std::sqrt(2.0 * n);
        for (double& s : steps) {
            const double z = rng.standard_normal();
            s = clamp_keeping_nan(s * math::exp(z * tau + global), min_step, max_step);
        }
    } else {
        const double z = rng.standard_normal();
        // The exponential factor cannot flip the sign of the step. With 25 varying genes the rate
        // is 0.2, so z = 1 lengthens the step by about 22 percent.
        steps[0] = clamp_keeping_nan(steps[0] * math::exp((1.0 / std::sqrt(n)) * z), min_step, max_step);
    }

    const Bounds& bounds = kind.bounds();
    for (std::size_t i = 0; i < varying.size(); ++i) {
        const std::size_t j = varying[i];
        const double low = bounds[j].low, high = bounds[j].high, width = high - low;
        const double sigma = per_gene ? steps[i] : steps[0];
        const double x = genome[j];
        // Steps are relative to the gene's range: a step of 0.1 on [-5, 5] gives a deviation of 1.
        double y = rng.standard_normal() * (sigma * width) + x;
        // The negated test also catches a NaN y, which folding refuses and reset_gene replaces.
        if (!(low <= y && y <= high)) {
            const std::optional<double> folded = fold_into(y, low, high);
            y = folded ? *folded : reset_gene(x, low, high, rng);
        }
        genome[j] = y;
    }
}

core::Ask<Es::Individual> Es::ask() {
    EsState& s = state_;
    if (!s.ask_pending) {
        s.pending.clear();
        if (s.evaluated) breed_children();
        const std::size_t size = s.evaluated ? s.children.size() : s.population.size();
        for (std::size_t k = 0; k < size; ++k) s.pending.push_back(k);
        s.ask_pending = true;
    }
    const std::vector<Individual>& list = s.evaluated ? s.children : s.population;
    return {list, s.pending};
}

void Es::breed_children() {
    EsState& s = state_;
    log_steps_.clear();
    // These are the conditions under which breed reads the table; in other cases it stays empty.
    if (s.rho >= 2 && s.recombination == Recombination::Intermediate) {
        const double inverse = 1.0 / static_cast<double>(s.rho);
        for (const Steps& steps : s.population_steps)
            for (double step : steps) log_steps_.push_back(math::log(step) * inverse);
    }
    const BreedContext context{s.recombination, s.rho, &s.genome, s.population,
                               s.population_steps, log_steps_, s.parents, s.step_sizes};
    const auto lambda = static_cast<std::size_t>(s.offspring);

    if (!s.parallel_breeding) {
        s.children.clear();
        s.children_steps.clear();
        for (std::size_t k = 0; k < lambda; ++k) {
            Genome genome;
            Steps steps;
            // Buffers left by earlier selections save allocations; their old contents do not
            // matter, because breed assigns both.
            if (!spare_genomes_.empty() && !spare_steps_.empty()) {
                genome = std::move(spare_genomes_.back());
                steps = std::move(spare_steps_.back());
                spare_genomes_.pop_back();
                spare_steps_.pop_back();
            } else if (!spare_genomes_.empty()) {
                spare_genomes_.pop_back();
            } else if (!spare_steps_.empty()) {
                spare_steps_.pop_back();
            }
            breed(context, s.rng, genome, steps);
            s.children.emplace_back(std::move(genome));
            s.children_steps.push_back(std::move(steps));
        }
        return;
    }

    // Child k draws only from its own stream, so the children are the same whatever
    // the number of workers; the main stream is left as it is.
    const StreamRng generation_stream = s.rng.child_stream(breeding_stream).child_stream(s.generation);
    // Sized up front so that each worker writes to its own slot and no container grows during the
    // loop.
    std::vector<Individual> children(lambda);
    std::vector<Steps> children_steps(lambda);
    pool::parallel_for(lambda, [&](std::size_t k) {
        StreamRng rng = generation_stream.child_stream(k);
        breed(context, rng, children[k].genome, children_steps[k]);
    });
    s.children = std::move(children);
    s.children_steps = std::move(children_steps);
}

Status Es::tell(std::span<const Fitness> values) {
    EsState& s = state_;
    if (Status ok = core::open_tell(s.ask_pending, s.pending.size(), values.size(), s.evaluations); !ok) return ok;

    // Read before the flag is set below, since it tells which list the values belong to.
    const bool children_told = s.evaluated;
    if (children_told) {
        // Counted before track_best so that an improvement is recorded under the generation that
        // brought it. Evaluating the parents does not count as a generation.
        ++s.generation;
    } else {
        // Newly evaluated parents start a fresh record, so a best value from before a
        // re-evaluation does not compete with the new ones.
        s.best.reset();
        for (Individual& member : s.discarded) spare_genomes_.push_back(std::move(member.genome));
        s.discarded.clear();
    }
    std::vector<Individual>& told = children_told ? s.children : s.population;
    for (std::size_t k = 0; k < values.size(); ++k) told[k].fitness = values[k];
    // Has to precede select, which moves the genomes out of the children.
    if (population::track_best<Genome>(told, s.best, s.minimize)) s.last_improvement = s.generation;

    if (children_told) select();
    s.evaluated = true;
    return {};
}

// Replaces the parents by the mu best candidates, best first, and empties the children. Losing
// children stay whole in discarded until a later tell recycles their genomes.
void Es::select() {
    EsState& s = state_;
    for (Individual& member : s.discarded) spare_genomes_.push_back(std::move(member.genome));
    s.discarded.clear();

    // Candidates: the children in order, then with plus selection the parents; a
    // stable sort keeps children ahead of parents of equal rank.
    struct Candidate {
        std::size_t index;
        // Says which list index points into: the population if true, the children if false.
        bool parent;
    };
    std::vector<Candidate> candidates;
    const bool plus = s.selection == EsSelection::Plus;
    candidates.reserve(s.children.size() + (plus ? s.population.size() : 0));
    for (std::size_t k = 0; k < s.children.size(); ++k) candidates.push_back({k, false});
    if (plus)
        for (std::size_t k = 0; k < s.population.size(); ++k) candidates.push_back({k, true});
    auto fitness_of = [&](const Candidate& c) -> const std::optional<Fitness>& {
        return c.parent ? s.population[c.index].fitness : s.children[c.index].fitness;
    };
    // Sorts small index records rather than individuals; the comparison reads fitness in place, so
    // nothing may be moved out before the sort ends.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return population::compare(fitness_of(a), fitness_of(b), s.minimize) < 0;
    });

    std::vector<Individual> parents;
    std::vector<Steps> parents_steps;
    const auto mu = static_cast<std::size_t>(s.parents);
    parents.reserve(mu);
    parents_steps.reserve(mu);
    for (std::size_t r = 0; r < candidates.size(); ++r) {
        const Candidate& c = candidates[r];
        Individual& member = c.parent ? s.population[c.index] : s.children[c.index];
        Steps& steps = c.parent ? s.population_steps[c.index] : s.children_steps[c.index];
        if (r < mu) {
            // A surviving parent ages by one selection; a child that becomes a parent does not.
            if (c.parent) member.grow_older();
            parents.push_back(std::move(member));
            parents_steps.push_back(std::move(steps));
            continue;
        }
        spare_steps_.push_back(std::move(steps));
        if (c.parent) spare_genomes_.push_back(std::move(member.genome));
        else s.discarded.push_back(std::move(member));
    }
    // With comma selection the old parents were not candidates, so the loop above did not recycle
    // them.
    if (!plus) {
        for (Individual& member : s.population) spare_genomes_.push_back(std::move(member.genome));
        for (Steps& steps : s.population_steps) spare_steps_.push_back(std::move(steps));
    }
    s.population = std::move(parents);
    s.population_steps = std::move(parents_steps);
    s.children.clear();
    s.children_steps.clear();

    // One generation uses at most lambda spares of each kind. Parallel breeding takes none, so
    // without this cut the lists would keep growing.
    const auto cap = static_cast<std::size_t>(s.offspring);
    if (spare_genomes_.size() > cap) spare_genomes_.resize(cap);
    if (spare_steps_.size() > cap) spare_steps_.resize(cap);
}

// Makes the next ask list the current parents again, without breeding. Refused while an ask is
// open, because flipping the flag then would assign the awaited values to the wrong list.
Status Es::reevaluate() {
    if (state_.ask_pending) return fail(Error::reevaluation_out_of_turn());
    state_.evaluated = false;
    return {};
}

}  // namespace quorlane::algorithm::es
