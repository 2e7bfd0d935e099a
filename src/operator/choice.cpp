/*
 * Gives operator kinds the names used in messages and words the refusal for a kind that does not
 * fit a genome. The builders of crossovers and mutations pass class_name(settings.kind) to
 * unsuitable_kind when they turn a kind down. Both class_name overloads return views of string
 * literals, so a result stays valid without an owner.
 */
#include "operator/choice.hpp"

#include <fmt/format.h>

namespace quorlane::op {

std::string_view class_name(CrossoverKind kind) {
    switch (kind) {
    case CrossoverKind::Uniform: return "UniformCrossover";
    case CrossoverKind::Point: return "PointCrossover";
    case CrossoverKind::None: return "NoCrossover";
    case CrossoverKind::SimulatedBinary: return "SimulatedBinaryCrossover";
    case CrossoverKind::Blend: return "BlendCrossover";
    case CrossoverKind::Arithmetic: return "ArithmeticCrossover";
    case CrossoverKind::Order: return "OrderCrossover";
    case CrossoverKind::PartiallyMapped: return "PartiallyMappedCrossover";
    case CrossoverKind::Cycle: return "CycleCrossover";
    case CrossoverKind::EdgeRecombination: return "EdgeRecombinationCrossover";
    case CrossoverKind::Subtree: return "SubtreeCrossover";
    case CrossoverKind::OnePoint: return "OnePointCrossover";
    case CrossoverKind::DifferentialEvolution: return "DifferentialEvolutionCrossover";
    }
    // Reached when kind holds a number that matches no enumerator, for example after a cast from
    // an integer. The switch has no default, so a compiler that warns about unhandled enumerators
    // can point at a newly added kind.
    return "?";
}

std::string_view class_name(MutationKind kind) {
    switch (kind) {
    case MutationKind::BitFlip: return "BitFlip";
    case MutationKind::Uniform: return "UniformMutation";
    case MutationKind::Gaussian: return "GaussianMutation";
    case MutationKind::Polynomial: return "PolynomialMutation";
    case MutationKind::Swap: return "SwapMutation";
    case MutationKind::Inversion: return "InversionMutation";
    case MutationKind::Insertion: return "InsertionMutation";
    case MutationKind::Scramble: return "ScrambleMutation";
    case MutationKind::SelfAdaptive: return "SelfAdaptiveMutation";
    case MutationKind::Subtree: return "SubtreeMutation";
    case MutationKind::Point: return "PointMutation";
    case MutationKind::Hoist: return "HoistMutation";
    case MutationKind::Shrink: return "ShrinkMutation";
    case MutationKind::Constant: return "ConstantMutation";
    case MutationKind::Mutations: return "Mutations";
    }
    return "?";
}

std::string unsuitable_kind(std::string_view kind, std::string_view genome, std::string_view accepted) {
    // For "OrderCrossover" and "binary" the text starts "OrderCrossover doesn't work with binary
    // genomes; use", followed by the accepted list as the caller worded it.
    return fmt::format("{} doesn't work with {} genomes; use {}", kind, genome, accepted);
}

}  // namespace quorlane::op
