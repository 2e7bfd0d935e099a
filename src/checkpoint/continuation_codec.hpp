#pragma once
// The saved state of a staged run over a gradient method: the inner method's state
// (as its own checkpoint holds it), then the nine staging fields, refused when the
// stage is not below the stage count, when there are more records than stages, or
// when a stage budget of 0 is given. The stage callbacks are not saved. Compiled
// once for the three inner methods in continuation_codec.cpp.

#include <string>
#include <type_traits>

#include "algorithm/continuation/continuation.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/mma_codec.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

void put_staging(PayloadWriter& out, const algorithm::continuation::ContinuationStaging& staging);
// With the three checks across the staging fields.
Decoded<algorithm::continuation::ContinuationStaging> take_staging(PayloadReader& in);

template <class Inner>
struct Codec<algorithm::continuation::Continuation<Inner>> {
    using A = algorithm::continuation::Continuation<Inner>;
    static std::string name() {
        using enum SavedAlgorithm;
        return saved_type_name(std::is_same_v<Inner, algorithm::first_order::FirstOrder> ? ContinuationFirstOrder
                               : std::is_same_v<Inner, algorithm::lbfgsb::Lbfgsb>        ? ContinuationLbfgsb
                                                                                         : ContinuationMma,
                               GenomeKind::Real);
    }
    static void encode(PayloadWriter& out, const A& staged);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }
};

extern template struct Codec<algorithm::continuation::Continuation<algorithm::first_order::FirstOrder>>;
extern template struct Codec<algorithm::continuation::Continuation<algorithm::lbfgsb::Lbfgsb>>;
extern template struct Codec<algorithm::continuation::Continuation<algorithm::mma::Mma>>;

}  // namespace quorlane::checkpoint
