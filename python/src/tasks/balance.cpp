// balance_evaluate: the balance fitness of many weight vectors in one call, without the
// interpreter lock.

#include <Python.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/args.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "problems/control/balance.hpp"
#include "tasks/policies.hpp"

namespace quorlane::py::tasks {
namespace {

namespace control = quorlane::problems::control;

// The quiet NaN with only the highest fraction bit set and the sign clear, whatever NaN
// a failed evaluation produced.
double standard_nan() {
    constexpr std::uint64_t bits = 0x7ff8000000000000ull;
    double out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

const Signature balance_evaluate_signature("balance_evaluate()", {required("description"), required("genomes")});

Ref balance_evaluate(const Arguments& a) {
    const std::string text = a.str(0);
    const ArrayView<double> genomes = a.convert(1, [](PyObject* o) { return f64_array(o, 2); });
    auto balance = control::Balance::from_description(text);
    if (!balance) raise_value_error(balance.error());
    const std::uint64_t weights = balance->network.weight_count();
    if (genomes.cols != weights)
        raise_value_error(
            fmt::format("the network has {} weights, but the genomes have {} genes", weights, genomes.cols));
    std::vector<std::vector<double>> rows(genomes.rows, std::vector<double>(genomes.cols));
    for (std::size_t r = 0; r < genomes.rows; ++r)
        for (std::size_t c = 0; c < genomes.cols; ++c) rows[r][c] = genomes.at(r, c);
    // Written without the lock: nothing else holds the new array yet.
    double* values = nullptr;
    Ref out = new_f64_array(rows.size(), &values);
    SignalCheck interrupt;
    {
        WithoutLock released;
        for (std::size_t r = 0; r < rows.size() && !interrupt.requested(); ++r) {
            auto score = control::balance::fitness(*balance, rows[r], &interrupt);
            values[r] = !score || *score != *score ? standard_nan() : *score + 0.0;
        }
    }
    if (interrupt.interrupted()) throw PythonError{};
    return out;
}

}  // namespace
}  // namespace quorlane::py::tasks

QUORLANE_FUNCTION(balance_evaluate, quorlane::py::tasks::balance_evaluate_signature,
                  quorlane::py::tasks::balance_evaluate,
                  "balance_evaluate(description, genomes)\n--\n\nThe fitness of each row of `genomes` for the "
                  "`Balance` that `description` (JSON) describes,\nevaluated without the GIL.");
