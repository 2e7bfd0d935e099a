#pragma once
// The saved state of SMS-EMOA over each list genome, for any objective count: its 18
// fields in order, and the checks that make a decoded state one the algorithm can run
// (population and offspring sizes within the constructor's ranges, genomes of the
// run's kind, every pending position inside its list).

#include <cstddef>
#include <string>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M>
struct Codec<multi::sms_emoa::SmsEmoa<G, C, M>> {
    using A = multi::sms_emoa::SmsEmoa<G, C, M>;
    // The objective count is part of the name; the reader takes it from there.
    static std::string name(std::size_t k) {
        return saved_type_name(SavedAlgorithm::SmsEmoa, genome_kind_of<G>, k);
    }
    static void encode(PayloadWriter& out, const A& a);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& a);
};

#define QUORLANE_SMS_EMOA_CODEC(EXTERN, G, C, M) EXTERN template struct Codec<multi::sms_emoa::SmsEmoa<G, C, M>>;

#define QUORLANE_SMS_EMOA_CODEC_ALL(EXTERN) \
    QUORLANE_SMS_EMOA_CODEC(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_SMS_EMOA_CODEC(EXTERN, Real, op::RealCrossover, op::RealMutation) \
    QUORLANE_SMS_EMOA_CODEC(EXTERN, Binary, op::ListCrossover, op::BitFlip) \
    QUORLANE_SMS_EMOA_CODEC(EXTERN, Integer, op::ListCrossover, op::UniformMutation) \
    QUORLANE_SMS_EMOA_CODEC(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

QUORLANE_SMS_EMOA_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
