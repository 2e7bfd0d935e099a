#pragma once
// What `run` hands to the branch of the genome kind: the configuration's stop
// settings, the Python side of the run, the built-in problem, the objectives, the
// checkpoint plan, the optional callables and the `parallel` flag. Made and released
// by `run` with the interpreter lock held; the branch and the driver borrow it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/enums.hpp"
#include "config/run.hpp"
#include "fitness/python_fitness.hpp"
#include "lib/ref.hpp"
#include "problems/build.hpp"

namespace quorlane::py::run {

struct ResumeFile {
    std::string path;
    std::string bytes;  // the whole file as `run` read it
};

struct CheckpointPlan {
    std::optional<std::string> checkpoint;  // the path
    std::uint64_t checkpoint_every = 0;      // meaningful only with a path
    std::optional<ResumeFile> resume;
};

struct RunContext {
    config::Stop stop;
    fitness::PythonFitness fitness;
    std::optional<problems::BuiltProblem> problem;
    std::vector<config::Objective> objectives;
    CheckpointPlan checkpointing;
    Ref control;            // absent: null
    Ref on_stage;           // absent: null
    Ref on_stage_finished;  // absent: null
    bool parallel = false;
};

}  // namespace quorlane::py::run
