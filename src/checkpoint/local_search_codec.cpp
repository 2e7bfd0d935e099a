#include "checkpoint/local_search_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

namespace ls = algorithm::local_search;

template <class G, class M>
void Codec<ls::LocalSearch<G, M>>::put_state(PayloadWriter& out, const State& s) {
    write_fields(out, s);
}

template <class G, class M>
auto Codec<ls::LocalSearch<G, M>>::take_state(PayloadReader& in) -> Decoded<State> {
    State s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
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
    QUORLANE_TAKE(state, take_state(in));
    if (!valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

#define QUORLANE_LOCAL_SEARCH_CODEC_INSTANTIATE(G, M) template struct Codec<ls::LocalSearch<G, M>>;
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_CODEC_INSTANTIATE)
#undef QUORLANE_LOCAL_SEARCH_CODEC_INSTANTIATE

}  // namespace quorlane::checkpoint
