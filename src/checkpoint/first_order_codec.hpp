#pragma once
// The saved state of the first-order methods (its field list is the state's own,
// algorithm/first_order/first_order.hpp) and the checks that make a decoded state one
// the method can run (the step rule's ranges; the point,
// the gradient and the moments of n values as the rule needs them; one accepted point;
// the ask's points and positions of the stencil's count; a stencil exactly with
// finite differences).

#include <string>

#include "algorithm/first_order/first_order.hpp"
#include "checkpoint/gradient_records.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

bool first_order_state_valid(const algorithm::first_order::FirstOrderState& state);

template <>
struct Codec<algorithm::first_order::FirstOrder> {
    using A = algorithm::first_order::FirstOrder;
    static std::string name() { return saved_type_name(SavedAlgorithm::FirstOrder, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& method);
    // Refuses a state that fails first_order_state_valid before building the method.
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }
};

}  // namespace quorlane::checkpoint
