/*
 * Runs a simplex search as an ask/tell state machine. ask() turns the current operation into
 * points to evaluate. tell() stores their values and either finishes the step or picks the next
 * operation, which waits in the state for the next ask. Between steps the simplex is kept sorted
 * from best to worst, and the centroid, the decisions and the size measure all rely on that order.
 * A small enough simplex triggers a restart from a random point while restarts remain.
 */
#include "algorithm/nelder_mead/nelder_mead.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "population.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::nelder_mead {
namespace {

bool finite(double v) { return std::isfinite(v); }

// Reflected once at the bound it crosses, then held within the bound; NaN goes low.
double into_bound(double t, double low, double high) {
    // With bounds 0 and 1, 1.2 folds back to 0.8, while 2.5 folds to -0.5 and is then held at 0.
    // When both bounds are equal, the result is exactly that bound, so rounding in the centroid
    // cannot move such a gene.
    if (t > high) t = high - (t - high);
    else if (t < low) t = low + (low - t);
    if (t != t) return low;
    return t < low ? low : (t > high ? high : t);
}

// Only clamped: a NaN stays NaN, and the shrink keeps it so.
double clamped(double t, double low, double high) {
    if (t != t) return t;
    return t < low ? low : (t > high ? high : t);
}

}  // namespace

Result<NelderMead> NelderMead::create(NelderMeadSettings s) {
    const std::size_t n = s.real.free_genes().size();
    if (n == 0) return fail(Error::invalid_setting("real", "Nelder-Mead needs a gene with more than one value"));
    if (s.coefficients.kind == NelderMeadCoefficients::Kind::Custom) {
        const NelderMeadCoefficients& c = s.coefficients;
        // Every comparison is false for NaN, so a NaN coefficient is refused. Reflection needs no
        // finite check of its own, because it must lie below a finite expansion.
        const bool ok = c.reflection > 0.0 && finite(c.expansion) && c.expansion > 1.0 && c.expansion > c.reflection &&
                        c.contraction > 0.0 && c.contraction < 1.0 && c.shrink > 0.0 && c.shrink < 1.0;
        if (!ok)
            return fail(Error::invalid_setting(
                "coefficients",
                fmt::format("need reflection > 0, finite expansion > 1 and > reflection, and contraction and shrink "
                            "between 0 and 1 (exclusive); got {}, {}, {} and {}",
                            float_display(c.reflection), float_display(c.expansion), float_display(c.contraction),
                            float_display(c.shrink))));
    }
    if (Status ok = settings::check_restart_times(s.restarts); !ok) return fail(std::move(ok).error());
    const double step = s.initial_step.value;
    if (Status ok = s.initial_step.absolute ? settings::check_positive_finite("initial_step_absolute", step)
                                            : settings::check_above_0_at_most_1("initial_step", step);
        !ok)
        return fail(std::move(ok).error());
    // Written as a negated range so that NaN fails too. A fresh simplex whose steps all fit
    // measures about 1 in simplex_size(), so a tolerance of 1 or more could count it as converged
    // at once.
    if (!(s.tolerance > 0.0 && s.tolerance < 1.0))
        return fail(Error::invalid_setting(
            "tolerance", fmt::format("must be greater than 0 and smaller than 1, got {}", float_display(s.tolerance))));
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());
    require_allocatable(n + 1, s.real.len());

    // A drawn seed is kept in the state like a given one, so seed() can report it and the run can
    // be repeated.
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    return NelderMead(std::move(s), seed);
}

// Takes the state as it stands and draws nothing. The unsaved centroid may start empty because
// ask() works it out before each use.
NelderMead NelderMead::from_state(NelderMeadState state) { return NelderMead(std::move(state)); }

