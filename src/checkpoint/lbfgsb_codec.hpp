#pragma once
// The saved state of L-BFGS-B (its field list is the state's own,
// algorithm/lbfgsb/lbfgsb.hpp, with the limited-memory model and the line search under
// way) and the checks that make a decoded state one the method can run (the
// constructor's ranges; every per-gene list of n values or, where
// it is filled only later, empty; the model's lists of m·n and m·m values, computed
// without overflow, `head` below m and `count` at most m; a stencil exactly with
// finite differences; the current point and the best of the genome's length).

#include <string>

#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

void put_line_search(PayloadWriter& out, const algorithm::lbfgsb::LineSearchState& search);
Decoded<algorithm::lbfgsb::LineSearchState> take_line_search(PayloadReader& in);

// The line search as the record the state's field list names.
template <>
struct Record<algorithm::lbfgsb::LineSearchState> {
    static void put(PayloadWriter& out, const algorithm::lbfgsb::LineSearchState& search) {
        put_line_search(out, search);
    }
    static Decoded<algorithm::lbfgsb::LineSearchState> take(PayloadReader& in) { return take_line_search(in); }
};

bool lbfgsb_state_valid(const algorithm::lbfgsb::LbfgsbState& state);

template <>
struct Codec<algorithm::lbfgsb::Lbfgsb> {
    using A = algorithm::lbfgsb::Lbfgsb;
    static std::string name() { return saved_type_name(SavedAlgorithm::Lbfgsb, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& method);
    // Refuses a state that fails lbfgsb_state_valid before building the method.
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }
};

}  // namespace quorlane::checkpoint
