/*
 * Runs Bayesian optimisation as an ask/tell loop over real or integer genomes. `create` checks the
 * settings and draws the initial design, which the first `ask` hands out; later asks go through
 * `model_step`, which fits Gaussian processes to the evaluations and picks genomes by acquisition,
 * or through `random_batch` when no model can be had. Each ask must be answered by a tell, which
 * appends the results to `state_.evaluated` for the next fit. Random draws come from streams keyed
 * by seed, purpose and iteration, so a batch doesn't depend on how many numbers earlier steps
 * used. `surrogate_` keeps the fitted models for `acquisition_at` and `feasibility_at`.
 */
#include "algorithm/bo/bo.hpp"

#include <algorithm>
#include <compare>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "algorithm/bo/gp_fit.hpp"
#include "algorithm/bo/space.hpp"
#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "core/tell.hpp"
#include "math/portable.hpp"
#include "pool.hpp"
#include "population.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::bo {
namespace {

// Largest lattice that `random_new_point` will list in full once its random draws have failed.
constexpr std::uint64_t size_limit = 16777216;  // 2^24
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Error setting(const char* name, std::string reason) { return Error::invalid_setting(name, std::move(reason)); }

// The refusal of the upper confidence bound once the fitness function gives m > 0
// constraints, whichever of the two is set last.
Error confidence_bound_with_constraints(std::uint64_t m) {
    return setting("acquisition",
                   fmt::format("the fitness function gives {} constraints, and Bayesian optimization with constraints "
                               "weighs the expected improvement (or its logarithm, or the probability of improvement) "
                               "by the probability of feasibility: the upper confidence bound can't be weighed so",
                               m));
}

Status count_in_range(const char* name, std::uint64_t n) { return settings::check_1_to_2_24_got_0(name, n); }

// The same length and the same bits in every gene (so 0.0 and -0.0 differ).
template <class T>
bool same_genome(std::span<const T> a, std::span<const T> b) {
    // The emptiness test comes first because the data pointer of an empty span may be null, which
    // memcmp must not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
bool listed(std::span<const T> genome, std::span<const std::vector<T>> list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::vector<T>& g) { return same_genome(genome, std::span<const T>(g)); });
}

std::string genome_text(std::span<const double> genes) { return reals_text(genes); }

std::string genome_text(std::span<const std::int64_t> genes) {
    return fmt::format("Integers {{ genes: [{}] }}", fmt::join(genes, ", "));
}

// a · b, or std::bad_alloc when that many doubles cannot exist.
std::size_t checked_product(std::size_t a, std::size_t b) {
    // Tests by division, since the product itself could wrap around to a small size; a = 0 is let
    // through first to avoid dividing by zero.
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / sizeof(double) / a) throw std::bad_alloc();
    return a * b;
}

// `first` names the purpose: 1 for the objective's fit, 2 for proposals, 4 for constraint fits,
// while 0 (the design) and 3 (random points) are derived in place. `second` is the iteration. A
// new purpose needs its own number, or it would repeat another's draws.
StreamRng stream(std::uint64_t seed, std::uint64_t first, std::uint64_t second) {
    return StreamRng::seed_from_u64(seed).child_stream(first).child_stream(second);
}

// Indices ordered by value, highest first; NaN counts as −∞ and ties keep index order.
std::vector<std::size_t> order_descending(std::span<const double> values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto key = [&](std::size_t i) {
        const double v = values[i];
        // Only a NaN differs from itself. Left as it is, a positive NaN would rank above infinity
        // in `strong_order` and come first; mapped, the values 1, NaN, 3 give the order 2, 0, 1.
        return v != v ? -std::numeric_limits<double>::infinity() : v;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::strong_order(key(a), key(b)) > 0;
    });
    return order;
}

}  // namespace

template <class G>
Status Bo<G>::check_batch(std::uint64_t batch) { return count_in_range("batch", batch); }

