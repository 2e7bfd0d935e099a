#pragma once
// The cache keys of the list genome kinds: the number of genes (or words)
// first, then every part as a 64-bit word, floating-point genes by their bit
// patterns, so that 0.0 and -0.0 are two keys and a NaN gene matches only the
// same NaN pattern.

#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/genome_hasher.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"

namespace quorlane::core {

namespace genome_key_detail {

template <class T>
std::uint64_t word(T part) {
    if constexpr (sizeof(T) == 8) return std::bit_cast<std::uint64_t>(part);
    else return static_cast<std::uint64_t>(part);
}

template <class T>
void hash_list(GenomeHasher& hasher, std::span<const T> parts) {
    hasher.write(parts.size());
    for (const T& part : parts) hasher.write(word(part));
}

template <class T>
bool equal_lists(std::span<const T> a, std::span<const T> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (word(a[i]) != word(b[i])) return false;
    return true;
}

}  // namespace genome_key_detail

// Real genomes (by bit pattern), integer and permutation genomes (as words).
template <class T>
    requires(sizeof(T) == 8 && (std::is_same_v<T, double> || std::is_same_v<T, std::int64_t> ||
                                std::is_same_v<T, std::uint64_t>))
struct GenomeKey<std::vector<T>> {
    static void hash(GenomeHasher& hasher, const std::vector<T>& genome) {
        genome_key_detail::hash_list<T>(hasher, genome);
    }
    static bool equal(const std::vector<T>& a, const std::vector<T>& b) {
        return genome_key_detail::equal_lists<T>(a, b);
    }
};

template <>
struct GenomeKey<BinaryGenome> {
    static void hash(GenomeHasher& hasher, const BinaryGenome& genome) {
        genome_key_detail::hash_list<std::uint64_t>(hasher, genome.words);
        hasher.write(genome.len);
    }
    static bool equal(const BinaryGenome& a, const BinaryGenome& b) { return a.words == b.words && a.len == b.len; }
};

template <>
struct GenomeKey<AdaptiveRealGenome> {
    static void hash(GenomeHasher& hasher, const AdaptiveRealGenome& genome) {
        genome_key_detail::hash_list<double>(hasher, genome.genes);
        hasher.write_f64(genome.step);
    }
    static bool equal(const AdaptiveRealGenome& a, const AdaptiveRealGenome& b) {
        return genome_key_detail::equal_lists<double>(a.genes, b.genes) &&
               std::bit_cast<std::uint64_t>(a.step) == std::bit_cast<std::uint64_t>(b.step);
    }
};

}  // namespace quorlane::core
