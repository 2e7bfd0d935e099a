#pragma once
// The Python fitness function as the fitness source of a single-objective run. The
// engine hands it each generation whole, without the interpreter lock. With `batch`
// the generation goes to the function as one array (the batch path wins over
// `parallel`); with `parallel` the calls are made from the worker pool; otherwise the
// serial path takes the lock once for the generation and calls the function genome
// after genome on the run's thread.

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/run_fitness.hpp"
#include "fitness.hpp"
#include "fitness/batch.hpp"
#include "fitness/extras.hpp"
#include "fitness/call.hpp"
#include "fitness/parallel.hpp"
#include "fitness/python_fitness.hpp"
#include "fitness/returns.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "lib/lock.hpp"

namespace quorlane::py::fitness {

// The genome kinds whose runs can ask for extras: real and integer genomes (the
// gradient methods and Bayesian optimisation).
template <class Genome>
concept ExtrasGenome = std::is_same_v<Genome, std::vector<double>> || std::is_same_v<Genome, std::vector<std::int64_t>>;

template <class Genome>
class PythonSource final : public engine::RunFitness<Genome> {
public:
    // The record is borrowed for the life of the source.
    explicit PythonSource(const PythonFitness& python)
        : python_(&python), parser_(parser_for(python.gradient_source, python.constraint_count)) {}

    FitnessOutcome evaluate(const Genome& genome) const override {
        if (python_->aborted()) return FitnessOutcome::invalid();
        WithLock lock;
        return call(*python_, genome, parser_).value_or(FitnessOutcome::invalid());
    }

    bool evaluates_population() const override { return true; }

    // One outcome per genome, in order; nothing is called once the run is aborting.
    std::vector<FitnessOutcome> evaluate_population(std::span<const Genome* const> genomes) const override {
        if (genomes.empty() || python_->aborted())
            return std::vector<FitnessOutcome>(genomes.size(), FitnessOutcome::invalid());
        if (python_->batch) return evaluate_batch(*python_, genomes);
        if (python_->parallel) return evaluate_parallel(*python_, genomes, parser_);
        WithLock lock;
        return collect_calls(genomes, *python_, parser_);
    }

    // Evaluation with extras (the gradient, the constraint values, their Jacobian) for
    // the algorithms that ask for them; other genome kinds provide nothing.
    Provides provides() const override {
        if constexpr (ExtrasGenome<Genome>) {
            const Provision p = provision_of(*python_);
            return Provides{.constraints = p.constraints, .gradient = p.gradient, .jacobian = p.jacobian};
        } else {
            return {};
        }
    }
    FitnessOutcome evaluate_with(const Genome& genome, const Extras& extras) const override {
        if constexpr (ExtrasGenome<Genome>) return fitness::evaluate_with(*python_, genome, extras, parser_);
        else return evaluate(genome);
    }
    bool evaluates_population_with() const override { return true; }
    std::vector<FitnessOutcome> evaluate_population_with(std::span<const Genome* const> genomes,
                                                         ExtrasBuffers& buffers) const override {
        if constexpr (ExtrasGenome<Genome>)
            return fitness::evaluate_population_with(*python_, genomes, buffers, parser_,
                                                     [this](auto g) { return evaluate_population(g); });
        else
            return evaluate_population(genomes);
    }

private:
    const PythonFitness* python_;
    Parser parser_;
};

// Instantiated once per genome kind in python_source.cpp.
extern template class PythonSource<std::vector<double>>;
extern template class PythonSource<std::vector<std::int64_t>>;
extern template class PythonSource<std::vector<std::uint64_t>>;
extern template class PythonSource<BinaryGenome>;
extern template class PythonSource<AdaptiveRealGenome>;
// In python/src/neat/, in the module only.
extern template class PythonSource<quorlane::neat::NeatNetwork>;
// In python/src/trees/, in the module only.
extern template class PythonSource<gp::Tree>;

}  // namespace quorlane::py::fitness
