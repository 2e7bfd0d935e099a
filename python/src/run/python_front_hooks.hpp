#pragma once
// The multi-objective hooks of one genome kind: the Python fitness source and the
// `on_generation` observer, for the run's objective count. Each kind's unit defines
// them with QUORLANE_PY_FRONT_HOOKS_DEFINE(its genes), so they are compiled once, in
// that unit alone.

#include <memory>

#include "fitness/front_source.hpp"
#include "run/python_hooks.hpp"

#define QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes)                                                                  \
    quorlane::run::FrontSourcePtr<Genes> PythonHooks::front_fitness(quorlane::run::Kind<Genes>,               \
                                                                    std::size_t objectives) {                 \
        return std::make_unique<fitness::FrontPythonSource<Genes>>(*python_, objectives);                      \
    }                                                                                                          \
    void PythonHooks::observe_front(const quorlane::run::FrontView<Genes>& view) {                            \
        fitness::observe_front_generation<Genes>(*python_, view);                                              \
    }
