/*
 * Declares the NSGA-III engines extern, so that including units link to one compiled copy.
 */
#pragma once
// The engines of NSGA-III over each genome kind and objective count, instantiated
// once each in nsga3_<kind>.cpp.

#include "engine/multi_engine.hpp"
#include "multi/nsga3/nsga3.hpp"

// One list of objective counts serves both the extern declarations and the instantiations, which
// keeps them in step: passing RealNsga3 yields RealNsga3<2> to RealNsga3<6>.
#define QUORLANE_NSGA3_ENGINES(EXTERN_OR_INSTANTIATE, NSGA3)  \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::nsga3::NSGA3<2>) \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::nsga3::NSGA3<3>) \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::nsga3::NSGA3<4>) \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::nsga3::NSGA3<5>) \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::nsga3::NSGA3<6>)

QUORLANE_NSGA3_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, RealNsga3)
QUORLANE_NSGA3_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, IntegerNsga3)
QUORLANE_NSGA3_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, BinaryNsga3)
QUORLANE_NSGA3_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, PermutationNsga3)
QUORLANE_NSGA3_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, AdaptiveRealNsga3)
