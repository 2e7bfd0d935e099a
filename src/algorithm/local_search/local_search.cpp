#include "algorithm/local_search/local_search.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "internal_failure.hpp"

namespace quorlane::algorithm::local_search {
namespace {

template <class G>
std::uint64_t values_per_genome(const G& kind) {
    if constexpr (std::is_same_v<G, Binary>) return (kind.len() + 63) / 64;
    else return kind.len();
}

bool nan_value(const Fitness& f) { return f.value != f.value; }

// The move applied to `out` (a copy of g) until it differs from g, at most 100 times.
template <class G, class M>
void neighbour_into(const M& move, const G& kind, const typename G::Genome& g, typename G::Genome& out,
                    StreamRng& rng) {
    out = g;
    for (int applied = 0; applied < 100; ++applied) {
        move.mutate(kind, out, rng);
        if (!core::GenomeKey<typename G::Genome>::equal(out, g)) return;
    }
}

}  // namespace

template <class G, class M>
Result<LocalSearch<G, M>> LocalSearch<G, M>::create(LocalSearchSettings<G, M> s) {
    if (s.neighbors == 0) return fail(Error::invalid_setting("neighbors", "must be at least 1"));
    if (s.neighbors > max_neighbors)
        return fail(Error::invalid_setting(
            "neighbors", fmt::format("must be at most {} (2^24), got {}", max_neighbors, s.neighbors)));
    if (Status ok = Acceptance::check(s.acceptance); !ok) return fail(std::move(ok).error());
    if (s.restart && (s.restart->patience == 0 || s.restart->kicks == 0 || s.restart->kicks > max_neighbors))
        return fail(Error::invalid_setting(
            "restart", fmt::format("patience must be at least 1, and kicks between 1 and {}; got {} and {}",
                                   max_neighbors, s.restart->patience, s.restart->kicks)));
    require_allocatable(s.neighbors, values_per_genome(s.kind));
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    return LocalSearch(std::move(s), seed);
}

template <class G, class M>
LocalSearch<G, M>::LocalSearch(LocalSearchSettings<G, M> s, std::uint64_t seed)
    : kind_(std::move(s.kind)),
      neighbor_(std::move(s.neighbor)),
      neighbors_(s.neighbors),
      minimize_(s.minimize),
      acceptance_(s.acceptance),
      temperature_(s.acceptance.kind == Acceptance::Kind::Annealing ? s.acceptance.initial_temperature : 0.0),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)),
      restart_(s.restart) {
    current_.push_back(Individual(kind_.random_genome(rng_)));
}

template <class G, class M>
LocalSearchState<G, M> LocalSearch<G, M>::state() const {
    return {.kind = kind_,
            .neighbor = neighbor_,
            .neighbors = neighbors_,
            .minimize = minimize_,
            .acceptance = acceptance_,
            .temperature = temperature_,
            .seed = seed_,
            .rng = rng_,
            .current = current_,
            .candidates = candidates_,
            .discarded = spent_,
            .reevaluation_pending = reevaluation_due_,
            .current_evaluated = started_,
            .asked = asked_,
            .asked_indices = positions_,
            .iteration = generation_,
            .evaluations = evaluations_,
            .best = best_,
            .best_iteration = last_improvement_,
            .tabu_list = tabu_queue_,
            .restart = restart_,
            .kick_pending = kicked_,
            .restart_iteration = last_restart_,
            .restart_count = restart_count_};
}

template <class G, class M>
LocalSearch<G, M> LocalSearch<G, M>::from_state(LocalSearchState<G, M> state) {
    return LocalSearch(std::move(state));
}

template <class G, class M>
LocalSearch<G, M>::LocalSearch(LocalSearchState<G, M>&& s)
    : kind_(std::move(s.kind)),
      neighbor_(std::move(s.neighbor)),
      neighbors_(s.neighbors),
      minimize_(s.minimize),
      acceptance_(s.acceptance),
      temperature_(s.temperature),
      seed_(s.seed),
      rng_(std::move(s.rng)),
      current_(std::move(s.current)),
      candidates_(std::move(s.candidates)),
      spent_(std::move(s.discarded)),
      reevaluation_due_(s.reevaluation_pending),
      started_(s.current_evaluated),
      asked_(s.asked),
      positions_(std::move(s.asked_indices)),
      generation_(s.iteration),
      evaluations_(s.evaluations),
      best_(std::move(s.best)),
      last_improvement_(s.best_iteration),
      tabu_queue_(std::move(s.tabu_list)),
      restart_(s.restart),
      kicked_(s.kick_pending),
      last_restart_(s.restart_iteration),
      restart_count_(s.restart_count) {}

