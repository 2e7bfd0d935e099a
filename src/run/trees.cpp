// The branch of a "gp" genome: the checks of a built-in tree problem against the run,
// then the genetic algorithm, islands of genetic algorithms or NSGA-II of 2 objectives.

#include "run/trees.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "algorithm/ga_tree.hpp"
#include "checkpoint/tree_codec.hpp"
#include "config/ga.hpp"
#include "config/multi.hpp"
#include "multi/nsga2_tree.hpp"
#include "run/any_algorithm.hpp"
#include "run/any_front.hpp"
#include "run/control/ga_tree.hpp"
#include "run/front_route.hpp"
#include "run/ga.hpp"
#include "run/islands.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/tree_operators.hpp"
#include "run/routes.hpp"
#include "run/tree_problem.hpp"

namespace quorlane::run {

// Translates the record's initialization, then lets TreeGp::create check it together with the
// primitives and the two limits. Returns the genome or the text of the refusal.
std::expected<TreeGp, std::string> gp_from_config(const config::Gp& record) {
    using Method = gp::representation::Init::Method;
    gp::representation::Init init;
    // The generic lambda is instantiated for each alternative of the variant, so each one must
    // have a `depths` pair. Grow with depths (2, 6) gives Method::Grow, low 2 and high 6.
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            // The type of the alternative picks the method. Anything other than Full and Grow ends
            // up as ramped half-and-half, so a new alternative would take that method without a
            // compile error.
            init.method = std::is_same_v<K, config::init::Full>   ? Method::Full
                          : std::is_same_v<K, config::init::Grow> ? Method::Grow
                                                                  : Method::RampedHalfAndHalf;
            init.low = kind.depths.first;
            init.high = kind.depths.second;
        },
        static_cast<const config::Init::variant&>(record.init));
    auto made = TreeGp::create(record.primitives, init, record.max_depth, record.max_size);
    if (made) return std::move(*made);
    const Error& e = made.error();
    // These three settings are reported with the prefix of their record, so a refused max_depth
    // reads "invalid setting `Gp.max_depth`: " followed by the error's text. Other errors keep the
    // wording of error_message.
    if (e.kind() == Error::Kind::InvalidSetting &&
        (e.setting() == "max_depth" || e.setting() == "max_size" || e.setting() == "init"))
        return std::unexpected(fmt::format("invalid setting `Gp.{}`: {}", e.setting(), e.text()));
    return std::unexpected(error_message(e));
}

// Copies the trees node by node in the order of the record. Neither the primitive indexes nor the
// shape of a tree is checked here; that is left to the construction of the algorithm.
std::vector<gp::Tree> trees_from_config(std::span<const config::Tree> trees) {
    std::vector<gp::Tree> out;
    out.reserve(trees.size());
    for (const config::Tree& read : trees) {
        gp::Tree tree;
        tree.nodes.reserve(read.nodes.size());
        for (const config::Node& node : read.nodes) {
            // A node is either the index of a primitive or a constant with its type and value.
            if (const auto* index = std::get_if<std::uint32_t>(&node)) tree.nodes.push_back(gp::Node::primitive(*index));
            else {
                const auto& c = std::get<config::node::Constant>(node);
                tree.nodes.push_back(gp::Node::constant(gp::Type{c.ty}, c.value));
            }
        }
        out.push_back(std::move(tree));
    }
    return out;
}

// Shared by the genetic algorithm and NSGA-II: a genome refused during construction is reported
// under `initial_genomes`, the key its trees were given in.
std::string tree_construction_error(const Error& error) {
    if (error.kind() == Error::Kind::InvalidGenome)
        return fmt::format("invalid setting `initial_genomes`: {}", error.text());
    return error_message(error);
}

