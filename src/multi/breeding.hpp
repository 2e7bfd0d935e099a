#pragma once
// The variation state of the multi-objective algorithms that breed through
// breed::breed: the genome kind, the operators and their rates, prepared once.

#include "operator/rate.hpp"

namespace quorlane::multi {

// G is the genome kind, C a crossover offering `cross(kind, child1, child2, rng)`,
// M a mutation offering `mutate(kind, child, rng)`.
template <class G, class C, class M>
struct Breeding {
    G genome;
    C crossover;
    M mutate;
    op::RateSampler crossover_sampler;  // decides per pair whether it is crossed
    op::RateSampler mutation_sampler;   // decides per child whether it is mutated
    bool eliminate_duplicates = true;

    friend bool operator==(const Breeding&, const Breeding&) = default;
};

}  // namespace quorlane::multi