// The checks return at the first refusal, and the design is drawn only after they pass. It holds
// the given genomes first, then generated ones up to n.
template <class G>
Result<Bo<G>> Bo<G>::create(BoSettings<G> s) {
    using Gene = typename Genome::value_type;
    constexpr bool integer = std::is_same_v<G, Integer>;
    const model::UnitCube cube = model::UnitCube::create(s.representation.bounds());
    const std::size_t d = cube.dimension();
    if (d == 0) return fail(setting("representation", "Bayesian optimization needs a gene with more than one value"));
    // By default two points per free dimension plus two: 8 for d = 3.
    std::uint64_t n = s.initial_points.value_or(2 * static_cast<std::uint64_t>(d) + 2);
    if (Status ok = count_in_range("initial_points", n); !ok) return fail(ok.error());
    if constexpr (integer) {
        const std::optional<std::uint64_t> size = space::lattice_size(s.representation.bounds());
        // A lattice without a size counts as unlimited. An explicit count above the size is
        // refused, while the default is trimmed to fit: a 2 × 2 lattice has d = 2 and a default of
        // 6, cut to 4.
        const std::uint64_t points = size.value_or(std::numeric_limits<std::uint64_t>::max());
        if (s.initial_points && points < n)
            return fail(setting("initial_points", fmt::format("at most the {} points of the lattice, got {}", points, n)));
        n = std::min(n, points);
    }
    const std::uint64_t k = s.initial_genomes.size();
    if (k > n)
        return fail(setting("initial_genomes", fmt::format("at most the initial points, {}, got {}", n, k)));
    for (std::size_t j = 0; j < s.initial_genomes.size(); ++j) {
        if (Status ok = s.representation.check(s.initial_genomes[j]); !ok) return fail(ok.error());
        // Each genome is compared with those before it, so the message names the later of the two.
        for (std::size_t i = 0; i < j; ++i)
            if (same_genome<Gene>(s.initial_genomes[i], s.initial_genomes[j]))
                return fail(setting("initial_genomes", fmt::format("genome {} is given twice: {}", j,
                                                                   genome_text(s.initial_genomes[j]))));
    }
    if (Status ok = Acquisition::check(s.acquisition); !ok) return fail(ok.error());
    if (Status ok = model::NoiseConfig::check(s.noise); !ok) return fail(ok.error());
    if (Status ok = count_in_range("raw_samples", s.raw_samples); !ok) return fail(ok.error());
    // The starts are the best of the ranked raw samples, so there can't be more of them than
    // samples.
    if (s.acquisition_starts == 0 || s.acquisition_starts > s.raw_samples)
        return fail(setting("acquisition_starts", fmt::format("must be at least 1 and at most the raw samples, {}, got {}",
                                                              s.raw_samples, s.acquisition_starts)));
    if (Status ok = count_in_range("hyperparameter_starts", s.hyperparameter_starts); !ok) return fail(ok.error());
    if (Status ok = check_batch(s.batch); !ok) return fail(ok.error());
    // A drawn seed is stored like a given one, so that the later streams all derive from the same
    // number.
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();

    // `s.initial_genomes` is emptied here; its size was saved in `k` beforehand.
    std::vector<Genome> design = std::move(s.initial_genomes);
    if (n > k) {
        StreamRng rng = StreamRng::seed_from_u64(seed).child_stream(0);
        Result<std::vector<Genome>> generated = [&] {
            if constexpr (integer) return space::latin_hypercube(s.representation.bounds(), n - k, rng);
            else return s.representation.latin_hypercube(n - k, rng);
        }();
        if (!generated) return fail(generated.error());
        design.reserve(n);
        for (Genome& genome : *generated) {
            // A search space with very few representable points may not hold n distinct
            // ones: the replacement draws are capped rather than endless.
            std::uint64_t draws = 0;
            // A generated genome may coincide with a given one or with one already accepted, so it
            // is compared with the whole design so far. The draw count starts afresh for each
            // genome.
            while (listed<Gene>(genome, design)) {
                if (++draws > fallback_draw_limit)
                    return fail(setting("initial_points",
                                        fmt::format("the search space has fewer than {} distinct points", n)));
                genome = s.representation.random_genome(rng);
            }
            design.push_back(std::move(genome));
        }
    }
    return Bo(std::move(s), n, seed, std::move(design));
}

// `cube_` is built from `state_.representation`, because `s.representation` has been moved from by
// then; `state_` must therefore be initialised before `cube_`.
template <class G>
Bo<G>::Bo(BoSettings<G> s, std::uint64_t initial_points, std::uint64_t seed, std::vector<Genome> design)
    : state_{.representation = std::move(s.representation),
             .initial_points = initial_points,
             .acquisition = s.acquisition,
             .kernel = s.kernel,
             .noise = s.noise,
             .output = s.output,
             .raw_samples = s.raw_samples,
             .acquisition_starts = s.acquisition_starts,
             .hyperparameter_starts = s.hyperparameter_starts,
             .batch = s.batch,
             .fantasy = s.fantasy,
             .minimize = s.minimize,
             .seed = seed,
             .design = std::move(design)},
      cube_(model::UnitCube::create(state_.representation.bounds())) {}

