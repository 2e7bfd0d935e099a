#pragma once
// The engines of NSGA-II over each genome kind and objective count, instantiated
// once each in nsga2_<kind>.cpp.

#include "engine/multi_engine.hpp"
#include "multi/nsga2.hpp"

#define QUORLANE_NSGA2_ENGINES(EXTERN_OR_INSTANTIATE, NSGA2)  \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::NSGA2<2>)        \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::NSGA2<3>)        \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::NSGA2<4>)        \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::NSGA2<5>)        \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::NSGA2<6>)

QUORLANE_NSGA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, RealNsga2)
QUORLANE_NSGA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, IntegerNsga2)
QUORLANE_NSGA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, BinaryNsga2)
QUORLANE_NSGA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, PermutationNsga2)
QUORLANE_NSGA2_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, AdaptiveRealNsga2)
