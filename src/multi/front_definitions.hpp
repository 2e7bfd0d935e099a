#pragma once
// The definition of store_front, for the translation units that instantiate it
// (instances/<kind>.cpp) and code that needs another genome or source.

#include <algorithm>

#include "multi/front.hpp"
#include "multi/genome_index.hpp"

namespace quorlane::multi {

template <class Genome, class Source>
void store_front(Front<Genome>& front, std::span<const Individual<Genome, MultiFitness>> population,
                 Source source) {
    const std::uint64_t m = std::min<std::uint64_t>(source.bound(), population.size());
    const std::uint64_t length = front.size();
    // Room for every append before the first write, so appending never moves records.
    if (m > length && front.capacity() - length < m - length)
        front.reserve(std::max<std::size_t>(static_cast<std::size_t>(m), 2 * front.capacity()));
    GenomeIndex index(m);
    std::uint64_t written = 0;

    auto write = [&](const Individual<Genome, MultiFitness>& member) {
        QUORLANE_ENSURE(written <= front.size(), "the front is written without gaps");
        if (written < front.size()) {
            auto& record = front[static_cast<std::size_t>(written)];
            record.genome = member.genome;  // reuses the record's buffers when large enough
            record.fitness = member.fitness;
            record.age = member.age;
        } else {
            front.push_back(member);
        }
        ++written;
    };

    source.walk([&](std::uint64_t position) {
        QUORLANE_ENSURE(position < population.size(), "a front position lies within the population");
        const auto& member = population[static_cast<std::size_t>(position)];
        const std::uint64_t h = genome_hash(member.genome);
        if (const auto at = index.find(h)) {
            QUORLANE_ENSURE(*at < written, "an indexed front position was written in this rebuild");
            if (same_genome(member.genome, front[static_cast<std::size_t>(*at)].genome)) return;
            // Two different genomes share the hash; a duplicate of a member written
            // after such a collision has no entry of its own.
            for (std::uint64_t j = 0; j < written; ++j)
                if (same_genome(member.genome, front[static_cast<std::size_t>(j)].genome)) return;
            write(member);
            return;
        }
        index.insert(h, written);
        write(member);
    });

    front.erase(front.begin() + static_cast<std::ptrdiff_t>(written), front.end());
}

}  // namespace quorlane::multi
