/*
 * Matches the problem's name and size against the run's objectives and genome record, and returns
 * either an empty optional for a fit or the text of the first mismatch. The problem variant picks
 * one of three branches: real, integer or binary. Each branch gathers the name and size, passes
 * them to the shared objective check, and only then looks at the genome, so an objective mismatch
 * hides a genome one.
 */
#include "run/problem_checks.hpp"

#include <fmt/format.h>

namespace quorlane::py::run {
namespace {

// `size` counts dimensions for real and integer problems, and bits for binary ones.
struct Facts {
    std::string name;
    std::uint64_t size = 0;
};

// The configured genome's size as its record gives it (the genome is built later).
std::optional<std::uint64_t> real_genes(const config::Genome& genome) {
    if (const auto* real = std::get_if<config::genome::Real>(&genome)) return real->bounds.size();
    // Adaptive real genomes count as real ones here, with one gene per bounds entry.
    if (const auto* adaptive = std::get_if<config::genome::AdaptiveReal>(&genome)) return adaptive->bounds.size();
    return std::nullopt;
}

std::optional<std::string> check_one_objective(const Facts& facts, const config::Run& run, config::Objective sense) {
    // This must come first: `front()` below is undefined on an empty list, which is refused here
    // just like two objectives.
    if (run.objectives.size() != 1)
        return fmt::format("{} has one objective: use a single-objective algorithm", facts.name);
    if (run.objectives.front() == sense) return std::nullopt;
    if (sense == config::Objective::Minimize)
        return fmt::format("{} minimizes its objective: pass objective=\"minimize\" (the problem's objective)",
                           facts.name);
    return fmt::format("{} maximizes its objective: pass objective=\"maximize\" (the problem's objective)",
                       facts.name);
}

}  // namespace

std::optional<std::string> check_problem(const problems::BuiltProblem& problem, const config::Run& run) {
    if (const auto* real = std::get_if<problems::BoxedProblem>(&problem)) {
        const Facts facts{std::string((*real)->name()), (*real)->bounds().len()};
        if (auto refused = check_one_objective(facts, run, config::Objective::Minimize)) return refused;
        const std::optional<std::uint64_t> genes = real_genes(run.genome);
        if (!genes) return fmt::format("{} needs a Real genome", facts.name);
        // With 10 dimensions and 12 bounds, the text says 10 dimensions but 12 genes.
        if (*genes != facts.size)
            return fmt::format("{} has {} dimensions, but the genome has {} genes", facts.name, facts.size, *genes);
        return std::nullopt;
    }
    if (const auto* integer = std::get_if<problems::BoxedIntegerProblem>(&problem)) {
        const Facts facts{std::string((*integer)->name()), (*integer)->bounds().len()};
        if (auto refused = check_one_objective(facts, run, config::Objective::Minimize)) return refused;
        const auto* genome = std::get_if<config::genome::Integer>(&run.genome);
        if (genome == nullptr) return fmt::format("{} needs an Integer genome", facts.name);
        if (genome->bounds.size() != facts.size)
            return fmt::format("{} has {} dimensions, but the genome has {} genes", facts.name, facts.size,
                               genome->bounds.size());
        return std::nullopt;
    }
    // `std::get` throws `std::bad_variant_access` on any other alternative, so a new problem kind
    // needs its own branch above.
    const auto& binary = std::get<problems::BoxedBinaryProblem>(problem);
    const Facts facts{std::string(binary->name()), binary->bits()};
    // Binary problems are maximized, unlike the two kinds above.
    if (auto refused = check_one_objective(facts, run, config::Objective::Maximize)) return refused;
    const auto* genome = std::get_if<config::genome::Binary>(&run.genome);
    if (genome == nullptr) return fmt::format("{} needs a Binary genome", facts.name);
    if (genome->length != facts.size)
        return fmt::format("{} has {} bits, but the genome has {}", facts.name, facts.size, genome->length);
    return std::nullopt;
}

}  // namespace quorlane::py::run