NelderMead::NelderMead(NelderMeadSettings s, std::uint64_t seed) {
    state_.real = std::move(s.real);
    state_.free_genes = state_.real.free_genes();
    state_.coefficients = s.coefficients;
    state_.tolerance = s.tolerance;
    state_.restarts = s.restarts;
    state_.speculative = s.speculative;
    state_.minimize = s.minimize;
    state_.seed = seed;
    state_.rng = StreamRng::seed_from_u64(seed);
    const std::size_t n = state_.free_genes.size();
    const auto dn = static_cast<double>(n);
    switch (state_.coefficients.kind) {
    case NelderMeadCoefficients::Kind::Adaptive:
        // With one free gene the formulas would give a shrink of 0, collapsing the simplex onto
        // its best vertex, so the defaults 1, 2, 0.5 and 0.5 stay. Two genes give those same
        // values; four give expansion 1.5, contraction 0.625 and shrink 0.75.
        if (n >= 2) {
            state_.expansion = 1.0 + 2.0 / dn;
            state_.contraction = 0.75 - 1.0 / (2.0 * dn);
            state_.shrink = 1.0 - 1.0 / dn;
        }
        break;
    case NelderMeadCoefficients::Kind::Standard: break;
    case NelderMeadCoefficients::Kind::Custom:
        state_.reflection = state_.coefficients.reflection;
        state_.expansion = state_.coefficients.expansion;
        state_.contraction = state_.coefficients.contraction;
        state_.shrink = state_.coefficients.shrink;
        break;
    }
    // A relative step scales with the gene's range: 0.1 on -5 to 5 is a step of 1. The steps are
    // kept after the build because restarts reuse them and simplex_size() measures in them.
    state_.step_sizes.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Bound& b = state_.real.bounds()[state_.free_genes[k]];
        state_.step_sizes[k] = s.initial_step.absolute ? s.initial_step.value : (b.high - b.low) * s.initial_step.value;
    }
    // The generator is drawn from here only when no start is given, so a given start leaves its
    // first draws to the restarts.
    const Genome start = s.initial_genome ? std::move(*s.initial_genome) : state_.real.random_genome(state_.rng);
    build_simplex(start);
}

// Vertex k + 1 moves free gene k by its step: up when that stays within the bound,
// else down, else to the farther bound.
void NelderMead::build_simplex(const Genome& start) {
    const std::size_t n = state_.free_genes.size();
    state_.simplex.assign(n + 1, Individual(start));
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t g = state_.free_genes[k];
        const Bound& b = state_.real.bounds()[g];
        const double x = start[g], s = state_.step_sizes[k];
        double& v = state_.simplex[k + 1].genome[g];
        // With bounds 0 and 1, x = 0.95 and a step of 0.1 go down to 0.85. For x = 0.3 and a step
        // of 0.8 neither side fits, and the vertex goes to 1, the farther bound; a tie also goes
        // high.
        if (x + s <= b.high) v = x + s;
        else if (x - s >= b.low) v = x - s;
        else v = x - b.low <= b.high - x ? b.high : b.low;
    }
}

// Strict: false for equal points, which the sort and the tie rules in decide() depend on.
bool NelderMead::better(const Individual& a, const Individual& b) const {
    return population::compare(a, b, state_.minimize) < 0;
}

// Puts the best vertex at index 0 and the worst at the back. The sort is stable, so equal vertices
// keep their order and a run stays repeatable.
void NelderMead::sort_simplex() {
    std::stable_sort(state_.simplex.begin(), state_.simplex.end(),
                     [this](const Individual& a, const Individual& b) { return better(a, b); });
}

// Each term is divided before it is added, over all genes, leaving out the worst.
void NelderMead::centroid() {
    const std::size_t n = state_.free_genes.size(), len = state_.real.len();
    const auto dn = static_cast<double>(n);
    centroid_.assign(len, 0.0);
    // Stopping at n leaves out the last of the n + 1 vertices, which is the worst only while the
    // simplex is sorted. Dividing first keeps the sum from overflowing on very large genes.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < len; ++j) centroid_[j] += state_.simplex[i].genome[j] / dn;
}

double NelderMead::trial_coordinate(std::size_t j, double t) const {
    const Bound& b = state_.real.bounds()[j];
    return into_bound(t, b.low, b.high);
}