template <class G>
Status Bo<G>::set_provides(const Provides& provides) {
    const std::uint64_t m = provides.constraints;
    if (m > 0 && state_.acquisition.kind == Acquisition::Kind::UpperConfidenceBound)
        return fail(confidence_bound_with_constraints(m));
    // Stored constraint values lie in rows of m, so once there are evaluations the count can't
    // change. An unset count reads as 0.
    if (!state_.evaluated.empty()) {
        const std::uint64_t c = state_.constraint_count.value_or(0);
        if (m != c)
            return fail(setting("fitness", fmt::format("the fitness function gives {} constraints, and the evaluations "
                                                       "so far have {}",
                                                       m, c)));
    }
    state_.constraint_count = m;
    // New entries start without hyperparameters, so their first fit has no warm start; with an
    // unchanged count the existing ones are kept.
    state_.constraint_hyperparameters.resize(m);
    return {};
}

// The checks precede the assignment, so a refused rule leaves the old one in force. A batch
// already asked stays as it is, but `acquisition_at` uses the new rule at once.
template <class G>
Status Bo<G>::set_acquisition(const Acquisition& acquisition) {
    if (Status ok = Acquisition::check(acquisition); !ok) return ok;
    const std::uint64_t m = state_.constraint_count.value_or(0);
    if (m > 0 && acquisition.kind == Acquisition::Kind::UpperConfidenceBound)
        return fail(confidence_bound_with_constraints(m));
    state_.acquisition = acquisition;
    return {};
}

// A batch already asked keeps its size, since `ask` returns the stored candidates until they are
// told.
template <class G>
Status Bo<G>::set_batch(std::uint64_t batch) {
    if (Status ok = check_batch(batch); !ok) return ok;
    state_.batch = batch;
    return {};
}

template <class G>
Status Bo<G>::request_reevaluation() {
    // Between ask and tell the candidates are already handed out, and the flag would make
    // `tell_with` write their values over older evaluations. With nothing evaluated the request
    // succeeds and does nothing.
    if (state_.asked) return fail(Error::reevaluation_out_of_turn());
    if (!state_.evaluated.empty()) state_.reevaluation_pending = true;
    return {};
}

// `chosen` holds the genomes picked earlier for the same batch, which are not in `evaluated` yet;
// without it one batch could repeat a point.
template <class G>
bool Bo<G>::is_new(const Genome& genome, std::span<const Genome> chosen) const {
    using Gene = typename Genome::value_type;
    for (const Individual& e : state_.evaluated)
        if (same_genome<Gene>(genome, e.genome)) return false;
    return !listed<Gene>(genome, chosen);
}

template <class G>
std::vector<double> Bo<G>::to_unit(const Genome& genome) const {
    std::vector<double> unit(cube_.dimension());
    if constexpr (std::is_same_v<G, Integer>) {
        // The cube takes real genes, so integer ones are widened first.
        const std::vector<double> genes(genome.begin(), genome.end());
        cube_.to_unit(genes, unit);
    } else {
        cube_.to_unit(genome, unit);
    }
    return unit;
}

template <class G>
bool Bo<G>::space_exhausted() const {
    if constexpr (std::is_same_v<G, Integer>) {
        // A pending re-evaluation still has genomes to hand out, even on a fully explored lattice.
        if (state_.reevaluation_pending) return false;
        const std::optional<std::uint64_t> size = space::lattice_size(state_.representation.bounds());
        // Comparing counts is enough as long as the evaluated genomes are distinct, which the
        // duplicate checks in `create` and the `is_new` tests maintain.
        return size && state_.evaluated.size() >= *size;
    } else {
        return false;
    }
}

// `a` is the iteration and `b` the position in the batch; `avoid` lists the genomes already picked
// for it. Nothing is returned when no new point is found.
template <class G>
std::optional<typename Bo<G>::Genome> Bo<G>::random_new_point(std::uint64_t a, std::uint64_t b,
                                                              std::span<const Genome> avoid) const {
    StreamRng rng = StreamRng::seed_from_u64(state_.seed).child_stream(3).child_stream(a);
    // Position 0 draws from the iteration's own stream and later positions from its children, so
    // positions don't share their draws.
    if (b != 0) rng = rng.child_stream(b);
    if constexpr (std::is_same_v<G, Integer>) {
        // Random draws are cheap while much of the lattice is free. When 1000 of them hit known
        // points, the lattice is listed and its first unused point taken.
        for (int draw = 0; draw < 1000; ++draw) {
            Genome point = state_.representation.random_genome(rng);
            if (is_new(point, avoid)) return point;
        }
        const std::optional<std::uint64_t> size = space::lattice_size(state_.representation.bounds());
        // With 16 lattice points, 14 evaluated and 2 in `avoid`, nothing is left and the listing
        // is skipped. The dereference of `grid` below relies on the test against `size_limit`
        // here.
        if (!size || *size > size_limit || *size <= state_.evaluated.size() + avoid.size()) return std::nullopt;
        const auto grid = space::lattice(state_.representation.bounds(), size_limit);
        for (const Genome& point : *grid)
            if (is_new(point, avoid)) return point;
        return std::nullopt;
    } else {
        // Only a space of very few representable points runs out; the draws are capped
        // so that such a space ends the search instead of hanging it.
        for (std::uint64_t draw = 0; draw < fallback_draw_limit; ++draw) {
            Genome point = state_.representation.random_genome(rng);
            if (is_new(point, avoid)) return point;
        }
        return std::nullopt;
    }
}

