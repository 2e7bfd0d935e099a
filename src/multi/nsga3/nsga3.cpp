// Every member definition of Nsga3, instantiated below over every genome kind, compiled
// once here. The steps it shares with the other generational algorithms are
// GenerationSteps'.

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "multi/generation.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/nsga3/nsga3.hpp"

namespace quorlane::multi::nsga3 {

namespace detail {

// +0, -0 and positive finite numbers pass; NaN, infinities and negatives fail.
inline bool direction_component_ok(double c) { return c >= 0 && c <= std::numeric_limits<double>::max(); }

// Returns the first direction that fails, printed in full, so the caller sees which one to
// correct.
inline Status check_directions(const ReferenceDirections& directions) {
    if (directions.empty())
        return fail(Error::invalid_setting("reference_directions", "at least 1 reference direction is needed"));
    for (const auto& w : directions) {
        bool ok = true;
        bool positive = false;
        // Both conditions are gathered over the whole direction: [0, 0.5, 0.5] passes, [0, 0, 0]
        // fails for want of a positive component, and [-1, 2] fails although it has one.
        for (double c : w) {
            ok = ok && direction_component_ok(c);
            positive = positive || c > 0;
        }
        if (ok && positive) continue;
        std::string shown = "[";
        for (std::size_t k = 0; k < w.size(); ++k) shown += (k == 0 ? "" : ", ") + float_debug(w[k]);
        shown += "]";
        return fail(Error::invalid_setting("reference_directions",
                                           fmt::format("must be non-negative, finite and not all 0, got {}", shown)));
    }
    return {};
}

using multi::point_of;

// A member without an evaluation counts as an invalid one: +infinity.
template <class Member>
double member_violation_key(const Member& member) {
    // As the larger key loses in the tournament, an unevaluated member loses to one with a finite
    // key and ties with another unevaluated one.
    return member.fitness ? violation_key(*member.fitness) : std::numeric_limits<double>::infinity();
}

}  // namespace detail

// Checks the directions first, since their count stands in for a missing population size, then the
// size, then the variation. State is built only once all three pass.
template <class G, class C, class Mu>
Result<Nsga3<G, C, Mu>> Nsga3<G, C, Mu>::create(Settings settings) {
    if (Status ok = detail::check_directions(settings.reference_directions); !ok) return fail(ok.error());
    // With 12 directions and no population_size given, 12 is the size put to the check.
    const Result<std::uint64_t> n = Steps::check_population_size(
        settings.population_size.value_or(settings.reference_directions.size()), "NSGA-III", settings.space);
    if (!n) return fail(n.error());
    // Gathers the separate operator settings into the form the shared checks take. The crossover
    // and mutation are moved out of settings here, so later steps must use variation.
    Variation<C, Mu> variation{std::move(settings.crossover), std::move(settings.mutation), settings.crossover_rate,
                               settings.mutation_rate, settings.eliminate_duplicates};
    if (Status ok = Steps::check_variation(*n, settings.space, variation, settings.initial_genomes); !ok)
        return fail(ok.error());

    State state;
    Steps::start(state, std::move(settings.space), std::move(variation), settings.senses, *n,
                 seed_or_drawn(settings.seed), settings.initial_genomes);
    // Moved only now, because the default population size above was read from the directions'
    // count.
    state.reference_directions = std::move(settings.reference_directions);
    // A new run starts with no reference points for its objective count; survive_for replaces them
    // after each selection.
    state.reference = AnyReferencePoints::none(settings.senses.size());
    return Nsga3(std::move(state));
}

template <class G, class C, class Mu>
Nsga3<G, C, Mu> Nsga3<G, C, Mu>::from_state(State state) {
    return Nsga3(std::move(state));
}

// Compares two distinct members on constraint violation alone; front rank and reference directions
// play no part. Equal keys, including two infinite ones, are settled by the top bit of one more
// draw.
template <class G, class C, class Mu>
std::uint64_t Nsga3<G, C, Mu>::tournament(std::span<const Individual> population, StreamRng& rng) {
    const std::uint64_t n = population.size();
    const std::uint64_t i = rng.below(n);
    std::uint64_t j = rng.below(n - 1);
    // Shifting past i keeps the pair distinct: with n = 4 and i = 1, draws 0, 1, 2 become 0, 2, 3.
    if (j >= i) ++j;
    QUORLANE_ENSURE(i < n, "the first contestant lies within the population");
    QUORLANE_ENSURE(j < n, "the second contestant lies within the population");
    const double key_i = detail::member_violation_key(population[i]);
    const double key_j = detail::member_violation_key(population[j]);
    if (key_j > key_i) return i;
    if (key_i > key_j) return j;
    return (rng.next_u64() >> 63) != 0 ? j : i;
}

template <class G, class C, class Mu>
auto Nsga3<G, C, Mu>::ask() -> core::Ask<Individual> {
    if (Steps::breeds(state_)) {
        // A view, not a copy, so it holds only while the population's storage stays in place,
        // which breeding must respect.
        const std::span<const Individual> parents(state_.population);
        Steps::breed(
            state_, state_.population_size, [parents](StreamRng& rng) { return tournament(parents, rng); },
            spare_genomes_);
    }
    return Steps::ask(state_);
}

template <class G, class C, class Mu>
Status Nsga3<G, C, Mu>::tell(std::span<const MultiFitness> values) {
    return Steps::tell(state_, values, [this] { survive(); });
}

// The first tell has no children to compete with, so it only finds the front. Later ones merge
// parents and children, select on points alone, and then rebuild the population from the chosen
// positions.
template <class G, class C, class Mu>
void Nsga3<G, C, Mu>::survive() {
    if (!state_.initialised) {
        Steps::update_front_sorted(state_);
        return;
    }
    // Parents first, then children: within a front the surviving parents come first.
    const std::uint64_t n_old = state_.population.size();
    std::vector<Individual> merged = Steps::merge(state_);
    const std::size_t count = state_.senses.size();
    std::vector<MultiFitness> points;
    points.reserve(merged.size());
    // Points keep merged order, so the positions in survival.survivors can index merged directly.
    for (const Individual& member : merged) points.push_back(detail::point_of(member, count));
    // Picks the survive_for compiled for the run-time objective count; K must match count, since
    // the directions and reference points are converted to that fixed width.
    Survival survival =
        with_objective_count(count, [&]<std::size_t K>() { return survive_for<K>(std::span<const MultiFitness>(points)); });
    // The population must be replaced before the front is updated, since the front steps below
    // work on the state as it then stands.
    Steps::keep_chosen(state_, merged, n_old, survival.survivors, spare_genomes_);
    // When the selection already supplies the first front it is reused, which spares another sort;
    // otherwise the front is sorted afresh.
    if (survival.first_front) Steps::update_front_at(state_, std::move(*survival.first_front));
    else Steps::update_front_sorted(state_);
}

template <class G, class C, class Mu>
template <std::size_t K>
Survival Nsga3<G, C, Mu>::survive_for(std::span<const MultiFitness> points) {
    // The directions and the running points in the selection's own form, for one call.
    const Directions<K> directions = state_.reference_directions.template fixed<K>();
    // A local copy in fixed width that the selection can update; the state keeps the old points
    // until the copy is stored back.
    ReferencePoints<K> reference = state_.reference.template fixed<K>();
    // Draws come from the state's own generator, so selection advances the same random stream as
    // breeding. workspace_ is a member and outlives the call, unlike the directions converted
    // above.
    Survival survival = nsga3::survive<K>(points, state_.population_size, state_.senses.template head<K>(),
                                          directions, reference, workspace_, state_.rng);
    // Carries the updated points into the next generation; without this each selection would start
    // again from the old ones.
    state_.reference = AnyReferencePoints(reference);
    return survival;
}

// The combinations a run builds.
template class Nsga3<Real, op::RealCrossover, op::RealMutation>;
template class Nsga3<Integer, op::ListCrossover, op::UniformMutation>;
template class Nsga3<Binary, op::ListCrossover, op::BitFlip>;
template class Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::nsga3
