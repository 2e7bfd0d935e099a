/*
 * Turns the answer of the core run into a Python dict or a raised exception. `finish` sorts the
 * outcomes by precedence and hands a front to front_result_dict and a single-objective record to
 * result_dict. The genomes of a front become a tuple of objects for trees and a two-dimensional
 * array for the other kinds. All of this creates Python objects, so the caller must hold the
 * interpreter lock. A Python failure travels as a thrown PythonError while the interpreter keeps
 * the exception itself.
 */
#include "run/result.hpp"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <limits>
#include <optional>
#include <variant>

#include "engine/stop_reason.hpp"
#include "fitness/caught_error.hpp"
#include "fitness/genome_value.hpp"
#include "genes/genome_arrays.hpp"
#include "lib/array.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::run {

Ref finish(quorlane::run::Finished finished, const fitness::PythonFitness& python, StageSlot* stages) {
    // A stage callback's exception wins over everything the run gave back (nothing has
    // run after a refusal, so the slot is empty then).
    if (stages != nullptr)
        if (std::optional<fitness::CaughtError> raised = stages->take()) {
            // `restore` makes the kept exception the interpreter's pending one; PythonError is the
            // C++ signal that unwinds to the caller. `take` has emptied the slot, so the exception
            // is raised once.
            raised->restore();
            throw PythonError{};
        }
    // The code below relies on this call throwing: if it returned, the final std::get would meet a
    // Refusal and throw std::bad_variant_access. The same holds for raise_run_error.
    if (auto* refusal = std::get_if<quorlane::run::Refusal>(&finished)) raise_value_error(refusal->message);
    // Looked at before the Error alternative, so that the user's own exception is raised and not
    // the run's account of how it ended.
    if (std::optional<fitness::CaughtError> raised = python.take_error()) {
        raised->restore();
        throw PythonError{};
    }
    if (auto* error = std::get_if<Error>(&finished)) raise_run_error(*error);
    if (auto* front = std::get_if<quorlane::run::FrontRecord>(&finished)) return front_result_dict(*front, python);
    return result_dict(std::get<quorlane::run::RunRecord>(finished), python);
}

namespace {

// Declared ahead because front_genome_rows calls it before its definition. For std::vector<double>
// genomes, lookup at instantiation searches namespace std and would not find it here.
template <class Genome>
Ref front_genome_array(const std::vector<Genome>& genomes);

// A row per member; (0, 0) for an empty front. Trees: a tuple of Tree objects.
template <class Genome>
Ref front_genome_rows(const std::vector<Genome>& genomes, const fitness::PythonFitness& python) {
    if constexpr (std::is_same_v<Genome, gp::Tree>) {
        Ref tuple = Ref::steal(check(PyTuple_New(static_cast<Py_ssize_t>(genomes.size()))));
        for (std::size_t i = 0; i < genomes.size(); ++i) {
            Ref tree = fitness::genome_value(python, genomes[i]);
            // PyTuple_SetItem takes over the reference even when it fails, hence `release`. If a
            // later tree throws, the tuple's Ref frees the entries already filled; the slots still
            // null do no harm.
            if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), tree.release()) != 0) throw PythonError{};
        }
        return tuple;
    } else {
        return front_genome_array(genomes);
    }
}

template <class Genome>
Ref front_genome_array(const std::vector<Genome>& genomes) {
    // An empty front has no first row to give the width, so the shape is 0 by 0 and the genome
    // kind alone picks the element type: bool for binary, double for the two real kinds, 64-bit
    // integers for the rest.
    if (genomes.empty()) {
        if constexpr (std::is_same_v<Genome, BinaryGenome>) {
            bool* data = nullptr;
            return new_bool_array_2d(0, 0, &data);
        } else if constexpr (std::is_same_v<Genome, std::vector<double>> || std::is_same_v<Genome, AdaptiveRealGenome>) {
            double* data = nullptr;
            return new_f64_array_2d(0, 0, &data);
        } else {
            std::int64_t* data = nullptr;
            return new_i64_array_2d(0, 0, &data);
        }
    }
    // The rows point into `genomes` to avoid copying them, so that vector must stay unchanged
    // until the array is built.
    std::vector<const Genome*> rows;
    rows.reserve(genomes.size());
    for (const Genome& genome : genomes) rows.push_back(&genome);
    if constexpr (std::is_same_v<Genome, BinaryGenome>) return genes::binary_array(rows);
    else return genes::batch_array<Genome>(rows);
}

}  // namespace

Ref front_result_dict(const quorlane::run::FrontRecord& record, const fitness::PythonFitness& python) {
    const std::size_t n = record.violations.size();
    Ref genomes = std::visit([&python](const auto& all) { return front_genome_rows(all, python); }, record.genomes);
    double* values = nullptr;
    Ref objectives = new_f64_array_2d(n, record.objectives, &values);
    // The values lie flat and must not exceed n times the objective count: 3 members with 2
    // objectives give 6 doubles. The test for empty keeps a possibly null pointer away from
    // memcpy, which does not allow one even for zero bytes.
    if (!record.values.empty()) std::memcpy(values, record.values.data(), record.values.size() * sizeof(double));
    Ref violations = to_array(record.violations);
    // The two parts of the time are added as doubles: 2 seconds and 500000000 nanoseconds give 0.5
    // + 2.0 = 2.5.
    const double seconds =
        static_cast<double>(record.elapsed.nanoseconds) / 1e9 + static_cast<double>(record.elapsed.seconds);
    Ref dict = Ref::steal(check(PyDict_New()));
    // Unlike the tuple call above, PyDict_SetItemString takes a reference of its own, so `value`
    // keeps its own and drops it on return.
    auto put = [&](const char* key, Ref value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw PythonError{};
    };
    put("front_genomes", std::move(genomes));
    put("front_objectives", std::move(objectives));
    put("front_violations", std::move(violations));
    put("generations", from_u64(record.generations));
    put("evaluations", from_u64(record.evaluations));
    put("seconds", from_f64(seconds));
    put("stop_reason", from_string(engine::stop_reason_name(record.reason)));
    return dict;
}

Ref result_dict(const quorlane::run::RunRecord& record, const fitness::PythonFitness& python) {
    // A best value of NaN counts as no best at all: best_fitness is then None and the violation
    // NaN, whatever violation was recorded. The genome is still put in the dict.
    const bool valued = record.best && !std::isnan(record.best->value);
    const double seconds =
        static_cast<double>(record.elapsed.nanoseconds) / 1e9 + static_cast<double>(record.elapsed.seconds);
    Ref dict = Ref::steal(check(PyDict_New()));
    auto put = [&](const char* key, Ref value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw PythonError{};
    };
    put("best_genome",
        std::visit([&python](const auto& genome) { return fitness::genome_value(python, genome); }, record.best_genome));
    put("best_fitness", valued ? from_f64(record.best->value) : Ref::borrow(Py_None));
    put("violation", from_f64(valued ? record.best->violation : std::numeric_limits<double>::quiet_NaN()));
    put("generations", from_u64(record.generations));
    put("evaluations", from_u64(record.evaluations));
    put("seconds", from_f64(seconds));
    put("stop_reason", from_string(engine::stop_reason_name(record.reason)));
    // The key is absent, not None, when the record has no stages.
    if (record.stages) put("stages", stage_dicts(*record.stages));
    return dict;
}

}  // namespace quorlane::py::run