// Asking again before the tell returns the same candidates, because the batch is built only while
// `asked` is false.
template <class G>
core::Ask<typename Bo<G>::Individual> Bo<G>::ask() {
    if (!state_.asked) {
        state_.candidates.clear();
        if (state_.reevaluation_pending) {
            // The evaluated individuals go out in their stored order, and `tell_with` writes the
            // new values back by position.
            state_.candidates = state_.evaluated;
        } else if (state_.evaluated.empty()) {
            for (const Genome& g : state_.design) state_.candidates.emplace_back(g);
        } else {
            std::vector<Genome> batch;
            // When `model_step` returns false it has put nothing in `batch`, so the random batch
            // starts empty.
            if (!model_step(batch)) random_batch(batch);
            for (Genome& g : batch) state_.candidates.emplace_back(std::move(g));
            // An empty batch means that neither the models nor the random draws found a genome
            // that is new.
            if (state_.candidates.empty()) exhausted_ = true;
        }
        state_.asked_indices.resize(state_.candidates.size());
        // The indices run from 0 to the last candidate, so the whole batch is marked for
        // evaluation.
        std::iota(state_.asked_indices.begin(), state_.asked_indices.end(), std::uint64_t{0});
        state_.asked = true;
    }
    return {state_.candidates, state_.asked_indices};
}

template <class G>
void Bo<G>::random_batch(std::vector<Genome>& batch) {
    // The points below come from no model, so the models of an earlier ask are dropped and
    // `acquisition_at` returns nothing.
    surrogate_.reset();
    const std::uint64_t g = state_.iteration + 1;
    for (std::uint64_t m = 0; m < state_.batch; ++m) {
        std::optional<Genome> point = random_new_point(g, m, batch);
        // No new point was found, so the batch ends shorter than `state_.batch`, possibly empty.
        if (!point) break;
        batch.push_back(std::move(*point));
    }
}

