#pragma once
// The saved state of NEAT (its field list is the state's own, neat/neat.hpp), the
// network genome and register records, and the checks that make a decoded state one
// the algorithm can run (the settings its constructor admits; genomes laid out as the
// algorithm makes them, numbered below the registers' counters; pending positions and
// species members inside the population).

#include <string>

#include "checkpoint/records.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "neat/neat.hpp"

namespace quorlane::checkpoint {

template <>
struct Record<neat::NeatNetwork> {
    static void put(PayloadWriter& out, const neat::NeatNetwork& network);
    static Decoded<neat::NeatNetwork> take(PayloadReader& in);
};

// The innovation and split registers: a count, then (from, to, number) triples; read
// back in any order, a pair given twice keeps its last number.
template <>
struct Record<neat::Register> {
    static void put(PayloadWriter& out, const neat::Register& entries);
    static Decoded<neat::Register> take(PayloadReader& in);
};

template <>
struct Codec<neat::Neat> {
    using A = neat::Neat;
    static std::string name() { return saved_type_name(SavedAlgorithm::Neat, GenomeKind::Network); }
    static void encode(PayloadWriter& out, const A& neat);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& neat);
};

}  // namespace quorlane::checkpoint
