#pragma once
// The engine's map from a genome to the opaque payload its evaluation produced.
// An entry lives exactly as long as its genome is alive in the algorithm (in
// one of its lists or as its best), so that a stopping run can hand out the
// payload of its best genome.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/genome_hasher.hpp"
#include "evaluation/payload.hpp"

namespace quorlane::engine {

// Shared and opaque: the engine never looks inside either (evaluation/payload.hpp).
using EvaluationPayload = evaluation::Payload;

// A payload gathered while a generation was evaluated, waiting for the next
// refresh; the genome is a copy, since the evaluated individual may not survive.
template <class Genome>
struct PendingEntry {
    Genome genome;
    EvaluationPayload payload;
};

template <class Genome>
class EvaluationCache {
public:
    bool empty() const { return map_.empty(); }
    std::size_t size() const { return map_.size(); }
    std::uint64_t epoch() const { return epoch_; }

    // Inserts the pending entries (a newer payload replaces an older one for
    // the same genome), then keeps only the entries whose genomes occur among
    // the living ones: the genomes of every individual of `lists`, evaluated
    // or not, and `extra` when given. Leaves `pending` empty.
    template <class Individual>
    void refresh(std::vector<PendingEntry<Genome>>& pending,
                 std::initializer_list<std::span<const Individual>> lists, const Genome* extra) {
        for (PendingEntry<Genome>& entry : pending)
            map_.insert_or_assign(std::move(entry.genome), Value{std::move(entry.payload), 0});
        pending.clear();
        if (map_.empty()) return;
        ++epoch_;
        for (std::span<const Individual> list : lists)
            for (const Individual& individual : list) stamp(individual.genome);
        if (extra != nullptr) stamp(*extra);
        std::erase_if(map_, [this](const auto& item) { return item.second.stamp != epoch_; });
    }

    // Another reference to the payload of `genome`, or none.
    EvaluationPayload get(const Genome& genome) const {
        auto found = map_.find(genome);
        return found == map_.end() ? EvaluationPayload() : found->second.payload;
    }

private:
    struct Value {
        EvaluationPayload payload;
        std::uint64_t stamp;
    };
    struct Hash {
        std::size_t operator()(const Genome& genome) const {
            core::GenomeHasher hasher;
            core::GenomeKey<Genome>::hash(hasher, genome);
            return static_cast<std::size_t>(hasher.finish());
        }
    };
    struct Equal {
        bool operator()(const Genome& a, const Genome& b) const { return core::GenomeKey<Genome>::equal(a, b); }
    };

    void stamp(const Genome& genome) {
        if (auto found = map_.find(genome); found != map_.end()) found->second.stamp = epoch_;
    }

    std::unordered_map<Genome, Value, Hash, Equal> map_;
    std::uint64_t epoch_ = 0;
};

}  // namespace quorlane::engine
