/*
 * Reads and changes the settings of running genetic algorithms, alone or as islands, for six
 * genome kinds. The rates can be read and changed, while the selection, mutation and crossover
 * operators can be changed but not read back. A change of operator takes three steps: parse the
 * configuration record, build the operator from it, and hand it to the algorithm. The island
 * functions peel the island's index off the name and pass the rest to the single-algorithm
 * functions, and the macro at the end stamps out the Control members for each kind.
 */
#include "run/control/ga.hpp"
#include "run/control/ga_tree.hpp"

#include "config/crossover.hpp"
#include "config/mutation.hpp"
#include "config/selection.hpp"
#include "run/control/values.hpp"
#include "run/pieces/ga.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/operators.hpp"
#include "run/pieces/tree_operators.hpp"

namespace quorlane::run {
namespace {

template <class Kind>
using GaIslandsOf = algorithm::islands::Islands<GaOf<Kind>>;

// The same for every genome kind and for one island.
template <class Ga>
ControlResult<std::string> get_ga_setting(const Ga& ga, std::string_view name) {
    // The names of the operators are not answered here, so a get of "select" ends in no_setting
    // although a set of it works.
    if (name == "crossover_rate") return control::number_text(ga.crossover_rate());
    if (name == "mutation_rate") return control::number_text(ga.mutation_rate());
    return no_setting(name);
}

// Callers name Kind explicitly, because it also selects OperatorsOf<Kind>, which builds the
// mutation and crossover for that genome. In every branch the new value is complete before the
// algorithm is touched, so a failed read or build leaves the old setting in force.
template <class Kind>
ControlStatus set_ga_setting(GaOf<Kind>& ga, std::string_view name, std::string_view value) {
    using Operators = OperatorsOf<Kind>;
    if (name == "select") {
        auto record = control::read_record<config::Select>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        // Selection is built without regard to the genome kind, so it goes through any_select and
        // not through Operators.
        auto built = any_select(*record);
        if (!built) return refuse(std::move(built.error()));
        ga.set_select(std::move(*built));
        return {};
    }
    if (name == "mutation") {
        auto record = control::read_record<config::Mutate>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        // A record can be readable and still be refused here, when the operators of this genome
        // kind cannot be built from it.
        auto built = Operators::mutation(*record);
        if (!built) return refuse(std::move(built.error()));
        ga.set_mutation(std::move(*built));
        return {};
    }
    if (name == "crossover") {
        auto record = control::read_record<config::Crossover>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        auto built = Operators::crossover(*record);
        if (!built) return refuse(std::move(built.error()));
        // Unlike the select and mutation setters above, the answer of this one is tested: a
        // crossover that was built successfully can still be turned down by the algorithm.
        if (Status changed = ga.set_crossover(std::move(*built)); !changed) return control::refused(changed.error());
        return {};
    }
    if (name == "crossover_rate" || name == "mutation_rate") {
        auto rate = control::read_number(name, value);
        if (!rate) return std::unexpected(std::move(rate.error()));
        // The outer test has let just two names through, so whatever is not "crossover_rate" is
        // "mutation_rate" here. A third rate added to that test would need its own case, or it
        // would change the mutation rate. The range of the number is left to the setter, whose
        // error becomes the refusal.
        Status changed = name == "crossover_rate" ? ga.set_crossover_rate(*rate) : ga.set_mutation_rate(*rate);
        if (!changed) return control::refused(changed.error());
        return {};
    }
    return no_setting(name);
}

// For "0/mutation_rate" the split gives island 0 and the rest "mutation_rate". A name without a
// valid island part is refused before the list of islands is indexed.
template <class Kind>
ControlResult<std::string> get_islands(GaIslandsOf<Kind>& model, std::string_view name) {
    auto split = control::split_island_setting(name, model.islands().size());
    if (!split) return std::unexpected(std::move(split.error()));
    return get_ga_setting(model.islands()[split->island], split->rest);
}

template <class Kind>
ControlStatus set_islands(GaIslandsOf<Kind>& model, std::string_view name, std::string_view value) {
    auto split = control::split_island_setting(name, model.islands().size());
    if (!split) return std::unexpected(std::move(split.error()));
    // The island is fetched through island_for_change because set_ga_setting needs an algorithm it
    // can modify; the read above indexes islands() instead.
    return set_ga_setting<Kind>(model.island_for_change(split->island), split->rest, value);
}

}  // namespace

// Each use defines six members: get, set and reevaluate for the algorithm of one kind, and the
// same three for its island model. They match specialisations declared in the headers, so a new
// kind needs its declaration there as well as a line below.
#define QUORLANE_GA_CONTROL_DEFINE(KIND)                                                                          \
    ControlResult<std::string> Control<GaOf<KIND>>::get(GaOf<KIND>& ga, std::string_view name) {                  \
        return get_ga_setting(ga, name);                                                                          \
    }                                                                                                             \
    ControlStatus Control<GaOf<KIND>>::set(GaOf<KIND>& ga, std::string_view name, std::string_view value) {       \
        return set_ga_setting<KIND>(ga, name, value);                                                             \
    }                                                                                                             \
    ControlStatus Control<GaOf<KIND>>::reevaluate(GaOf<KIND>& ga) { return control::reevaluate(ga); }             \
    ControlResult<std::string> Control<GaIslandsOf<KIND>>::get(GaIslandsOf<KIND>& m, std::string_view name) {     \
        return get_islands<KIND>(m, name);                                                                        \
    }                                                                                                             \
    ControlStatus Control<GaIslandsOf<KIND>>::set(GaIslandsOf<KIND>& m, std::string_view name,                    \
                                                  std::string_view value) {                                       \
        return set_islands<KIND>(m, name, value);                                                                 \
    }                                                                                                             \
    ControlStatus Control<GaIslandsOf<KIND>>::reevaluate(GaIslandsOf<KIND>& m) { return control::reevaluate(m); }

QUORLANE_GA_CONTROL_DEFINE(Real)
QUORLANE_GA_CONTROL_DEFINE(Integer)
QUORLANE_GA_CONTROL_DEFINE(Binary)
QUORLANE_GA_CONTROL_DEFINE(Permutation)
QUORLANE_GA_CONTROL_DEFINE(AdaptiveReal)
QUORLANE_GA_CONTROL_DEFINE(TreeGp)
#undef QUORLANE_GA_CONTROL_DEFINE

}  // namespace quorlane::run