namespace {

// The genetic algorithm of a tree run (also each island), its initial trees unchanged.
std::expected<algorithm::ga::TreeGa, std::string> tree_ga_from_config(const config::Ga& settings, const TreeGp& genome,
                                                                      std::span<const config::Objective> objectives) {
    // The settings are const and may belong to one of several islands, so the initial trees are
    // taken out of a copy.
    config::Ga record = settings;
    std::optional<std::vector<config::Tree>> initial = std::move(record.initial_genomes);
    // Moving from an optional leaves it engaged, so without this reset single_objective would
    // still see initial genomes, in a moved-from state.
    record.initial_genomes.reset();
    auto filled = single_objective(record, genome, objectives);
    if (!filled) return std::unexpected(std::move(filled.error()));
    // Trees are put back only if the key was given. A given but empty list is passed on as an
    // empty list and is not treated as omitted.
    if (initial) filled->initial_genomes = trees_from_config(*initial);
    auto built = algorithm::ga::TreeGa::create(std::move(*filled));
    if (!built) return std::unexpected(tree_construction_error(built.error()));
    return std::move(*built);
}

// The built-in tree problem against the run: its set, then its objectives.
std::optional<std::string> tree_problem_refusal(const TreeProblem& problem, const TreeGp& genome,
                                                std::span<const config::Objective> objectives) {
    // Primitive nodes are made from bare indexes, which have a meaning only within one set. That
    // is why the sets must be equal before anything is evaluated.
    if (!(problem.set == genome.primitives()))
        return fmt::format("{} evaluates trees of its own primitive set: build the Gp from its primitives",
                           problem.name);
    // With size the run needs exactly 2 objectives, without it exactly 1. The two cases are tested
    // apart so that each message can name the way out.
    if (problem.with_size && objectives.size() != 2)
        return fmt::format("WithSize({}) has 2 objectives, the error and the size: use Nsga2 with 2 objectives",
                           problem.name);
    if (!problem.with_size && objectives.size() != 1)
        return fmt::format("{} has one objective: use a single-objective algorithm, or WithSize", problem.name);
    // The first objective that is not minimized decides the refusal: with size, "minimize" then
    // "maximize" passes the first round and is refused in the second.
    for (config::Objective sense : objectives) {
        if (sense == config::Objective::Minimize) continue;
        if (problem.with_size)
            return fmt::format(
                "WithSize({}) minimizes the error and the size: pass objectives=[\"minimize\", \"minimize\"]",
                problem.name);
        return fmt::format("{} minimizes its error: pass objective=\"minimize\"", problem.name);
    }
    return std::nullopt;
}

// Builds the islands in the order of their records and stops at the first refusal, so no island
// runs unless all of them could be built.
Finished run_tree_islands(const config::algorithm::Islands& settings, const TreeGp& genome, const Request& request,
                          Hooks& hooks) {
    std::vector<algorithm::ga::TreeGa> members;
    members.reserve(settings.islands.size());
    for (const config::Algorithm& record : settings.islands) {
        const auto* ga = std::get_if<config::Ga>(&record);
        if (ga == nullptr) return Refusal{"the islands of trees are Ga"};
        auto built = tree_ga_from_config(*ga, genome, request.objectives);
        if (!built) return Refusal{std::move(built.error())};
        members.push_back(std::move(*built));
        // Tested after each addition over the members so far: with three islands the spans have 1,
        // 2 and 3 members. A misfit is thus reported before a refusal that belongs to a later
        // island.
        if (auto fits = members_fit(std::span<const algorithm::ga::TreeGa>(members), genome); !fits)
            return Refusal{std::move(fits.error())};
    }
    auto model = islands_config(std::move(members), settings);
    if (!model) return Refusal{std::move(model.error())};
    return run_single(std::move(*model), request, hooks);
}

// Refuses in a fixed order: the number of objectives, the crossover, the mutation, then the
// algorithm's own checks in create.
Finished run_tree_nsga2(const config::algorithm::Nsga2& settings, const TreeGp& genome, const Request& request,
                        Hooks& hooks) {
    // The count is a template argument from here on, in objective_senses<2> and AnyFront, so it
    // has to be settled before the settings are filled.
    if (request.objectives.size() != 2)
        return Refusal{fmt::format("trees run with Nsga2 of 2 objectives, e.g. the error and the size, not {}",
                                   request.objectives.size())};
    auto crossover = tree_crossover(settings.variation.crossover);
    if (!crossover) return Refusal{std::move(crossover.error())};
    auto mutation = tree_mutation(settings.variation.mutate);
    if (!mutation) return Refusal{std::move(mutation.error())};
    multi::TreeNsga2::Settings filled{
        .genome = genome,
        .objectives = objective_senses<2>(request),
        .population_size = settings.population_size,
        .seed = settings.seed,
        .variation = list_variation<multi::Variation>(settings.variation, std::move(*crossover), std::move(*mutation)),
    };
    // If the key was omitted, the field keeps the default it got from the initializer above.
    if (settings.initial_genomes) filled.initial_genomes = trees_from_config(*settings.initial_genomes);
    auto built = multi::TreeNsga2::create(std::move(filled));
    if (!built) return Refusal{tree_construction_error(built.error())};
    return run_any_front<gp::Tree, 2>(AnyFront<gp::Tree, 2>(std::move(*built)), request, hooks);
}

}  // namespace

// Builds the genome, compares a built-in problem with it, and only then looks at the algorithm.
// The first refusal is returned and nothing is run.
Finished run_tree(const config::Gp& record, const config::Algorithm& algorithm, const Request& request,
                  Hooks& hooks) {
    auto genome = gp_from_config(record);
    if (!genome) return Refusal{std::move(genome.error())};
    // Comes before the choice of algorithm, so a problem of another primitive set is refused first
    // even when the algorithm could not run trees either. Without a built-in problem there is
    // nothing to compare.
    if (request.tree_problem)
        if (auto refused = tree_problem_refusal(*request.tree_problem, *genome, request.objectives))
            return Refusal{std::move(*refused)};
    // Each branch returns, so at most one algorithm runs. A single genetic algorithm is built by
    // the same function as each island, and so has the same checks and messages.
    if (const auto* ga = std::get_if<config::Ga>(&algorithm)) {
        auto built = tree_ga_from_config(*ga, *genome, request.objectives);
        if (!built) return Refusal{std::move(built.error())};
        return run_single(std::move(*built), request, hooks);
    }
    if (const auto* islands = std::get_if<config::algorithm::Islands>(&algorithm))
        return run_tree_islands(*islands, *genome, request, hooks);
    if (const auto* nsga2 = std::get_if<config::algorithm::Nsga2>(&algorithm))
        return run_tree_nsga2(*nsga2, *genome, request, hooks);
    // Reached by any algorithm other than these three. An Nsga2 with another number of objectives
    // is refused earlier, in run_tree_nsga2, with a message that states the count.
    return Refusal{"trees run with Ga, Islands of Ga, or Nsga2 of 2 objectives"};
}

}  // namespace quorlane::run
