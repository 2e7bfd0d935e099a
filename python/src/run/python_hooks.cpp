/*
 * Carries each hook of the core run over to the Python side: fitness sources, generation
 * observers, the control step, the stage callbacks and the release of the interpreter lock. The
 * overloads per genome kind differ just in the type they pass on, and they read the same borrowed
 * record behind python_. Order matters for the stateful parts: set_stage_callables must come
 * before the run asks for the stage hooks, and start_control before the control overloads have a
 * running object to hand on.
 */
#include "run/python_hooks.hpp"

#include <memory>

#include "control/call.hpp"
#include "control/running.hpp"
#include "fitness/observer.hpp"
#include "fitness/python_source.hpp"
#include "lib/lock.hpp"

namespace quorlane::py::run {
namespace {

namespace core_run = quorlane::run;

// The genome type appears in the result alone and cannot be deduced, so the callers name it
// explicitly.
template <class Genome>
core_run::SourcePtr<Genome> source_of(const fitness::PythonFitness& python) {
    return std::make_unique<fitness::PythonSource<Genome>>(python);
}

}  // namespace

// The Kind parameter is unnamed and unused: its type picks the overload, which a return type alone
// could not do in C++.
core_run::SourcePtr<std::vector<double>> PythonHooks::fitness(core_run::Kind<std::vector<double>>) {
    return source_of<std::vector<double>>(*python_);
}
core_run::SourcePtr<std::vector<std::int64_t>> PythonHooks::fitness(core_run::Kind<std::vector<std::int64_t>>) {
    return source_of<std::vector<std::int64_t>>(*python_);
}
core_run::SourcePtr<std::vector<std::uint64_t>> PythonHooks::fitness(core_run::Kind<std::vector<std::uint64_t>>) {
    return source_of<std::vector<std::uint64_t>>(*python_);
}
core_run::SourcePtr<BinaryGenome> PythonHooks::fitness(core_run::Kind<BinaryGenome>) {
    return source_of<BinaryGenome>(*python_);
}
core_run::SourcePtr<AdaptiveRealGenome> PythonHooks::fitness(core_run::Kind<AdaptiveRealGenome>) {
    return source_of<AdaptiveRealGenome>(*python_);
}

core_run::SourcePtr<quorlane::neat::NeatNetwork> PythonHooks::fitness(core_run::Kind<quorlane::neat::NeatNetwork>) {
    return source_of<quorlane::neat::NeatNetwork>(*python_);
}

void PythonHooks::observe(const core_run::View<std::vector<double>>& view) {
    fitness::observe_generation(*python_, view);
}
void PythonHooks::observe(const core_run::View<std::vector<std::int64_t>>& view) {
    fitness::observe_generation(*python_, view);
}
void PythonHooks::observe(const core_run::View<std::vector<std::uint64_t>>& view) {
    fitness::observe_generation(*python_, view);
}
void PythonHooks::observe(const core_run::View<BinaryGenome>& view) { fitness::observe_generation(*python_, view); }
void PythonHooks::observe(const core_run::View<AdaptiveRealGenome>& view) {
    fitness::observe_generation(*python_, view);
}

void PythonHooks::observe(const core_run::View<quorlane::neat::NeatNetwork>& view) {
    fitness::observe_generation(*python_, view);
}

// The slot is made first because both hooks copy its pointer; an exception from either then lands
// in the one place that error_pending and stage_slot look at. A null callable leaves its hook
// pointer unset, so the run sees no hook for it.
void PythonHooks::set_stage_callables(Ref on_stage, Ref on_stage_finished) {
    stage_slot_ = std::make_shared<StageSlot>();
    if (on_stage) on_stage_ = std::make_shared<PythonOnStage>(stage_slot_, std::move(on_stage));
    if (on_stage_finished)
        on_stage_finished_ = std::make_shared<PythonOnStageFinished>(stage_slot_, std::move(on_stage_finished));
}

// Until this has run, running_ is an empty Ref and the control overloads have nothing to lend.
void PythonHooks::start_control(std::shared_ptr<core_run::Controllable> slot) {
    running_ = ::quorlane::py::control::make_running(std::move(slot));
}

// Both control_ and running_ are lent for the call, without a change of ownership, and the Status
// goes back to the run as it is.
Status PythonHooks::control(const core_run::ControlView<std::vector<double>>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}
Status PythonHooks::control(const core_run::ControlView<std::vector<std::int64_t>>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}
Status PythonHooks::control(const core_run::ControlView<std::vector<std::uint64_t>>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}
Status PythonHooks::control(const core_run::ControlView<BinaryGenome>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}
Status PythonHooks::control(const core_run::ControlView<AdaptiveRealGenome>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}
Status PythonHooks::control(const core_run::ControlView<quorlane::neat::NeatNetwork>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}

void PythonHooks::run_released(core_run::Released& run) {
    // The guard spans the whole call, so code reached from run.run() must take the lock itself
    // before it touches a Python object, as the stage callbacks do with WithLock.
    WithoutLock released;
    run.run();
}

}  // namespace quorlane::py::run
