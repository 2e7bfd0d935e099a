#pragma once
// The operators of the list genome kinds from the configuration's `crossover` and
// `mutate` records, or the text of their refusal: one crossover builder and one
// mutation builder per kind, for the genetic algorithm, the island members, local
// search (the mutation only) and the multi-objective algorithms.

#include "config/crossover.hpp"
#include "config/mutation.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "run/pieces/operators.hpp"

namespace quorlane::run {

// Uniform, point or no crossover; `genome` names the kind in the refusal
// ("binary", "integer", "adaptive real").
Built<op::ListCrossover> list_crossover(const config::Crossover& crossover, std::string_view genome);
Built<op::OrderCrossovers> permutation_crossover(const config::Crossover& crossover);
Built<op::BitFlip> bit_flip(const config::Mutate& mutate);
Built<op::UniformMutation> uniform_mutation(const config::Mutate& mutate);
Built<op::SelfAdaptiveMutation> self_adaptive_mutation(const config::Mutate& mutate);
Built<op::OrderMutation> order_mutation(const config::Mutate& mutate);

// The pair of builders of each genome kind, and its operator types.
template <class Kind>
struct OperatorsOf;

template <>
struct OperatorsOf<Permutation> {
    using Crossover = op::OrderCrossovers;
    using Mutation = op::OrderMutation;
    static Built<Crossover> crossover(const config::Crossover& c) { return permutation_crossover(c); }
    static Built<Mutation> mutation(const config::Mutate& m) { return order_mutation(m); }
};

template <>
struct OperatorsOf<Binary> {
    using Crossover = op::ListCrossover;
    using Mutation = op::BitFlip;
    static Built<Crossover> crossover(const config::Crossover& c) { return list_crossover(c, "binary"); }
    static Built<Mutation> mutation(const config::Mutate& m) { return bit_flip(m); }
};

template <>
struct OperatorsOf<Integer> {
    using Crossover = op::ListCrossover;
    using Mutation = op::UniformMutation;
    static Built<Crossover> crossover(const config::Crossover& c) { return list_crossover(c, "integer"); }
    static Built<Mutation> mutation(const config::Mutate& m) { return uniform_mutation(m); }
};

template <>
struct OperatorsOf<AdaptiveReal> {
    using Crossover = op::ListCrossover;
    using Mutation = op::SelfAdaptiveMutation;
    static Built<Crossover> crossover(const config::Crossover& c) { return list_crossover(c, "adaptive real"); }
    static Built<Mutation> mutation(const config::Mutate& m) { return self_adaptive_mutation(m); }
};

template <>
struct OperatorsOf<Real> {
    using Crossover = op::RealCrossover;
    using Mutation = op::RealMutation;
    static Built<Crossover> crossover(const config::Crossover& c) { return real_crossover(c); }
    static Built<Mutation> mutation(const config::Mutate& m) { return real_mutation(m); }
};

}  // namespace quorlane::run