// Fits the objective and each constraint, finds the incumbent, then fills the batch one point at a
// time. It returns false, with `batch` untouched, when a model has no usable value or its fit
// fails; hyperparameters from fits that succeeded before that stay stored as warm starts.
template <class G>
bool Bo<G>::model_step(std::vector<Genome>& batch) {
    surrogate_.reset();
    const std::size_t n = state_.evaluated.size(), d = cube_.dimension();
    const std::uint64_t g = state_.iteration + 1;
    // One row of d unit coordinates per evaluation, in the order of `evaluated`; the same rows
    // serve the objective and the constraints.
    std::vector<double> rows(checked_product(n, d));
    std::vector<double> raw(n, nan);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<double> unit = to_unit(state_.evaluated[i].genome);
        std::copy(unit.begin(), unit.end(), rows.begin() + static_cast<std::ptrdiff_t>(i * d));
        const auto& f = state_.evaluated[i].fitness;
        // The models work with lower as better, so a fitness of 3 under maximisation becomes −3.
        // Missing or non-finite fitness stays NaN, and `transform_values` gives it the worst valid
        // target.
        if (f && std::isfinite(f->value)) raw[i] = state_.minimize ? f->value : -f->value;
    }
    auto targets = transform_values(raw, state_.output == OutputTransform::Log);
    if (!targets) return false;
    FitSettings fit_settings{state_.noise, state_.hyperparameter_starts, stream(state_.seed, 1, g).next_u64(),
                             state_.kernel};
    // The previous fit's hyperparameters, when there are any, are passed on as a warm start.
    const auto warm = state_.hyperparameters ? std::optional<std::span<const double>>(*state_.hyperparameters)
                                             : std::nullopt;
    auto objective = fit(fit_settings, cube_, rows, *targets, warm);
    if (!objective) return false;
    state_.hyperparameters = objective->log_hyperparameters;

    Surrogate fitted;
    const std::uint64_t m = state_.constraint_count.value_or(0);
    for (std::uint64_t j = 0; j < m; ++j) {
        std::vector<double> column(n);
        for (std::size_t i = 0; i < n; ++i) column[i] = state_.constraint_values[i * m + j];
        // Constraint values stay on their own scale whatever `state_.output` says. An evaluation
        // that failed has NaN here and takes the largest valid value, the most violating one.
        auto values = transform_values(column, false);
        if (!values) return false;
        FitSettings settings_j{state_.noise, state_.hyperparameter_starts,
                               stream(state_.seed, 4, g).child_stream(j).next_u64(), state_.kernel};
        const auto& warm = state_.constraint_hyperparameters[j];
        auto model = fit(settings_j, cube_, rows, *values,
                         warm ? std::optional<std::span<const double>>(*warm) : std::nullopt);
        if (!model) return false;
        state_.constraint_hyperparameters[j] = model->log_hyperparameters;
        // A constraint is met at 0 or below, and the limit is that 0 in the model's scaled units:
        // a mean of 2 and a scale of 4 give −0.5. It must be computed before the model is moved.
        fitted.limits.push_back((0.0 - model->value_mean) / model->value_scale);
        fitted.constraints.push_back(std::move(*model));
    }

    // The incumbent: the lowest target among the usable (and, with constraints,
    // feasible) points; without one, the least violating point still starts the search.
    std::optional<std::size_t> incumbent;
    for (std::size_t i = 0; i < n; ++i) {
        // `targets` also holds filled-in values for failed evaluations, so usability is read from
        // `raw`. A finite `raw[i]` implies a fitness, which makes the dereference on the next line
        // valid.
        if (!std::isfinite(raw[i])) continue;
        if (m > 0 && state_.evaluated[i].fitness->violation != 0.0) continue;
        // The strict comparison keeps the earliest of equal targets.
        if (!incumbent || (*targets)[i] < (*targets)[*incumbent]) incumbent = i;
    }
    std::size_t start_index = 0;
    if (incumbent) {
        fitted.has_incumbent = true;
        // Brought into the units of the posterior mean: target 5 with mean 3 and scale 2 becomes
        // 1. This has to happen before `objective` is moved into `fitted`.
        fitted.incumbent = ((*targets)[*incumbent] - objective->value_mean) / objective->value_scale;
        start_index = *incumbent;
    } else {
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            const auto& f = state_.evaluated[i].fitness;
            // A missing or NaN fitness counts as infinitely violating. If nothing does better,
            // `start_index` stays at 0.
            const double v = f && f->value == f->value ? f->violation : std::numeric_limits<double>::infinity();
            if (v < least) {
                least = v;
                start_index = i;
            }
        }
    }
    fitted.objective = std::move(*objective);
    const std::vector<double> start(rows.begin() + static_cast<std::ptrdiff_t>(start_index * d),
                                    rows.begin() + static_cast<std::ptrdiff_t>(start_index * d + d));

    // The value assumed for points chosen but not yet evaluated: the lowest, highest or mean
    // target held by the objective's model. Without a `fantasy` setting each point gets its
    // posterior mean instead.
    double liar = 0.0;
    if (state_.fantasy) {
        const std::vector<double>& t = fitted.objective.values;
        if (*state_.fantasy == Liar::Min) liar = *std::min_element(t.begin(), t.end());
        if (*state_.fantasy == Liar::Max) liar = *std::max_element(t.begin(), t.end());
        if (*state_.fantasy == Liar::Mean)
            liar = std::accumulate(t.begin(), t.end(), 0.0) / static_cast<double>(t.size());
    }
    model::PendingObservations fantasies;
    std::optional<Surrogate> current;
    for (std::uint64_t position = 0; position < state_.batch; ++position) {
        // `s` may refer to `current`, which is reassigned at the end of the round, so nothing may
        // use `s` after that.
        const Surrogate& s = current ? *current : fitted;
        std::optional<Genome> chosen = propose(s, start, g, position, batch);
        // A proposal is missing when the optimised candidates are all known genomes or scored no
        // finite value; a random new point then fills the position.
        if (!chosen) chosen = random_new_point(g, position, batch);
        if (!chosen) break;
        batch.push_back(std::move(*chosen));
        // After the last position no further proposal needs the fantasies, so the conditioning is
        // skipped.
        if (position + 1 >= state_.batch) break;
        const std::vector<double> unit = to_unit(batch.back());
        const double value = state_.fantasy ? liar : s.objective.posterior(unit).mean;
        const std::vector<double> constraint_means = model::GaussianProcess::posterior_means(s.constraints, unit);
        fantasies.push(unit, value, constraint_means);
        // Conditioning starts from `fitted` with the full list of fantasies, not from `current`,
        // so that none is counted twice. If it fails, the previous models go on serving, and
        // `is_new` still prevents repeats.
        if (auto extended = fitted.condition(fantasies)) current = std::move(*extended);
    }
    // The models are stored without fantasies, so `acquisition_at` and `feasibility_at` reflect
    // real evaluations only.
    surrogate_ = std::move(fitted);
    return true;
}

