#pragma once
// What a run branch gives back to `run`: a message (raised as ValueError), a Python
// exception (raised unchanged) or the result dict (returned).

#include <cmath>
#include <string>
#include <string_view>
#include <variant>

#include "engine/outcome.hpp"
#include "engine/stop_reason.hpp"
#include "error.hpp"
#include "fitness/caught_error.hpp"
#include "fitness/genome_value.hpp"
#include "lib/convert.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::run {

struct Dict {
    Ref dict;
};

using RunResult = std::variant<std::string, fitness::CaughtError, Dict>;

// Returns the dict, or raises (throws PythonError).
Ref finish(RunResult result);

// The error that ended a run: OSError for a checkpoint, the display text otherwise.
RunResult error_to_result(const Error& error);

// The result dict of a single-objective run, keys in their fixed order.
struct ResultValues {
    Ref best_genome;
    bool has_best = false;
    double value = 0;
    double violation = 0;
    std::uint64_t generations = 0;
    std::uint64_t evaluations = 0;
    engine::Duration elapsed;
    engine::StopReason reason = engine::StopReason::Aborted;
};
Ref result_dict(ResultValues values);

template <class Individual>
Ref result_dict(const engine::Outcome<Individual>& outcome) {
    ResultValues values;
    values.best_genome = fitness::genome_value(outcome.best.genome);
    if (outcome.best.fitness) {
        values.has_best = true;
        values.value = outcome.best.fitness->value;
        values.violation = outcome.best.fitness->violation;
    }
    values.generations = outcome.generations;
    values.evaluations = outcome.evaluations;
    values.elapsed = outcome.elapsed;
    values.reason = outcome.reason;
    return result_dict(std::move(values));
}

}  // namespace quorlane::py::run
