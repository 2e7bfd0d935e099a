/*
 * Scores bit strings as selections of items with weights and profits, and can solve small enough
 * instances exactly. create bounds both sums and the capacity by 2^53, and the later 64-bit
 * additions and conversions to double rely on that. evaluate and constraints share totals, which
 * checks the genome's length before it walks the set bits. exact_optimum fills a table over
 * capacities and reads a selection back from it; optimum turns its refusal into an empty result.
 */
#include "problems/binary/knapsack.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "problems/binary/bits.hpp"
#include "problems/binary/references.hpp"
#include "problems/problem.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {
namespace {

// Up to 2^53 a double holds each integer exactly, so totals reach the fitness without rounding.
constexpr std::uint64_t two_to_53 = std::uint64_t{1} << 53;

// With at most 2^24 values below 2^64 the sum stays below 2^88, so it cannot wrap before it is
// compared with the limit.
u128 exact_sum(const std::vector<std::uint64_t>& values) {
    u128 sum = 0;
    for (std::uint64_t v : values) sum += v;
    return sum;
}

std::string u128_text(u128 value) {
    if (value <= UINT64_MAX) return fmt::format("{}", static_cast<std::uint64_t>(value));
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

}  // namespace

Result<Knapsack> Knapsack::create(std::vector<std::uint64_t> weights, std::vector<std::uint64_t> profits,
                                  std::uint64_t capacity) {
    const std::uint64_t n = weights.size();
    if (n == 0 || n > settings::max_count) {
        return fail(Error::invalid_setting("weights", fmt::format("must have 1 to 2^24 items, got {}", n)));
    }
    if (profits.size() != n) {
        return fail(Error::invalid_setting("profits", fmt::format("must have a profit per item, {}, got {}", n,
                                                                  profits.size())));
    }
    if (const u128 sum = exact_sum(weights); sum > two_to_53) {
        return fail(Error::invalid_setting("weights", "must add up to at most 2^53, got " + u128_text(sum)));
    }
    if (const u128 sum = exact_sum(profits); sum > two_to_53) {
        return fail(Error::invalid_setting("profits", "must add up to at most 2^53, got " + u128_text(sum)));
    }
    if (capacity > two_to_53) {
        return fail(Error::invalid_setting("capacity", fmt::format("must add up to at most 2^53, got {}", capacity)));
    }
    return Knapsack(std::move(weights), std::move(profits), capacity);
}

std::uint64_t Knapsack::bits() const { return checked_bits(weights_.size()); }

std::pair<std::uint64_t, std::uint64_t> Knapsack::totals(const BinaryGenome& genome) const {
    require_length(name(), weights_.size(), genome);
    std::uint64_t weight = 0, profit = 0;
    for (std::size_t w = 0; w < genome.words.size(); ++w) {
        // Clearing the lowest set bit each time makes the loop run once per chosen item. Bits past
        // the last gene must be clear, or i would run past the item vectors.
        for (std::uint64_t bits = genome.words[w]; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            weight += weights_[i];
            profit += profits_[i];
        }
    }
    return {weight, profit};
}

Fitness Knapsack::evaluate(const BinaryGenome& genome) const {
    const auto [weight, profit] = totals(genome);
    const double w = static_cast<double>(weight), c = static_cast<double>(capacity_);
    // The profit counts in full even for an overweight selection; the excess is passed beside it.
    // Weight 10 against capacity 7 gives 3.
    return checked_fitness(static_cast<double>(profit), c >= w ? 0.0 : w - c);
}

ConstraintValues Knapsack::constraints(const BinaryGenome& genome) const {
    const auto [weight, profit] = totals(genome);
    // Signed, unlike the excess in evaluate: weight 5 against capacity 7 gives -2, the room left.
    return {{static_cast<double>(weight) - static_cast<double>(capacity_)}, {}};
}

Result<BinaryOptimum> Knapsack::exact_optimum() const {
    const std::uint64_t n = weights_.size();
    const std::uint64_t total = static_cast<std::uint64_t>(exact_sum(weights_));  // at most 2^53
    // Capacity beyond the total weight cannot change the choice, so the row ends there.
    const std::uint64_t b = std::min(total, capacity_);
    const u128 cells = u128{n} * (u128{b} + 1);
    if (cells > max_optimum_cells) {
        return fail(Error::invalid_setting(
            "capacity", fmt::format("the exact optimum needs a table of {} items by {} capacities, more than 2^28 cells",
                                    n, b + 1)));
    }
    // This limit matters only below 16 items; from 16 on, the cell limit is reached first.
    if (b + 1 > max_optimum_row) {
        return fail(Error::invalid_setting(
            "capacity", fmt::format("the exact optimum needs a row of {} capacities, more than 2^24", b + 1)));
    }
    const std::uint64_t width = b + 1;
    std::vector<std::uint64_t> best(width, 0);
    std::vector<std::uint64_t> taken((static_cast<std::uint64_t>(cells) + 63) / 64, 0);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t w = weights_[i], p = profits_[i];
        if (w > b) continue;
        // Downwards, so best[cap - w] still excludes item i.
        for (std::uint64_t cap = b + 1; cap-- > w;) {
            const std::uint64_t candidate = best[cap - w] + p;
            // Being strict, the comparison leaves item i out on a tie.
            if (candidate > best[cap]) {
                best[cap] = candidate;
                const std::uint64_t cell = i * width + cap;
                taken[cell / 64] |= std::uint64_t{1} << (cell % 64);
            }
        }
    }
    BinaryGenome selection = Binary::zeros(n);
    std::uint64_t cap = b, profit = 0;
    // Retraces the choices from the last item, lowering cap by each marked weight. Weights 2 and 3
    // with profits 3 and 4 and capacity 4: item 1 is marked at 4, which leaves cap 1, where item 0
    // has no mark, so the profit is 4.
    for (std::uint64_t i = n; i-- > 0;) {
        const std::uint64_t cell = i * width + cap;
        if ((taken[cell / 64] >> (cell % 64)) & 1) {
            selection.set(i, true);
            cap -= weights_[i];
            profit += profits_[i];
        }
    }
    return BinaryOptimum{static_cast<double>(profit), {std::move(selection)}, true};
}

std::optional<BinaryOptimum> Knapsack::optimum() const {
    auto exact = exact_optimum();
    if (!exact) return std::nullopt;
    return std::move(*exact);
}

std::string_view Knapsack::reference() const { return references::knapsack; }
std::optional<std::string_view> Knapsack::reference_url() const { return references::knapsack_url; }

}  // namespace quorlane::problems::binary
