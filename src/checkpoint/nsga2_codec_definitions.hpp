#pragma once
// The definitions of the NSGA-II codec, for the translation units that instantiate it
// (nsga2_codec.cpp, and tree_codec.cpp for trees).

#include "checkpoint/nsga2_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/multi_codec_checks.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M>
void Codec<multi::Nsga2<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    write_fields(out, a.state());
}

template <class G, class C, class M>
auto Codec<multi::Nsga2<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    typename A::State s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

template <class G, class C, class M>
bool Codec<multi::Nsga2<G, C, M>>::validate(const A& a) {
    if (!generation_fits(a)) return false;
    const std::uint64_t n = a.population_size();
    // Once told, one rank and one distance per member, and every member and every
    // front member evaluated; before, nothing ranked.
    if (a.started()) {
        if (a.ranks().size() != n || a.crowding().size() != n) return false;
        if (!all_evaluated(a.population())) return false;
    } else if (!a.ranks().empty() || !a.crowding().empty() || !a.front().empty()) {
        return false;
    }
    return progress_fits(a, a.started());
}

}  // namespace quorlane::checkpoint
