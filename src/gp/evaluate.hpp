#pragma once
// Tree evaluation as a stack machine over whole value vectors: each node yields one column
// of reals for every point of a sample (or one word of 64 Boolean cases), so every primitive
// runs as a single loop over contiguous memory. Nodes are walked from last to first; the
// columns live in a per-thread pool that is recycled, so repeated evaluations on one sample
// allocate nothing once the pool covers the deepest stack seen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gp/primitives.hpp"

namespace quorlane::gp {
class Sample;
}

namespace quorlane::gp::evaluate {

struct ColumnScratch {
    std::vector<std::vector<double>> columns;  // every column holds exactly `points` values
    std::vector<std::uint32_t> free;           // a stack: taken from the end
    std::vector<std::uint32_t> stack;          // the values of finished subtrees, top last
    std::uint64_t points = 0;
};

// The tree's values at every point of `sample`: a view into `scratch`, valid until the
// scratch is used again. The scratch's `points` must equal the sample's.
std::span<const double> evaluate_columns(std::span<const Node> nodes, const PrimitiveSet<Math>& set,
                                         ColumnScratch& scratch, const Sample& sample);

// The argument columns of a primitive with more than four arguments: position i of
// [first, last) is the column i places below the top of the stack.
std::vector<std::span<const double>> collect_columns(const ColumnScratch& scratch, std::size_t first, std::size_t last);

// The tree's values at the 64 cases of one block: `inputs` holds word j for input j.
// `stack` is emptied on entry and left empty.
std::uint64_t evaluate_word(std::span<const Node> nodes, const PrimitiveSet<Logic>& set,
                            std::vector<std::uint64_t>& stack, std::span<const std::uint64_t> inputs);

// The calling thread's scratch, borrowed for one evaluation and its scoring. A borrow resets
// the pool when the number of points changes. Code holding a lease must start no pool loop:
// work stolen while it waits could borrow the same thread's scratch again.
class ScratchLease {
public:
    explicit ScratchLease(std::uint64_t points);
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    ColumnScratch& scratch() const { return *scratch_; }

private:
    ColumnScratch* scratch_;
};

}  // namespace quorlane::gp::evaluate
