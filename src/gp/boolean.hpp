#pragma once
// Boolean benchmarks: the multiplexer with k address bits and even parity with n inputs
// (Koza, "Genetic Programming", 1992). The truth table is packed 64 cases to a word, so one
// logic operation decides 64 cases and a tree's error count is a population count per word.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "error.hpp"
#include "gp/primitives.hpp"

namespace quorlane::gp {

class BooleanProblem {
public:
    // k = 1 to 4, else an invalid setting "address_bits".
    static Result<BooleanProblem> multiplexer(std::uint64_t address_bits);
    // n = 2 to 20, else an invalid setting "inputs".
    static Result<BooleanProblem> even_parity(std::uint64_t inputs);

    // The number of cases the tree gets wrong.
    std::uint64_t errors(const Tree& tree) const;
    // The tree's outputs, laid out like the targets, bits beyond the last case 0.
    std::vector<std::uint64_t> outputs(const Tree& tree) const;

    const PrimitiveSet<Logic>& primitives() const { return primitives_; }
    // Word b * inputs + j holds input j at the cases of block b.
    const std::vector<std::uint64_t>& input_words() const { return input_words_; }
    const std::vector<std::uint64_t>& targets() const { return targets_; }
    std::uint64_t inputs() const { return inputs_; }
    std::uint64_t cases() const { return cases_; }
    std::optional<std::uint64_t> address_bits() const { return address_bits_; }

private:
    BooleanProblem() = default;
    template <class Visit>
    void walk(const Tree& tree, Visit&& visit) const;

    PrimitiveSet<Logic> primitives_;
    std::vector<std::uint64_t> input_words_;
    std::vector<std::uint64_t> targets_;
    std::uint64_t inputs_ = 0;
    std::uint64_t cases_ = 0;
    std::optional<std::uint64_t> address_bits_;
};

namespace boolean {
// The operation on whole words; `args` runs from the first argument to the last.
std::uint64_t apply_logic(Logic op, std::span<const std::uint64_t> args, std::span<const std::uint64_t> inputs);
}  // namespace boolean

}  // namespace quorlane::gp
