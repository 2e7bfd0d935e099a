#pragma once
// Folder evaluation/ (layer 5, driving, beside engine/): serial, batch and
// parallel evaluation of an ask through a fitness source. Uses core/ (the ask
// record), the worker pool and the layers below; never a concrete algorithm, nor
// engine/, which drives it.
//
// Evaluation of the genomes of one ask one after the other on the run's
// thread, through a source that evaluates genome by genome. Each genome's
// outcome is checked: a NaN becomes NanFitness, a negative violation
// InvalidFitness, -0 becomes +0, and a ready-made fitness is taken as it is.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"

namespace quorlane::evaluation {

// The single-objective walk: appends one fitness per asked genome to
// `fitnesses`, in ask order; a NaN result is told as the invalid fitness. The
// walk never stops early: every genome is evaluated, a genome with any other
// error gets the invalid fitness too, and the first such error in ask order is
// returned after the last genome.
template <class Individual, class Source>
Status evaluate_indexed(const core::Ask<Individual>& ask, const Source& fitness, std::vector<Fitness>& fitnesses) {
    fitnesses.reserve(fitnesses.size() + ask.size());
    std::optional<Error> first;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        Result<Fitness> checked = fitness.evaluate(ask.at(j).genome).check();
        if (checked) {
            fitnesses.push_back(*checked);
            continue;
        }
        if (checked.error().kind() != Error::Kind::NanFitness && !first) first = std::move(checked.error());
        fitnesses.push_back(Fitness::invalid());
    }
    if (first) return fail(std::move(*first));
    return {};
}

// The entry walk (one objective or K): appends one checked entry per asked
// genome to `evaluated`, in ask order; errors stay in their entries and the
// caller decides what they mean.
template <class Individual, class Source, class Record>
void evaluate_indexed(const core::Ask<Individual>& ask, const Source& fitness,
                      std::vector<Result<Record>>& evaluated) {
    evaluated.reserve(evaluated.size() + ask.size());
    for (std::size_t j = 0; j < ask.size(); ++j) evaluated.push_back(fitness.evaluate(ask.at(j).genome).check());
}

}  // namespace quorlane::evaluation