// Appends c + k·(c − w) with the centroid c and the worst vertex w.
void NelderMead::push_trial(double k) {
    // With c = 2 and w = 0, k = 1 gives 4, k = 2 gives 6, k = 0.5 gives 3 and k = -0.5 gives 1, on
    // the worst vertex's side. centroid() must have run on the current simplex.
    const std::size_t len = state_.real.len();
    const Genome& w = state_.simplex.back().genome;
    Genome point(len);
    for (std::size_t j = 0; j < len; ++j) {
        const double c = centroid_[j];
        point[j] = trial_coordinate(j, c + k * (c - w[j]));
    }
    state_.trials.emplace_back(std::move(point));
}

core::Ask<NelderMeadIndividual> NelderMead::ask() {
    const auto all = [this](std::size_t count) {
        state_.pending.resize(count);
        for (std::size_t i = 0; i < count; ++i) state_.pending[i] = i;
    };
    // A second ask before the tell skips this block and hands out the same points, without drawing
    // or counting a restart again.
    if (!state_.asked) {
        state_.pending.clear();
        const std::size_t n = state_.free_genes.size();
        if (state_.reevaluating) {
            all(n + 1);
        } else {
            switch (state_.operation) {
            case NelderMeadOperation::EvaluateSimplex:
                // The constructor has already built the first simplex. Coming here once
                // initialised means a restart, which needs a new one.
                if (state_.initialised) {
                    ++state_.restart_count;
                    build_simplex(state_.real.random_genome(state_.rng));
                    state_.converged = false;
                    state_.trials.clear();
                }
                all(n + 1);
                break;
            case NelderMeadOperation::Reflect:
                centroid();
                state_.trials.clear();
                push_trial(state_.reflection);
                // All four candidates are evaluated at once. Their order, reflection, expansion,
                // outside and inside contraction, must match the positions used in decide().
                if (state_.speculative) {
                    push_trial(state_.reflection * state_.expansion);
                    push_trial(state_.reflection * state_.contraction);
                    push_trial(-state_.contraction);
                }
                all(state_.trials.size());
                break;
            case NelderMeadOperation::Expand:
            case NelderMeadOperation::ContractOutside:
            case NelderMeadOperation::ContractInside: {
                centroid();
                // Keeps the reflected point, with its value, at index 0 for decide() to compare
                // against. The new trial lands at index 1 and is the only one pending.
                state_.trials.resize(1);
                const NelderMeadOperation op = state_.operation;
                const double k = op == NelderMeadOperation::Expand            ? state_.reflection * state_.expansion
                                 : op == NelderMeadOperation::ContractOutside ? state_.reflection * state_.contraction
                                                                              : -state_.contraction;
                push_trial(k);
                state_.pending.assign(1, 1);
                break;
            }
            case NelderMeadOperation::Shrink: {
                // Each vertex but the best moves towards the best: with shrink 0.5, a gene at 6
                // and a best of 2 give 4. Trial v - 1 comes from vertex v, and tell() puts it back
                // in that place.
                state_.trials.clear();
                const Genome& b = state_.simplex[0].genome;
                for (std::size_t v = 1; v <= n; ++v) {
                    Genome point = state_.simplex[v].genome;
                    for (std::size_t j = 0; j < point.size(); ++j) {
                        const Bound& bound = state_.real.bounds()[j];
                        point[j] = clamped(b[j] + state_.shrink * (point[j] - b[j]), bound.low, bound.high);
                    }
                    state_.trials.emplace_back(std::move(point));
                }
                all(n);
                break;
            }
            }
        }
        state_.asked = true;
    }
    // The pending indices refer to whichever list is chosen here, and tell() must store the values
    // into the same one.
    const bool on_simplex = state_.reevaluating || state_.operation == NelderMeadOperation::EvaluateSimplex;
    return {on_simplex ? std::span<const Individual>(state_.simplex) : std::span<const Individual>(state_.trials),
            state_.pending};
}

