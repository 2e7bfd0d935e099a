/*
 * Builds the variation operators of the list genomes from their configured records. Each function
 * first converts the record to operator settings, then lets the operator's own factory accept or
 * refuse them.
 */
#include "run/pieces/list_operators.hpp"

namespace quorlane::run {
namespace {

// Keeps the operator but replaces a typed error with its refusal text, giving the factories'
// results the one error form that callers pass on.
template <class T>
Built<T> text_of(op::Built<T> made) {
    if (!made) return std::unexpected(refusal_text(made.error()));
    return std::move(*made);
}

}  // namespace

Built<op::ListCrossover> list_crossover(const config::Crossover& crossover, std::string_view genome) {
    return text_of(op::ListCrossover::from_settings(crossover_settings(crossover), genome));
}

// Only the kind is handed over, so other crossover settings have no effect here; the result is
// returned without text_of.
Built<op::OrderCrossovers> permutation_crossover(const config::Crossover& crossover) {
    return op::crossover_for_permutation(crossover_settings(crossover).kind);
}

Built<op::BitFlip> bit_flip(const config::Mutate& mutate) {
    return text_of(op::BitFlip::create(mutate_settings(mutate)));
}

Built<op::UniformMutation> uniform_mutation(const config::Mutate& mutate) {
    return text_of(op::UniformMutation::create(mutate_settings(mutate)));
}

Built<op::SelfAdaptiveMutation> self_adaptive_mutation(const config::Mutate& mutate) {
    return text_of(op::SelfAdaptiveMutation::create(mutate_settings(mutate)));
}

Built<op::OrderMutation> order_mutation(const config::Mutate& mutate) {
    return text_of(op::OrderMutation::from_settings(mutate_settings(mutate)));
}

}  // namespace quorlane::run
