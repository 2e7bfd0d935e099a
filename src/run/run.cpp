/*
 * Dispatches a run on the kind of genome its configuration holds. Most kinds are built here first,
 * and the result, a genome or the text of its refusal, goes on to that kind's route with the
 * algorithm record, the request and the hooks. Network and Gp records are handed over unbuilt.
 * What the route returns is the result of the run.
 */
#include "run/run.hpp"

#include <vector>

#include <fmt/format.h>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {
namespace {

// Moves the built genome out, or turns the creation error into text through error_message with
// `owner`, so success and refusal travel on in one value.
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

Finished execute(const config::Run& run, const Request& request, Hooks& hooks) {
    if (const auto* real = std::get_if<config::genome::Real>(&run.genome))
        return run_real(real_genome(real->bounds), run.algorithm, request, hooks);
    if (const auto* binary = std::get_if<config::genome::Binary>(&run.genome))
        return run_binary(named(Binary::create(binary->length), "Binary"), run.algorithm, request, hooks);
    if (const auto* integer = std::get_if<config::genome::Integer>(&run.genome)) {
        std::vector<IntegerBound> bounds;
        bounds.reserve(integer->bounds.size());
        for (const auto& [low, high] : integer->bounds) bounds.push_back({low, high});
        Genome<Integer> genome = named(Integer::create(bounds), "Integer");
        // This route takes a genome and not a result that may hold a refusal, so a refused genome
        // has to end the run before the dereference.
        if (std::holds_alternative<config::Bo>(run.algorithm)) {
            if (!genome) return Refusal{std::move(genome.error())};
            return run_integer_bo(std::get<config::Bo>(run.algorithm), *genome, request, hooks);
        }
        return run_integer(std::move(genome), run.algorithm, request, hooks);
    }
    if (const auto* permutation = std::get_if<config::genome::Permutation>(&run.genome))
        return run_permutation(named(Permutation::create(permutation->length), "Permutation"), run.algorithm,
                               request, hooks);
    if (const auto* adaptive = std::get_if<config::genome::AdaptiveReal>(&run.genome)) {
        // Two creations can refuse here, in this order: the bounds as a Real genome, then the
        // adaptive genome made from them and the initial step. The bounds are tested first because
        // they are dereferenced below.
        Genome<Real> bounds = real_genome(adaptive->bounds);
        if (!bounds) return Refusal{std::move(bounds.error())};
        return run_adaptive_real(
            named(AdaptiveReal::create(std::move(*bounds), adaptive->initial_step), "AdaptiveReal"), run.algorithm,
            request, hooks);
    }
    if (const auto* network = std::get_if<config::genome::Network>(&run.genome))
        return run_network(*network, run.algorithm, request, hooks);
    // The last kind is not tested for: std::get throws std::bad_variant_access if the genome is
    // not a Gp, so a new genome kind needs a branch above this line.
    return run_tree(std::get<config::Gp>(run.genome), run.algorithm, request, hooks);
}

}  // namespace quorlane::run
