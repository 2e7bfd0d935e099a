/*
 * Finds out which genome kind the configuration holds, builds that genome and passes it on with
 * the algorithm settings. `named` turns a creation error into text that mentions the genome's
 * owner, and the branches receive the expected value unopened, error or not. Kinds without a
 * branch are answered with not_available.
 */
#include "run/dispatch.hpp"

#include <vector>

#include <fmt/format.h>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "lib/errors.hpp"
#include "run/list_branch.hpp"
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

}  // namespace

RunResult dispatch_genome(const config::Run& run, RunContext& context) {
    if (const auto* real = std::get_if<config::genome::Real>(&run.genome))
        return run_real(real_genome(real->bounds), run.algorithm, context);
    if (const auto* binary = std::get_if<config::genome::Binary>(&run.genome))
        return run_binary(named(Binary::create(binary->length), "Binary"), run.algorithm, context);
    if (const auto* integer = std::get_if<config::genome::Integer>(&run.genome)) {
        std::vector<IntegerBound> bounds;
        bounds.reserve(integer->bounds.size());
        for (const auto& [low, high] : integer->bounds) bounds.push_back({low, high});
        Genome<Integer> genome = named(Integer::create(bounds), "Integer");
        // This pairing is answered here and does not reach run_integer. The genome's error goes
        // first, so bad bounds are reported ahead of the unavailable algorithm.
        if (std::holds_alternative<config::Bo>(run.algorithm)) {
            if (!genome) return std::move(genome.error());
            return not_available("the algorithm \"bo\"");
        }
        return run_integer(std::move(genome), run.algorithm, context);
    }
    if (const auto* permutation = std::get_if<config::genome::Permutation>(&run.genome))
        return run_permutation(named(Permutation::create(permutation->length), "Permutation"), run.algorithm,
                               context);
    if (const auto* adaptive = std::get_if<config::genome::AdaptiveReal>(&run.genome)) {
        Genome<Real> bounds = real_genome(adaptive->bounds);
        // AdaptiveReal::create is given a finished Real, so a failed one cannot be passed along;
        // its message is returned at once, with "Real" as the owner.
        if (!bounds) return std::move(bounds.error());
        return run_adaptive_real(
            named(AdaptiveReal::create(std::move(*bounds), adaptive->initial_step), "AdaptiveReal"), run.algorithm,
            context);
    }
    if (std::holds_alternative<config::genome::Network>(run.genome)) return not_available("the genome \"network\"");
    // Reached by elimination: a kind not tested above is reported as "gp", so a new genome kind
    // needs its own test before this line.
    return not_available("the genome \"gp\"");
}

}  // namespace quorlane::py::run
