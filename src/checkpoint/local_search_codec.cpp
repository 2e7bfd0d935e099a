#include "checkpoint/local_search_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace ls = algorithm::local_search;

template <class G, class M>
void Codec<ls::LocalSearch<G, M>>::put_state(PayloadWriter& out, const State& s) {
    using Individual = typename State::Individual;
    using Genome = typename State::Genome;
    Record<G>::put(out, s.kind);
    Record<M>::put(out, s.neighbor);
    out.put_varint(s.neighbors);
    put_objective(out, s.minimize);
    out.put_variant(static_cast<std::uint32_t>(s.acceptance.kind));
    if (s.acceptance.kind == ls::Acceptance::Kind::Annealing) {
        out.put_f64(s.acceptance.initial_temperature);
        out.put_f64(s.acceptance.cooling);
    } else if (s.acceptance.kind == ls::Acceptance::Kind::Tabu) {
        out.put_varint(s.acceptance.tenure);
    }
    out.put_f64(s.temperature);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    put_seq<Individual>(out, s.current);
    put_seq<Individual>(out, s.candidates);
    put_seq<Individual>(out, s.discarded);
    out.put_bool(s.reevaluation_pending);
    out.put_bool(s.current_evaluated);
    out.put_bool(s.asked);
    put_counts(out, s.asked_indices);
    out.put_varint(s.iteration);
    out.put_varint(s.evaluations);
    put_option(out, s.best);
    out.put_varint(s.best_iteration);
    put_seq<Genome>(out, s.tabu_list);
    out.put_option(s.restart.has_value());
    if (s.restart) {
        out.put_varint(s.restart->patience);
        out.put_varint(s.restart->kicks);
    }
    out.put_bool(s.kick_pending);
    out.put_varint(s.restart_iteration);
    out.put_varint(s.restart_count);
}

template <class G, class M>
auto Codec<ls::LocalSearch<G, M>>::take_state(PayloadReader& in) -> Decoded<State> {
    using Individual = typename State::Individual;
    using Genome = typename State::Genome;
    TAKE(kind, Record<G>::take(in));
    TAKE(neighbor, Record<M>::take(in));
    State s{.kind = std::move(*kind), .neighbor = std::move(*neighbor)};
    TAKE(neighbors, in.take_varint(Width::U64));
    TAKE(minimize, take_objective(in));
    TAKE(rule, in.take_variant());
    if (*rule > 3) return reject();
    s.acceptance.kind = static_cast<ls::Acceptance::Kind>(*rule);
    if (s.acceptance.kind == ls::Acceptance::Kind::Annealing) {
        TAKE(initial, in.take_f64());
        TAKE(cooling, in.take_f64());
        s.acceptance.initial_temperature = *initial;
        s.acceptance.cooling = *cooling;
    } else if (s.acceptance.kind == ls::Acceptance::Kind::Tabu) {
        TAKE(tenure, in.take_varint(Width::U64));
        s.acceptance.tenure = *tenure;
    }
    TAKE(temperature, in.take_f64());
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    if (auto ok = take_seq(in, s.current); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, s.candidates); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, s.discarded); !ok) return reject(ok.error());
    TAKE(reevaluation_pending, in.take_bool());
    TAKE(current_evaluated, in.take_bool());
    TAKE(asked, in.take_bool());
    if (auto ok = take_counts(in, s.asked_indices); !ok) return reject(ok.error());
    TAKE(iteration, in.take_varint(Width::U64));
    TAKE(evaluations, in.take_varint(Width::U64));
    TAKE(best, take_option<Individual>(in));
    TAKE(best_iteration, in.take_varint(Width::U64));
    std::vector<Genome> tabu;
    if (auto ok = take_seq(in, tabu); !ok) return reject(ok.error());
    TAKE(restarting, in.take_option());
    if (*restarting) {
        TAKE(patience, in.take_varint(Width::U64));
        TAKE(kicks, in.take_varint(Width::U64));
        s.restart = ls::RestartRule{*patience, *kicks};
    }
    TAKE(kick_pending, in.take_bool());
    TAKE(restart_iteration, in.take_varint(Width::U64));
    TAKE(restart_count, in.take_varint(Width::U64));
    s.neighbors = *neighbors;
    s.minimize = *minimize;
    s.temperature = *temperature;
    s.seed = *seed;
    s.rng = std::move(*rng);
    s.reevaluation_pending = *reevaluation_pending;
    s.current_evaluated = *current_evaluated;
    s.asked = *asked;
    s.iteration = *iteration;
    s.evaluations = *evaluations;
    s.best = std::move(*best);
    s.best_iteration = *best_iteration;
    s.tabu_list.assign(std::make_move_iterator(tabu.begin()), std::make_move_iterator(tabu.end()));
    s.kick_pending = *kick_pending;
    s.restart_iteration = *restart_iteration;
    s.restart_count = *restart_count;
    return s;
}

template <class G, class M>
bool Codec<ls::LocalSearch<G, M>>::valid(const State& s) {
    // The constructor's ranges, through its own checks.
    if (s.neighbors == 0 || s.neighbors > ls::max_neighbors) return false;
    if (!ls::Acceptance::check(s.acceptance)) return false;
    if (s.restart && (s.restart->patience == 0 || s.restart->kicks == 0 || s.restart->kicks > ls::max_neighbors))
        return false;
    std::uint64_t values = s.kind.len();
    if constexpr (std::is_same_v<G, Binary>) values = (values + 63) / 64;
    if (!algorithm::check_table_size("neighbors", s.neighbors, "neighbours", values)) return false;
    // One current member; every genome of the kind's form.
    if (s.current.size() != 1) return false;
    for (const auto* list : {&s.current, &s.candidates, &s.discarded})
        for (const auto& member : *list)
            if (!fits(s.kind, member.genome)) return false;
    if (s.best && !fits(s.kind, s.best->genome)) return false;
    for (const auto& genome : s.tabu_list)
        if (!fits(s.kind, genome)) return false;
    if (s.acceptance.kind != ls::Acceptance::Kind::Tabu && !s.tabu_list.empty()) return false;
    // A scored current point has a best: re-evaluations and restarts start from it.
    if ((s.current_evaluated || s.reevaluation_pending) && !s.best) return false;
    if (s.reevaluation_pending && !s.current_evaluated) return false;
    // An open ask handed out 0, 1, ... of the list its tell scores in that order.
    if (s.asked) {
        const std::size_t listed = s.current_evaluated ? s.candidates.size() : s.current.size();
        if (s.asked_indices.empty() || s.asked_indices.size() > listed) return false;
        for (std::size_t i = 0; i < s.asked_indices.size(); ++i)
            if (s.asked_indices[i] != i) return false;
    }
    // A pending kick comes with its kicked point, handed out by an open ask.
    if (s.kick_pending && (!s.asked || s.candidates.empty() || s.reevaluation_pending || !s.current_evaluated))
        return false;
    return true;
}

template <class G, class M>
auto Codec<ls::LocalSearch<G, M>>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(state, take_state(in));
    if (!valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

#define QUORLANE_LOCAL_SEARCH_CODEC_INSTANTIATE(G, M) template struct Codec<ls::LocalSearch<G, M>>;
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_CODEC_INSTANTIATE)
#undef QUORLANE_LOCAL_SEARCH_CODEC_INSTANTIATE

}  // namespace quorlane::checkpoint
