#pragma once
// Folder algorithm/ (layer 4, algorithms): the single-objective ask/tell algorithms
// with their settings structs and validating `create`. Uses core/ (layer 2), the
// operators and the layers below; never config/, the engine or run/.
//
// The genetic algorithm: a population of one genome kind for one objective, bred by
// parent selection, crossover and mutation by their rates, optionally with memetic
// neighbours of its best members, and renewed by a replacement scheme.
//
// It is a template over the genome kind G, the selection S (op::AnySelect), the
// crossover C and the mutation M. A genome kind offers what genome_ops.hpp names; C
// offers `recombines()` and `cross(kind, child1, child2, rng)`, M offers
// `mutate(kind, genome, rng)`; both must allow concurrent calls (parallel breeding).
// The combinations a run can build are instantiated in ga.cpp and ga_tree.cpp; other
// combinations include ga_definitions.hpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algorithm/ga_settings.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "operator/any_select.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::ga {

// The whole state of a Ga, field by field in the order it is saved in; what a
// checkpoint restores (Ga::from_state). The spare genome storage is not part of it.
template <class G, class S, class C, class M>
struct GaState {
    using Individual = quorlane::Individual<typename G::Genome>;

    G genome{};
    S select{};
    C crossover{};
    M mutate{};
    bool minimize = false;
    std::uint64_t population_size = 0;
    double crossover_rate = 0.0;
    double mutation_rate = 0.0;
    op::RateSampler crossover_sampler{};
    op::RateSampler mutation_sampler{};
    Scheme scheme{};
    std::uint64_t seed = 0;
    StreamRng rng{};
    bool parallel_breeding = false;
    std::vector<Individual> population{};
    std::vector<Individual> offspring{};
    std::vector<Individual> discarded{};
    std::optional<Memetic> memetic{};
    std::vector<std::uint64_t> memetic_parents{};
    bool evaluated = false;
    bool ask_pending = false;
    std::vector<std::uint64_t> pending{};
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<Individual> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(genome, select, crossover, mutate, core::sense(minimize), population_size, crossover_rate, mutation_rate,
           crossover_sampler, mutation_sampler, scheme, seed, rng, parallel_breeding, population, offspring, discarded,
           memetic, memetic_parents, core::choice(evaluated), ask_pending, pending, generation, evaluations, best,
           last_improvement);
    }
};

template <class G, class S, class C, class M>
class Ga {
public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome>;
    using Settings = GaSettings<G, S, C, M>;

    // What breeding reads. Shared read-only by the workers of parallel breeding.
    struct BreedContext {
        const op::RateSampler& crossover_sampler;
        const op::RateSampler& mutation_sampler;
        const G& genome;
        const C& crossover;
        const M& mutate;
        std::span<const Individual> population;
    };

    // Checks the settings in a fixed order and returns the first failure; otherwise
    // seeds the stream and draws the first population, unevaluated.
    static Result<Ga> create(Settings settings);
    // A state as saved; the caller has checked that it holds together.
    static Ga from_state(GaState<G, S, C, M> state);

    // The individuals to evaluate: the whole population before the first tell (and
    // after a re-evaluation starts), the unevaluated children and neighbours after it.
    // While a tell is outstanding, the same answer again, drawing nothing.
    core::Ask<Individual> ask();
    // One fitness per asked position, in order. TellWithoutAsk and FitnessCount leave
    // the state unchanged.
    Status tell(std::span<const Fitness> values);

    // Clears the members' fitness so that the next ask lists the whole population
    // again and the next tell starts the best afresh; not while an ask is pending.
    Status reevaluate();
    // Changes of the running settings (the running-control handle), from the next ask
    // on. A refused value changes nothing: a crossover and the rates must pass the
    // rate check together, and each sampler is always the one its rate makes.
    void set_select(S select) { state_.select = std::move(select); }
    void set_mutation(M mutate) { state_.mutate = std::move(mutate); }
    Status set_crossover(C crossover);
    Status set_crossover_rate(double rate);
    Status set_mutation_rate(double rate);
    // Migrants from other islands replace the worst members, up to the population
    // size (the first arrivals are taken); each keeps its fitness and age. Only after
    // a tell and before the next ask; every genome is checked before anything changes.
    Status receive_migrants(std::vector<Individual> arrivals);

