/*
 * Runs a local search as alternating ask and tell calls around one current point. ask fills a
 * batch with the first point, a re-evaluation, a kicked copy of the best, or neighbours of the
 * current point; tell takes their fitnesses in the same order, updates the best, and then moves or
 * stays. The flags current_evaluated, reevaluation_pending and kick_pending carry the kind of
 * batch from ask to tell. Genomes no longer needed go to a spare pool that later neighbours draw
 * from.
 */
#include "algorithm/local_search/local_search.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::local_search {
namespace {

template <class G>
std::uint64_t values_per_genome(const G& kind) {
    // Binary genomes are counted in 64-bit words, rounded up: 65 bits need (65 + 63) / 64 = 2.
    if constexpr (std::is_same_v<G, Binary>) return (kind.len() + 63) / 64;
    else return kind.len();
}

bool nan_value(const Fitness& f) { return f.value != f.value; }

// The move applied to `out` (a copy of g) until it differs from g, at most 100 times.
template <class G, class M>
void neighbour_into(const M& move, const G& kind, const typename G::Genome& g, typename G::Genome& out,
                    StreamRng& rng) {
    out = g;
    // A retry happens only while out still equals g, so attempts do not pile up into a longer
    // walk. After 100 fruitless moves out is left equal to g, and callers must accept such a
    // candidate.
    for (int applied = 0; applied < 100; ++applied) {
        move.mutate(kind, out, rng);
        if (!core::GenomeKey<typename G::Genome>::equal(out, g)) return;
    }
}

}  // namespace

template <class G, class M>
Result<LocalSearch<G, M>> LocalSearch<G, M>::create(LocalSearchSettings<G, M> s) {
    if (Status ok = settings::check_1_to_2_24("neighbors", s.neighbors); !ok) return fail(std::move(ok).error());
    if (Status ok = Acceptance::check(s.acceptance); !ok) return fail(std::move(ok).error());
    if (s.restart && (s.restart->patience == 0 || s.restart->kicks == 0 || s.restart->kicks > max_neighbors))
        return fail(Error::invalid_setting(
            "restart", fmt::format("patience must be at least 1, and kicks between 1 and {}; got {} and {}",
                                   max_neighbors, s.restart->patience, s.restart->kicks)));
    require_allocatable(s.neighbors, values_per_genome(s.kind));
    // The seed is fixed before construction and kept in the state, including when it was drawn at
    // random.
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    return LocalSearch(std::move(s), seed);
}

template <class G, class M>
LocalSearch<G, M>::LocalSearch(LocalSearchSettings<G, M> s, std::uint64_t seed)
    : state_{.kind = std::move(s.kind),
             .neighbor = std::move(s.neighbor),
             .neighbors = s.neighbors,
             .minimize = s.minimize,
             .acceptance = s.acceptance,
             .temperature = s.acceptance.kind == Acceptance::Kind::Annealing ? s.acceptance.initial_temperature : 0.0,
             .seed = seed,
             .rng = StreamRng::seed_from_u64(seed),
             .restart = s.restart} {
    // Drawing the first genome is the first use of the seeded generator. From here on current
    // holds exactly one individual, which the rest of the code reads as current[0].
    state_.current.push_back(Individual(state_.kind.random_genome(state_.rng)));
}

template <class G, class M>
LocalSearch<G, M> LocalSearch<G, M>::from_state(LocalSearchState<G, M> state) {
    return LocalSearch(std::move(state));
}

template <class G, class M>
typename LocalSearch<G, M>::Genome LocalSearch<G, M>::neighbour(const M& move, const G& kind, const Genome& g,
                                                                 StreamRng& rng) {
    Genome out;
    neighbour_into(move, kind, g, out, rng);
    return out;
}

// The new size takes effect at the next neighbourhood built. A batch already asked keeps its
// length, because tell checks against asked_indices and not against neighbors.
template <class G, class M>
Status LocalSearch<G, M>::set_neighbors(std::uint64_t neighbors) {
    if (Status ok = settings::check_1_to_2_24("neighbors", neighbors); !ok) return ok;
    require_allocatable(neighbors, values_per_genome(state_.kind));
    state_.neighbors = neighbors;
    return {};
}

template <class G, class M>
Status LocalSearch<G, M>::request_reevaluation() {
    if (state_.asked) return fail(Error::reevaluation_out_of_turn());
    // Before the first evaluation nothing is scheduled, since the next ask hands out the current
    // point anyway.
    state_.reevaluation_pending = state_.current_evaluated;
    return {};
}

template <class G, class M>
void LocalSearch<G, M>::spend_into_spare() {
    for (Individual& member : state_.discarded) spare_genomes_.push_back(std::move(member.genome));
    state_.discarded.clear();
}

