#pragma once
// The engines of SPEA2 over each genome kind and objective count, instantiated
// once each, with the algorithm, in run/spea2_<kind>.cpp.

#include "engine/multi_engine.hpp"
#include "multi/spea2/spea2.hpp"

#define QUORLANE_SPEA2_ENGINES(EXTERN_OR_INSTANTIATE, SPEA2) \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SPEA2<2>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SPEA2<3>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SPEA2<4>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SPEA2<5>)          \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::SPEA2<6>)

QUORLANE_SPEA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, RealSpea2)
QUORLANE_SPEA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, IntegerSpea2)
QUORLANE_SPEA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, BinarySpea2)
QUORLANE_SPEA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, PermutationSpea2)
QUORLANE_SPEA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, AdaptiveRealSpea2)
