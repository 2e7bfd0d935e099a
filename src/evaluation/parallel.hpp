#pragma once
// Evaluation of the genomes of one ask on the worker pool. Each index writes
// only its own slot, and the built-in evaluators depend only on the genome, so
// the entries are those of the serial walk, in ask order, whatever the number
// of workers and however they are scheduled.

#include <cstddef>
#include <span>
#include <vector>

#include "core/ask.hpp"
#include "error.hpp"
#include "evaluation/payload.hpp"
#include "pool.hpp"

namespace quorlane::evaluation {

// The checked entry of the genome at position number j of the ask. Unlike the
// serial single-objective walk, a NaN stays the entry NanFitness here.
template <class Record, class Individual, class Source>
Result<Record> evaluate_at(const Source& fitness, const core::Ask<Individual>& ask, std::size_t j) {
    return fitness.evaluate(ask.at(j).genome).check();
}

// Empties `evaluated` and fills it with one entry per asked genome, in ask
// order. An exception inside a worker (a broken invariant, or one thrown by
// the source) reaches the calling thread, the one of the lowest index first;
// `evaluated` is then left empty.
template <class Individual, class Source, class Record>
void evaluate_parallel(const core::Ask<Individual>& ask, const Source& fitness,
                       std::vector<Result<Record>>& evaluated) {
    evaluated.clear();
    evaluated.resize(ask.size());
    try {
        pool::parallel_for(ask.size(), [&](std::size_t j) { evaluated[j] = evaluate_at<Record>(fitness, ask, j); });
    } catch (...) {
        evaluated.clear();
        throw;
    }
}

// The same with each genome's extras slot: genome j writes slots[j] only.
template <class Individual, class Source, class Record>
void evaluate_parallel_with(const core::Ask<Individual>& ask, const Source& fitness, std::span<const Extras> slots,
                            std::vector<Result<Record>>& evaluated) {
    evaluated.clear();
    evaluated.resize(ask.size());
    try {
        pool::parallel_for(ask.size(), [&](std::size_t j) {
            evaluated[j] = fitness.evaluate_with(ask.at(j).genome, slots[j]).check();
        });
    } catch (...) {
        evaluated.clear();
        throw;
    }
}

// The same for a source that may attach a payload to an evaluation:
// `payloads` ends with one slot per asked genome, empty where none came.
template <class Individual, class Source, class Record>
void evaluate_parallel(const core::Ask<Individual>& ask, const Source& fitness,
                       std::vector<Result<Record>>& evaluated, std::vector<Payload>& payloads) {
    evaluated.clear();
    evaluated.resize(ask.size());
    payloads.clear();
    payloads.resize(ask.size());
    try {
        pool::parallel_for(ask.size(), [&](std::size_t j) {
            evaluated[j] = fitness.evaluate(ask.at(j).genome, payloads[j]).check();
        });
    } catch (...) {
        evaluated.clear();
        payloads.clear();
        throw;
    }
}

// Evaluates the genomes through a source that takes them a chunk at a time:
// outcome i belongs to genome i whatever the chunking, which only bounds the
// work of one call (and, on the pool, spreads it over the workers). An
// exception inside a worker reaches the calling thread, the one of the lowest
// chunk first.
template <class Genome, class Source, class Outcome>
void evaluate_chunks(std::span<const Genome* const> genomes, const Source& fitness, bool parallel,
                     std::span<Outcome> outcomes) {
    constexpr std::size_t serial_chunk = 64;
    constexpr std::size_t pool_chunk = 8;
    const std::size_t n = genomes.size();
    if (!parallel) {
        for (std::size_t start = 0; start < n; start += serial_chunk) {
            const std::size_t m = n - start < serial_chunk ? n - start : serial_chunk;
            fitness.evaluate_chunk(genomes.subspan(start, m), outcomes.subspan(start, m));
        }
        return;
    }
    pool::parallel_for_chunks(n, pool_chunk, [&](std::size_t begin, std::size_t end) {
        fitness.evaluate_chunk(genomes.subspan(begin, end - begin), outcomes.subspan(begin, end - begin));
    });
}

}  // namespace quorlane::evaluation
