#pragma once
// The operators of tree runs from the configuration's `crossover` and `mutate`
// records, or the text of their refusal: the tree crossover, a single tree mutation,
// and the mutation of a run (a single one or a weighted mix of them). The genetic
// algorithm, its islands, NSGA-II and a change through `control` all build them here.

#include <cstdint>
#include <vector>

#include "config/crossover.hpp"
#include "config/mutation.hpp"
#include "error.hpp"
#include "gp/crossover.hpp"
#include "gp/mutation.hpp"
#include "gp/representation.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/operators.hpp"

namespace quorlane::run {

using TreeGp = gp::representation::Gp<gp::trees::Op>;

Built<gp::TreeCrossover> tree_crossover(const config::Crossover& crossover);
// One mutation; a mix is refused as another kind would be.
Built<gp::GpMutation> tree_single_mutation(const config::Mutate& mutate);
Built<gp::TreeMutate> tree_mutation(const config::Mutate& mutate);
// A mix of single mutations and their weights (kept as given), or an invalid setting
// "mutations" with the first failed check.
Result<gp::TreeMutate> tree_mix(std::vector<gp::GpMutation> mutations, std::vector<double> weights);

template <>
struct OperatorsOf<TreeGp> {
    using Crossover = gp::TreeCrossover;
    using Mutation = gp::TreeMutate;
    static Built<Crossover> crossover(const config::Crossover& c) { return tree_crossover(c); }
    static Built<Mutation> mutation(const config::Mutate& m) { return tree_mutation(m); }
};

}  // namespace quorlane::run
