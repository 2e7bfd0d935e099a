#pragma once
// A genome whose hash reads only its length, so that every two genomes of one length
// share a hash: the forged collisions through which the tests reach the fallback scans
// of breeding and of the front rebuild.

#include <cstdint>
#include <vector>

#include "core/genome_hasher.hpp"

namespace quorlane::multi::test {

struct Colliding {
    std::vector<std::int64_t> genes;

    friend bool operator==(const Colliding&, const Colliding&) = default;
};

}  // namespace quorlane::multi::test

namespace quorlane::core {

template <>
struct GenomeKey<multi::test::Colliding> {
    static void hash(GenomeHasher& hasher, const multi::test::Colliding& genome) { hasher.write(genome.genes.size()); }
    static bool equal(const multi::test::Colliding& a, const multi::test::Colliding& b) { return a.genes == b.genes; }
};

}  // namespace quorlane::core