template <class G, class M>
typename LocalSearch<G, M>::Genome LocalSearch<G, M>::neighbour(const M& move, const G& kind, const Genome& g,
                                                                 StreamRng& rng) {
    Genome out;
    neighbour_into(move, kind, g, out, rng);
    return out;
}

template <class G, class M>
Status LocalSearch<G, M>::set_neighbors(std::uint64_t neighbors) {
    if (neighbors == 0) return fail(Error::invalid_setting("neighbors", "must be at least 1"));
    if (neighbors > max_neighbors)
        return fail(Error::invalid_setting("neighbors",
                                           fmt::format("must be at most {} (2^24), got {}", max_neighbors, neighbors)));
    require_allocatable(neighbors, values_per_genome(kind_));
    neighbors_ = neighbors;
    return {};
}

template <class G, class M>
Status LocalSearch<G, M>::request_reevaluation() {
    if (asked_) return fail(Error::reevaluation_out_of_turn());
    reevaluation_due_ = started_;
    return {};
}

template <class G, class M>
void LocalSearch<G, M>::spend_into_spare() {
    for (Individual& member : spent_) spare_genomes_.push_back(std::move(member.genome));
    spent_.clear();
}

template <class G, class M>
core::Ask<typename LocalSearch<G, M>::Individual> LocalSearch<G, M>::ask() {
    if (!asked_) {
        positions_.clear();
        if (reevaluation_due_) {
            QUORLANE_ENSURE(best_.has_value(), "best after the first tell");
            for (Individual& old : candidates_) spare_genomes_.push_back(std::move(old.genome));
            candidates_.clear();
            candidates_.push_back(current_[0]);
            positions_.push_back(0);
            if (!core::GenomeKey<Genome>::equal(best_->genome, current_[0].genome)) {
                candidates_.push_back(*best_);
                positions_.push_back(1);
            }
        } else if (!started_) {
            positions_.push_back(0);
        } else if (restart_ &&
                   generation_ - std::max(last_improvement_, last_restart_) >= restart_->patience) {
            QUORLANE_ENSURE(best_.has_value(), "best after the first tell");
            Genome g = best_->genome;
            Genome walked;
            for (std::uint64_t k = 0; k < restart_->kicks; ++k) {
                neighbour_into(neighbor_, kind_, g, walked, rng_);
                std::swap(g, walked);
            }
            for (Individual& old : candidates_) spare_genomes_.push_back(std::move(old.genome));
            candidates_.clear();
            candidates_.push_back(Individual(std::move(g)));
            positions_.push_back(0);
            kicked_ = true;
        } else {
            for (Individual& old : candidates_) spare_genomes_.push_back(std::move(old.genome));
            candidates_.clear();
            candidates_.reserve(neighbors_);
            for (std::uint64_t i = 0; i < neighbors_; ++i) {
                Individual made;
                if (!spare_genomes_.empty()) {
                    made.genome = std::move(spare_genomes_.back());
                    spare_genomes_.pop_back();
                }
                neighbour_into(neighbor_, kind_, current_[0].genome, made.genome, rng_);
                candidates_.push_back(std::move(made));
                positions_.push_back(i);
            }
        }
        asked_ = true;
    }
    const std::span<const Individual> list = started_ ? std::span<const Individual>(candidates_)
                                                      : std::span<const Individual>(current_);
    return {list, positions_};
}

template <class G, class M>
void LocalSearch<G, M>::remember_tabu(const Genome& g) {
    if (acceptance_.kind != Acceptance::Kind::Tabu) return;
    if (tabu_set_.insert(g).second) tabu_queue_.push_back(g);
    while (tabu_queue_.size() > acceptance_.tenure) {
        tabu_set_.erase(tabu_queue_.front());
        tabu_queue_.pop_front();
    }
}

