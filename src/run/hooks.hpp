#pragma once
// What the host of a run (the Python module, a test) supplies through the run: the
// fitness source of each genome kind, the per-generation observer, the abort flag
// that the engine, the problem sources and the observer share, and the place where
// the engine's run is carried out (the Python module releases its interpreter lock
// there). One virtual call per run or per generation; no std::function.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/outcome.hpp"
#include "engine/run_fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "individual.hpp"

namespace quorlane::run {

// Selects the overload of a genome kind.
template <class Genome>
struct Kind {};

template <class Genome>
using View = engine::GenerationView<Individual<Genome>, Genome>;

template <class Genome>
using SourcePtr = std::unique_ptr<engine::RunFitness<Genome>>;

using AbortFlag = std::shared_ptr<std::atomic<bool>>;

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

    // After every step of the engine, always installed (the host may look for
    // interrupts there); it stops the run through the abort flag.
    virtual void observe(const View<std::vector<double>>& view) = 0;
    virtual void observe(const View<std::vector<std::int64_t>>& view) = 0;
    virtual void observe(const View<std::vector<std::uint64_t>>& view) = 0;
    virtual void observe(const View<BinaryGenome>& view) = 0;
    virtual void observe(const View<AdaptiveRealGenome>& view) = 0;

    // Calls run.run() once, in whatever state the host runs engines.
    virtual void run_released(Released& run) = 0;

    // Whether an error of the host's callbacks waits to be raised after the run; a
    // checkpoint is not written then. Called from the engine's thread.
    virtual bool error_pending() const { return false; }
};

}  // namespace quorlane::run
