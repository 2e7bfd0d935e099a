// Every member definition of Spea2, instantiated below over every list genome kind and
// real genomes, compiled once here. The steps it shares with NSGA-II and SMS-EMOA are
// GenerationSteps'.

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "internal_failure.hpp"
#include "multi/generation.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/spea2/selection.hpp"
#include "multi/spea2/spea2.hpp"

namespace quorlane::multi::spea2 {

namespace detail {

// The archive and its children, 2N members, keep an n x n distance matrix (and as many
// sorted distances in a truncation): refused above the table cap, N = 5792 at most.
inline Status check_distance_matrix(std::uint64_t population_size) {
    const std::uint64_t members = 2 * population_size;
    // The count grows with the square: a population of 100 gives 200 members and 40,000 values.
    const std::uint64_t values = members * members;
    if (values <= algorithm::max_table_values) return {};
    return fail(Error::invalid_setting(
        "population_size", fmt::format("the archive and its children, {} members, need a distance matrix of {} values, "
                                       "above the limit of {}",
                                       members, values, algorithm::max_table_values)));
}

}  // namespace detail

// The size is resolved first because the later checks and the start need a concrete number. The
// genome and variation are moved out of settings only after all checks have passed.
template <class G, class C, class M>
Result<Spea2<G, C, M>> Spea2<G, C, M>::create(Settings settings) {
    QUORLANE_ENSURE(settings.objectives.size() >= 2, "a multi-objective run has 2 to 6 objectives");
    const Result<std::uint64_t> n = Steps::check_population_size(settings.population_size, "SPEA2", settings.genome);
    if (!n) return fail(n.error());
    if (Status ok = detail::check_distance_matrix(*n); !ok) return fail(ok.error());
    if (Status ok = Steps::check_variation(*n, settings.genome, settings.variation, settings.initial_genomes); !ok)
        return fail(ok.error());

    State state;
    Steps::start(state, std::move(settings.genome), std::move(settings.variation), settings.objectives, *n,
                 seed_or_drawn(settings.seed), settings.initial_genomes);
    return Spea2(std::move(state));
}

template <class G, class C, class M>
Spea2<G, C, M> Spea2<G, C, M>::from_state(State state) {
    return Spea2(std::move(state));
}

template <class G, class C, class M>
auto Spea2<G, C, M>::ask() -> core::Ask<Individual> {
    // When no breeding is due, the call goes straight to the shared ask, and no tournament draws
    // from the stream.
    if (Steps::breeds(state_)) {
        std::vector<double> values;
        values.reserve(state_.population.size());
        // Built in population order, so an index drawn by the tournament means the same member
        // here and in spea2_fitness.
        for (const Individual& member : state_.population) values.push_back(selection_value(member));
        Steps::breed(
            state_, state_.population_size,
            [&](StreamRng& rng) { return tournament(values, state_.spea2_fitness, rng); }, spare_genomes_);
    }
    return Steps::ask(state_);
}

template <class G, class C, class M>
Status Spea2<G, C, M>::tell(std::span<const MultiFitness> values) {
    // survive runs as a callback inside the shared tell. It reads the new evaluations and still
    // expects initialised to be false on the first round, so both the storing and that flag depend
    // on when it is called.
    return Steps::tell(state_, values, [this] { survive(); });
}

// Scores the members and, after the first round, replaces the archive. The first round keeps the
// whole population in its order and just gives it a fitness.
template <class G, class C, class M>
void Spea2<G, C, M>::survive() {
    const std::size_t count = state_.senses.size();
    auto assign = [&](std::span<const MultiFitness> points) {
        with_objective_count(count,
                             [&]<std::size_t K>() { assign_fitness<K>(points, state_.senses.template head<K>(), workspace_); });
    };
    if (!state_.initialised) {
        assign(points_of(std::span<const Individual>(state_.population), count));
        // Copied rather than moved, so the workspace list keeps its storage for the next
        // assignment.
        state_.spea2_fitness.assign(workspace_.member_fitness.begin(), workspace_.member_fitness.end());
    } else {
        // Archive first, then children: equal fitness keeps the archive member first.
        const std::uint64_t n_old = state_.population.size();
        // n_old must be read before this merge; it separates archive positions from child
        // positions in merged.
        std::vector<Individual> merged = Steps::merge(state_);
        assign(points_of(std::span<const Individual>(merged), count));
        // Uses the fitness and distances the line above left in the workspace, so no other
        // assignment may come between.
        const std::vector<std::uint64_t> selection =
            environmental_selection(workspace_, merged.size(), state_.population_size);
        // The kept members must follow the order of selection, because the fitness list below is
        // filled in that order and matched to them by index.
        Steps::keep_chosen(state_, merged, n_old, selection, spare_genomes_);
        state_.spea2_fitness.clear();
        // Fitness is carried over from the merged scoring, not recomputed for the survivors alone.
        // A selection of 4, 0, 7 stores the values of those merged positions in that order.
        for (std::uint64_t i : selection)
            state_.spea2_fitness.push_back(workspace_.member_fitness[static_cast<std::size_t>(i)]);
    }
    // Comes last so that the front is drawn from the new archive, not the one just replaced.
    Steps::update_front_sorted(state_);
}

// The combinations a run builds.
template class Spea2<Real, op::RealCrossover, op::RealMutation>;
template class Spea2<Integer, op::ListCrossover, op::UniformMutation>;
template class Spea2<Binary, op::ListCrossover, op::BitFlip>;
template class Spea2<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class Spea2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::spea2