// Scores random unit points, climbs from the best of them and from `start` with L-BFGS-B, and
// returns the highest-scoring end point that is a new genome. `g` is the iteration and `m` the
// position in the batch.
template <class G>
std::optional<typename Bo<G>::Genome> Bo<G>::propose(const Surrogate& surrogate, std::span<const double> start, std::uint64_t g,
                                  std::uint64_t m, std::span<const Genome> chosen) const {
    if constexpr (std::is_same_v<G, Integer>) return propose_integer(surrogate, start, g, m, chosen);
    const std::size_t d = cube_.dimension();
    const std::size_t count = static_cast<std::size_t>(state_.raw_samples);
    StreamRng rng = stream(state_.seed, 2, g);
    if (m > 0) rng = rng.child_stream(m);
    std::vector<double> samples(checked_product(count, d));
    // The samples are drawn in sequence before the parallel loop, so they don't depend on thread
    // scheduling; the tasks then write only to their own slot.
    for (double& u : samples) u = rng.next_f64();
    std::vector<double> scores(count);
    const Acquisition acquisition = state_.acquisition;
    pool::parallel_for(count, [&](std::size_t i) {
        scores[i] = surrogate.acquisition(acquisition, std::span<const double>(samples).subspan(i * d, d));
    });
    const std::vector<std::size_t> order = order_descending(scores);

    // Start 0 is `start`, the incumbent or the least violating point, and the rest are the best
    // raw samples: 10 acquisition starts give 11 climbs.
    const std::size_t starts = 1 + std::min<std::size_t>(static_cast<std::size_t>(state_.acquisition_starts), count);
    auto start_point = [&](std::size_t s) {
        return s == 0 ? start : std::span<const double>(samples).subspan(order[s - 1] * d, d);
    };
    // The box of the search, from 0 to 1 in each free dimension.
    const auto unit_space = Real::create(Bound{0.0, 1.0}, d);
    if (!unit_space) return std::nullopt;
    std::vector<std::optional<std::pair<double, std::vector<double>>>> results(starts);
    pool::parallel_for(starts, [&](std::size_t s) {
        const std::span<const double> x0 = start_point(s);
        lbfgsb::LbfgsbSettings settings{.seed = 0, .gradients = Gradients::Supplied{}, .real = *unit_space};
        settings.initial_genome = std::vector<double>(x0.begin(), x0.end());
        auto made = lbfgsb::Lbfgsb::create(std::move(settings));
        if (!made) return;
        const auto best =
            lbfgsb::minimize_directly(*made, [&](std::span<const double> x, std::span<double> gradient) {
                const double a = surrogate.acquisition(acquisition, x, gradient);
                // The optimiser minimises, so both the acquisition and its gradient change sign;
                // the value is turned back when the result is stored.
                for (double& v : gradient) v = -v;
                return std::isfinite(a) ? -a : nan;
            });
        if (!best || !best->fitness || !std::isfinite(best->fitness->value)) return;
        results[s] = std::pair{-best->fitness->value, best->genome};
    });
    // A start without a result keeps NaN, which `order_descending` puts last.
    std::vector<double> values(starts, nan);
    for (std::size_t s = 0; s < starts; ++s)
        if (results[s]) values[s] = results[s]->first;
    for (std::size_t s : order_descending(values)) {
        if (!results[s]) continue;
        // This function is compiled for integers too, despite the early return above, and
        // `from_unit` is used only for real genomes.
        if constexpr (!std::is_same_v<G, Integer>) {
            Genome genome = cube_.from_unit(results[s]->second);
            // Tested on the genome rather than the unit point, as a climb may end on a point that
            // is already known; the next best end point is then tried.
            if (is_new(genome, chosen)) return genome;
        }
    }
    return std::nullopt;
}

