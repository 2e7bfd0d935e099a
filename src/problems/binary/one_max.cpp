/*
 * Scores a bit string by counting its ones a 64-bit word at a time. The constructor checks the
 * length once, evaluation requires a genome of that same length, and the optimum is the all-ones
 * genome.
 */
#include "problems/binary/one_max.hpp"

#include <bit>

#include "problems/binary/bits.hpp"
#include "problems/binary/references.hpp"
#include "problems/problem.hpp"

namespace quorlane::problems::binary {

OneMax::OneMax(std::uint64_t bits) : bits_(bits) { require_bit_count("OneMax", bits); }

std::uint64_t OneMax::bits() const { return checked_bits(bits_); }

Fitness OneMax::evaluate(const BinaryGenome& genome) const {
    require_length(name(), bits_, genome);
    // The tail of the last word is clear, so whole-word counts add nothing extra.
    std::uint64_t ones = 0;
    for (std::uint64_t word : genome.words) ones += static_cast<std::uint64_t>(std::popcount(word));
    return unconstrained_fitness(static_cast<double>(ones));
}

std::optional<BinaryOptimum> OneMax::optimum() const {
    // The best score is the length itself, which a double holds exactly because the constructor
    // caps it at 2^24. 8 bits give an optimum of 8.0.
    return BinaryOptimum{static_cast<double>(bits_), {all_ones(bits_)}, true};
}

std::string_view OneMax::reference() const { return references::droste_jansen_wegener; }
std::optional<std::string_view> OneMax::reference_url() const { return references::droste_jansen_wegener_url; }

}  // namespace quorlane::problems::binary
