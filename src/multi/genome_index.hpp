#pragma once
// The table through which breeding and the stored front find equal genomes: keyed
// by a genome's 64-bit hash (the evaluation cache's hash of the same genome), one
// position per hash value. A hash match is only a candidate; every user confirms it
// with `algorithm::same_genome`, so no outcome depends on the hash values.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "algorithm/genome_ops.hpp"
#include "core/genome_hasher.hpp"
#include "core/genome_keys.hpp"
#include "internal_failure.hpp"

namespace quorlane::multi {

template <class Genome>
std::uint64_t genome_hash(const Genome& genome) {
    core::GenomeHasher hasher;
    core::GenomeKey<Genome>::hash(hasher, genome);
    return hasher.finish();
}

using algorithm::same_genome;

// Open addressing keyed by the finished genome hash itself (it is already mixed, so
// it is not hashed again), one position per hash value. Room for every insertion is
// made up front; the table never grows.
class GenomeIndex {
public:
    // Room for `entries` insertions; nothing is allocated for 0.
    explicit GenomeIndex(std::uint64_t entries) {
        if (entries == 0) return;
        const std::uint64_t slots = std::bit_ceil(entries * 2);
        slots_.resize(static_cast<std::size_t>(slots));
        mask_ = slots - 1;
    }

    std::optional<std::uint64_t> find(std::uint64_t hash) const {
        if (slots_.empty()) return std::nullopt;
        for (std::uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[static_cast<std::size_t>(i)];
            if (slot.position == empty) return std::nullopt;
            if (slot.hash == hash) return slot.position;
        }
    }

    // The caller has looked the hash up and found nothing.
    void insert(std::uint64_t hash, std::uint64_t position) {
        QUORLANE_ENSURE(used_ < (slots_.size() / 2), "a genome index holds no more entries than it was made for");
        for (std::uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[static_cast<std::size_t>(i)];
            if (slot.position == empty) {
                slot = {hash, position};
                ++used_;
                return;
            }
        }
    }

    std::uint64_t size() const { return used_; }

private:
    static constexpr std::uint64_t empty = UINT64_MAX;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint64_t position = empty;
    };
    std::vector<Slot> slots_;
    std::uint64_t mask_ = 0;
    std::uint64_t used_ = 0;
};

}  // namespace quorlane::multi
