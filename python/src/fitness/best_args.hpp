#pragma once
// The three trailing arguments that a single-objective run hands its per-generation
// callbacks: the best fitness (None while there is none or it is NaN), the best
// genome as its Python value, and a Snapshot of the population. The caller holds the
// interpreter lock; a failure throws PythonError and leaves no object behind.

#include <array>
#include <cmath>
#include <span>
#include <type_traits>

#include "engine/progress.hpp"
#include "fitness/genome_value.hpp"
#include "fitness/python_fitness.hpp"
#include "individual.hpp"
#include "lib/convert.hpp"
#include "lib/ref.hpp"
#include "snapshot/snapshot_data.hpp"

namespace quorlane::py::fitness {

template <class Genome>
std::array<Ref, 3> best_generation_args(const PythonFitness& python, std::span<const Individual<Genome>> population,
                                        const Individual<Genome>& best, const engine::Progress& progress) {
    Ref fitness = progress.best && !std::isnan(progress.best->value) ? from_f64(progress.best->value)
                                                                     : Ref::borrow(Py_None);
    Ref genome = genome_value(python, best.genome);
    Ref snapshot;
    if constexpr (std::is_same_v<Genome, gp::Tree>)
        snapshot = snapshot::into_py(snapshot::from_scored(population, python.primitive_set));
    else
        snapshot = snapshot::into_py(snapshot::from_scored(population));
    return {std::move(fitness), std::move(genome), std::move(snapshot)};
}

}  // namespace quorlane::py::fitness
