/*
 * Builds packed truth tables for two Boolean problems and scores trees against them. Each factory
 * picks its functions and terminals, then truth_table fills the input words and targets for the
 * cases, numbered so that the bits of a case number are its inputs. walk evaluates a tree one
 * block of 64 cases at a time and hands each masked result to a visitor. errors and outputs differ
 * just in what that visitor does, so both see the same block order and the same masking.
 */
#include "gp/boolean.hpp"

#include <bit>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "gp/evaluate.hpp"
#include "internal_failure.hpp"

namespace quorlane::gp {

namespace boolean {

std::uint64_t apply_logic(Logic op, std::span<const std::uint64_t> args, std::span<const std::uint64_t> inputs) {
    // The switch indexes args directly, so too short a list has to stop here.
    const std::size_t need = arity(op.code);
    QUORLANE_ENSURE(args.size() >= need, "the arguments of a logic operation");
    switch (op.code) {
    case LogicCode::And: return args[0] & args[1];
    case LogicCode::Or: return args[0] | args[1];
    case LogicCode::Nand: return ~(args[0] & args[1]);
    case LogicCode::Nor: return ~(args[0] | args[1]);
    case LogicCode::Not: return ~args[0];
    // Bit by bit, the first argument picks between the other two: 1100, 1010 and 0101 give 1001.
    case LogicCode::If: return (args[0] & args[1]) | (~args[0] & args[2]);
    case LogicCode::Input:
        QUORLANE_ENSURE(op.input < inputs.size(), "an input of the problem");
        return inputs[op.input];
    }
    internal_failure("a logic operation");
}

}  // namespace boolean

namespace {

struct Built {
    std::vector<std::uint64_t> inputs;
    std::vector<std::uint64_t> targets;
};

template <class Right>
Built truth_table(std::uint64_t n, Right right) {
    const std::uint64_t cases = std::uint64_t{1} << n;
    // Below 6 inputs the division would give 0 words, so one partly filled word is used: 3 inputs
    // make 8 cases in 1 word, 8 inputs make 256 cases in 4.
    const std::uint64_t words = n >= 6 ? cases / 64 : 1;
    Built out{std::vector<std::uint64_t>(words * n, 0), std::vector<std::uint64_t>(words, 0)};
    for (std::uint64_t c = 0; c < cases; ++c) {
        const std::uint64_t b = c / 64;
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        // Case 5 of a 3-input problem is binary 101, so it sets its bit in the words of inputs 0
        // and 2. The inputs of a block lie side by side, which lets walk pass them as one span.
        for (std::uint64_t j = 0; j < n; ++j)
            if ((c >> j) & 1) out.inputs[b * n + j] |= bit;
        if (right(c)) out.targets[b] |= bit;
    }
    return out;
}

Primitive<Logic> function(const char* name, LogicCode code, std::size_t arity) {
    return Primitive<Logic>{name, Logic::of(code), std::vector<Type>(arity, Type{0}), Type{0}};
}

Primitive<Logic> terminal(std::string name, std::uint64_t input) {
    // The narrowing loses nothing: both problems have at most 20 inputs.
    return Primitive<Logic>{std::move(name), Logic::input_number(static_cast<std::uint16_t>(input)), {}, Type{0}};
}

}  // namespace

Result<BooleanProblem> BooleanProblem::multiplexer(std::uint64_t k) {
    // The inputs are k + 2^k, so k = 4 already means 20 inputs and 2^20 cases.
    if (k < 1 || k > 4) return fail(Error::invalid_setting("address_bits", fmt::format("must be 1 to 4, got {}", k)));
    const std::uint64_t data = std::uint64_t{1} << k;
    std::vector<Primitive<Logic>> list{function("and", LogicCode::And, 2), function("or", LogicCode::Or, 2),
                                       function("not", LogicCode::Not, 1), function("if", LogicCode::If, 3)};
    for (std::uint64_t a = 0; a < k; ++a) list.push_back(terminal(fmt::format("a{}", a), a));
    // Data inputs are numbered after the k address inputs, the order that the target formula below
    // relies on.
    for (std::uint64_t d = 0; d < data; ++d) list.push_back(terminal(fmt::format("d{}", d), k + d));
    auto set = PrimitiveSet<Logic>::user({"bool"}, std::move(list), {}, Type{0});
    if (!set) return fail(std::move(set.error()));
    BooleanProblem p;
    p.primitives_ = std::move(*set);
    p.inputs_ = k + data;
    p.cases_ = std::uint64_t{1} << p.inputs_;
    p.address_bits_ = k;
    // The low k bits of the case are the address, and the data bit at that address is the target.
    // For k = 2 and case 18 (010010) the address is 2, so bit 4 is read and the target is 1.
    auto table = truth_table(p.inputs_, [&](std::uint64_t c) { return ((c >> (k + (c & (data - 1)))) & 1) != 0; });
    p.input_words_ = std::move(table.inputs);
    p.targets_ = std::move(table.targets);
    return p;
}

Result<BooleanProblem> BooleanProblem::even_parity(std::uint64_t n) {
    if (n < 2 || n > 20)
        return fail(Error::invalid_setting(
            "inputs", fmt::format("the problem must have {} to {} inputs (2^{} cases), got {}", 2, 20, 20, n)));
    std::vector<Primitive<Logic>> list{function("and", LogicCode::And, 2), function("or", LogicCode::Or, 2),
                                       function("nand", LogicCode::Nand, 2), function("nor", LogicCode::Nor, 2)};
    for (std::uint64_t d = 0; d < n; ++d) list.push_back(terminal(fmt::format("d{}", d), d));
    auto set = PrimitiveSet<Logic>::user({"bool"}, std::move(list), {}, Type{0});
    if (!set) return fail(std::move(set.error()));
    BooleanProblem p;
    p.primitives_ = std::move(*set);
    p.inputs_ = n;
    p.cases_ = std::uint64_t{1} << n;
    // Zero ones count as even, so case 0 has target 1, as has case 3, while case 1 has target 0.
    auto table = truth_table(n, [](std::uint64_t c) { return std::popcount(c) % 2 == 0; });
    p.input_words_ = std::move(table.inputs);
    p.targets_ = std::move(table.targets);
    return p;
}

template <class Visit>
void BooleanProblem::walk(const Tree& tree, Visit&& visit) const {
    std::vector<std::uint64_t> stack;
    const std::span<const std::uint64_t> all(input_words_);
    for (std::size_t b = 0; b < targets_.size(); ++b) {
        std::uint64_t g = evaluate::evaluate_word(tree.nodes, primitives_, stack, all.subspan(b * inputs_, inputs_));
        // The cases not yet covered by earlier blocks. The mask is built just for fewer than 64,
        // since shifting a 64-bit word by 64 is undefined; 8 cases give the mask 255.
        const std::uint64_t left = cases_ - 64 * b;
        // Bits beyond the last case never count: NOT sets them.
        if (left < 64) g &= (std::uint64_t{1} << left) - 1;
        visit(b, g);
    }
}

std::uint64_t BooleanProblem::errors(const Tree& tree) const {
    std::uint64_t count = 0;
    walk(tree, [&](std::size_t b, std::uint64_t g) {
        const std::uint64_t left = cases_ - 64 * b;
        // XOR leaves a 1 at each case where tree and target differ: 1100 against 1010 gives 0110,
        // two errors.
        std::uint64_t d = g ^ targets_[b];
        if (left < 64) d &= (std::uint64_t{1} << left) - 1;
        count += static_cast<std::uint64_t>(std::popcount(d));
    });
    return count;
}

std::vector<std::uint64_t> BooleanProblem::outputs(const Tree& tree) const {
    std::vector<std::uint64_t> out;
    out.reserve(targets_.size());
    walk(tree, [&](std::size_t, std::uint64_t g) { out.push_back(g); });
    return out;
}

}  // namespace quorlane::gp