// The lattice counterpart of `propose`: it ranks candidates, climbs from the best ones through
// neighbouring genomes, and returns the best new genome found.
template <class G>
std::optional<typename Bo<G>::Genome> Bo<G>::propose_integer(const Surrogate& surrogate, std::span<const double> start,
                                                             std::uint64_t g, std::uint64_t m,
                                                             std::span<const Genome> chosen) const {
    if constexpr (!std::is_same_v<G, Integer>) {
        return std::nullopt;
    } else {
        const auto& bounds = state_.representation.bounds();
        std::vector<Genome> candidates;
        // When the lattice can be listed within `raw_samples` points, each of them is scored and
        // no random numbers are used; otherwise that many random genomes are drawn, repeats
        // included.
        if (auto grid = space::lattice(bounds, state_.raw_samples)) {
            candidates = std::move(*grid);
        } else {
            StreamRng rng = stream(state_.seed, 2, g);
            if (m > 0) rng = rng.child_stream(m);
            candidates.reserve(static_cast<std::size_t>(state_.raw_samples));
            for (std::uint64_t i = 0; i < state_.raw_samples; ++i)
                candidates.push_back(state_.representation.random_genome(rng));
        }
        const Acquisition acquisition = state_.acquisition;
        // Known genomes score −∞, so that a climb leaves them for any finite neighbour.
        auto score = [&](const Genome& genome) {
            if (!is_new(genome, chosen)) return -std::numeric_limits<double>::infinity();
            const double a = surrogate.acquisition(acquisition, to_unit(genome));
            // A NaN score would fail the comparisons of the climb and block it, so it counts as −∞
            // too.
            return a != a ? -std::numeric_limits<double>::infinity() : a;
        };
        std::vector<double> scores(candidates.size());
        pool::parallel_for(candidates.size(), [&](std::size_t i) { scores[i] = score(candidates[i]); });
        const std::vector<std::size_t> order = order_descending(scores);

        // The first start is usually an evaluated genome and so scores −∞; its climb then moves to
        // the best neighbour with a finite score, which searches around the incumbent.
        std::vector<Genome> starts{space::to_integer_genome(bounds, cube_, start)};
        for (std::size_t i = 0; i < order.size() && i < state_.acquisition_starts; ++i)
            starts.push_back(candidates[order[i]]);
        std::vector<std::pair<double, Genome>> climbed(starts.size());
        pool::parallel_for(starts.size(), [&](std::size_t s) {
            Genome current = starts[s];
            double value = score(current);
            std::vector<Genome> around;
            // Steepest ascent: each move goes to the best neighbour, and only if it is strictly
            // better, so a climb can't cycle. The cap bounds the work on long slopes.
            for (int move = 0; move < 10000; ++move) {
                space::neighbours(current, bounds, around);
                std::optional<std::size_t> next;
                double next_value = value;
                for (std::size_t j = 0; j < around.size(); ++j) {
                    const double v = score(around[j]);
                    if (v > next_value) {
                        next = j;
                        next_value = v;
                    }
                }
                if (!next) break;
                current = std::move(around[*next]);
                value = next_value;
            }
            climbed[s] = {value, std::move(current)};
        });
        // The scored candidates join the ranking after the climbs, so they can stand in when the
        // climbs found nothing new. On equal values the climbs come first, because the sort is
        // stable.
        for (std::size_t i : order) climbed.emplace_back(scores[i], candidates[i]);
        std::vector<double> values;
        values.reserve(climbed.size());
        for (const auto& entry : climbed) values.push_back(entry.first);
        for (std::size_t i : order_descending(values)) {
            const auto& [value, genome] = climbed[i];
            // −∞ marks a known genome or an unusable score, and neither may be proposed.
            if (!(value > -std::numeric_limits<double>::infinity())) continue;
            if (is_new(genome, chosen)) return genome;
        }
        return std::nullopt;
    }
}

template <class G>
std::vector<double> Bo<G>::point_to_unit(std::span<const double> point) const {
    // `point` has one value per gene, while the unit vector has one per free dimension; the two
    // counts can differ.
    QUORLANE_ENSURE(point.size() == cube_.genes(), fmt::format("a genome of {} genes", cube_.genes()));
    std::vector<double> unit(cube_.dimension());
    cube_.to_unit(point, unit);
    // Integer points pass through a genome and back, so the models are queried at a lattice point
    // and not between two of them.
    if constexpr (std::is_same_v<G, Integer>)
        return to_unit(space::to_integer_genome(state_.representation.bounds(), cube_, unit));
    return unit;
}

// Carries no constraint values, so it is refused once the fitness function provides constraints.
template <class G>
Status Bo<G>::tell(std::span<const Fitness> values) { return tell_with(values, std::nullopt, 0); }

template <class G>
Status Bo<G>::tell_evaluations(const Evaluations& evaluations) {
    const auto& c = evaluations.extras.constraints;
    return tell_with(evaluations.fitness, c ? std::optional<std::span<const double>>(*c) : std::nullopt,
                     evaluations.extras.m);
}

