#pragma once
// Folder core/ (layer 2, the vocabulary): what the algorithms and the engine share
// and neither owns: the ask record, the shape of an ask/tell algorithm, genome
// identity (keys and their hash) and fresh copies of asked individuals. Uses only
// layers 0 and 1 (errors, genomes, fitness values, individuals).
//
// The shape every single-objective algorithm offers its engine. There is no
// base class: the engine is a template over the algorithm type and calls these
// operations directly.
//
//   using Genome, Individual     Individual has `genome`, `fitness` (optional
//                                Fitness) and `age`, in that order
//   Ask<Individual> ask()        never fails; while an ask is outstanding it
//                                returns the same ask again
//   Status tell(span<const Fitness>)
//                                one fitness per asked position, in ask order;
//                                TellWithoutAsk / FitnessCount leave it unchanged
//   const Individual* best()     absent only before the first tell
//   generation(), evaluations(), last_improvement(), minimize()
//   span<const Individual> population()
// and optionally
//   span<const Individual> second_list()   a second list of living individuals
//   bool converged()                       its own convergence test
//   bool stalled()                         its own end without convergence
//   set_provides, wanted_extras, tell_evaluations   (WantsExtras, below)
//   has_on_stage, start_run, advance_stage          (Staged, below)

#include <concepts>
#include <cstdint>
#include <span>

#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"

namespace quorlane::core {

template <class A>
concept AskTell = requires(A& algorithm, const A& view, std::span<const Fitness> values) {
    typename A::Genome;
    typename A::Individual;
    { algorithm.ask() } -> std::same_as<Ask<typename A::Individual>>;
    { algorithm.tell(values) } -> std::same_as<Status>;
    { view.best() } -> std::same_as<const typename A::Individual*>;
    { view.generation() } -> std::same_as<std::uint64_t>;
    { view.evaluations() } -> std::same_as<std::uint64_t>;
    { view.last_improvement() } -> std::same_as<std::uint64_t>;
    { view.minimize() } -> std::same_as<bool>;
    { view.population() } -> std::convertible_to<std::span<const typename A::Individual>>;
};

template <class A>
concept HasSecondList = requires(const A& view) {
    { view.second_list() } -> std::convertible_to<std::span<const typename A::Individual>>;
};

// An algorithm that can take extras beside the fitness values: told once what the
// fitness provides, it names before each ask the extras it wants, and takes them
// with the values through tell_evaluations (the plain tell serves the other steps).
template <class A>
concept WantsExtras = requires(A& algorithm, const A& view, const Provides& provides, const Evaluations& batch) {
    { algorithm.set_provides(provides) } -> std::same_as<Status>;
    { view.wanted_extras() } -> std::same_as<WantedExtras>;
    { algorithm.tell_evaluations(batch) } -> std::same_as<Status>;
};

// A staged algorithm (a continuation): the engine refuses it without its `on_stage`
// hook, calls start_run once before the first step of every run (after set_provides)
// and advance_stage after every successful tell; an error of either ends the run.
template <class A>
concept Staged = requires(A& algorithm, const A& view) {
    { view.has_on_stage() } -> std::same_as<bool>;
    { algorithm.start_run() } -> std::same_as<Status>;
    { algorithm.advance_stage() } -> std::same_as<Status>;
};

template <class A>
concept Converging = requires(const A& view) {
    { view.converged() } -> std::same_as<bool>;
};

}  // namespace quorlane::core
