/*
 * Scores a genome by its unbroken run of ones from the first gene, counted word by word from the
 * lowest bit, and gives the all-ones genome as the optimum, worth the bit count.
 */
#include "problems/binary/leading_ones.hpp"

#include <algorithm>
#include <bit>

#include "problems/binary/bits.hpp"
#include "problems/binary/references.hpp"
#include "problems/problem.hpp"

namespace quorlane::problems::binary {

LeadingOnes::LeadingOnes(std::uint64_t bits) : bits_(bits) { require_bit_count("LeadingOnes", bits); }

std::uint64_t LeadingOnes::bits() const { return checked_bits(bits_); }

Fitness LeadingOnes::evaluate(const BinaryGenome& genome) const {
    require_length(name(), bits_, genome);
    std::uint64_t count = 0;
    for (std::uint64_t word : genome.words) {
        count += static_cast<std::uint64_t>(std::countr_one(word));
        // The first word with a zero ends the run: a full word followed by one ending in binary
        // 0111 counts 64 + 3 = 67.
        if (word != ~std::uint64_t{0}) break;
    }
    return unconstrained_fitness(static_cast<double>(std::min(count, bits_)));
}

std::optional<BinaryOptimum> LeadingOnes::optimum() const {
    return BinaryOptimum{static_cast<double>(bits_), {all_ones(bits_)}, true};
}

std::string_view LeadingOnes::reference() const { return references::droste_jansen_wegener; }
std::optional<std::string_view> LeadingOnes::reference_url() const { return references::droste_jansen_wegener_url; }

}  // namespace quorlane::problems::binary
