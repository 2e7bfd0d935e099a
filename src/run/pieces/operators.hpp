#pragma once
// The operators of a run from its configuration: the `crossover`, `mutate` and
// `select` records become the operator builders' settings, and a refusal becomes the
// text the user sees (a settings error under its Python-facing name, or the builder's
// own sentence).

#include <expected>
#include <string>

#include "config/crossover.hpp"
#include "config/mutation.hpp"
#include "config/selection.hpp"
#include "operator/any_select.hpp"
#include "operator/choice.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"

namespace quorlane::run {

template <class T>
using Built = std::expected<T, std::string>;

op::CrossoverSettings crossover_settings(const config::Crossover& crossover);
op::MutateSettings mutate_settings(const config::Mutate& mutate);
op::SelectSettings select_settings(const config::Select& select);

std::string refusal_text(const op::Refusal& refusal);

Built<op::RealCrossover> real_crossover(const config::Crossover& crossover);
Built<op::RealMutation> real_mutation(const config::Mutate& mutate);
Built<op::AnySelect> any_select(const config::Select& select);

}  // namespace quorlane::run
