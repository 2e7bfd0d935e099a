#pragma once
// The Python fitness function as the fitness source of a multi-objective run of K
// objectives (a run-time count), and the observer of its generations. The paths are those of the
// single-objective source (python_source.hpp): with `batch` one call with the
// generation as one array (the batch path wins over `parallel`), with `parallel`
// calls from the worker pool, otherwise one hold of the interpreter lock for the
// generation's serial calls; the returns are read by the K-objective parsers, and no
// extras are ever asked for. Compiled per genome kind in
// python/src/run/front_hooks_<kind>.cpp.

#include <Python.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/front_outcome.hpp"
#include "engine/run_fitness.hpp"
#include "fitness.hpp"
#include "fitness/batch.hpp"
#include "fitness/genome_value.hpp"
#include "fitness/objective_returns.hpp"
#include "fitness/observer.hpp"
#include "fitness/parallel.hpp"
#include "fitness/python_fitness.hpp"
#include "genes/genome_arrays.hpp"
#include "individual.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"
#include "snapshot/snapshot_data.hpp"

namespace quorlane::py::fitness {

// One genome's call; nothing when the run is aborting or the call, its argument or
// its return raised (recorded). The caller holds the lock.
template <class Genome>
std::optional<MultiFitnessOutcome> call_objectives(const PythonFitness& python, const Genome& genome, std::size_t k) {
    if (python.aborted()) return std::nullopt;
    try {
        Ref args = Ref::steal(check(PyTuple_New(1)));
        PyTuple_SetItem(args.get(), 0, genome_value(python, genome).release());
        Ref returned = Ref::steal(check(call_object(python.fitness.get(), args.get())));
        // The genome's value goes with the tuple, unless the function kept it.
        args = Ref();
        return parse_objectives(returned.get(), k);
    } catch (const PythonError&) {
        python.record_pending();
        return std::nullopt;
    }
}

// The whole generation in one call; all invalid when anything failed (recorded).
// Taken without the lock, which it holds throughout.
template <class Genome>
std::vector<MultiFitnessOutcome> evaluate_objectives_batch(const PythonFitness& python,
                                                           std::span<const Genome* const> genomes, std::size_t k) {
    using Outcome = MultiFitnessOutcome;
    WithLock lock;
    Ref array = python.spare_batch.take();
    if (array && !(Py_REFCNT(array.get()) == 1 && genes::fill_spare<Genome>(array.get(), genomes))) array = Ref();
    std::optional<std::vector<Outcome>> outcomes;
    try {
        if (!array) array = genes::batch_array<Genome>(genomes);
        Ref args = Ref::steal(check(PyTuple_Pack(1, array.get())));
        Ref returned = Ref::steal(check(call_object(python.fitness.get(), args.get())));
        args = Ref();
        outcomes = parse_batch_objectives(returned.get(), genomes.size(), k);
    } catch (const PythonError&) {
        python.record_pending();
    }
    if (array) python.spare_batch.put(std::move(array));
    if (!outcomes) return std::vector<Outcome>(genomes.size(), Outcome::invalid(k));
    return std::move(*outcomes);
}

template <class Genome>
class FrontPythonSource final : public engine::RunFitness<Genome, MultiFitnessOutcome> {
public:
    using Outcome = MultiFitnessOutcome;

    // The record is borrowed for the life of the source.
    FrontPythonSource(const PythonFitness& python, std::size_t objectives)
        : python_(&python), objectives_(objectives) {}

    Outcome evaluate(const Genome& genome) const override {
        if (python_->aborted()) return Outcome::invalid(objectives_);
        WithLock lock;
        return call_objectives(*python_, genome, objectives_).value_or(Outcome::invalid(objectives_));
    }

    bool evaluates_population() const override { return true; }

    std::vector<Outcome> evaluate_population(std::span<const Genome* const> genomes) const override {
        if (genomes.empty() || python_->aborted()) return std::vector<Outcome>(genomes.size(), Outcome::invalid(objectives_));
        if (python_->batch) {
            if constexpr (std::is_same_v<Genome, gp::Tree>) return evaluate_tree_objectives_batch(*python_, genomes);
            else return evaluate_objectives_batch(*python_, genomes, objectives_);
        }
        std::vector<Outcome> outcomes(genomes.size(), Outcome::invalid(objectives_));
        if (python_->parallel) {
            map_polling_signals(*python_, genomes.size(), [&](std::size_t i) {
                if (auto outcome = call_objectives(*python_, *genomes[i], objectives_)) outcomes[i] = *outcome;
            });
            return outcomes;
        }
        WithLock lock;
        for (std::size_t i = 0; i < genomes.size(); ++i)
            if (auto outcome = call_objectives(*python_, *genomes[i], objectives_)) outcomes[i] = *outcome;
        return outcomes;
    }

private:
    const PythonFitness* python_;
    std::size_t objectives_;
};

// After every generation: looks for a pending interrupt, then, while the run is not
// aborting, calls `on_generation` with (generation, evaluations, seconds, front size,
// population snapshot with genomes, front snapshot without).
template <class Genome>
void observe_front_generation(const PythonFitness& python,
                              const engine::FrontView<Individual<Genome, MultiFitness>>& view) {
    WithLock lock;
    check_signals(python);
    if (!python.on_generation || python.aborted()) return;
    std::array<Ref, 3> tail;
    try {
        tail[0] = from_u64(view.front.size());
        if constexpr (std::is_same_v<Genome, gp::Tree>) {
            tail[1] = snapshot::into_py(snapshot::from_individuals(view.population, true, python.primitive_set));
            tail[2] = snapshot::into_py(snapshot::from_individuals(view.front, false, python.primitive_set));
        } else {
            tail[1] = snapshot::into_py(snapshot::from_individuals(view.population, true, view.objectives));
            tail[2] = snapshot::into_py(snapshot::from_individuals(view.front, false, view.objectives));
        }
    } catch (const PythonError&) {
        python.record_pending();
        return;
    }
    call_on_generation(python, view.progress, std::move(tail));
}

}  // namespace quorlane::py::fitness
