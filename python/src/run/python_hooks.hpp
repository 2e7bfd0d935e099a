#pragma once
// The Python side of a run, as the core run sees it: the Python fitness function as
// the fitness source of each genome kind, the `on_generation` observer (which also
// looks for interrupts), the run's abort flag, and the engine carried out with the
// interpreter lock released (retaken before returning, also when a failure unwinds),
// and the stage callbacks of a continuation with their error slot.

#include "fitness/python_fitness.hpp"
#include "lib/ref.hpp"
#include "run/hooks.hpp"
#include "run/stage_hooks.hpp"

namespace quorlane::py::run {

class PythonHooks final : public quorlane::run::Hooks {
public:
    // The record is borrowed for the life of the hooks.
    explicit PythonHooks(const fitness::PythonFitness& python) : python_(&python) {}

    quorlane::run::AbortFlag abort_flag() const override { return python_->abort; }

    quorlane::run::SourcePtr<std::vector<double>> fitness(quorlane::run::Kind<std::vector<double>>) override;
    quorlane::run::SourcePtr<std::vector<std::int64_t>> fitness(quorlane::run::Kind<std::vector<std::int64_t>>) override;
    quorlane::run::SourcePtr<std::vector<std::uint64_t>> fitness(
        quorlane::run::Kind<std::vector<std::uint64_t>>) override;
    quorlane::run::SourcePtr<BinaryGenome> fitness(quorlane::run::Kind<BinaryGenome>) override;
    quorlane::run::SourcePtr<AdaptiveRealGenome> fitness(quorlane::run::Kind<AdaptiveRealGenome>) override;
    quorlane::run::SourcePtr<quorlane::neat::NeatNetwork> fitness(
        quorlane::run::Kind<quorlane::neat::NeatNetwork>) override;
    // Trees (tree_hooks.cpp).
    quorlane::run::SourcePtr<gp::Tree> fitness(quorlane::run::Kind<gp::Tree>) override;
    quorlane::run::FrontSourcePtr<gp::Tree, 2> front_fitness(quorlane::run::Kind<gp::Tree>,
                                                             quorlane::run::Objectives<2>) override;
    void observe_front(const quorlane::run::FrontView<gp::Tree, 2>& view) override;

    void observe(const quorlane::run::View<std::vector<double>>& view) override;
    void observe(const quorlane::run::View<std::vector<std::int64_t>>& view) override;
    void observe(const quorlane::run::View<std::vector<std::uint64_t>>& view) override;
    void observe(const quorlane::run::View<BinaryGenome>& view) override;
    void observe(const quorlane::run::View<AdaptiveRealGenome>& view) override;
    void observe(const quorlane::run::View<quorlane::neat::NeatNetwork>& view) override;
    void observe(const quorlane::run::View<gp::Tree>& view) override;

    // The multi-objective hooks, defined per genome kind in front_hooks_<kind>.cpp.
#define QUORLANE_PY_FRONT_HOOKS_K(GENOME, K)                                                        \
    quorlane::run::FrontSourcePtr<GENOME, K> front_fitness(quorlane::run::Kind<GENOME>,           \
                                                           quorlane::run::Objectives<K>) override; \
    void observe_front(const quorlane::run::FrontView<GENOME, K>& view) override;
#define QUORLANE_PY_FRONT_HOOKS(GENOME)   \
    QUORLANE_PY_FRONT_HOOKS_K(GENOME, 2) \
    QUORLANE_PY_FRONT_HOOKS_K(GENOME, 3) \
    QUORLANE_PY_FRONT_HOOKS_K(GENOME, 4) \
    QUORLANE_PY_FRONT_HOOKS_K(GENOME, 5) \
    QUORLANE_PY_FRONT_HOOKS_K(GENOME, 6)
    QUORLANE_PY_FRONT_HOOKS(RealGenes)
    QUORLANE_PY_FRONT_HOOKS(IntegerGenes)
    QUORLANE_PY_FRONT_HOOKS(PermutationGenes)
    QUORLANE_PY_FRONT_HOOKS(BinaryGenome)
    QUORLANE_PY_FRONT_HOOKS(AdaptiveRealGenome)
#undef QUORLANE_PY_FRONT_HOOKS
#undef QUORLANE_PY_FRONT_HOOKS_K

    // The callables of a continuation's stages (null: not given), sharing one slot.
    void set_stage_callables(Ref on_stage, Ref on_stage_finished);
    algorithm::continuation::StageHookPtr on_stage() override { return on_stage_; }
    algorithm::continuation::StageFinishedHookPtr on_stage_finished() override { return on_stage_finished_; }
    // The slot of the stage callbacks (null without them).
    StageSlot* stage_slot() const { return stage_slot_.get(); }
    // The run's `control` (borrowed for the run); the Running object is made when the
    // run hands over its slot.
    void set_control(PyObject* control) { control_ = control; }
    void start_control(std::shared_ptr<quorlane::run::Controllable> slot) override;
    Status control(const quorlane::run::ControlView<std::vector<double>>& view) override;
    Status control(const quorlane::run::ControlView<std::vector<std::int64_t>>& view) override;
    Status control(const quorlane::run::ControlView<std::vector<std::uint64_t>>& view) override;
    Status control(const quorlane::run::ControlView<BinaryGenome>& view) override;
    Status control(const quorlane::run::ControlView<AdaptiveRealGenome>& view) override;
    Status control(const quorlane::run::ControlView<quorlane::neat::NeatNetwork>& view) override;
    Status control(const quorlane::run::ControlView<gp::Tree>& view) override;

    void run_released(quorlane::run::Released& run) override;
    bool error_pending() const override { return python_->has_error() || (stage_slot_ && stage_slot_->holds()); }

private:
    const fitness::PythonFitness* python_;
    std::shared_ptr<StageSlot> stage_slot_;
    algorithm::continuation::StageHookPtr on_stage_;
    algorithm::continuation::StageFinishedHookPtr on_stage_finished_;
    PyObject* control_ = nullptr;
    Ref running_;
};

}  // namespace quorlane::py::run
