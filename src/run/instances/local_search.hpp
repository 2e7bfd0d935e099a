#pragma once
// The engines of local search, one per genome kind, each instantiated once in
// local_search_<kind>.cpp.

#include "algorithm/local_search/local_search.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/local.hpp"

#define QUORLANE_LOCAL_SEARCH_ENGINE_EXTERN(G, M) \
    QUORLANE_EXTERN_ENGINE(::quorlane::algorithm::local_search::LocalSearch<G, M>)
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_ENGINE_EXTERN)
#undef QUORLANE_LOCAL_SEARCH_ENGINE_EXTERN
