#pragma once
// The multi-objective hooks of one genome kind for 2 to 6 objectives: the Python
// fitness source and the `on_generation` observer. Each kind's unit defines them with
// QUORLANE_PY_FRONT_HOOKS_DEFINE_ALL(its genes), so every instance is compiled once, in
// that unit alone.

#include <memory>

#include "fitness/front_source.hpp"
#include "run/python_hooks.hpp"

#define QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes, K)                                                               \
    quorlane::run::FrontSourcePtr<Genes, K> PythonHooks::front_fitness(quorlane::run::Kind<Genes>,            \
                                                                       quorlane::run::Objectives<K>) {        \
        return std::make_unique<fitness::FrontPythonSource<Genes, K>>(*python_);                               \
    }                                                                                                          \
    void PythonHooks::observe_front(const quorlane::run::FrontView<Genes, K>& view) {                         \
        fitness::observe_front_generation<Genes, K>(*python_, view);                                           \
    }

#define QUORLANE_PY_FRONT_HOOKS_DEFINE_ALL(Genes) \
    QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes, 2)      \
    QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes, 3)      \
    QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes, 4)      \
    QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes, 5)      \
    QUORLANE_PY_FRONT_HOOKS_DEFINE(Genes, 6)
