#pragma once
// The fitness source of a run as the engine sees it. A source evaluates one
// genome at a time, from several worker threads at once when the run is
// parallel; the run's Python fitness also evaluates whole generations itself
// (one call per genome, parallel calls or one batch call), and the engine then
// hands it the whole ask instead.

#include <concepts>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/evaluation_cache.hpp"
#include "fitness.hpp"

namespace quorlane::engine {

// The run-time form every run entry hands the engine. `Outcome` is
// FitnessOutcome for one objective, MultiFitnessOutcome for K.
template <class Genome, class Outcome = FitnessOutcome>
class RunFitness {
public:
    virtual ~RunFitness() = default;

    // One genome's outcome; never fails. Must allow concurrent calls when the
    // source does not evaluate populations itself.
    virtual Outcome evaluate(const Genome& genome) const = 0;

    // True for a source that evaluates a whole ask in one call.
    virtual bool evaluates_population() const { return false; }

    // One outcome per genome, in order, unless the source is faulty: the
    // engine checks the count.
    virtual std::vector<Outcome> evaluate_population(std::span<const Genome* const> genomes) const {
        std::vector<Outcome> outcomes;
        outcomes.reserve(genomes.size());
        for (const Genome* genome : genomes) outcomes.push_back(evaluate(*genome));
        return outcomes;
    }

    // True for a source that evaluates a run of genomes faster in one call than
    // one by one; the engine then hands it the ask in chunks (on the worker pool
    // when the run is parallel, so chunks may be evaluated concurrently).
    virtual bool evaluates_chunks() const { return false; }

    // outcomes[i] is exactly what evaluate(*genomes[i]) gives; the spans have
    // the same length.
    virtual void evaluate_chunk(std::span<const Genome* const> genomes, std::span<Outcome> outcomes) const {
        for (std::size_t i = 0; i < genomes.size(); ++i) outcomes[i] = evaluate(*genomes[i]);
    }

    // The extras this source can fill (by default none).
    virtual Provides provides() const { return {}; }

    // One genome's outcome that also writes the wanted extras into their present
    // views (a view is absent when its extra is not wanted). Same threading rules
    // as evaluate.
    virtual Outcome evaluate_with(const Genome& genome, const Extras& extras) const {
        (void)extras;
        return evaluate(genome);
    }

    // True for a source that evaluates a whole ask with its extras in one call
    // (the engine then ignores its own parallel flag).
    virtual bool evaluates_population_with() const { return false; }

    // One outcome per genome, genome i writing row i of the buffers.
    virtual std::vector<Outcome> evaluate_population_with(std::span<const Genome* const> genomes,
                                                          ExtrasBuffers& buffers) const {
        std::vector<Outcome> outcomes;
        outcomes.reserve(genomes.size());
        for (std::size_t i = 0; i < genomes.size(); ++i) outcomes.push_back(evaluate_with(*genomes[i], buffers.row(i)));
        return outcomes;
    }
};

// What the engine requires of a fitness source for genomes of type Genome.
template <class Source, class Genome, class Outcome = FitnessOutcome>
concept GenomeFitness = requires(const Source& source, const Genome& genome) {
    { source.evaluate(genome) } -> std::convertible_to<Outcome>;
};

// A source that may attach a payload to an evaluation; the parallel paths
// gather it for the evaluation cache.
template <class Source, class Genome, class Outcome = FitnessOutcome>
concept PayloadFitness = requires(const Source& source, const Genome& genome, EvaluationPayload& payload) {
    { source.evaluate(genome, payload) } -> std::convertible_to<Outcome>;
};

template <class Source, class Genome, class Outcome = FitnessOutcome>
concept ChunkFitness = requires(const Source& source, std::span<const Genome* const> genomes,
                                std::span<Outcome> outcomes) {
    { source.evaluates_chunks() } -> std::convertible_to<bool>;
    source.evaluate_chunk(genomes, outcomes);
};

template <class Source, class Genome, class Outcome = FitnessOutcome>
concept PopulationFitness = requires(const Source& source, std::span<const Genome* const> genomes) {
    { source.evaluates_population() } -> std::convertible_to<bool>;
    { source.evaluate_population(genomes) } -> std::convertible_to<std::vector<Outcome>>;
};

}  // namespace quorlane::engine
