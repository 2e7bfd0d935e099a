// constraints(problem, genome): the raw constraint values of one genome for a built-in
// problem described in JSON, inequalities first.

#include <Python.h>

#include <string>
#include <type_traits>
#include <vector>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problem_rows.hpp"

namespace quorlane::py {
namespace {

// Joins both groups into one flat array. Nothing in the result marks where the equalities begin,
// so callers depend on this order; with both groups empty the array is empty.
Ref constraint_array(const problems::ConstraintValues& values) {
    std::vector<double> all = values.inequalities;
    all.insert(all.end(), values.equalities.begin(), values.equalities.end());
    return to_array(all);
}

// Raises a ValueError unless the lengths match exactly: 29 values for a 30-gene problem are
// refused before the problem reads them.
void check_length(std::string_view name, std::uint64_t genes, std::size_t length) {
    if (length != genes) raise_value_error(fmt::format("{} takes genomes of {} genes, not {}", name, genes, length));
}

// Handles a problem with M objectives. The built value is a variant over genome kinds, and the
// visitor names `Ref` as its return type because std::visit needs the same type from each
// alternative.
template <std::size_t M>
Ref constraints_multi(const problems::CheckedMultiConfig& description, const std::vector<double>& values) {
    const problems::BuiltMultiProblem<M> built = description.build<M>();
    return std::visit(
        [&](const auto& problem) -> Ref {
            using P = std::remove_cvref_t<decltype(*problem)>;
            const std::string name(problem->name());
            const std::uint64_t genes = problem->bounds().len();
            // The branch is chosen at compile time, since the two kinds of problem take different
            // genome types and the call in the other branch need not compile for P.
            if constexpr (std::is_same_v<P, multi::problems::MultiProblem<Binary, M>>) {
                const BinaryGenome genome = bits_from_values(name, values);
                // The length is compared after conversion, in bits, because `genome.len` is what
                // has to agree with the problem.
                if (genome.len != genes)
                    raise_value_error(fmt::format("{} takes genomes of {} bits, not {}", name, genes, genome.len));
                return constraint_array(problem->constraints(genome));
            } else {
                check_length(name, genes, values.size());
                return constraint_array(problem->constraints(values));
            }
        },
        built);
}

const Signature constraints_sig("constraints()", {required("problem"), required("genome")});

Ref constraints_body(const Arguments& args) {
    const std::string text = args.str(0);
    std::vector<double> values;
    {
        // The view lives only in this block. Its elements are copied through its indexing into a
        // contiguous vector, which everything below works from.
        const ArrayView<double> view = args.convert(1, [](PyObject* o) { return f64_array(o, 1); });
        values.reserve(view.size());
        for (std::size_t i = 0; i < view.size(); ++i) values.push_back(view[i]);
    }
    const problems::BuiltProblem built = described_problem(text);
    // The alternatives are tried in turn, and the std::get at the end assumes that only the
    // multi-objective one is left. A new alternative needs its own branch before it, or std::get
    // throws std::bad_variant_access.
    if (const auto* real = std::get_if<problems::BoxedProblem>(&built)) {
        check_length((*real)->name(), (*real)->bounds().len(), values.size());
        return constraint_array((*real)->constraints(values));
    }
    if (const auto* integer = std::get_if<problems::BoxedIntegerProblem>(&built)) {
        check_length((*integer)->name(), (*integer)->bounds().len(), values.size());
        // Integer problems yield an empty array here, but a genome of the wrong length is still
        // refused first.
        return constraint_array({});
    }
    if (const auto* binary = std::get_if<problems::BoxedBinaryProblem>(&built)) {
        const std::string name((*binary)->name());
        const BinaryGenome genome = bits_from_values(name, values);
        if (genome.len != (*binary)->bits())
            raise_value_error(fmt::format("{} takes genomes of {} bits, not {}", name, (*binary)->bits(), genome.len));
        return constraint_array((*binary)->constraints(genome));
    }
    const auto& multi = std::get<problems::CheckedMultiConfig>(built);
    // The objective count is known only at run time, so the helper picks the instantiation of the
    // lambda whose M matches it.
    return with_objective_count(multi, [&]<std::size_t M>() { return constraints_multi<M>(multi, values); });
}

}  // namespace

QUORLANE_FUNCTION(constraints, constraints_sig, constraints_body,
                  "constraints(problem, genome)\n--\n\n"
                  "The constraint values of `genome` for the problem that `problem` (JSON) describes: the\n"
                  "inequalities `g(x) <= 0`, then the equalities `h(x) = 0`.");

}  // namespace quorlane::py
