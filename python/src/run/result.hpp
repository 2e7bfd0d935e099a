#pragma once
// What `run` makes of the core run's answer: a refusal is raised as ValueError; after
// a run, an exception kept by a stage callback of a continuation is raised unchanged,
// else the first exception another callback raised, else the error
// that ended the run (OSError for a checkpoint, ValueError with its display text
// otherwise), else the result dict is returned, keys in their fixed order.

#include "fitness/python_fitness.hpp"
#include "lib/ref.hpp"
#include "run/record.hpp"
#include "run/stage_hooks.hpp"

namespace quorlane::py::run {

// Returns the dict, or raises (throws PythonError).
Ref finish(quorlane::run::Finished finished, const fitness::PythonFitness& python, StageSlot* stages = nullptr);

// With "stages" last for a continuation.
Ref result_dict(const quorlane::run::RunRecord& record, const fitness::PythonFitness& python);

// The seven entries of a multi-objective run: the front's genomes, objectives and
// violations as new arrays, then generations, evaluations, seconds, stop reason.
Ref front_result_dict(const quorlane::run::FrontRecord& record, const fitness::PythonFitness& python);

}  // namespace quorlane::py::run
