/*
 * Builds the crossover and mutation of tree runs from configuration records, checking each
 * parameter before an operator is made from it. A record of an unsuitable kind is refused with the
 * list of kinds that do fit. A run's mutation is either one operator or a weighted mix; the
 * members of a mix go through the same single-operator builder, then join in one call that takes
 * operators and weights as parallel lists. The first failure ends the build and becomes the
 * returned text.
 */
#include "run/pieces/tree_operators.hpp"

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "operator/choice.hpp"
#include "operator/rate.hpp"
#include "run/pieces/messages.hpp"

namespace quorlane::run {
namespace {

// Equals 16777216, the figure written out in the refusal for the mutation depth; the two must
// change together.
constexpr std::uint64_t tree_operator_limit = std::uint64_t{1} << 24;

// Words the refusal as error_message does for an invalid setting, but takes a name that is already
// in its shown form.
std::string tree_invalid(std::string_view setting, std::string_view reason) {
    return fmt::format("invalid setting `{}`: {}", setting, reason);
}

}  // namespace

Built<gp::TreeCrossover> tree_crossover(const config::Crossover& crossover) {
    if (std::holds_alternative<config::crossover::None>(crossover)) return gp::TreeCrossover{gp::NoCrossover{}};
    if (std::holds_alternative<config::crossover::OnePoint>(crossover))
        return gp::TreeCrossover{gp::OnePointCrossover{}};
    if (const auto* subtree = std::get_if<config::crossover::Subtree>(&crossover)) {
        const double rate = subtree->internal_rate.value_or(0.9);
        // The negated test also refuses NaN, which fails both comparisons. The bounds 0 and 1
        // themselves are accepted, and an absent rate counts as 0.9.
        if (!(rate >= 0.0 && rate <= 1.0))
            return std::unexpected(tree_invalid("SubtreeCrossover.internal_rate",
                                                "must be between 0 and 1, got " + float_display(rate)));
        return gp::TreeCrossover{gp::SubtreeCrossover{rate}};
    }
    // Reached by the kinds not handled above; the index becomes the operator kind so that the
    // message can name the refused class.
    return std::unexpected(op::unsuitable_kind(op::class_name(static_cast<op::CrossoverKind>(crossover.index())),
                                               "tree",
                                               "ql.gp.SubtreeCrossover, ql.gp.OnePointCrossover or NoCrossover"));
}

Built<gp::GpMutation> tree_single_mutation(const config::Mutate& mutate) {
    if (const auto* subtree = std::get_if<config::mutate::Subtree>(&mutate)) {
        // An absent depth counts as 4. Only the upper limit is checked here, so a depth of 0
        // passes.
        const std::uint64_t depth = subtree->max_depth.value_or(4);
        if (depth > tree_operator_limit)
            return std::unexpected(tree_invalid("SubtreeMutation.max_depth",
                                                fmt::format("must be at most 16777216 (2^24), got {}", depth)));
        return gp::GpMutation{gp::SubtreeMutation{depth}};
    }
    if (const auto* point = std::get_if<config::mutate::Point>(&mutate)) {
        // Equal flags mean that both are set or neither is; after this test exactly one of the two
        // holds a value.
        if (point->rate.has_value() == point->count.has_value())
            return std::unexpected(std::string("a mutation needs either `rate` (per gene) or `count` (genes)"));
        if (point->rate) {
            const double rate = *point->rate;
            // Unlike the crossover's internal rate, 0 is refused here, while 1 is allowed. NaN
            // fails the comparisons and is refused too.
            if (!(rate > 0.0 && rate <= 1.0))
                return std::unexpected(tree_invalid("PointMutation.rate",
                                                    "must be greater than 0 and at most 1, got " + float_display(rate)));
            return gp::GpMutation{gp::PointMutation{op::MutationAmount::rate(op::RateSampler::create(rate))}};
        }
        if (*point->count < 1) return std::unexpected(tree_invalid("PointMutation.count", "must be at least 1"));
        return gp::GpMutation{gp::PointMutation{op::MutationAmount::count(*point->count)}};
    }
    if (std::holds_alternative<config::mutate::Hoist>(mutate)) return gp::GpMutation{gp::HoistMutation{}};
    if (std::holds_alternative<config::mutate::Shrink>(mutate)) return gp::GpMutation{gp::ShrinkMutation{}};
    if (const auto* constant = std::get_if<config::mutate::Constant>(&mutate)) {
        const double sigma = constant->sigma;
        // `sigma > 0.0` rules out zero, negative values and NaN; the finite test is needed for
        // infinity.
        if (!(sigma > 0.0 && std::isfinite(sigma)))
            return std::unexpected(
                tree_invalid("ConstantMutation.sigma", "must be positive and finite, got " + float_display(sigma)));
        return gp::GpMutation{gp::ConstantMutation{sigma}};
    }
    // A mix lands here as well, since no branch above accepts it.
    return std::unexpected(op::unsuitable_kind(
        op::class_name(static_cast<op::MutationKind>(mutate.index())), "tree",
        "ql.gp.SubtreeMutation, ql.gp.PointMutation, ql.gp.HoistMutation, ql.gp.ShrinkMutation, "
        "ql.gp.ConstantMutation or ql.gp.Mutations"));
}

Result<gp::TreeMutate> tree_mix(std::vector<gp::GpMutation> mutations, std::vector<double> weights) {
    return gp::TreeMutate::mix(std::move(mutations), std::move(weights));
}

Built<gp::TreeMutate> tree_mutation(const config::Mutate& mutate) {
    const auto* mix = std::get_if<config::mutate::Mutations>(&mutate);
    // Anything but a mix is built alone and wrapped, so callers receive the same type in both
    // cases.
    if (mix == nullptr) {
        auto single = tree_single_mutation(mutate);
        if (!single) return std::unexpected(std::move(single.error()));
        return gp::TreeMutate{std::move(*single)};
    }
    std::vector<gp::GpMutation> members;
    std::vector<double> weights;
    members.reserve(mix->mutations.size());
    weights.reserve(mix->mutations.size());
    for (const auto& [weight, member] : mix->mutations) {
        // Tested before the single builder is called, which would refuse the nested mix as an
        // unsuitable kind and suggest `ql.gp.Mutations`, misleading inside a mix.
        if (std::holds_alternative<config::mutate::Mutations>(*member))
            return std::unexpected(tree_invalid("Mutations.mutations", "a mix of single mutations, not of other mixes"));
        auto single = tree_single_mutation(*member);
        if (!single) return std::unexpected(std::move(single.error()));
        // Operator and weight are appended together, so index i in both lists belongs to the same
        // member. The weights are not checked in this loop.
        members.push_back(std::move(*single));
        weights.push_back(weight);
    }
    auto built = tree_mix(std::move(members), std::move(weights));
    if (!built) {
        const Error& e = built.error();
        // The table of shown names has no row for "mutations", so error_message would print the
        // bare name; this branch gives the class-qualified one. Other errors take the general
        // route.
        if (e.kind() == Error::Kind::InvalidSetting && e.setting() == "mutations")
            return std::unexpected(tree_invalid("Mutations.mutations", e.text()));
        return std::unexpected(error_message(e));
    }
    return std::move(*built);
}

}  // namespace quorlane::run
