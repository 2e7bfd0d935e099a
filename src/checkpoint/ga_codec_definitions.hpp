#pragma once
// The definitions of the genetic algorithm's codec, for the units that instantiate it
// (ga_codec.cpp for the list genomes, tree_codec.cpp for trees). A genome kind's records
// and its `fits` are declared before this header is included.

#include "checkpoint/ga_codec.hpp"

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"
#include "operator/variation.hpp"

namespace quorlane::checkpoint {

template <class G, class S, class C, class M>
void Codec<algorithm::ga::Ga<G, S, C, M>>::encode(PayloadWriter& out, const A& ga) {
    write_fields(out, ga.state());
}

template <class G, class S, class C, class M>
auto Codec<algorithm::ga::Ga<G, S, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    algorithm::ga::GaState<G, S, C, M> s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

template <class G, class S, class C, class M>
bool Codec<algorithm::ga::Ga<G, S, C, M>>::validate(const A& ga) {
    namespace ga_detail = algorithm::ga::detail;
    // The ranges the constructor admits, through its own checks: a size of 2^63
    // would otherwise be taken as it stands and allocated for.
    const std::uint64_t n = ga.population_size();
    if (!ga_detail::check_population_size(n)) return false;
    if (!algorithm::check_genome_table_size("population_size", n, "individuals", ga.genome())) return false;
    if (!op::Variation::check_rates(ga.crossover_rate(), ga.mutation_rate(), ga.crossover().recombines())) return false;
    if (!op::AnySelect::from_settings(select_settings(ga.select()))) return false;
    const auto capacity = static_cast<std::uint64_t>(std::vector<typename A::Individual>().max_size());
    if (!ga.scheme().check(n, capacity)) return false;
    if (!algorithm::check_genome_table_size("scheme", ga.scheme().children(n), "children", ga.genome())) return false;
    if (ga.memetic()) {
        if (!ga_detail::check_memetic(*ga.memetic(), ga.scheme(), n)) return false;
        const std::uint64_t neighbours = ga.memetic()->parents * ga.memetic()->neighbors;
        if (!algorithm::check_genome_table_size("memetic", neighbours, "neighbours", ga.genome())) return false;
    }

    if (ga.population().size() != n) return false;
    const auto& kind = ga.genome();
    auto all_fit = [&](std::span<const typename A::Individual> members) {
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        return true;
    };
    if (!all_fit(ga.population()) || !all_fit(ga.offspring()) || !all_fit(ga.discarded())) return false;
    if (ga.best() != nullptr && !fits(kind, ga.best()->genome)) return false;

    if (!all_below(ga.memetic_parents(), ga.population().size())) return false;
    if (ga.ask_pending()) {
        const std::size_t listed = ga.evaluated() ? ga.offspring().size() : ga.population().size();
        if (!all_below(ga.pending(), listed)) return false;
        if (ga.evaluated() && ga.memetic_parents().size() > ga.offspring().size()) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
