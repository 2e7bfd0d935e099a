#pragma once
// The engines of SMS-EMOA over each genome kind and objective count, instantiated
// once each, with the algorithm, in run/sms_emoa_<kind>.cpp.

#include "engine/multi_engine.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"

#define QUORLANE_SMS_EMOA_ENGINES(EXTERN_OR_INSTANTIATE, SMS_EMOA) \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SMS_EMOA<2>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SMS_EMOA<3>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SMS_EMOA<4>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SMS_EMOA<5>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SMS_EMOA<6>)

QUORLANE_SMS_EMOA_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, RealSmsEmoa)
QUORLANE_SMS_EMOA_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, IntegerSmsEmoa)
QUORLANE_SMS_EMOA_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, BinarySmsEmoa)
QUORLANE_SMS_EMOA_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, PermutationSmsEmoa)
QUORLANE_SMS_EMOA_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, AdaptiveRealSmsEmoa)
