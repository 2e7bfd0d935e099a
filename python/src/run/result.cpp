#include "run/result.hpp"

#include <limits>

#include "lib/errors.hpp"

namespace quorlane::py::run {

Ref finish(RunResult result) {
    if (auto* message = std::get_if<std::string>(&result)) raise_value_error(*message);
    if (auto* raised = std::get_if<fitness::CaughtError>(&result)) {
        raised->restore();
        throw PythonError{};
    }
    return std::move(std::get<Dict>(result).dict);
}

RunResult error_to_result(const Error& error) {
    if (error.kind() != Error::Kind::Checkpoint) return error.message();
    const std::string text = error.message();
    PyErr_SetString(PyExc_OSError, text.c_str());
    return fitness::CaughtError::fetch();
}

Ref result_dict(ResultValues values) {
    const bool valued = values.has_best && !std::isnan(values.value);
    const double seconds =
        static_cast<double>(values.elapsed.nanoseconds) / 1e9 + static_cast<double>(values.elapsed.seconds);
    Ref dict = Ref::steal(check(PyDict_New()));
    auto put = [&](const char* key, Ref value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw PythonError{};
    };
    put("best_genome", std::move(values.best_genome));
    put("best_fitness", valued ? from_f64(values.value) : Ref::borrow(Py_None));
    put("violation", from_f64(valued ? values.violation : std::numeric_limits<double>::quiet_NaN()));
    put("generations", from_u64(values.generations));
    put("evaluations", from_u64(values.evaluations));
    put("seconds", from_f64(seconds));
    put("stop_reason", from_string(engine::stop_reason_name(values.reason)));
    return dict;
}

}  // namespace quorlane::py::run
