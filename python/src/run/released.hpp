#pragma once
// A single-objective run with the interpreter lock released: the engine is assembled
// with the stop condition, the run's abort flag as its abort handle and the one
// `on_generation` observer (installed whether or not Python gave a callable, since it
// also looks for interrupts), run to its end, and the algorithm taken back. The lock
// is retaken before returning, also when a failure unwinds.

#include <utility>

#include "engine/engine.hpp"
#include "core/genome_keys.hpp"
#include "engine/run_fitness.hpp"
#include "engine/stop_condition.hpp"
#include "error.hpp"
#include "fitness/observer.hpp"
#include "fitness/python_fitness.hpp"
#include "lib/lock.hpp"

namespace quorlane::py::run {

template <class A>
struct ReleasedResult {
    Result<typename engine::Engine<A>::RunOutcome> result;
    A algorithm;
};

template <class A>
ReleasedResult<A> run_released(A algorithm, engine::StopCondition stop,
                               const engine::RunFitness<typename A::Genome>& source,
                               const fitness::PythonFitness& python, bool parallel) {
    using Engine = engine::Engine<A>;
    WithoutLock released;
    Engine engine = Engine(std::move(algorithm), source)
                        .stop_when(std::move(stop))
                        .abort_on(python.abort)
                        .parallel(parallel)
                        .observe([&python](const typename Engine::View& view) {
                            fitness::observe_generation(python, view);
                        });
    auto result = engine.run();
    return {std::move(result), std::move(engine).into_algorithm()};
}

}  // namespace quorlane::py::run
