/*
 * Reads a problem description, checks that it fits the configured run, and turns it into the
 * fitness source that the engine evaluates. The balance task is recognized first and kept behind
 * its own pointer; other descriptions go to the parser of built-in problems. Either way the
 * objectives and the genome's kind and size are compared with the problem before it is returned.
 * Building the source relies on those checks: combinations they refuse end in an internal failure
 * or would pair a problem with the wrong genome.
 */
#include "run/problem.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <variant>

#include "engine/problem_fitness.hpp"
#include "internal_failure.hpp"
#include "json/source.hpp"
#include "problems/control/balance.hpp"
#include "run/pieces/messages.hpp"
#include "run/problem_source.hpp"

namespace quorlane::run {
namespace {

// The name and size that the single-objective branches of check_problem compare and print; `size`
// counts dimensions or, for binary problems, bits.
struct Facts {
    std::string name;
    std::uint64_t size = 0;
};

// The configured genome's size as its record gives it (the genome is built later).
std::optional<std::uint64_t> real_genes(const config::Genome& genome) {
    // Both real kinds are sized by their list of bounds, one entry per gene. No value means that
    // the genome is of another kind, which callers report differently from a wrong size.
    if (const auto* real = std::get_if<config::genome::Real>(&genome)) return real->bounds.size();
    if (const auto* adaptive = std::get_if<config::genome::AdaptiveReal>(&genome)) return adaptive->bounds.size();
    return std::nullopt;
}

std::optional<std::string> check_one_objective(const Facts& facts, const config::Run& run, config::Objective sense) {
    if (run.objectives.size() != 1)
        return fmt::format("{} has one objective: use a single-objective algorithm", facts.name);
    // `front()` is read only once the count is known to be 1, so the order of these two tests
    // matters.
    if (run.objectives.front() == sense) return std::nullopt;
    if (sense == config::Objective::Minimize)
        return fmt::format("{} minimizes its objective: pass objective=\"minimize\" (the problem's objective)",
                           facts.name);
    return fmt::format("{} maximizes its objective: pass objective=\"maximize\" (the problem's objective)",
                       facts.name);
}

// A description whose "type" is "balance" names the control task; anything else,
// text that is not JSON included, goes to the built-in problems.
bool names_balance_task(std::string_view text) {
    auto value = json::parse(text);
    // The kind is tested before `as_object` is called, and a failed parse just answers false: the
    // description then goes to the other parser, whose error is the one the user sees.
    if (!value || value->kind() != json::Value::Kind::Object || value->as_object().empty()) return false;
    const json::Value* type = value->find("type");
    return type != nullptr && type->kind() == json::Value::Kind::String && type->as_string() == "balance";
}

// One objective, maximised, and a real genome of one gene per weight.
std::optional<std::string> check_balance(const problems::control::Balance& balance, const config::Run& run) {
    if (run.objectives.size() != 1) return std::string("Balance has one objective: use a single-objective algorithm");
    if (run.objectives.front() != config::Objective::Maximize)
        return std::string("Balance maximizes its fitness: pass objective=\"maximize\" (the default)");
    const std::uint64_t weights = balance.network.weight_count();
    const std::optional<std::uint64_t> genes = real_genes(run.genome);
    // A genome of another kind and one of the wrong length get separate texts. With 12 weights and
    // 10 bounds the second reads "the network has 12 weights, but the genome has 10 genes".
    if (!genes) return fmt::format("Balance needs a Real genome of {} genes, the network's weights", weights);
    if (*genes != weights)
        return fmt::format("the network has {} weights, but the genome has {} genes", weights, *genes);
    return std::nullopt;
}

// The balance problem as a run's fitness source: each genome's values are the network's
// weights. A failed simulation scores NaN, which is the invalid fitness.
template <class Genome>
class BalanceSource final : public engine::RunFitness<Genome> {
public:
    // The source shares ownership of the problem and the flag, so both live at least as long as it
    // does. `abort` may be null, which means that the run has no flag to watch.
    BalanceSource(std::shared_ptr<const problems::control::Balance> balance,
                  std::shared_ptr<const std::atomic<bool>> abort)
        : balance_(std::move(balance)), abort_(std::move(abort)) {}

