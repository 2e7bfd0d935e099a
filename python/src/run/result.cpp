#include "run/result.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "engine/stop_reason.hpp"
#include "fitness/caught_error.hpp"
#include "fitness/genome_value.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::run {

Ref finish(quorlane::run::Finished finished, const fitness::PythonFitness& python) {
    if (auto* refusal = std::get_if<quorlane::run::Refusal>(&finished)) raise_value_error(refusal->message);
    if (std::optional<fitness::CaughtError> raised = python.take_error()) {
        raised->restore();
        throw PythonError{};
    }
    if (auto* error = std::get_if<Error>(&finished)) raise_run_error(*error);
    return result_dict(std::get<quorlane::run::RunRecord>(finished));
}

Ref result_dict(const quorlane::run::RunRecord& record) {
    const bool valued = record.best && !std::isnan(record.best->value);
    const double seconds =
        static_cast<double>(record.elapsed.nanoseconds) / 1e9 + static_cast<double>(record.elapsed.seconds);
    Ref dict = Ref::steal(check(PyDict_New()));
    auto put = [&](const char* key, Ref value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw PythonError{};
    };
    put("best_genome", std::visit([](const auto& genome) { return fitness::genome_value(genome); }, record.best_genome));
    put("best_fitness", valued ? from_f64(record.best->value) : Ref::borrow(Py_None));
    put("violation", from_f64(valued ? record.best->violation : std::numeric_limits<double>::quiet_NaN()));
    put("generations", from_u64(record.generations));
    put("evaluations", from_u64(record.evaluations));
    put("seconds", from_f64(seconds));
    put("stop_reason", from_string(engine::stop_reason_name(record.reason)));
    return dict;
}

}  // namespace quorlane::py::run