    // Updates the kept best from the members in order: a number beats NaN, then the
    // lower violation, then the strictly better value; of equals the one kept first
    // stays. True when the best changed.
    static bool best_of(std::optional<Individual>& best, std::span<const Individual> members, bool minimize);

    // Appends at most `quota` children of the pairs (parents[2k], parents[2k + 1]) to
    // `out`, two per pair in pair order, drawing from `rng`; copies take their genome
    // storage from the end of `spares` first.
    static void breed(const BreedContext& context, std::span<const std::uint64_t> parents, std::uint64_t quota,
                      StreamRng& rng, std::vector<Genome>& spares, std::vector<Individual>& out);

    // What the engine reads after each tell.
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.population; }
    // The individuals evaluated in the last generation that are not in the population.
    std::span<const Individual> second_list() const { return state_.discarded; }

    const GaState<G, S, C, M>& state() const { return state_; }
    // The state, field by field.
    const G& genome() const { return state_.genome; }
    const S& select() const { return state_.select; }
    const C& crossover() const { return state_.crossover; }
    const M& mutate() const { return state_.mutate; }
    std::uint64_t population_size() const { return state_.population_size; }
    double crossover_rate() const { return state_.crossover_rate; }
    double mutation_rate() const { return state_.mutation_rate; }
    const op::RateSampler& crossover_sampler() const { return state_.crossover_sampler; }
    const op::RateSampler& mutation_sampler() const { return state_.mutation_sampler; }
    const Scheme& scheme() const { return state_.scheme; }
    std::uint64_t seed() const { return state_.seed; }
    const StreamRng& rng() const { return state_.rng; }
    bool parallel_breeding() const { return state_.parallel_breeding; }
    std::span<const Individual> offspring() const { return state_.offspring; }
    std::span<const Individual> discarded() const { return state_.discarded; }
    const std::optional<Memetic>& memetic() const { return state_.memetic; }
    std::span<const std::uint64_t> memetic_parents() const { return state_.memetic_parents; }
    bool evaluated() const { return state_.evaluated; }
    bool ask_pending() const { return state_.ask_pending; }
    std::span<const std::uint64_t> pending() const { return state_.pending; }
    std::size_t spare_genome_count() const { return spare_genomes_.size(); }

private:
    Ga(Settings&& settings, std::uint64_t population_size, std::uint64_t seed);
    explicit Ga(GaState<G, S, C, M>&& state);

    BreedContext breed_context() const {
        return {state_.crossover_sampler, state_.mutation_sampler, state_.genome,
                state_.crossover,         state_.mutate,           state_.population};
    }
    core::Ask<Individual> answer() const;
    void breed_serial(std::span<const std::uint64_t> parents, std::uint64_t children);
    void breed_parallel(std::span<const std::uint64_t> parents, std::uint64_t children);
    void add_neighbours();
    void accept_neighbours(std::vector<Individual>& rejected, std::vector<Individual>& adopted);
    void replace();
    // Keeps the storage of a genome that leaves for the next ask, up to its need.
    void recycle(Genome&& genome);
    std::uint64_t spare_budget() const {
        return detail::spare_budget(state_.scheme, state_.population_size, state_.memetic);
    }

    GaState<G, S, C, M> state_;

    // Not saved; changes no result.
    std::vector<Genome> spare_genomes_;
};

// The combinations a run builds over the list genomes, one translation unit each.
using RealGa = Ga<Real, op::AnySelect, op::RealCrossover, op::RealMutation>;
using IntegerGa = Ga<Integer, op::AnySelect, op::ListCrossover, op::UniformMutation>;
using BinaryGa = Ga<Binary, op::AnySelect, op::ListCrossover, op::BitFlip>;
using PermutationGa = Ga<Permutation, op::AnySelect, op::OrderCrossovers, op::OrderMutation>;
using AdaptiveRealGa = Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, op::SelfAdaptiveMutation>;

extern template class Ga<Real, op::AnySelect, op::RealCrossover, op::RealMutation>;
extern template class Ga<Integer, op::AnySelect, op::ListCrossover, op::UniformMutation>;
extern template class Ga<Binary, op::AnySelect, op::ListCrossover, op::BitFlip>;
extern template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, op::OrderMutation>;
extern template class Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::algorithm::ga
