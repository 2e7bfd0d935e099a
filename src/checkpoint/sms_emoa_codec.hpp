#pragma once
// The saved state of SMS-EMOA over each list genome and objective count: its 18
// fields in order, and the checks that make a decoded state one the algorithm can run
// (population and offspring sizes within the constructor's ranges, genomes of the
// run's kind, every pending position inside its list).

#include <cstddef>
#include <string_view>

#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"

namespace quorlane::checkpoint {

// The saved-type names of a genome kind's SmsEmoa, by K.
template <class G, class C>
struct SmsEmoaNames;
template <>
struct SmsEmoaNames<Permutation, op::OrderCrossovers> {
    static constexpr std::string_view by_k[5] = {names::sms_emoa_permutation_2, names::sms_emoa_permutation_3, names::sms_emoa_permutation_4, names::sms_emoa_permutation_5, names::sms_emoa_permutation_6};
};
template <>
struct SmsEmoaNames<Real, op::RealCrossover> {
    static constexpr std::string_view by_k[5] = {names::sms_emoa_real_2, names::sms_emoa_real_3, names::sms_emoa_real_4, names::sms_emoa_real_5, names::sms_emoa_real_6};
};
template <>
struct SmsEmoaNames<Binary, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::sms_emoa_binary_2, names::sms_emoa_binary_3, names::sms_emoa_binary_4, names::sms_emoa_binary_5, names::sms_emoa_binary_6};
};
template <>
struct SmsEmoaNames<Integer, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::sms_emoa_integer_2, names::sms_emoa_integer_3, names::sms_emoa_integer_4, names::sms_emoa_integer_5, names::sms_emoa_integer_6};
};
template <>
struct SmsEmoaNames<AdaptiveReal, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::sms_emoa_adaptive_2, names::sms_emoa_adaptive_3, names::sms_emoa_adaptive_4, names::sms_emoa_adaptive_5, names::sms_emoa_adaptive_6};
};

template <class G, class C, class M, std::size_t K>
struct Codec<multi::sms_emoa::SmsEmoa<G, C, M, K>> {
    using A = multi::sms_emoa::SmsEmoa<G, C, M, K>;
    static constexpr std::string_view name = SmsEmoaNames<G, C>::by_k[K - 2];
    static void encode(PayloadWriter& out, const A& a);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& a);
};

#define QUORLANE_SMS_EMOA_CODEC_ALL_K(EXTERN, G, C, M) \
    EXTERN template struct Codec<multi::sms_emoa::SmsEmoa<G, C, M, 2>>; \
    EXTERN template struct Codec<multi::sms_emoa::SmsEmoa<G, C, M, 3>>; \
    EXTERN template struct Codec<multi::sms_emoa::SmsEmoa<G, C, M, 4>>; \
    EXTERN template struct Codec<multi::sms_emoa::SmsEmoa<G, C, M, 5>>; \
    EXTERN template struct Codec<multi::sms_emoa::SmsEmoa<G, C, M, 6>>;

#define QUORLANE_SMS_EMOA_CODEC_ALL(EXTERN) \
    QUORLANE_SMS_EMOA_CODEC_ALL_K(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_SMS_EMOA_CODEC_ALL_K(EXTERN, Real, op::RealCrossover, op::RealMutation) \
    QUORLANE_SMS_EMOA_CODEC_ALL_K(EXTERN, Binary, op::ListCrossover, op::BitFlip) \
    QUORLANE_SMS_EMOA_CODEC_ALL_K(EXTERN, Integer, op::ListCrossover, op::UniformMutation) \
    QUORLANE_SMS_EMOA_CODEC_ALL_K(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

QUORLANE_SMS_EMOA_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
