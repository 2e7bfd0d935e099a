// optimal_front(problem, points): a sample of the Pareto-optimal front of a built-in
// multi-objective problem described in JSON, a point per row.

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "problem_rows.hpp"
#include "settings.hpp"

namespace quorlane::py {
namespace {

// Samples the optimal front of a multi-objective problem and returns it as an array of M columns.
// The body checks the point count, builds the description and rejects single-objective problems,
// then turns the objective count into the template argument M that the point type needs. The
// sampling runs without the interpreter lock, and the copy into NumPy happens after the lock is
// back.
template <std::size_t M>
Ref optimal_front_multi(const problems::CheckedMultiConfig& description, std::uint64_t points) {
    const problems::BuiltMultiProblem<M> built = description.build<M>();
    return std::visit(
        [&](const auto& problem) -> Ref {
            // Declared outside the block, so that the points outlive the unlocked scope that
            // computes them.
            std::optional<std::vector<std::array<double, M>>> front;
            {
                WithoutLock released;
                front = problem->optimal_front(points);
            }
            // An empty optional means that the front isn't known, and Python gets None. This waits
            // until the lock is held again, since it touches a Python object.
            if (!front) return Ref::borrow(Py_None);
            double* data = nullptr;
            // Sized by what was returned, not by `points`, because a front may hold more points
            // than were asked for.
            Ref array = new_f64_array_2d(front->size(), M, &data);
            for (const auto& point : *front) {
                std::memcpy(data, point.data(), M * sizeof(double));
                data += M;
            }
            return array;
        },
        built);
}

// Used only for the error text. The caller has already ruled out the multi-objective alternative,
// so what is neither real nor integer must be binary; std::get would throw otherwise.
std::string_view single_objective_name(const problems::BuiltProblem& built) {
    if (const auto* real = std::get_if<problems::BoxedProblem>(&built)) return (*real)->name();
    if (const auto* integer = std::get_if<problems::BoxedIntegerProblem>(&built)) return (*integer)->name();
    return std::get<problems::BoxedBinaryProblem>(built)->name();
}

const Signature optimal_front_sig("optimal_front()", {required("problem"), required("points")});

Ref optimal_front_body(const Arguments& args) {
    const std::string text = args.str(0);
    const std::uint64_t points = args.u64(1);
    // Tested before the problem is built, so an excessive count costs neither a build nor an
    // allocation.
    if (points > settings::max_count)
        raise_value_error(fmt::format("optimal_front takes at most 2^24 points, not {}", points));
    const problems::BuiltProblem built = described_problem(text);
    const auto* multi = std::get_if<problems::CheckedMultiConfig>(&built);
    if (multi == nullptr)
        raise_value_error(fmt::format("{} has one objective, and an optimum instead of a front", single_objective_name(built)));
    return with_objective_count(*multi, [&]<std::size_t M>() { return optimal_front_multi<M>(*multi, points); });
}

}  // namespace

QUORLANE_FUNCTION(optimal_front, optimal_front_sig, optimal_front_body,
                  "optimal_front(problem, points)\n--\n\n"
                  "At least `points` points of the optimal front of the problem that `problem` (JSON) describes,\n"
                  "a row each, or None if the front isn't known.");

}  // namespace quorlane::py
