#pragma once
// Tree crossovers, given a set and the representation's limits (the overloads taking a
// representation read both from it): subtree crossover, which swaps a random subtree of
// each parent (Koza, "Genetic Programming", 1992), with a set chance of taking a function
// node rather than a leaf, and one-point crossover, which swaps at a point of the two
// trees' common region (Poli and Langdon, "Schema theory for genetic
// programming with one-point crossover and point mutation", 1998). Both change the two
// trees in place or leave both as they were, and the results always keep the types, the
// depth limit and the size limit of the representation.

#include <cstdint>
#include <variant>

#include "gp/primitives.hpp"

namespace quorlane {
class StreamRng;
}

namespace quorlane::gp {

struct SubtreeCrossover {
    double internal_rate = 0.9;

    static void crossover(double internal_rate, const Tables& set, std::uint64_t max_depth, std::uint64_t max_size,
                          Tree& a, Tree& b, StreamRng& rng);
    template <class Gp>
    static void crossover(double internal_rate, const Gp& gp, Tree& a, Tree& b, StreamRng& rng) {
        crossover(internal_rate, gp.primitives(), gp.max_depth(), gp.max_size(), a, b, rng);
    }
    friend bool operator==(const SubtreeCrossover&, const SubtreeCrossover&) = default;
};

struct OnePointCrossover {
    static void crossover(const Tables& set, std::uint64_t max_size, Tree& a, Tree& b, StreamRng& rng);
    template <class Gp>
    static void crossover(const Gp& gp, Tree& a, Tree& b, StreamRng& rng) {
        crossover(gp.primitives(), gp.max_size(), a, b, rng);
    }
    friend bool operator==(const OnePointCrossover&, const OnePointCrossover&) = default;
};

struct NoCrossover {
    friend bool operator==(const NoCrossover&, const NoCrossover&) = default;
};

struct TreeCrossover : std::variant<SubtreeCrossover, OnePointCrossover, NoCrossover> {
    using variant::variant;

    template <class Gp>
    void crossover(const Gp& gp, Tree& a, Tree& b, StreamRng& rng) const {
        if (const auto* s = std::get_if<SubtreeCrossover>(this))
            SubtreeCrossover::crossover(s->internal_rate, gp, a, b, rng);
        else if (std::holds_alternative<OnePointCrossover>(*this))
            OnePointCrossover::crossover(gp, a, b, rng);
    }

    // As the population algorithms call a crossover.
    bool recombines() const { return !std::holds_alternative<NoCrossover>(*this); }
    template <class Gp>
    void cross(const Gp& gp, Tree& a, Tree& b, StreamRng& rng) const {
        crossover(gp, a, b, rng);
    }
};

namespace crossover {
// Exchanges a's subtree at p with b's subtree at q.
void exchange(const Tables& set, Tree& a, std::size_t p, Tree& b, std::size_t q);
}  // namespace crossover

}  // namespace quorlane::gp
