#pragma once
// The island model: several complete single-objective algorithms of one kind (genetic
// algorithms over one genome kind, or differential evolution) run side by side as one
// algorithm. The engine sees one ask and one tell per generation; inside, every island
// breeds and replaces on its own, and every `interval` generations each island sends
// copies of its best members along the topology, where they replace the worst.
//
// A member type offers what the engine asks of any algorithm (ask, tell, best,
// evaluations, minimize, population, second_list) and the island hooks:
// `ask_pending()`, `reevaluate()` and `receive_migrants(std::vector<Individual>)`,
// with its genome kind as `genome()` (genetic algorithm) or `representation()`
// (differential evolution). The compiled combinations are instantiated in
// islands_de.cpp and islands_ga.cpp;
// islands_definitions.hpp holds the bodies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "algorithm/de.hpp"
#include "algorithm/ga.hpp"
#include "algorithm/island_views.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::islands {

// Who receives an island's migrants; the index is its code in saved state.
enum class Topology : std::uint8_t { Ring, FullyConnected, Random, Isolated };
constexpr Topology saved_last(Topology) { return Topology::Isolated; }

// What Islands::create takes besides the members.
struct IslandSettings {
    Topology topology = Topology::Ring;
    std::uint64_t interval = 10;  // generations between migrations
    std::uint64_t migrants = 2;   // individuals each island sends per migration
    std::optional<std::uint64_t> seed;  // absent: drawn from the operating system
};

namespace detail {

// Each island keeps its own population under the storage cap, but the first ask
// lists all of them in one table, which must fit too.
template <class Member, class Kind>
Status check_combined_population(std::span<const Member> members, const Kind& kind) {
    std::uint64_t individuals = 0;
    for (const Member& member : members) individuals += member.population().size();
    return check_genome_table_size("islands", individuals, "individuals", kind);
}

}  // namespace detail

// The whole state of an island model, field by field in the order it is saved in;
// what a checkpoint restores (Islands::from_state). The combined views and the spare
// genome storage are not part of it.
template <class Member>
struct IslandsState {
    using Individual = typename Member::Individual;

    std::vector<Member> islands{};
    Topology topology{};
    std::uint64_t interval = 0;
    std::uint64_t migrants = 0;
    std::uint64_t seed = 0;
    StreamRng rng{};
    std::vector<Individual> asked_individuals{};
    std::vector<std::uint64_t> asked_counts{};
    std::vector<std::uint64_t> pending{};
    std::vector<Individual> departed{};
    bool ask_pending = false;
    bool started = false;
    bool reevaluation_pending = false;
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<Individual> best{};
    std::uint64_t last_improvement = 0;

    // Each island is saved whole, as its own state is.
    template <class Archive>
    void fields(Archive& ar) {
        ar(islands, topology, interval, migrants, seed, rng, asked_individuals, asked_counts, pending, departed,
           ask_pending, started, reevaluation_pending, generation, evaluations, best, last_improvement);
    }
};

template <class Member>
class Islands {
public:
    using Genome = typename Member::Genome;
    using Individual = typename Member::Individual;

    // Checks the members and settings in a fixed order; the members are consumed
    // either way. Draws nothing from the members' streams.
    static Result<Islands> create(std::vector<Member> members, IslandSettings settings);
    // A state as saved; the caller has checked that it holds together.
    static Islands from_state(IslandsState<Member> state);

    // Every island's ask in island order, as one list of unevaluated copies. While a
    // tell is outstanding, the same answer again.
    core::Ask<Individual> ask();
    // Hands each island its share of the values, then migrates when due and takes
    // the best over all islands. An island's error is returned as it is.
    Status tell(std::span<const Fitness> values);
    // Every island hands out its whole population again at the next ask; the tell
    // that answers it counts no generation, migrates nothing and takes the best
    // afresh. Not while an ask is pending (of the model or of an island).
    Status reevaluate();

    // What the engine reads after each tell.
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const;
    // Copies of every island's population, island 0's first; built on the first read
    // after a change.
    std::span<const Individual> population() const;
    // Copies of what every island's last tell took out of play, island 0's first,
    // then the members the last migration pushed out.
    std::span<const Individual> second_list() const;

    const IslandsState<Member>& state() const { return state_; }
    // The state, field by field.
    std::span<const Member> islands() const { return state_.islands; }
    Topology topology() const { return state_.topology; }
    std::uint64_t interval() const { return state_.interval; }
    std::uint64_t migrants() const { return state_.migrants; }
    std::uint64_t seed() const { return state_.seed; }
    const StreamRng& rng() const { return state_.rng; }
    std::span<const Individual> asked_individuals() const { return state_.asked_individuals; }
    std::span<const std::uint64_t> asked_counts() const { return state_.asked_counts; }
    std::span<const std::uint64_t> pending() const { return state_.pending; }
    std::span<const Individual> departed() const { return state_.departed; }
    bool ask_pending() const { return state_.ask_pending; }
    bool started() const { return state_.started; }
    bool reevaluation_pending() const { return state_.reevaluation_pending; }

    // An island for a change of its settings (the running-control handle); the
    // views are rebuilt on their next read.
    Member& island_for_change(std::size_t i);

private:
    Islands(std::vector<Member> members, const IslandSettings& settings, std::uint64_t seed);
    explicit Islands(IslandsState<Member>&& state);

    Status migrate();
    void drop_views();
    bool offer_best(const Individual& candidate);

    IslandsState<Member> state_;

    // Not saved; changes no result.
    // The engine's two views; held apart so that the model stays movable.
    std::unique_ptr<IslandViews<Individual>> views_;
    std::vector<Genome> spare_genomes_;
};

// The combinations a run builds.
using DeIslands = Islands<de::De>;
using RealGaIslands = Islands<ga::RealGa>;
using IntegerGaIslands = Islands<ga::IntegerGa>;
using BinaryGaIslands = Islands<ga::BinaryGa>;
using PermutationGaIslands = Islands<ga::PermutationGa>;
using AdaptiveRealGaIslands = Islands<ga::AdaptiveRealGa>;

extern template class Islands<de::De>;
extern template class Islands<ga::RealGa>;
extern template class Islands<ga::IntegerGa>;
extern template class Islands<ga::BinaryGa>;
extern template class Islands<ga::PermutationGa>;
extern template class Islands<ga::AdaptiveRealGa>;

}  // namespace quorlane::algorithm::islands