Status NelderMead::request_reevaluation() {
    if (state_.asked) return fail(Error::reevaluation_out_of_turn());
    // Before the first evaluation the flag stays off, since the next ask evaluates the whole
    // simplex anyway.
    state_.reevaluating = state_.initialised;
    return {};
}

void NelderMead::offer(const Individual& point) {
    // The current generation is recorded, so tell() has to advance the counter before offering
    // points.
    if (population::offer_best(state_.best, point, state_.minimize)) state_.last_improvement = state_.generation;
}

void NelderMead::retire_trials() {
    // tell() empties discarded first, so the list holds just the trials dropped by the latest
    // ordinary tell.
    for (Individual& trial : state_.trials) state_.discarded.push_back(std::move(trial));
    state_.trials.clear();
}

// Needs a sorted simplex and must run after the operation is set to Reflect, because a restart
// overrides that choice. With restarts = 2, counts 0 and 1 lead to a restart; at 2 the operation
// stays Reflect and converged() reports true.
void NelderMead::convergence_test() {
    state_.converged = simplex_size() <= state_.tolerance;
    if (state_.converged && state_.restarts && state_.restart_count < *state_.restarts)
        state_.operation = NelderMeadOperation::EvaluateSimplex;
}

// The trial goes after every vertex that is not worse than it: after its equals,
// before every NaN.
void NelderMead::accept(std::size_t trial) {
    // The accepted trial is taken out before the rest are retired, so it does not also show up in
    // discarded. The worst vertex then makes way for it, keeping n + 1 vertices.
    Individual chosen = std::move(state_.trials[trial]);
    state_.trials.erase(state_.trials.begin() + static_cast<std::ptrdiff_t>(trial));
    retire_trials();
    state_.simplex.pop_back();
    const auto at = std::upper_bound(state_.simplex.begin(), state_.simplex.end(), chosen,
                                     [this](const Individual& x, const Individual& v) { return better(x, v); });
    state_.simplex.insert(at, std::move(chosen));
    ++state_.iterations;
    state_.operation = NelderMeadOperation::Reflect;
    convergence_test();
}

// Judges the reflected point against the best, second worst and worst vertices. When minimising
// with values 1, 4 and 6, a reflection of 0.5 leads to an expansion, 2 is accepted, 5 is
// contracted outside and 6 inside. accept() changes both lists and leaves the references here
// stale, so each call is followed by a return.
void NelderMead::decide() {
    const std::size_t n = state_.free_genes.size();
    const Individual& b = state_.simplex[0];
    // With one free gene this is the best vertex itself, so a reflection that fails to beat the
    // best always goes on to a contraction.
    const Individual& s = state_.simplex[n - 1];
    const Individual& w = state_.simplex[n];
    const Individual& r = state_.trials[0];
    const auto nan_value = [](const Individual& x) { return !x.fitness || x.fitness->is_invalid(); };

    NelderMeadOperation chosen;
    std::size_t position;
    if (nan_value(r)) {
        chosen = NelderMeadOperation::ContractInside;
        position = 3;
    } else if (nan_value(b) || better(r, b)) {
        chosen = NelderMeadOperation::Expand;
        position = 1;
    } else if (nan_value(s) || better(r, s)) {
        accept(0);
        return;
    } else if (nan_value(w) || better(r, w)) {
        chosen = NelderMeadOperation::ContractOutside;
        position = 2;
    } else {
        chosen = NelderMeadOperation::ContractInside;
        position = 3;
    }
    // Without speculation the second trial does not exist yet after a reflection, so the choice is
    // stored for the next ask. Once that trial is told, this method runs again on the same simplex
    // and reflection, reaches the same choice and goes on below.
    const std::size_t at = state_.speculative ? position : 1;
    if (at >= state_.trials.size() || !state_.trials[at].fitness) {
        state_.operation = chosen;
        return;
    }
    const Individual& p = state_.trials[at];
    bool take = false;
    switch (chosen) {
    case NelderMeadOperation::Expand:
        // The expansion must beat the reflection; on a tie or a NaN the reflected point is taken.
        accept(!nan_value(p) && better(p, r) ? at : 0);
        return;
    // A tie with the reflected point is good enough here, whereas an inside contraction must beat
    // the worst vertex unless that one is NaN.
    case NelderMeadOperation::ContractOutside: take = !nan_value(p) && !better(r, p); break;
    default: take = !nan_value(p) && (nan_value(w) || better(p, w)); break;
    }
    if (take) {
        accept(at);
        return;
    }
    // The step is not finished yet: iterations goes up only once the shrunken vertices have been
    // told.
    retire_trials();
    state_.operation = NelderMeadOperation::Shrink;
}

