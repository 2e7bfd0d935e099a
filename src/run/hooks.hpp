#pragma once
// What the host of a run (the Python module, a test) supplies through the run: the
// fitness source of each genome kind, the per-generation observer, the abort flag
// that the engine, the problem sources and the observer share, and the place where
// the engine's run is carried out (the Python module releases its interpreter lock
// there). One virtual call per run or per generation; no std::function.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "algorithm/continuation/stage.hpp"
#include "engine/front_outcome.hpp"
#include "engine/outcome.hpp"
#include "engine/run_fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "engine/progress.hpp"
#include "error.hpp"
#include "gp/tree.hpp"
#include "individual.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::run {

class Controllable;
class Lender;

// Selects the overload of a genome kind.
template <class Genome>
struct Kind {};

template <class Genome>
using View = engine::GenerationView<Individual<Genome>, Genome>;

template <class Genome>
using SourcePtr = std::unique_ptr<engine::RunFitness<Genome>>;

using AbortFlag = std::shared_ptr<std::atomic<bool>>;

template <class Genome>
using FrontView = engine::FrontView<Individual<Genome, MultiFitness>>;

template <class Genome>
using FrontSourcePtr = std::unique_ptr<engine::RunFitness<Genome, MultiFitnessOutcome>>;

// The multi-objective hooks of one genome kind, for any objective count (2 to 6).
// They are not pure: a host that runs no multi-objective algorithm leaves them out.
#define QUORLANE_RUN_FRONT_HOOKS(GENOME)                                                                \
    virtual FrontSourcePtr<GENOME> front_fitness(Kind<GENOME>, std::size_t /*objectives*/) { return nullptr; } \
    virtual void observe_front(const FrontView<GENOME>&) {}

// What a control call hands over: the generation's members (in the algorithm's order),
// its best individual and its figures, and the lender of the algorithm, which the host
// lends for exactly the span of its call.
template <class Genome>
struct ControlView {
    std::span<const Individual<Genome>> population;
    const Individual<Genome>& best;
    const engine::Progress& progress;
    Lender& lender;
};

// The engine's run, handed to the host to be carried out once.
class Released {
public:
    virtual void run() = 0;

protected:
    ~Released() = default;
};

class Hooks {
public:
    virtual ~Hooks() = default;

    // Set by the host or its callbacks to end the run ("aborted"); never cleared.
    virtual AbortFlag abort_flag() const = 0;

    // The host's fitness for genomes of the kind, borrowed by the engine for the run;
    // asked for only when the request has no built-in problem.
    virtual SourcePtr<std::vector<double>> fitness(Kind<std::vector<double>>) = 0;
    virtual SourcePtr<std::vector<std::int64_t>> fitness(Kind<std::vector<std::int64_t>>) = 0;
    virtual SourcePtr<std::vector<std::uint64_t>> fitness(Kind<std::vector<std::uint64_t>>) = 0;
    virtual SourcePtr<BinaryGenome> fitness(Kind<BinaryGenome>) = 0;
    virtual SourcePtr<AdaptiveRealGenome> fitness(Kind<AdaptiveRealGenome>) = 0;
    // NEAT's networks: a host without them gives none.
    virtual SourcePtr<neat::NeatNetwork> fitness(Kind<neat::NeatNetwork>) { return nullptr; }
    // GP trees: a host without them gives none.
    virtual SourcePtr<gp::Tree> fitness(Kind<gp::Tree>) { return nullptr; }

    // After every step of the engine, always installed (the host may look for
    // interrupts there); it stops the run through the abort flag.
    virtual void observe(const View<std::vector<double>>& view) = 0;
    virtual void observe(const View<std::vector<std::int64_t>>& view) = 0;
    virtual void observe(const View<std::vector<std::uint64_t>>& view) = 0;
    virtual void observe(const View<BinaryGenome>& view) = 0;
    virtual void observe(const View<AdaptiveRealGenome>& view) = 0;
    virtual void observe(const View<neat::NeatNetwork>& view) { (void)view; }
    virtual void observe(const View<gp::Tree>& view) { (void)view; }

    // The host's fitness of a multi-objective run (null: none) and its observer of
    // every generation, as above.
    using RealGenes = std::vector<double>;
    using IntegerGenes = std::vector<std::int64_t>;
    using PermutationGenes = std::vector<std::uint64_t>;
    QUORLANE_RUN_FRONT_HOOKS(RealGenes)
    QUORLANE_RUN_FRONT_HOOKS(IntegerGenes)
    QUORLANE_RUN_FRONT_HOOKS(PermutationGenes)
    QUORLANE_RUN_FRONT_HOOKS(BinaryGenome)
    QUORLANE_RUN_FRONT_HOOKS(AdaptiveRealGenome)
    // Trees run NSGA-II with two objectives only.
    QUORLANE_RUN_FRONT_HOOKS(gp::Tree)

    // The stage callbacks of a continuation run, shared with the continuation (null:
    // not given).
    virtual algorithm::continuation::StageHookPtr on_stage() { return nullptr; }
    virtual algorithm::continuation::StageFinishedHookPtr on_stage_finished() { return nullptr; }
    // The run's control, when the request has one and the algorithm type offers it:
    // `start_control` hands the host the algorithm's slot once, before the engine runs;
    // `control` is then called after each generation's observers (not after a
    // re-evaluation) with the algorithm lent to that slot, from the engine's thread. A
    // failure ends the run.
    virtual void start_control(std::shared_ptr<Controllable> slot) { (void)slot; }
    virtual Status control(const ControlView<std::vector<double>>&) { return {}; }
    virtual Status control(const ControlView<std::vector<std::int64_t>>&) { return {}; }
    virtual Status control(const ControlView<std::vector<std::uint64_t>>&) { return {}; }
    virtual Status control(const ControlView<BinaryGenome>&) { return {}; }
    virtual Status control(const ControlView<AdaptiveRealGenome>&) { return {}; }
    virtual Status control(const ControlView<neat::NeatNetwork>&) { return {}; }
    virtual Status control(const ControlView<gp::Tree>&) { return {}; }

    // Calls run.run() once, in whatever state the host runs engines.
    virtual void run_released(Released& run) = 0;

    // Whether an error of the host's callbacks waits to be raised after the run; a
    // checkpoint is not written then. Called from the engine's thread.
    virtual bool error_pending() const { return false; }
};

}  // namespace quorlane::run
