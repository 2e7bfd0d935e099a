// Every member definition of SmsEmoa, instantiated below over every list genome kind
// and real genomes, compiled once here. The steps it shares with NSGA-II and SPEA2 are
// GenerationSteps'.

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "internal_failure.hpp"
#include "multi/generation.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/sms_emoa/reduction.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"
#include "settings.hpp"

namespace quorlane::multi::sms_emoa {

template <class G, class C, class M>
Result<SmsEmoa<G, C, M>> SmsEmoa<G, C, M>::create(Settings settings) {
    QUORLANE_ENSURE(settings.objectives.size() >= 2, "a multi-objective run has 2 to 6 objectives");
    const Result<std::uint64_t> n = Steps::check_population_size(settings.population_size, "SMS-EMOA", settings.genome);
    if (!n) return fail(n.error());
    // The default uses the checked population size, not the optional in the settings, and then
    // passes the same checks as a given value.
    const std::uint64_t offspring = settings.offspring.value_or(*n);
    if (Status ok = settings::check_1_to_2_24("offspring", offspring); !ok) return fail(std::move(ok).error());
    if (Status ok = algorithm::check_genome_table_size("offspring", offspring, "children", settings.genome); !ok)
        return fail(ok.error());
    if (Status ok = Steps::check_variation(*n, settings.genome, settings.variation, settings.initial_genomes); !ok)
        return fail(ok.error());

    State state;
    state.offspring = offspring;
    // Genome and variation are moved away here, so every check that reads them has to come
    // earlier.
    Steps::start(state, std::move(settings.genome), std::move(settings.variation), settings.objectives, *n,
                 seed_or_drawn(settings.seed), settings.initial_genomes);
    return SmsEmoa(std::move(state));
}

template <class G, class C, class M>
SmsEmoa<G, C, M> SmsEmoa<G, C, M>::from_state(State state) {
    return SmsEmoa(std::move(state));
}

template <class G, class C, class M>
auto SmsEmoa<G, C, M>::ask() -> core::Ask<Individual> {
    if (Steps::breeds(state_)) {
        // The tournament returns an index into this pool, which matches the member's index in the
        // population as long as the population is not reordered in between.
        const std::vector<MultiFitness> pool =
            points_of(std::span<const Individual>(state_.population), state_.senses.size());
        // Turns the run-time objective count into the constant K that the compiled tournament
        // needs. The picker captures `pool` and `senses` by reference, so it must not be kept
        // beyond this block.
        with_objective_count(state_.senses.size(), [&]<std::size_t K>() {
            const std::span<const Objective, K> senses = state_.senses.template head<K>();
            Steps::breed(
                state_, state_.offspring, [&](StreamRng& rng) { return tournament<K>(pool, senses, rng); },
                spare_genomes_);
        });
    }
    return Steps::ask(state_);
}

template <class G, class C, class M>
Status SmsEmoa<G, C, M>::tell(std::span<const MultiFitness> values) {
    // Survival is handed over as a callback, leaving the shared step to decide whether and when it
    // runs.
    return Steps::tell(state_, values, [this] { survive(); });
}

template <class G, class C, class M>
void SmsEmoa<G, C, M>::survive() {
    // The first evaluated population has no children to compete with, so nobody is dropped and
    // only the front is worked out.
    if (!state_.initialised) {
        Steps::update_front_sorted(state_);
        return;
    }
    // Parents first, then children: within a whole front the old members come first.
    const std::uint64_t n_old = state_.population.size();
    // Position p below n_old is a parent and the rest are children: with 100 parents and 40
    // children, position 120 is child 20.
    std::vector<Individual> merged = Steps::merge(state_);
    const std::vector<MultiFitness> points = points_of(std::span<const Individual>(merged), state_.senses.size());
    // The survivors are positions in `points`, which follow the order of `merged`, so `merged`
    // must stay unchanged until they have been used.
    const Survivors survivors = with_objective_count(state_.senses.size(), [&]<std::size_t K>() {
        return select_survivors<K>(points, state_.senses.template head<K>(), state_.population_size, state_.rng);
    });
    Steps::keep_chosen(state_, merged, n_old, survivors.positions, spare_genomes_);
    // Comes after the new population is in place, because first_front counts its leading members.
    // It spares another sort, but holds only while the survivors keep the order select_survivors
    // gave them.
    Steps::update_front_leading(state_, survivors.first_front);
}

// The combinations a run builds.
template class SmsEmoa<Real, op::RealCrossover, op::RealMutation>;
template class SmsEmoa<Integer, op::ListCrossover, op::UniformMutation>;
template class SmsEmoa<Binary, op::ListCrossover, op::BitFlip>;
template class SmsEmoa<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class SmsEmoa<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::sms_emoa
