#pragma once
// The stage callbacks of a continuation run: `on_stage` with the index of each stage
// as it starts, `on_stage_finished` with a dict of what a stage did and the method's
// point. Both share one error slot with the run's driver: the first exception a stage
// callable raised, kept to be raised unchanged after the run, in place of the result
// or of any other error. Once the slot holds one, neither callable is called again.
//
// The callbacks run on the engine's thread, which holds no interpreter lock between
// them: each takes it for its Python part only. The slot's mutex is never held across
// a Python call.

#include <Python.h>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "algorithm/continuation/stage.hpp"
#include "fitness/caught_error.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::run {

class StageSlot {
public:
    bool holds() const;
    // Keeps the pending Python exception unless one is kept already. Lock held.
    void record_pending();
    // The kept exception, once. Lock held.
    std::optional<fitness::CaughtError> take();

private:
    mutable std::mutex mutex_;
    std::optional<fitness::CaughtError> error_;
};

class PythonOnStage final : public algorithm::continuation::StageHook {
public:
    PythonOnStage(std::shared_ptr<StageSlot> slot, Ref callable)
        : slot_(std::move(slot)), callable_(std::move(callable)) {}
    Status on_stage(std::uint64_t index) override;

private:
    std::shared_ptr<StageSlot> slot_;
    Ref callable_;
};

class PythonOnStageFinished final : public algorithm::continuation::StageFinishedHook {
public:
    PythonOnStageFinished(std::shared_ptr<StageSlot> slot, Ref callable)
        : slot_(std::move(slot)), callable_(std::move(callable)) {}
    void on_stage_finished(const algorithm::continuation::StageRecord& record, std::span<const double> point) override;

private:
    std::shared_ptr<StageSlot> slot_;
    Ref callable_;
};

// The dict of one stage: "index", "generations", "evaluations", "best_fitness" (None
// for NaN), "end" ("generations" when its budget ended it, else "finished"). Throws
// PythonError.
Ref stage_finished_dict(const algorithm::continuation::StageRecord& record);

// The list of the stages' dicts. Throws PythonError.
Ref stage_dicts(const std::vector<algorithm::continuation::StageRecord>& records);

}  // namespace quorlane::py::run
