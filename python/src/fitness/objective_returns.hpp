#pragma once
// What a fitness function of K objectives (2 to 6) may return, and how it becomes an
// outcome. Per genome: a sequence of K numbers, None (an invalid solution) or a
// tuple (scores, constraint violation). In a batch: (objectives, violations or None),
// a float64 array of shape (N, K) and a float64 array of N values. The numbers are
// not judged here (a NaN or a negative violation is the check's business). A refused
// value throws PythonError with the exception set; the caller records it.

#include <Python.h>

#include <array>
#include <cstddef>
#include <vector>

#include "fitness.hpp"

namespace quorlane::py::fitness {

// The forms above for any K; `values` holds the first k entries.
struct ParsedObjectives {
    enum class Kind : std::uint8_t { Invalid, Score, Constrained } kind = Kind::Invalid;
    std::array<double, 6> values{};
    double violation = 0;
};
ParsedObjectives parse_objectives_of(PyObject* returned, std::size_t k);

// Row-major objectives (rows × k) and, when the function gave them, the violations.
struct ParsedBatch {
    std::vector<double> objectives;
    std::vector<double> violations;
    bool constrained = false;
};
ParsedBatch parse_batch_objectives_of(PyObject* returned, std::size_t genomes, std::size_t k);

inline MultiFitnessOutcome parse_objectives(PyObject* returned, std::size_t k) {
    const ParsedObjectives parsed = parse_objectives_of(returned, k);
    auto values = MultiFitness::Values::zeros(k);
    for (std::size_t i = 0; i < k; ++i) values[i] = parsed.values[i];
    switch (parsed.kind) {
    case ParsedObjectives::Kind::Score: return MultiFitnessOutcome::score(values);
    case ParsedObjectives::Kind::Constrained: return MultiFitnessOutcome::constrained(values, parsed.violation);
    case ParsedObjectives::Kind::Invalid: break;
    }
    return MultiFitnessOutcome::invalid(k);
}

inline std::vector<MultiFitnessOutcome> parse_batch_objectives(PyObject* returned, std::size_t genomes, std::size_t count) {
    const ParsedBatch parsed = parse_batch_objectives_of(returned, genomes, count);
    std::vector<MultiFitnessOutcome> outcomes;
    outcomes.reserve(genomes);
    for (std::size_t i = 0; i < genomes; ++i) {
        auto values = MultiFitness::Values::zeros(count);
        for (std::size_t k = 0; k < count; ++k) values[k] = parsed.objectives[i * count + k];
        outcomes.push_back(parsed.constrained ? MultiFitnessOutcome::constrained(values, parsed.violations[i])
                                              : MultiFitnessOutcome::score(values));
    }
    return outcomes;
}

}  // namespace quorlane::py::fitness
