#pragma once
// Local search over any list genome: one current point, a batch of neighbours per
// step made by a mutation operator used as the move, an acceptance rule
// (acceptance.hpp), the best point found, and restarts from a random walk away from
// the best after a stretch without progress. Compiled for five genome kinds with
// their moves in local_search.cpp.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "algorithm/local_search/acceptance.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "core/genome_keys.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::local_search {

// After `patience` steps without a new best, a walk of `kicks` moves from the best.
struct RestartRule {
    std::uint64_t patience = 0;
    std::uint64_t kicks = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(patience, kicks);
    }
};

inline constexpr std::uint64_t max_neighbors = std::uint64_t{1} << 24;

template <class G, class M>
struct LocalSearchSettings {
    std::optional<std::uint64_t> seed{};
    std::optional<RestartRule> restart{};
    M neighbor;
    Acceptance acceptance{};
    G kind;
    std::uint64_t neighbors = 1;
    bool minimize = true;
};

// Everything the search keeps, in the order it is saved; the tabu membership set and
// the spare genome buffers are not part of it (the first tell rebuilds the set).
template <class G, class M>
struct LocalSearchState {
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome>;
    G kind{};
    M neighbor{};
    std::uint64_t neighbors = 1;
    bool minimize = true;
    Acceptance acceptance{};
    double temperature = 0;
    std::uint64_t seed = 0;
    StreamRng rng = StreamRng::seed_from_u64(0);
    std::vector<Individual> current{};
    std::vector<Individual> candidates{};
    std::vector<Individual> discarded{};
    bool reevaluation_pending = false;
    bool current_evaluated = false;
    bool asked = false;
    std::vector<std::uint64_t> asked_indices{};
    std::uint64_t iteration = 0;
    std::uint64_t evaluations = 0;
    std::optional<Individual> best{};
    std::uint64_t best_iteration = 0;
    std::deque<Genome> tabu_list{};
    std::optional<RestartRule> restart{};
    bool kick_pending = false;
    std::uint64_t restart_iteration = 0;
    std::uint64_t restart_count = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(kind, neighbor, neighbors, core::sense(minimize), acceptance, temperature, seed, rng, current, candidates,
           discarded, reevaluation_pending, current_evaluated, asked, asked_indices, iteration, evaluations, best,
           best_iteration, core::genomes(tabu_list), restart, kick_pending, restart_iteration, restart_count);
    }
};

template <class G, class M>
class LocalSearch {
public:
    using Kind = G;
    using Move = M;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome>;

    // Checks in order (neighbors, the acceptance rule, restart), then draws the seed
    // and the start point. A batch of neighbours too large to hold throws
    // std::bad_alloc.
    static Result<LocalSearch> create(LocalSearchSettings<G, M> settings);

    // A neighbour of g: the move applied until the copy differs from g, at most 100
    // times.
    static Genome neighbour(const M& move, const G& kind, const Genome& g, StreamRng& rng);

    const LocalSearchState<G, M>& state() const { return state_; }
    // The caller has checked the state (see the checkpoint codec).
    static LocalSearch from_state(LocalSearchState<G, M> state);

    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    // The next ask evaluates the current point (and the best) again; nothing is asked
    // before the first tell. Refused while an ask is out.
    Status request_reevaluation();
    // New settings take effect at the next ask.
    Status set_neighbors(std::uint64_t neighbors);
    void set_neighbor(M move) { state_.neighbor = std::move(move); }

    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.iteration; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.best_iteration; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.current; }
    std::span<const Individual> second_list() const { return state_.discarded; }

    // Read-outs for tests and the control names.
    const Individual& current() const { return state_.current[0]; }
    std::uint64_t neighbors() const { return state_.neighbors; }
    bool asked() const { return state_.asked; }
    double temperature() const { return state_.temperature; }
    std::uint64_t restart_count() const { return state_.restart_count; }
    std::uint64_t seed() const { return state_.seed; }
    const std::deque<Genome>& tabu_queue() const { return state_.tabu_list; }

private:
    LocalSearch(LocalSearchSettings<G, M> settings, std::uint64_t seed);
    explicit LocalSearch(LocalSearchState<G, M>&& state) : state_(std::move(state)) {}

    struct KeyHash {
        std::size_t operator()(const Genome& g) const {
            core::GenomeHasher hasher;
            core::GenomeKey<Genome>::hash(hasher, g);
            return static_cast<std::size_t>(hasher.finish());
        }
    };
    struct KeyEqual {
        bool operator()(const Genome& a, const Genome& b) const { return core::GenomeKey<Genome>::equal(a, b); }
    };

    void remember_tabu(const Genome& g);
    bool is_allowed(std::size_t i, std::span<const Fitness> f, const std::optional<Fitness>& previous_best) const;
    void spend_into_spare();
    void tell_reevaluation(std::span<const Fitness> f);

    LocalSearchState<G, M> state_;
    // Never saved: rebuilt from the queue, and a pool of genome buffers.
    std::unordered_set<Genome, KeyHash, KeyEqual> tabu_set_;
    std::vector<Genome> spare_genomes_;
};

}  // namespace quorlane::algorithm::local_search

#define QUORLANE_LOCAL_SEARCH_KINDS(X)                                         \
    X(::quorlane::Permutation, ::quorlane::op::OrderMutation)                  \
    X(::quorlane::Real, ::quorlane::op::RealMutation)                          \
    X(::quorlane::Binary, ::quorlane::op::BitFlip)                             \
    X(::quorlane::Integer, ::quorlane::op::UniformMutation)                    \
    X(::quorlane::AdaptiveReal, ::quorlane::op::SelfAdaptiveMutation)

#define QUORLANE_LOCAL_SEARCH_EXTERN(G, M) extern template class ::quorlane::algorithm::local_search::LocalSearch<G, M>;
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_EXTERN)
#undef QUORLANE_LOCAL_SEARCH_EXTERN