template <class G, class M>
core::Ask<typename LocalSearch<G, M>::Individual> LocalSearch<G, M>::ask() {
    // Asking again before a tell returns the same batch and draws nothing from the generator.
    if (!state_.asked) {
        state_.asked_indices.clear();
        if (state_.reevaluation_pending) {
            QUORLANE_ENSURE(state_.best.has_value(), "best after the first tell");
            for (Individual& old : state_.candidates) spare_genomes_.push_back(std::move(old.genome));
            state_.candidates.clear();
            state_.candidates.push_back(state_.current[0]);
            state_.asked_indices.push_back(0);
            // The best is added only when its genome differs from the current one, so the batch
            // has one or two entries and the best's fitness is always the last.
            if (!core::GenomeKey<Genome>::equal(state_.best->genome, state_.current[0].genome)) {
                state_.candidates.push_back(*state_.best);
                state_.asked_indices.push_back(1);
            }
        } else if (!state_.current_evaluated) {
            state_.asked_indices.push_back(0);
        } else if (state_.restart && state_.iteration - std::max(state_.best_iteration, state_.restart_iteration) >=
                                         state_.restart->patience) {
            QUORLANE_ENSURE(state_.best.has_value(), "best after the first tell");
            Genome g = state_.best->genome;
            Genome walked;
            // The kicks form a chain starting from the best, not from the current point: each step
            // mutates the result of the one before, and the swap makes it the next start.
            for (std::uint64_t k = 0; k < state_.restart->kicks; ++k) {
                neighbour_into(state_.neighbor, state_.kind, g, walked, state_.rng);
                std::swap(g, walked);
            }
            for (Individual& old : state_.candidates) spare_genomes_.push_back(std::move(old.genome));
            state_.candidates.clear();
            state_.candidates.push_back(Individual(std::move(g)));
            state_.asked_indices.push_back(0);
            // Tells the following tell to take this single candidate whatever its fitness.
            state_.kick_pending = true;
        } else {
            for (Individual& old : state_.candidates) spare_genomes_.push_back(std::move(old.genome));
            state_.candidates.clear();
            state_.candidates.reserve(state_.neighbors);
            for (std::uint64_t i = 0; i < state_.neighbors; ++i) {
                Individual made;
                if (!spare_genomes_.empty()) {
                    made.genome = std::move(spare_genomes_.back());
                    spare_genomes_.pop_back();
                }
                neighbour_into(state_.neighbor, state_.kind, state_.current[0].genome, made.genome, state_.rng);
                state_.candidates.push_back(std::move(made));
                state_.asked_indices.push_back(i);
            }
        }
        state_.asked = true;
    }
    // The indices refer to candidates once the current point has a fitness, and to current before
    // that. The span views the state's own vectors, which tell changes.
    const std::span<const Individual> list = state_.current_evaluated ? std::span<const Individual>(state_.candidates)
                                                      : std::span<const Individual>(state_.current);
    return {list, state_.asked_indices};
}

// Set and list hold the same genomes, the list oldest first. Visiting a remembered genome again
// does not renew its place, so with tenure 3 the fourth distinct genome pushes out the first.
template <class G, class M>
void LocalSearch<G, M>::remember_tabu(const Genome& g) {
    if (state_.acceptance.kind != Acceptance::Kind::Tabu) return;
    if (tabu_set_.insert(g).second) state_.tabu_list.push_back(g);
    while (state_.tabu_list.size() > state_.acceptance.tenure) {
        tabu_set_.erase(state_.tabu_list.front());
        state_.tabu_list.pop_front();
    }
}

// A remembered genome is open only when it would be a new best (aspiration).
template <class G, class M>
bool LocalSearch<G, M>::is_allowed(std::size_t i, std::span<const Fitness> f,
                                   const std::optional<Fitness>& previous_best) const {
    if (tabu_set_.empty() || !tabu_set_.contains(state_.candidates[i].genome)) return true;
    if (nan_value(f[i])) return false;
    if (!previous_best || nan_value(*previous_best)) return true;
    return fitness_before(f[i], *previous_best, state_.minimize);
}

// With a single fitness, f[0] and the last entry are the same and serve both points. If the
// current point now comes before the best, it replaces it. Resetting best_iteration starts
// patience afresh, while iteration and temperature stay as they were.
template <class G, class M>
void LocalSearch<G, M>::tell_reevaluation(std::span<const Fitness> f) {
    state_.current[0].fitness = f[0];
    state_.best->fitness = f[f.size() - 1];
    if (fitness_before(f[0], f[f.size() - 1], state_.minimize)) state_.best = state_.current[0];
    state_.best_iteration = state_.iteration;
    spend_into_spare();
    state_.reevaluation_pending = false;
}

