#pragma once
// The saved state of local search over the five list genomes (its field list is the
// state's own, algorithm/local_search/local_search.hpp) and the checks that make a
// decoded state one the search can run (the constructor's
// ranges; one current member; every genome, tabu entries included, of the genome's
// form; the positions an open ask handed out inside the list they index; a best once
// the current point was scored; a pending restart kick only with its candidate).
// Compiled once for the five kinds in local_search_codec.cpp.

#include <string>

#include "algorithm/local_search/local_search.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <class G, class M>
struct Codec<algorithm::local_search::LocalSearch<G, M>> {
    using A = algorithm::local_search::LocalSearch<G, M>;
    using State = algorithm::local_search::LocalSearchState<G, M>;
    static std::string name() { return saved_type_name(SavedAlgorithm::LocalSearch, genome_kind_of<G>); }
    static void encode(PayloadWriter& out, const A& search) { put_state(out, search.state()); }
    // Refuses a state that fails `valid` before building the search.
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }

    static void put_state(PayloadWriter& out, const State& state);
    static Decoded<State> take_state(PayloadReader& in);
    static bool valid(const State& state);
};

#define QUORLANE_LOCAL_SEARCH_CODEC_EXTERN(G, M) \
    extern template struct Codec<::quorlane::algorithm::local_search::LocalSearch<G, M>>;
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_CODEC_EXTERN)
#undef QUORLANE_LOCAL_SEARCH_CODEC_EXTERN

}  // namespace quorlane::checkpoint