    FitnessOutcome evaluate(const Genome& genome) const override {
        // Relaxed order is enough because the flag is only polled and no other data is read on the
        // strength of it. It is looked at once, before the simulation, so one already under way is
        // not interrupted by this test.
        if (abort_ && abort_->load(std::memory_order_relaxed)) return FitnessOutcome::invalid();
        std::span<const double> weights;
        // An adaptive genome keeps its values in a member, whereas the plain one is itself the
        // list. The span copies nothing and is used only during this call.
        if constexpr (std::is_same_v<Genome, AdaptiveRealGenome>) weights = genome.genes;
        else weights = genome;
        auto score = problems::control::balance::fitness(*balance_, weights);
        // `*score != *score` is true only for NaN, so a failed call and a NaN score end the same
        // way, as a finished evaluation with an invalid fitness. The abort above returns a
        // different kind of outcome.
        if (!score || *score != *score) return FitnessOutcome::ready(Fitness::invalid());
        // Adding 0.0 turns -0.0 into +0.0 and leaves other scores unchanged.
        return FitnessOutcome::ready(Fitness{*score + 0.0, 0.0});
    }

private:
    std::shared_ptr<const problems::control::Balance> balance_;
    std::shared_ptr<const std::atomic<bool>> abort_;
};

std::optional<std::string> check_multi_problem(const problems::CheckedMultiConfig& problem, const config::Run& run) {
    const problems::MultiSummary summary = problem.summary();
    const std::uint64_t m = problem.objectives();
    // A single objective is singled out because the remedy is another algorithm. Other mismatches,
    // an empty list included, report both counts.
    if (run.objectives.size() == 1)
        return fmt::format("{} has {} objectives: use a multi-objective algorithm", summary.name, m);
    if (run.objectives.size() != m)
        return fmt::format("{} has {} objectives, but the algorithm has {}", summary.name, m, run.objectives.size());
    // The counts agree by now; one sense other than minimize is enough to refuse.
    for (config::Objective sense : run.objectives) {
        if (sense != config::Objective::Minimize) return fmt::format("{} minimizes its objectives", summary.name);
    }
    // Bit-string problems are sized by the length of a Binary genome, the others by the bounds of
    // a real one, hence the two separate endings.
    if (summary.bit_string) {
        const auto* genome = std::get_if<config::genome::Binary>(&run.genome);
        if (genome == nullptr) return fmt::format("{} needs a Binary genome", summary.name);
        if (genome->length != summary.genes)
            return fmt::format("{} has {} bits, but the genome has {}", summary.name, summary.genes, genome->length);
        return std::nullopt;
    }
    const std::optional<std::uint64_t> genes = real_genes(run.genome);
    if (!genes) return fmt::format("{} needs a Real genome", summary.name);
    if (*genes != summary.genes)
        return fmt::format("{} has {} dimensions, but the genome has {} genes", summary.name, summary.genes, *genes);
    return std::nullopt;
}

}  // namespace

// Returns the text of the first mismatch, or nothing when the run fits. In the single-objective
// branches the order is objective count, sense, genome kind, then size, so a user with several
// mistakes sees them one at a time. For a problem of 10 dimensions and a genome with 8 bounds, the
// text says that it has 10 dimensions, but the genome has 8 genes.
std::optional<std::string> check_problem(const problems::BuiltProblem& problem, const config::Run& run) {
    if (const auto* multi = std::get_if<problems::CheckedMultiConfig>(&problem)) return check_multi_problem(*multi, run);
    if (const auto* real = std::get_if<problems::BoxedProblem>(&problem)) {
        const Facts facts{std::string((*real)->name()), (*real)->bounds().len()};
        if (auto refused = check_one_objective(facts, run, config::Objective::Minimize)) return refused;
        const std::optional<std::uint64_t> genes = real_genes(run.genome);
        if (!genes) return fmt::format("{} needs a Real genome", facts.name);
        if (*genes != facts.size)
            return fmt::format("{} has {} dimensions, but the genome has {} genes", facts.name, facts.size, *genes);
        return std::nullopt;
    }
    // Same steps as for real problems, but the size must come from an Integer genome: real_genes
    // would find nothing for it.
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
    // The last alternative is taken without a test. If the variant gains another one, it needs its
    // own branch above, or `std::get` throws here.
    const auto& binary = std::get<problems::BoxedBinaryProblem>(problem);
    const Facts facts{std::string(binary->name()), binary->bits()};
    // Binary problems are checked for maximize, the opposite sense to the real and integer ones.
    if (auto refused = check_one_objective(facts, run, config::Objective::Maximize)) return refused;
    const auto* genome = std::get_if<config::genome::Binary>(&run.genome);
    if (genome == nullptr) return fmt::format("{} needs a Binary genome", facts.name);
    if (genome->length != facts.size)
        return fmt::format("{} has {} bits, but the genome has {}", facts.name, facts.size, genome->length);
    return std::nullopt;
}

// The problem returned has passed the checks against `run`, so it should be used with that same
// configuration. `cancel` reaches only the parser of built-in problems; the balance path does not
// look at it.
std::expected<Problem, std::string> read_problem(std::string_view description, const config::Run& run,
                                                const std::atomic<bool>* cancel) {
    if (names_balance_task(description)) {
        auto balance = problems::control::Balance::from_description(description);
        if (!balance) return std::unexpected(std::move(balance.error()));
        if (std::optional<std::string> refused = check_balance(*balance, run))
            return std::unexpected(std::move(*refused));
        // `built` is merely default-initialized here and describes no problem the user asked for.
        // A set `balance` pointer is what marks this case, so readers must test it before they
        // look at `built`.
        return Problem{{}, std::make_shared<const problems::control::Balance>(std::move(*balance))};
    }
    auto problem = problems::parse_problem(description, cancel);
    if (!problem) return std::unexpected(std::move(problem.error()));
    if (std::optional<std::string> refused = check_problem(*problem, run)) return std::unexpected(std::move(*refused));
    // The null pointer tells problem_source to use `built`.
    return Problem{std::move(*problem), nullptr};
}

template <class Genome>
std::unique_ptr<engine::RunFitness<Genome>> problem_source(const Problem& problem,
                                                           std::shared_ptr<const std::atomic<bool>> abort) {
    // Must come before the visit, because `built` holds only a default value when this pointer is
    // set.
    if (problem.balance) {
        // check_balance keeps every genome but the real ones away from the balance problem.
        if constexpr (std::is_same_v<Genome, std::vector<double>> || std::is_same_v<Genome, AdaptiveRealGenome>)
            return std::make_unique<BalanceSource<Genome>>(problem.balance, std::move(abort));
        else internal_failure("the balance problem has a real genome");
    }
    // The visitor is compiled for each pair of genome and problem type, including pairs that
    // check_problem refuses, so ProblemFitness has to compile for those too. Only one alternative
    // runs, and `abort`, captured by reference, is therefore moved at most once.
    return std::visit(
        [&](const auto& boxed) -> std::unique_ptr<engine::RunFitness<Genome>> {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(boxed)>, problems::CheckedMultiConfig>) {
                // check_problem keeps a multi-objective problem out of single-objective runs.
                internal_failure("a single-objective run has a single-objective problem");
            } else {
                using P = std::remove_cvref_t<decltype(*boxed)>;
                return std::make_unique<engine::ProblemFitness<Genome, P>>(*boxed, std::move(abort));
            }
        },
        problem.built);
}

// The template's body is in this source file, so other files can link only to the genome types
// instantiated here. A new genome type needs its own line.
template std::unique_ptr<engine::RunFitness<std::vector<double>>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
template std::unique_ptr<engine::RunFitness<std::vector<std::int64_t>>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
template std::unique_ptr<engine::RunFitness<std::vector<std::uint64_t>>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
template std::unique_ptr<engine::RunFitness<BinaryGenome>> problem_source(const Problem&,
                                                                          std::shared_ptr<const std::atomic<bool>>);
template std::unique_ptr<engine::RunFitness<AdaptiveRealGenome>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);

}  // namespace quorlane::run