// A remembered genome is open only when it would be a new best (aspiration).
template <class G, class M>
bool LocalSearch<G, M>::is_allowed(std::size_t i, std::span<const Fitness> f,
                                   const std::optional<Fitness>& previous_best) const {
    if (tabu_set_.empty() || !tabu_set_.contains(candidates_[i].genome)) return true;
    if (nan_value(f[i])) return false;
    if (!previous_best || nan_value(*previous_best)) return true;
    return fitness_before(f[i], *previous_best, minimize_);
}

template <class G, class M>
void LocalSearch<G, M>::tell_reevaluation(std::span<const Fitness> f) {
    current_[0].fitness = f[0];
    best_->fitness = f[f.size() - 1];
    if (fitness_before(f[0], f[f.size() - 1], minimize_)) best_ = current_[0];
    last_improvement_ = generation_;
    spend_into_spare();
    reevaluation_due_ = false;
}

template <class G, class M>
Status LocalSearch<G, M>::tell(std::span<const Fitness> f) {
    if (!asked_) return fail(Error::tell_without_ask());
    const std::size_t n = f.size();
    if (n != positions_.size()) return fail(Error::fitness_count(positions_.size(), n));
    asked_ = false;
    evaluations_ += n;
    if (tabu_set_.size() != tabu_queue_.size()) tabu_set_ = {tabu_queue_.begin(), tabu_queue_.end()};

    if (reevaluation_due_) {
        tell_reevaluation(f);
        return {};
    }
    if (!started_) {
        current_[0].fitness = f[0];
        best_ = current_[0];
        started_ = true;
        remember_tabu(current_[0].genome);
        return {};
    }
    for (std::size_t i = 0; i < std::min(n, candidates_.size()); ++i) candidates_[i].fitness = f[i];
    ++generation_;

    std::size_t d = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (nan_value(f[i])) continue;
        if (nan_value(f[d]) || fitness_before(f[i], f[d], minimize_)) d = i;
    }
    const std::optional<Fitness> previous_best = best_->fitness;
    if (!previous_best || fitness_before(f[d], *previous_best, minimize_)) {
        best_ = candidates_[d];
        best_->age = 0;
        last_improvement_ = generation_;
    }

    // Moves the chosen candidate into the current point; the last candidate fills its place.
    const auto move_to = [this](std::size_t chosen) {
        spare_genomes_.push_back(std::move(current_[0].genome));
        current_[0] = std::move(candidates_[chosen]);
        current_[0].age = 0;
        if (chosen + 1 != candidates_.size()) candidates_[chosen] = std::move(candidates_.back());
        candidates_.pop_back();
        remember_tabu(current_[0].genome);
    };

    if (kicked_) {
        kicked_ = false;
        last_restart_ = generation_;
        ++restart_count_;
        move_to(0);
        spend_into_spare();
        for (Individual& rest : candidates_) spare_genomes_.push_back(std::move(rest.genome));
        candidates_.clear();
        return {};
    }

    spend_into_spare();
    std::optional<std::size_t> chosen;
    if (acceptance_.kind == Acceptance::Kind::Tabu) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!is_allowed(i, f, previous_best)) continue;
            if (!chosen) chosen = i;
            else if (nan_value(f[i])) continue;
            else if (nan_value(f[*chosen]) || fitness_before(f[i], f[*chosen], minimize_)) chosen = i;
        }
    } else {
        const Fitness c = current_[0].fitness.value_or(Fitness::invalid());
        if (Acceptance::accepts(acceptance_, c, f[d], minimize_, temperature_, rng_)) chosen = d;
    }
    if (chosen) move_to(*chosen);
    else current_[0].grow_older();
    for (Individual& rest : candidates_) spent_.push_back(std::move(rest));
    candidates_.clear();
    if (acceptance_.kind == Acceptance::Kind::Annealing) temperature_ = temperature_ * acceptance_.cooling;
    return {};
}

#define QUORLANE_LOCAL_SEARCH_INSTANTIATE(G, M) template class LocalSearch<G, M>;
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_INSTANTIATE)
#undef QUORLANE_LOCAL_SEARCH_INSTANTIATE

}  // namespace quorlane::algorithm::local_search