template <class G, class M>
Status LocalSearch<G, M>::tell(std::span<const Fitness> f) {
    const std::size_t n = f.size();
    if (Status ok = core::open_tell(state_.asked, state_.asked_indices.size(), n, state_.evaluations); !ok) return ok;
    // The set is only a lookup for the list. Differing sizes show that it has not been filled from
    // the list yet, and it must be before is_allowed or remember_tabu reads it.
    if (tabu_set_.size() != state_.tabu_list.size()) tabu_set_ = {state_.tabu_list.begin(), state_.tabu_list.end()};

    if (state_.reevaluation_pending) {
        tell_reevaluation(f);
        return {};
    }
    if (!state_.current_evaluated) {
        state_.current[0].fitness = f[0];
        state_.best = state_.current[0];
        state_.current_evaluated = true;
        remember_tabu(state_.current[0].genome);
        return {};
    }
    for (std::size_t i = 0; i < std::min(n, state_.candidates.size()); ++i) state_.candidates[i].fitness = f[i];
    // Counts neighbourhood and kick batches only; the first evaluation and re-evaluations have
    // returned above.
    ++state_.iteration;

    // d ends at the first of the best candidates and is NaN only if all are. Minimising NaN, 3, 1,
    // 1 without violations, it goes from 0 to 1 to 2 and stays there.
    std::size_t d = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (nan_value(f[i])) continue;
        if (nan_value(f[d]) || fitness_before(f[i], f[d], state_.minimize)) d = i;
    }
    // Copied before the update because aspiration needs the old value: measured against the
    // updated best, a remembered genome that had just set it could not beat itself.
    const std::optional<Fitness> previous_best = state_.best->fitness;
    if (!previous_best || fitness_before(f[d], *previous_best, state_.minimize)) {
        state_.best = state_.candidates[d];
        state_.best->age = 0;
        state_.best_iteration = state_.iteration;
    }

    // Moves the chosen candidate into the current point; the last candidate fills its place.
    const auto move_to = [this](std::size_t chosen) {
        spare_genomes_.push_back(std::move(state_.current[0].genome));
        state_.current[0] = std::move(state_.candidates[chosen]);
        state_.current[0].age = 0;
        // Skipped when the chosen one is last, which would move it onto itself. Filling the gap
        // reorders candidates, so they no longer line up with f and the choice must be complete
        // before this runs.
        if (chosen + 1 != state_.candidates.size()) state_.candidates[chosen] = std::move(state_.candidates.back());
        state_.candidates.pop_back();
        remember_tabu(state_.current[0].genome);
    };

    // A kicked point is taken without consulting the acceptance rule and without cooling, even
    // when it is worse than the current one.
    if (state_.kick_pending) {
        state_.kick_pending = false;
        state_.restart_iteration = state_.iteration;
        ++state_.restart_count;
        move_to(0);
        spend_into_spare();
        for (Individual& rest : state_.candidates) spare_genomes_.push_back(std::move(rest.genome));
        state_.candidates.clear();
        return {};
    }

    // Candidates rejected by the previous tell stay in discarded until now, when their genomes are
    // released for reuse.
    spend_into_spare();
    std::optional<std::size_t> chosen;
    if (state_.acceptance.kind == Acceptance::Kind::Tabu) {
        // Picks the best allowed candidate, even if it is worse than the current point. A NaN one
        // is held only until an allowed candidate with a real value turns up; if none is allowed,
        // the search stays.
        for (std::size_t i = 0; i < n; ++i) {
            if (!is_allowed(i, f, previous_best)) continue;
            if (!chosen) chosen = i;
            else if (nan_value(f[i])) continue;
            else if (nan_value(f[*chosen]) || fitness_before(f[i], f[*chosen], state_.minimize)) chosen = i;
        }
    } else {
        const Fitness c = state_.current[0].fitness.value_or(Fitness::invalid());
        // Only the best of the batch is put to the rule, so annealing draws at most one number per
        // tell.
        if (Acceptance::accepts(state_.acceptance, c, f[d], state_.minimize, state_.temperature, state_.rng))
            chosen = d;
    }
    if (chosen) move_to(*chosen);
    else state_.current[0].grow_older();
    for (Individual& rest : state_.candidates) state_.discarded.push_back(std::move(rest));
    state_.candidates.clear();
    // Cooling happens once per neighbourhood, whether or not the search moved: from 10 with
    // cooling 0.9 to 9, then 8.1.
    if (state_.acceptance.kind == Acceptance::Kind::Annealing)
        state_.temperature = state_.temperature * state_.acceptance.cooling;
    return {};
}

// The member templates are defined in this source file, so each genome and move pair in use has to
// be instantiated here to link.
#define QUORLANE_LOCAL_SEARCH_INSTANTIATE(G, M) template class LocalSearch<G, M>;
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_INSTANTIATE)
#undef QUORLANE_LOCAL_SEARCH_INSTANTIATE

}  // namespace quorlane::algorithm::local_search
