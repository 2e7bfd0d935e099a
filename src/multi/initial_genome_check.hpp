#pragma once
// The check of a given initial genome of a multi-objective algorithm against its
// genome kind: the kind's own check, and for permutations that the genes are a
// permutation of 0 .. n - 1.

#include <vector>

#include <fmt/format.h>

#include "algorithm/genome_ops.hpp"
#include "error.hpp"
#include "genome/permutation.hpp"

namespace quorlane::multi {

// The permutation operators index per-gene tables by gene value and some loop until
// they meet every value, so a list of the right length that is no permutation of
// 0 .. n - 1 is refused here rather than left to break them.
inline Status check_initial_genome(const Permutation& kind, const Permutation::Genome& genome) {
    if (genome.size() != kind.len())
        return fail(Error::invalid_genome(fmt::format("expected {} genes, got {}", kind.len(), genome.size())));
    std::vector<bool> seen(genome.size(), false);
    for (std::uint64_t g : genome) {
        if (g >= genome.size() || seen[g])
            return fail(Error::invalid_genome(fmt::format("the genes are no permutation of 0 to {}", kind.len() - 1)));
        seen[g] = true;
    }
    return {};
}

template <class G>
Status check_initial_genome(const G& kind, const typename G::Genome& genome) {
    return algorithm::check_genome(kind, genome);
}

}  // namespace quorlane::multi