Status NelderMead::tell(std::span<const Fitness> values) {
    if (Status ok = core::open_tell(state_.asked, state_.pending.size(), values.size(), state_.evaluations); !ok)
        return ok;
    state_.discarded.clear();
    const std::size_t n = state_.free_genes.size();

    if (state_.reevaluating) {
        for (std::size_t i = 0; i < values.size(); ++i) state_.simplex[state_.pending[i]].fitness = values[i];
        sort_simplex();
        // Replaced rather than offered, because an older best rests on a value from before the
        // reevaluation.
        state_.best = state_.simplex[0];
        state_.last_improvement = state_.generation;
        // Trials are dropped because the new values may change which vertex is worst. A restart
        // that was already due stays due.
        state_.trials.clear();
        if (state_.operation != NelderMeadOperation::EvaluateSimplex) state_.operation = NelderMeadOperation::Reflect;
        state_.reevaluating = false;
        return {};
    }
    // The first simplex counts as generation 0, and a reevaluation has returned before this line.
    if (state_.initialised) ++state_.generation;

    if (state_.operation == NelderMeadOperation::EvaluateSimplex) {
        for (std::size_t i = 0; i < values.size(); ++i) state_.simplex[state_.pending[i]].fitness = values[i];
        state_.initialised = true;
        // Offering, unlike replacing, lets a better point from before a restart survive.
        for (const Individual& vertex : state_.simplex) offer(vertex);
        sort_simplex();
        state_.operation = NelderMeadOperation::Reflect;
        convergence_test();
        return {};
    }
    for (std::size_t i = 0; i < values.size(); ++i) state_.trials[state_.pending[i]].fitness = values[i];
    // Goes through the pending trials only, so a reflected point kept from an earlier tell is not
    // offered twice.
    for (const std::uint64_t i : state_.pending) offer(state_.trials[i]);
    if (state_.operation == NelderMeadOperation::Shrink) {
        QUORLANE_ENSURE(state_.trials.size() == n, "a shrink replaces every vertex but the best");
        // The best vertex stays at index 0 with the value it already has; the shifted index undoes
        // the one used when the trials were built.
        for (std::size_t v = 0; v < n; ++v) state_.simplex[v + 1] = std::move(state_.trials[v]);
        state_.trials.clear();
        sort_simplex();
        ++state_.iterations;
        state_.operation = NelderMeadOperation::Reflect;
        convergence_test();
        return {};
    }
    decide();
    return {};
}

double NelderMead::simplex_size() const {
    if (state_.simplex.size() < 2) return 0.0;
    const Genome& b = state_.simplex[0].genome;
    double size = 0.0;
    const std::size_t k_end = std::min(state_.free_genes.size(), state_.step_sizes.size());
    for (std::size_t v = 1; v < state_.simplex.size(); ++v)
        for (std::size_t k = 0; k < k_end; ++k) {
            const std::size_t g = state_.free_genes[k];
            // The largest term counts, not a sum: differences of 0.2 and 0.3 with steps 1 and 0.5
            // give 0.2 and 0.6, so the size is 0.6.
            const double term = std::abs(state_.simplex[v].genome[g] - b[g]) / state_.step_sizes[k];
            if (term == term && term > size) size = term;
        }
    return size;
}

}  // namespace quorlane::algorithm::nelder_mead
