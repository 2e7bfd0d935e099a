// design(problem, genome): the design variables a genome stands for, for the built-in
// problems whose formulas round some of their genes.

#include <Python.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problems/catalog/description.hpp"
#include "problems/catalog/design.hpp"

namespace quorlane::py {
namespace {

// The entry of the described problem, or null for a problem without a design; raises
// "invalid problem: {reason}" for a text that is no description.
const problems::DesignProblem* described_design(std::string_view text) {
    auto read = problems::read_problem_description(text);
    if (!read) raise_value_error("invalid problem: " + read.error().reason);
    return std::visit([](const auto& config) { return problems::find_design_problem(config.kind().tag); }, *read);
}

const Signature design_sig("design()", {required("problem"), required("genome")});

Ref design_body(const Arguments& args) {
    const std::string text = args.str(0);
    std::vector<double> genome;
    {
        const ArrayView<double> view = args.convert(1, [](PyObject* o) { return f64_array(o, 1); });
        genome.reserve(view.size());
        for (std::size_t i = 0; i < view.size(); ++i) genome.push_back(view[i]);
    }
    // Only the first JSON value is read; what follows it is not examined.
    const problems::DesignProblem* design = described_design(text);
    if (design == nullptr) raise_value_error("only the problems with discrete variables have a design");
    const problems::DesignProblem& problem = *design;
    if (genome.size() != problem.genes) {
        raise_value_error(
            fmt::format("{} takes genomes of {} genes, not {}", problem.name, problem.genes, genome.size()));
    }
    return to_array(problem.design(genome));
}

}  // namespace

QUORLANE_FUNCTION(design, design_sig, design_body,
                  "design(problem, genome)\n--\n\n"
                  "The design variables of `genome` for a problem with discrete variables that its genome rounds: "
                  "the pressure vessel, the speed reducers and the disc brake.");

}  // namespace quorlane::py