// The checks come before the first change of state, so after a refusal the batch is still asked
// and can be told again.
template <class G>
Status Bo<G>::tell_with(std::span<const Fitness> values, std::optional<std::span<const double>> constraints,
                     std::uint64_t per_evaluation) {
    if (Status ok = core::check_tell(state_.asked, state_.candidates.size(), values.size()); !ok) return ok;
    const std::uint64_t m = state_.constraint_count.value_or(0);
    if (m > 0) {
        // One row of m values is needed per fitness: 4 evaluations with 3 constraints take at
        // least 12 values.
        const bool rows = constraints && per_evaluation == m && values.size() * m <= constraints->size();
        if (!rows)
            return fail(setting(
                "fitness", fmt::format("Bayesian optimization with {} constraints needs their values with each fitness: "
                                       "tell them with `tell_evaluations` (as the engines do), from a fitness function "
                                       "that provides them",
                                       m)));
    }
    state_.asked = false;
    state_.evaluations += values.size();
    state_.asked_indices.clear();
    auto row_of = [&](std::size_t j, std::span<double> out) {
        // A NaN fitness marks a failed evaluation, whose constraint values are not trusted either
        // and are stored as NaN.
        const bool told = values[j].value == values[j].value;
        for (std::uint64_t k = 0; k < m; ++k) out[k] = told ? (*constraints)[j * m + k] : nan;
    };
    // Fresh values overwrite the old ones in place, without adding evaluated points or advancing
    // the iteration.
    if (state_.reevaluation_pending) {
        state_.reevaluation_pending = false;
        state_.candidates.clear();
        for (std::size_t i = 0; i < values.size() && i < state_.evaluated.size(); ++i) {
            state_.evaluated[i].fitness = values[i];
            if (m > 0) row_of(i, std::span<double>(state_.constraint_values).subspan(i * m, m));
        }
        // The old best may have received a worse value, so the best is chosen again from the first
        // evaluation on.
        state_.best.reset();
        update_best(0);
        return {};
    }
    // The initial design belongs to iteration 0, so the count advances only when earlier
    // evaluations exist. This must precede the appending below, which would make the test true for
    // the design as well.
    if (!state_.evaluated.empty()) ++state_.iteration;
    const std::size_t first = state_.evaluated.size();
    for (std::size_t j = 0; j < values.size(); ++j) {
        Individual individual = std::move(state_.candidates[j]);
        individual.fitness = values[j];
        state_.evaluated.push_back(std::move(individual));
        if (m > 0) {
            // Grows by one row per individual, keeping the rows parallel to `evaluated`: the
            // values of individual i start at i·m, where `model_step` reads them.
            state_.constraint_values.resize(state_.constraint_values.size() + m);
            row_of(j, std::span<double>(state_.constraint_values).subspan(state_.constraint_values.size() - m, m));
        }
    }
    state_.candidates.clear();
    update_best(first);
    return {};
}

template <class G>
void Bo<G>::update_best(std::size_t from) {
    const std::size_t size = state_.evaluated.size();
    for (std::size_t i = from; i < size; ++i) {
        if (population::offer_best(state_.best, state_.evaluated[i], state_.minimize)) {
            state_.best_iteration = state_.iteration;
            // The 1-based number of the evaluation, counting re-evaluations: with 10 points told
            // once, i = 7 gives 8, and after all 10 are told again it gives 18. The wrap of i −
            // size below zero is undone by the addition.
            state_.best_evaluation = i - size + state_.evaluations + 1;
        }
    }
}

// Returns nothing unless the latest search batch came from fitted models; a random batch clears
// them. The rule applied is the current one, even if it was set after that ask.
template <class G>
std::optional<double> Bo<G>::acquisition_at(std::span<const double> point) const {
    if (!surrogate_) return std::nullopt;
    return surrogate_->acquisition(state_.acquisition, point_to_unit(point));
}

template <class G>
std::optional<double> Bo<G>::feasibility_at(std::span<const double> point) const {
    if (!surrogate_) return std::nullopt;
    // The sum of logs becomes the joint probability, which is 1 when there are no constraints.
    return math::exp(surrogate_->log_feasibility(point_to_unit(point)));
}

// Only the state is restored: `cube_` is rebuilt from its representation, and there are no fitted
// models until the next model step.
template <class G>
Bo<G>::Bo(BoState<G>&& s)
    : state_(std::move(s)), cube_(model::UnitCube::create(state_.representation.bounds())) {}

template <class G>
Bo<G> Bo<G>::from_state(BoState<G> state) {
    return Bo(std::move(state));
}

// The member templates are defined in this source file, so other code can link only against the
// gene types instantiated here.
template struct BoState<Real>;
template struct BoState<Integer>;
template class Bo<Real>;
template class Bo<Integer>;

}  // namespace quorlane::algorithm::bo
