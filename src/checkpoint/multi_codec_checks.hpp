#pragma once
// The checks the multi-objective codecs share on a decoded state, for their definition
// headers.

#include <cstdint>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/multi_records.hpp"
#include "operator/variation.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

// The constructor's ranges, through its own checks (a size of 2^63 would otherwise be
// taken as it stands and allocated for), a full population, and every stored member
// fitting the genome kind.
template <class A>
bool generation_fits(const A& a) {
    const std::uint64_t n = a.population_size();
    if (n < 2 || !settings::check_at_most_2_24("population_size", n)) return false;
    const auto& kind = a.breeding().genome;
    if (!algorithm::check_genome_table_size("population_size", n, "individuals", kind)) return false;
    if (!op::Variation::check_rates(a.crossover_rate(), a.mutation_rate(), a.breeding().crossover.recombines()))
        return false;

    if (a.population().size() != n) return false;
    return all_fit(kind, a.population()) && all_fit(kind, a.offspring()) && all_fit(kind, a.front()) &&
           all_fit(kind, a.discarded());
}

// Every front member evaluated, an open ask's positions within the list it handed out
// (the offspring once told, else the population), and no improvement after the
// current generation.
template <class A>
bool progress_fits(const A& a, bool told) {
    if (!all_evaluated(a.front())) return false;
    if (a.asked() && !all_below(a.pending(), told ? a.offspring().size() : a.population().size())) return false;
    return a.last_improvement() <= a.generation();
}

// A count of members within a constructor's range (2 or `least` to 2^24), through its
// own checks, and within the genome table's limit.
template <class Kind>
bool member_count_fits(const char* setting, std::uint64_t n, std::uint64_t least, const char* rows,
                       const Kind& kind) {
    if (n < least || !settings::check_at_most_2_24(setting, n)) return false;
    return static_cast<bool>(algorithm::check_genome_table_size(setting, n, rows, kind));
}

// Every member of every list fitting the genome kind.
template <class Kind, class... Lists>
bool members_fit(const Kind& kind, const Lists&... lists) {
    return (all_fit(kind, lists) && ...);
}

// Every front member evaluated, an open ask's positions within the list it handed out,
// and no improvement after the current generation.
template <class Members>
bool told_progress_fits(const Members& front, bool asked, std::span<const std::uint64_t> pending,
                        std::size_t handed_out, std::uint64_t last_improvement, std::uint64_t generation) {
    if (!all_evaluated(front)) return false;
    if (asked && !all_below(pending, handed_out)) return false;
    return last_improvement <= generation;
}

}  // namespace quorlane::checkpoint
