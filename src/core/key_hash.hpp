#pragma once
// The hashes of the genome keys, as whole functions of a key: a plain list of words,
// a list of words with one further word (bit strings: their bit count; self-adaptive
// genomes: their step), and the nodes of a tree. Every genome-keyed table hashes
// through these words, so a key hashes alike in every run, thread and process.

#include <bit>
#include <cstdint>
#include <span>

#include "core/genome_hasher.hpp"

namespace quorlane::core {

// The word count, then every word.
inline std::uint64_t key_hash(std::span<const std::uint64_t> words) {
    GenomeHasher hasher;
    hasher.write(words.size());
    for (std::uint64_t word : words) hasher.write(word);
    return hasher.finish();
}

// The word count, every word, then the further word.
inline std::uint64_t key_hash(std::span<const std::uint64_t> words, std::uint64_t further) {
    GenomeHasher hasher;
    hasher.write(words.size());
    for (std::uint64_t word : words) hasher.write(word);
    hasher.write(further);
    return hasher.finish();
}

// The words of a tree key: the node count first, then each node in prefix order
// through `primitive` or `constant`. Narrow fields enter zero-extended and a
// constant's value by its bit pattern, so 0.0 and -0.0 are two keys.
class TreeKeyHasher {
public:
    explicit TreeKeyHasher(std::uint64_t nodes) : hasher_(&own_) { hasher_->write(nodes); }
    // Writes the same words into a hasher of the caller's (a genome key of the cache).
    TreeKeyHasher(GenomeHasher& into, std::uint64_t nodes) : hasher_(&into) { hasher_->write(nodes); }
    TreeKeyHasher(const TreeKeyHasher&) = delete;
    TreeKeyHasher& operator=(const TreeKeyHasher&) = delete;

    void primitive(std::uint32_t index) {
        hasher_->write(0);
        hasher_->write(index);
    }
    void constant(std::uint16_t type, double value) {
        hasher_->write(1);
        hasher_->write(type);
        hasher_->write(std::bit_cast<std::uint64_t>(value));
    }

    std::uint64_t finish() const { return hasher_->finish(); }

private:
    GenomeHasher own_;
    GenomeHasher* hasher_;
};

}  // namespace quorlane::core
