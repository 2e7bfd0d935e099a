// evaluate(problem, genomes): the values of a batch of genomes, one per row, for a
// built-in problem described in JSON, computed with the interpreter lock released.

#include <Python.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "problem_rows.hpp"

namespace quorlane::py {
namespace {

// Replaces whatever NaN a problem returned, so the rows rated invalid all come back with this same
// quiet NaN.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A row rated invalid comes back as NaN with a NaN violation.
struct Values {
    // Parallel vectors: index i in both belongs to row i of the batch.
    std::vector<double> values, violations;
};

// Goes through the batch one genome at a time, for the integer and the binary problems; real
// genomes take the block path of evaluate_real_rows instead.
template <class Problem, class Genome>
Values evaluate_rows(const Problem& problem, const std::vector<Genome>& rows) {
    Values out;
    out.values.reserve(rows.size());
    out.violations.reserve(rows.size());
    // From here to the return nothing may touch a Python object. The rows are therefore converted
    // by the caller beforehand, and the results become arrays only after this function has
    // returned.
    WithoutLock released;
    for (const Genome& genome : rows) {
        const Fitness fitness = problem.evaluate(genome);
        // The value alone decides: a NaN value also blanks the violation, while a violation beside
        // a valid value is passed on as it is.
        const bool invalid = std::isnan(fitness.value);
        out.values.push_back(invalid ? nan : fitness.value);
        out.violations.push_back(invalid ? nan : fitness.violation);
    }
    return out;
}

// Applies the same NaN rule as evaluate_rows to one result of a block.
void append_fitness(Values& out, const Fitness& fitness) {
    const bool invalid = std::isnan(fitness.value);
    out.values.push_back(invalid ? nan : fitness.value);
    out.violations.push_back(invalid ? nan : fitness.violation);
}

// Real rows go to the problem a block at a time in gene-major order, so that its formula
// can work across the rows in vector lanes; each row gets the bits of its own evaluation.
Values evaluate_real_rows(const problems::Problem& problem, const std::vector<std::span<const double>>& rows,
                          std::size_t genes) {
    constexpr std::size_t block = 256;
    Values out;
    out.values.reserve(rows.size());
    out.violations.reserve(rows.size());
    WithoutLock released;
    std::vector<double> gathered;
    std::vector<Fitness> fitnesses;
    for (std::size_t start = 0; start < rows.size(); start += block) {
        // The last block takes what is left: 600 rows start blocks at 0, 256 and 512, with counts
        // of 256, 256 and 88.
        const std::size_t count = rows.size() - start < block ? rows.size() - start : block;
        // Both buffers are cut to the exact count, since evaluate_batch is told the number of rows
        // only through their sizes. Shrinking for the last block keeps the memory already
        // allocated.
        gathered.resize(count * genes);
        fitnesses.resize(count);
        // Gene j of row i lands at j * count + i, so the values of one gene lie side by side. With
        // 3 rows of 2 genes, gene 1 of row 2 goes to 1 * 3 + 2 = 5.
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = 0; j < genes; ++j) gathered[j * count + i] = rows[start + i][j];
        problem.evaluate_batch(gathered, fitnesses);
        for (const Fitness& fitness : fitnesses) append_fitness(out, fitness);
    }
    return out;
}

Ref to_f64_array(const std::vector<double>& values) { return to_array(values); }

// The shape of the result depends on the problem and not on the batch: a constrained problem gives
// a tuple even when no genome violates anything or the batch is empty.
Ref values_or_pair(const Values& values, bool constrained) {
    Ref scores = to_f64_array(values.values);
    if (!constrained) return scores;
    return pair_tuple(std::move(scores), to_f64_array(values.violations));
}

// M is a compile-time constant here, and the visit then settles whether the problem takes bit
// genomes or real ones.
template <std::size_t M>
Ref evaluate_multi(const problems::CheckedMultiConfig& description, const ArrayView<double>& view) {
    const problems::BuiltMultiProblem<M> built = description.build<M>();
    return std::visit(
        [&](const auto& problem) -> Ref {
            using P = std::remove_cvref_t<decltype(*problem)>;
            const std::string name(problem->name());
            const std::uint64_t genes = problem->bounds().len();
            // The lambda is called on the spot because the two branches return different types.
            // The conversion can raise a Python error, so it has to come before the lock is
            // released.
            const auto rows = [&] {
                if constexpr (std::is_same_v<P, multi::problems::MultiProblem<Binary, M>>)
                    return rows_as_bit_genomes(name, genes, view);
                else return rows_as_real_genomes(name, genes, view);
            }();
            // Row after row: objective k of genome r is at r * M + k, so with M = 2 the third
            // genome fills places 4 and 5.
            std::vector<double> objectives, violations;
            objectives.reserve(rows.size() * M);
            violations.reserve(rows.size());
            {
                // The inner block ends the release before the result array is created, which needs
                // the interpreter lock.
                WithoutLock released;
                for (const auto& genome : rows) {
                    const MultiFitness fitness = problem->evaluate(genome);
                    // The first objective marks an invalid genome; all M objectives and the
                    // violation are then written as NaN.
                    const bool invalid = std::isnan(fitness.values[0]);
                    for (double v : fitness.values) objectives.push_back(invalid ? nan : v);
                    violations.push_back(invalid ? nan : fitness.violation);
                }
            }
            double* data = nullptr;
            Ref array = new_f64_array_2d(rows.size(), M, &data);
            // An empty vector may hand out a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (!objectives.empty()) std::memcpy(data, objectives.data(), objectives.size() * sizeof(double));
            if (problem->constraint_count() == 0) return array;
            return pair_tuple(std::move(array), to_f64_array(violations));
        },
        built);
}

const Signature evaluate_sig("evaluate()", {required("problem"), required("genomes")});

// The genomes are converted before the description is read, so with both arguments bad the array's
// error is the one raised. Each branch then builds rows of the genome type its problem takes.
Ref evaluate_body(const Arguments& args) {
    const std::string text = args.str(0);
    const ArrayView<double> view = args.convert(1, [](PyObject* o) { return f64_array(o, 2); });
    const problems::BuiltProblem built = described_problem(text);
    if (const auto* real = std::get_if<problems::BoxedProblem>(&built)) {
        const problems::Problem& problem = **real;
        const std::string name(problem.name());
        const std::uint64_t genes = problem.bounds().len();
        const auto rows = rows_as_real_genomes(name, genes, view);
        // Evaluates the constraints of an all-zero genome just to learn whether there are any; the
        // values themselves are ignored.
        const problems::ConstraintValues probe = problem.constraints(std::vector<double>(genes, 0.0));
        const bool constrained = !probe.inequalities.empty() || !probe.equalities.empty();
        // The spans view the row data without copying it, so `rows` must stay alive until the
        // evaluation is done.
        std::vector<std::span<const double>> spans(rows.begin(), rows.end());
        return values_or_pair(evaluate_real_rows(problem, spans, genes), constrained);
    }
    if (const auto* integer = std::get_if<problems::BoxedIntegerProblem>(&built)) {
        const problems::IntegerProblem& problem = **integer;
        const std::string name(problem.name());
        const std::uint64_t genes = problem.bounds().len();
        // Checked here because rows_as_integer_genomes is not given the gene count, unlike the
        // real and bit conversions.
        if (view.cols != genes)
            raise_value_error(fmt::format("{} takes genomes of {} genes, not {}", name, genes, view.cols));
        const auto rows = rows_as_integer_genomes(name, view);
        std::vector<std::span<const std::int64_t>> spans(rows.begin(), rows.end());
        // Only the scores are returned; an integer problem never gives the tuple with violations.
        return to_f64_array(evaluate_rows(problem, spans).values);
    }
    if (const auto* binary = std::get_if<problems::BoxedBinaryProblem>(&built)) {
        const problems::BinaryProblem& problem = **binary;
        const std::string name(problem.name());
        const auto rows = rows_as_bit_genomes(name, problem.bits(), view);
        const problems::ConstraintValues probe = problem.constraints(Binary::zeros(problem.bits()));
        const bool constrained = !probe.inequalities.empty() || !probe.equalities.empty();
        return values_or_pair(evaluate_rows(problem, rows), constrained);
    }
    // The other three alternatives have returned by now, so the variant holds the multi-objective
    // description.
    const auto& multi = std::get<problems::CheckedMultiConfig>(built);
    // Turns the objective count, known only at run time, into the template argument M.
    return with_objective_count(multi, [&]<std::size_t M>() { return evaluate_multi<M>(multi, view); });
}

}  // namespace

QUORLANE_FUNCTION(evaluate, evaluate_sig, evaluate_body,
                  "evaluate(problem, genomes)\n--\n\n"
                  "The values of `genomes`, a row each, for the problem that `problem` (JSON) describes: for a\n"
                  "single-objective problem, an array of scores; for a multi-objective one, a 2-D array with a\n"
                  "row of objective values per genome; and with constraints, a tuple of that and an array of\n"
                  "constraint violations. NaN for an invalid value.");

}  // namespace quorlane::py
