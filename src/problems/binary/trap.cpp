/*
 * Scores each block by its number of ones along two slopes that meet at zero when that number is
 * z. Trap::create is the only way in from outside the class, and its checks are what let value()
 * divide without testing. Evaluation adds the length check, and the optimum scores the all-ones
 * genome with the same value().
 */
#include "problems/binary/trap.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "problems/binary/bits.hpp"
#include "problems/binary/references.hpp"
#include "problems/problem.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {

Result<Trap> Trap::create(std::uint64_t blocks, std::uint64_t k, double a, double b, std::uint64_t z) {
    if (blocks == 0) return fail(Error::invalid_setting("blocks", "a trap needs at least 1 block"));
    if (k <= 1) return fail(Error::invalid_setting("k", fmt::format("a block has at least 2 bits, not {}", k)));
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(blocks, k, &total) || total > settings::max_count) {
        return fail(Error::invalid_setting("k", fmt::format("{} blocks of {} bits are more than 2^24 bits", blocks, k)));
    }
    // Keeping z strictly between 0 and k makes both divisors in value(), z and k − z, at least 1.
    if (z == 0 || z >= k) {
        return fail(Error::invalid_setting("z", fmt::format("must be between 1 and k − 1 = {}, got {}", k - 1, z)));
    }
    // isfinite also refuses NaN, which would slip through the two comparisons. A strict a < b
    // makes the complete block the single best one.
    if (!std::isfinite(a) || !std::isfinite(b) || a < 0 || a >= b) {
        return fail(Error::invalid_setting(
            "a", fmt::format("a and b must be finite with 0 ≤ a < b, got a = {} and b = {}", float_display(a), float_display(b))));
    }
    return Trap(blocks, k, a, b, z);
}

std::uint64_t Trap::bits() const { return checked_bits(blocks_ * k_); }

double Trap::value(const BinaryGenome& genome) const {
    const double z = static_cast<double>(z_);
    const double above = static_cast<double>(k_ - z_);
    double sum = 0.0;
    for (std::uint64_t block = 0; block < blocks_; ++block) {
        const std::uint64_t u = count_ones(genome, block * k_, block * k_ + k_);
        // Comparing first keeps the unsigned subtractions from wrapping. With k = 4, z = 3, a = 3
        // and b = 4, blocks of 0, 2, 3 and 4 ones score 3, 1, 0 and 4.
        sum += u <= z_ ? (static_cast<double>(z_ - u) * a_) / z : (static_cast<double>(u - z_) * b_) / above;
    }
    return sum;
}

Fitness Trap::evaluate(const BinaryGenome& genome) const {
    require_length(name(), blocks_ * k_, genome);
    return unconstrained_fitness(value(genome));
}

std::optional<BinaryOptimum> Trap::optimum() const {
    BinaryGenome ones = all_ones(blocks_ * k_);
    // Summing through value() gives the same rounding as evaluate(), so a genome that reaches the
    // optimum compares equal to it.
    const double best = value(ones);
    return BinaryOptimum{best, {std::move(ones)}, true};
}

std::string_view Trap::reference() const { return references::deb_goldberg_trap; }
std::optional<std::string_view> Trap::reference_url() const { return references::deb_goldberg_trap_url; }

}  // namespace quorlane::problems::binary
