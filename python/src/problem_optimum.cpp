// problem_optimum(problem): the optimum of a bit-string problem described in JSON,
// searched with the interpreter lock released.

#include <Python.h>

#include <optional>
#include <string>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "problem_rows.hpp"

namespace quorlane::py {
namespace {

// Builds the described problem, asks it for its optimum and turns the answer into Python objects.
// The text is parsed and the kind of problem checked with the interpreter lock held, the search
// runs without it, and the array and the dict are made once it is held again.
const Signature problem_optimum_sig("problem_optimum()", {required("problem")});

Ref problem_optimum_body(const Arguments& args) {
    const std::string text = args.str(0);
    const problems::BuiltProblem built = described_problem(text);
    const auto* binary = std::get_if<problems::BoxedBinaryProblem>(&built);
    if (binary == nullptr) raise_value_error("problem_optimum is for the problems of quorlane.problems.binary");
    const problems::BinaryProblem& problem = **binary;
    std::optional<problems::BinaryOptimum> optimum;
    {
        // The inner block bounds the release: the lock is back when `released` goes out of scope,
        // before Python objects are touched again. `optimum` is declared outside so that it
        // outlives the block.
        WithoutLock released;
        optimum = problem.optimum();
    }
    if (!optimum) return Ref::borrow(Py_None);
    const std::uint64_t bits = problem.bits();
    bool* data = nullptr;
    Ref solutions = new_bool_array_2d(optimum->solutions.size(), bits, &data);
    for (const BinaryGenome& genome : optimum->solutions) {
        // `data` just moves forward through solutions × bits cells, so a genome of another length
        // would shift the later rows or run past the end. Two solutions of 3 bits fill cells 0 to
        // 2 and 3 to 5.
        QUORLANE_ENSURE(genome.len == bits, "an optimal genome has the problem's bits");
        for (std::uint64_t j = 0; j < bits; ++j) *data++ = genome.bit(j);
    }
    Ref dict = Ref::steal(check(PyDict_New()));
    if (PyDict_SetItemString(dict.get(), "value", from_f64(optimum->value).get()) != 0 ||
        PyDict_SetItemString(dict.get(), "solutions", solutions.get()) != 0 ||
        PyDict_SetItemString(dict.get(), "proven", from_bool(optimum->proven).get()) != 0)
        throw PythonError{};
    return dict;
}

}  // namespace

QUORLANE_FUNCTION(problem_optimum, problem_optimum_sig, problem_optimum_body,
                  "problem_optimum(problem)\n--\n\n"
                  "The optimum of the bit-string problem that `problem` (JSON) describes: a dict of its\n"
                  "\"value\", its \"solutions\" (a row of bits each) and whether it is \"proven\"; None if unknown.");

}  // namespace quorlane::py
