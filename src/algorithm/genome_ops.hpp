#pragma once
// What the population algorithms do with a genome kind without knowing which one it
// is: draw a random genome, check a genome that comes from outside (initial genomes,
// migrants) and tell whether two genomes are the same, bit for bit. A genome kind
// offers `random_genome(rng)` and one of `check_genome(genome)`, `check(genome)` or
// `validate(genome)`, and its genome type has an `core::GenomeKey`.

#include "core/genome_keys.hpp"
#include "error.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm {

template <class Kind>
typename Kind::Genome random_genome(const Kind& kind, StreamRng& rng) {
    return kind.random_genome(rng);
}

// The kind's own check with its own messages; changes nothing.
template <class Kind>
Status check_genome(const Kind& kind, const typename Kind::Genome& genome) {
    if constexpr (requires { kind.check_genome(genome); }) return kind.check_genome(genome);
    else if constexpr (requires { kind.check(genome); }) return kind.check(genome);
    else return kind.validate(genome);
}

// Equal by their bits: real genes 0.0 and -0.0 differ, a NaN matches only its own
// pattern, a step size or bit count must match too.
template <class Genome>
bool same_genome(const Genome& a, const Genome& b) {
    return core::GenomeKey<Genome>::equal(a, b);
}

}  // namespace quorlane::algorithm
