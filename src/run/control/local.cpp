/*
 * Serves local search over every genome kind from three templates, for reading, changing and
 * re-evaluating, which one macro binds to the Control members of each kind. A new value is parsed,
 * built if it is a move, and only then given to the search, so a failure in an earlier step leaves
 * the search as it was. Errors from the search or the builder are turned into ControlError on the
 * way out.
 */
#include "run/control/local.hpp"

#include <fmt/format.h>

#include "config/mutation.hpp"
#include "run/control/values.hpp"
#include "run/pieces/list_operators.hpp"

namespace quorlane::run {
namespace {

using algorithm::local_search::LocalSearch;

template <class G, class M>
ControlResult<std::string> get_local(const LocalSearch<G, M>& search, std::string_view name) {
    // The move can be replaced but has no record to read back.
    if (name == "neighbors") return fmt::format("{}", search.neighbors());
    // A read of neighbor also ends here, with the refusal an unknown name gets, although set_local
    // accepts that name.
    return no_setting(name);
}

template <class G, class M>
ControlStatus set_local(LocalSearch<G, M>& search, std::string_view name, std::string_view value) {
    if (name == "neighbors") {
        auto count = control::read_count(name, value);
        if (!count) return std::unexpected(std::move(count.error()));
        // A count that parsed may still be refused by the search, whose Status error is converted
        // here.
        if (Status changed = search.set_neighbors(*count); !changed) return control::refused(changed.error());
        return {};
    }
    if (name == "neighbor") {
        auto record = control::read_record<config::Mutate>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        // The builder that made the run's move from its configuration, so a move that
        // does not suit the genome kind is refused with the same text.
        auto built = OperatorsOf<G>::mutation(*record);
        // refuse() leaves outside_call false, so the host raises ValueError and not RuntimeError.
        if (!built) return refuse(std::move(built.error()));
        // Nothing is checked after this call, so whatever can refuse the move has to come before
        // it.
        search.set_neighbor(std::move(*built));
        return {};
    }
    return no_setting(name);
}

template <class G, class M>
ControlStatus reevaluate_local(LocalSearch<G, M>& search) {
    if (Status done = search.request_reevaluation(); !done) return control::refused(done.error());
    return {};
}

}  // namespace

// Defines what local.hpp declares from the same list of kinds, so a kind added to that list gets
// both. Members of a full specialisation are ordinary functions: they take no template<> prefix
// and, not being inline, must be defined once in the program, hence in a source file.
#define QUORLANE_LOCAL_SEARCH_CONTROL_DEFINE(G, M)                                                           \
    ControlResult<std::string> Control<LocalSearch<G, M>>::get(LocalSearch<G, M>& search,                    \
                                                               std::string_view name) {                      \
        return get_local(search, name);                                                                      \
    }                                                                                                        \
    ControlStatus Control<LocalSearch<G, M>>::set(LocalSearch<G, M>& search, std::string_view name,          \
                                                  std::string_view value) {                                  \
        return set_local(search, name, value);                                                               \
    }                                                                                                        \
    ControlStatus Control<LocalSearch<G, M>>::reevaluate(LocalSearch<G, M>& search) {                        \
        return reevaluate_local(search);                                                                     \
    }
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_CONTROL_DEFINE)
#undef QUORLANE_LOCAL_SEARCH_CONTROL_DEFINE

}  // namespace quorlane::run
