/*
 * Computes a tree's values by walking its nodes backwards, so a function finds the results of its
 * arguments already on a stack. For real values the stack holds indices into a pool of columns,
 * and a column returns to the free list once its parent has consumed it. For Boolean values the
 * stack holds the 64-bit words themselves and needs no pool. ScratchLease lends out the thread's
 * single pool, one borrower at a time.
 */
#include "gp/evaluate.hpp"

#include <algorithm>
#include <array>

#include "gp/boolean.hpp"
#include "gp/regression.hpp"
#include "internal_failure.hpp"

namespace quorlane::gp::evaluate {

namespace {

constexpr const char* tree_of_set = "a tree of this primitive set";

// The thread's scratch; `torn_down` is trivially destructible, so it still reads true
// after the holder's destructor has run during the thread's exit.
struct Holder {
    ColumnScratch scratch;
    // Set for the lifetime of a lease; a second lease on the same thread fails on it instead of
    // overwriting columns in use.
    bool borrowed = false;
    ~Holder();
};
thread_local bool torn_down = false;
Holder::~Holder() { torn_down = true; }
thread_local Holder holder;

}  // namespace

// The torn-down test has to come first, because after the holder's destructor has run even its
// borrowed flag must not be read. A change in the number of points drops the pool, as its columns
// have the old length.
ScratchLease::ScratchLease(std::uint64_t points) {
    QUORLANE_ENSURE(!torn_down, "the thread's evaluation scratch");
    QUORLANE_ENSURE(!holder.borrowed, "already borrowed");
    holder.borrowed = true;
    if (holder.scratch.points != points) holder.scratch = ColumnScratch{{}, {}, {}, points};
    scratch_ = &holder.scratch;
}

// Only the flag is cleared; the columns stay for the next lease with the same number of points.
ScratchLease::~ScratchLease() { holder.borrowed = false; }

// Index 0 is the top of the stack: with a stack of 7, 2, 5 the range from 0 to 2 gives columns 5
// and 2.
std::vector<std::span<const double>> collect_columns(const ColumnScratch& scratch, std::size_t first,
                                                     std::size_t last) {
    std::vector<std::span<const double>> out;
    out.reserve(last - first);
    const std::size_t n = scratch.stack.size();
    for (std::size_t i = first; i < last; ++i) out.emplace_back(scratch.columns[scratch.stack[n - 1 - i]]);
    return out;
}

std::span<const double> evaluate_columns(std::span<const Node> nodes, const PrimitiveSet<Math>& set,
                                         ColumnScratch& scratch, const Sample& sample) {
    auto& columns = scratch.columns;
    auto& free = scratch.free;
    auto& stack = scratch.stack;
    const std::size_t points = scratch.points;
    stack.clear();
    free.clear();
    // All columns start out free, pushed from the highest down so that column 0 is taken first.
    for (std::size_t c = columns.size(); c-- > 0;) free.push_back(static_cast<std::uint32_t>(c));
    const std::span<const std::vector<double>> variables(sample.x());

    for (std::size_t n = nodes.size(); n-- > 0;) {
        std::uint32_t taken = 0;
        // The pool grows only when each of its columns holds a pending value. The spans below are
        // made after this step, since growing moves the column vectors.
        if (free.empty()) {
            taken = static_cast<std::uint32_t>(columns.size());
            columns.emplace_back(points, 0.0);
            // The free list can hold every column; reserving here keeps later frees from allocating.
            free.reserve(columns.size());
            stack.reserve(columns.size());
        } else {
            // The output column is taken before the arguments are released, so a primitive does
            // not write over a column it is still reading.
            taken = free.back();
            free.pop_back();
        }
        const std::span<double> out(columns[taken]);
        const Node& node = nodes[n];
        if (const auto* c = std::get_if<ConstantNode>(&node)) {
            std::fill(out.begin(), out.end(), c->value);
        } else {
            const std::uint32_t index = std::get<PrimitiveNode>(node).index;
            QUORLANE_ENSURE(index < set.primitive_count(), "a primitive of the set");
            const Math op = set.operation(index);
            const std::size_t k = set.tables().arity(index);
            QUORLANE_ENSURE(stack.size() >= k, tree_of_set);
            const std::size_t depth = stack.size();
            // Up to four arguments fit in a local array, which spares a heap allocation per node.
            if (k <= 4) {
                std::array<std::span<const double>, 4> args;
                // The backward walk finishes the first argument last, so it lies on top.
                for (std::size_t i = 0; i < k; ++i) args[i] = columns[stack[depth - 1 - i]];
                regression::apply_primitive(op, std::span(args.data(), k), variables, out);
            } else {
                const auto args = collect_columns(scratch, 0, k);
                regression::apply_primitive(op, args, variables, out);
            }
            // Deepest first, so the first argument's column is the next one taken.
            free.insert(free.end(), stack.end() - static_cast<std::ptrdiff_t>(k), stack.end());
            stack.resize(depth - k);
        }
        stack.push_back(taken);
    }
    // An empty node list, or one with nodes left over, ends here with a stack size other than one.
    QUORLANE_ENSURE(stack.size() == 1, tree_of_set);
    return columns[stack.front()];
}

std::uint64_t evaluate_word(std::span<const Node> nodes, const PrimitiveSet<Logic>& set,
                            std::vector<std::uint64_t>& stack, std::span<const std::uint64_t> inputs) {
    stack.clear();
    for (std::size_t n = nodes.size(); n-- > 0;) {
        const Node& node = nodes[n];
        if (const auto* c = std::get_if<ConstantNode>(&node)) {
            // A constant is the same in all 64 cases, so true sets every bit.
            stack.push_back(c->value != 0.0 ? ~std::uint64_t{0} : 0);  // NaN differs from 0
            continue;
        }
        const std::uint32_t index = std::get<PrimitiveNode>(node).index;
        QUORLANE_ENSURE(index < set.primitive_count(), "a primitive of the set");
        const std::size_t k = set.tables().arity(index);
        QUORLANE_ENSURE(stack.size() >= k, tree_of_set);
        const auto first = stack.end() - static_cast<std::ptrdiff_t>(k);
        // Reversing in place gives the operation its arguments as one contiguous run in order: for
        // two arguments p and q the stack ends in q, p and becomes p, q. The run is popped right
        // afterwards, so its order no longer matters.
        std::reverse(first, stack.end());  // first argument (the former top) first
        const std::uint64_t word =
            boolean::apply_logic(set.operation(index), std::span<const std::uint64_t>(stack.data() + (stack.size() - k), k), inputs);
        stack.resize(stack.size() - k);
        stack.push_back(word);
    }
    QUORLANE_ENSURE(stack.size() == 1, tree_of_set);
    const std::uint64_t word = stack.front();
    stack.clear();
    return word;
}

}  // namespace quorlane::gp::evaluate
