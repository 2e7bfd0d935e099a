#include "run/dispatch.hpp"

#include <vector>

#include <fmt/format.h>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "lib/errors.hpp"
#include "run/real_routes.hpp"
#include "run/unavailable.hpp"

namespace quorlane::py::run {
namespace {

template <class T>
using Genome = std::expected<T, std::string>;

template <class T>
Genome<T> named(Result<T> made, std::string_view owner) {
    if (!made) return std::unexpected(error_message(made.error(), owner));
    return std::move(*made);
}

Genome<Real> real_genome(const std::vector<std::pair<double, double>>& pairs) {
    std::vector<Bound> bounds;
    bounds.reserve(pairs.size());
    for (const auto& [low, high] : pairs) bounds.push_back({low, high});
    return named(Real::create(bounds), "Real");
}

// The list kinds are built and checked here; their branches come later.
template <class T>
RunResult list_branch(Genome<T> genome, std::string_view kind) {
    if (!genome) return std::move(genome.error());
    return not_available(fmt::format("the genome \"{}\"", kind));
}

}  // namespace

RunResult dispatch_genome(const config::Run& run, RunContext& context) {
    if (const auto* real = std::get_if<config::genome::Real>(&run.genome))
        return run_real(real_genome(real->bounds), run.algorithm, context);
    if (const auto* binary = std::get_if<config::genome::Binary>(&run.genome))
        return list_branch(named(Binary::create(binary->length), "Binary"), "binary");
    if (const auto* integer = std::get_if<config::genome::Integer>(&run.genome)) {
        std::vector<IntegerBound> bounds;
        bounds.reserve(integer->bounds.size());
        for (const auto& [low, high] : integer->bounds) bounds.push_back({low, high});
        return list_branch(named(Integer::create(bounds), "Integer"), "integer");
    }
    if (const auto* permutation = std::get_if<config::genome::Permutation>(&run.genome))
        return list_branch(named(Permutation::create(permutation->length), "Permutation"), "permutation");
    if (const auto* adaptive = std::get_if<config::genome::AdaptiveReal>(&run.genome)) {
        Genome<Real> bounds = real_genome(adaptive->bounds);
        if (!bounds) return std::move(bounds.error());
        return list_branch(named(AdaptiveReal::create(std::move(*bounds), adaptive->initial_step), "AdaptiveReal"),
                           "adaptive_real");
    }
    if (std::holds_alternative<config::genome::Network>(run.genome)) return not_available("the genome \"network\"");
    return not_available("the genome \"gp\"");
}

}  // namespace quorlane::py::run
