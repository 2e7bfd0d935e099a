#pragma once
// The MOEA/D algorithms and their engines over each family and objective count, both
// instantiated once each in moead_<family>.cpp: one unit per family parses the
// algorithm's definitions and the engine together.

#include "engine/multi_engine.hpp"
#include "multi/moead/moead.hpp"

#define QUORLANE_MOEAD_ENGINES(EXTERN_OR_INSTANTIATE, FAMILY)      \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::moead::FAMILY<2>)     \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::moead::FAMILY<3>)     \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::moead::FAMILY<4>)     \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::moead::FAMILY<5>)     \
    EXTERN_OR_INSTANTIATE(::quorlane::multi::moead::FAMILY<6>)

QUORLANE_MOEAD_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, PermutationMoead)
QUORLANE_MOEAD_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, RealMoead)
QUORLANE_MOEAD_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, RealDeMoead)
QUORLANE_MOEAD_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, BinaryMoead)
QUORLANE_MOEAD_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, IntegerMoead)
QUORLANE_MOEAD_ENGINES(QUORLANE_EXTERN_MULTI_ENGINE, AdaptiveRealMoead)
