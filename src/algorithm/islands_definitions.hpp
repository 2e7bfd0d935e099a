#pragma once
// The bodies of the island model's operations, for the translation units that
// instantiate it.

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "algorithm/islands.hpp"
#include "core/genome_hasher.hpp"
#include "core/genome_keys.hpp"
#include "core/new_individuals.hpp"
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::islands {

namespace detail {

// The genome kind a member keeps, compared as numbers between islands.
template <class Member>
const auto& representation(const Member& member) {
    if constexpr (requires { member.representation(); }) return member.representation();
    else return member.genome();
}

// Genomes counted by their bits, for telling which members a migration pushed out.
template <class Genome>
struct GenomeRefHash {
    std::size_t operator()(const Genome* genome) const {
        core::GenomeHasher hasher;
        core::GenomeKey<Genome>::hash(hasher, *genome);
        return static_cast<std::size_t>(hasher.finish());
    }
};
template <class Genome>
struct GenomeRefEqual {
    bool operator()(const Genome* a, const Genome* b) const { return core::GenomeKey<Genome>::equal(*a, *b); }
};

}  // namespace detail

template <class Member>
Result<Islands<Member>> Islands<Member>::create(std::vector<Member> members, IslandSettings settings) {
    if (members.size() < 2)
        return fail(Error::invalid_setting("islands", fmt::format("at least 2 islands, got {}", members.size())));
    const bool minimize = members[0].minimize();
    for (const Member& member : members)
        if (member.minimize() != minimize)
            return fail(Error::invalid_setting("islands", "the islands must share an objective"));
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!(detail::representation(members[i]) == detail::representation(members[0])))
            return fail(Error::invalid_setting(
                "islands",
                fmt::format("the islands must share a representation, so migrants fit: island {} has another one "
                            "than island 0",
                            i)));
    for (const Member& member : members)
        if (member.evaluations() != 0)
            return fail(Error::invalid_setting("islands", "the islands must not have run yet"));
    if (settings.topology != Topology::Isolated) {
        if (settings.interval == 0) return fail(Error::invalid_setting("interval", "at least 1 generation"));
        if (settings.migrants == 0) return fail(Error::invalid_setting("migrants", "at least 1"));
    }
    if (Status ok = detail::check_combined_population<Member>(members, detail::representation(members[0])); !ok)
        return fail(ok.error());
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    return Islands(std::move(members), settings, seed);
}

template <class Member>
Islands<Member>::Islands(std::vector<Member> members, const IslandSettings& settings, std::uint64_t seed)
    : islands_(std::move(members)),
      topology_(settings.topology),
      interval_(settings.interval),
      migrants_(settings.migrants),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)),
      views_(std::make_unique<IslandViews<Individual>>()) {}

template <class Member>
Islands<Member> Islands<Member>::from_state(IslandsState<Member> state) {
    return Islands(std::move(state));
}

template <class Member>
Islands<Member>::Islands(IslandsState<Member>&& s)
    : islands_(std::move(s.islands)),
      topology_(s.topology),
      interval_(s.interval),
      migrants_(s.migrants),
      seed_(s.seed),
      rng_(std::move(s.rng)),
      asked_individuals_(std::move(s.asked_individuals)),
      asked_counts_(std::move(s.asked_counts)),
      pending_(std::move(s.pending)),
      departed_(std::move(s.departed)),
      ask_pending_(s.ask_pending),
      started_(s.started),
      reevaluation_pending_(s.reevaluation_pending),
      generation_(s.generation),
      evaluations_(s.evaluations),
      best_(std::move(s.best)),
      last_improvement_(s.last_improvement),
      views_(std::make_unique<IslandViews<Individual>>()) {}

template <class Member>
bool Islands<Member>::minimize() const {
    QUORLANE_ENSURE(!islands_.empty(), "an island model has islands");
    return islands_[0].minimize();
}

template <class Member>
core::Ask<typename Islands<Member>::Individual> Islands<Member>::ask() {
    if (ask_pending_) return {asked_individuals_, pending_};
    asked_individuals_.clear();
    asked_counts_.clear();
    for (Member& island : islands_) {
        const core::Ask<Individual> asked = island.ask();
        asked_counts_.push_back(asked.size());
        core::new_individuals(asked, spare_genomes_, asked_individuals_);
    }
    pending_.resize(asked_individuals_.size());
    std::iota(pending_.begin(), pending_.end(), std::uint64_t{0});
    ask_pending_ = true;
    return {asked_individuals_, pending_};
}

template <class Member>
Status Islands<Member>::tell(std::span<const Fitness> values) {
    if (!ask_pending_) return fail(Error::tell_without_ask());
    if (values.size() != asked_individuals_.size())
        return fail(Error::fitness_count(asked_individuals_.size(), values.size()));
    ask_pending_ = false;
    evaluations_ += values.size();
    departed_.clear();

    std::size_t offset = 0;
    for (std::size_t i = 0; i < islands_.size(); ++i) {
        const auto count = static_cast<std::size_t>(asked_counts_[i]);
        QUORLANE_ENSURE(count <= values.size() - offset, "an island's values lie within the values told");
        if (Status told = islands_[i].tell(values.subspan(offset, count)); !told) return told;
        offset += count;
    }

    // Enough storage for an ask of the same size; the rest is released.
    for (Individual& asked : asked_individuals_) {
        if (spare_genomes_.size() >= asked_individuals_.size()) break;
        spare_genomes_.push_back(std::move(asked.genome));
    }
    asked_individuals_.clear();

    if (reevaluation_pending_) {
        reevaluation_pending_ = false;
        best_.reset();
    } else if (started_) {
        ++generation_;
        if (topology_ != Topology::Isolated && generation_ % interval_ == 0)
            if (Status moved = migrate(); !moved) return moved;
    }
    started_ = true;
    drop_views();

    bool improved = false;
    for (const Member& island : islands_)
        if (const Individual* candidate = island.best(); candidate != nullptr && offer_best(*candidate))
            improved = true;
    if (improved) last_improvement_ = generation_;
    return {};
}

template <class Member>
bool Islands<Member>::offer_best(const Individual& candidate) {
    return population::offer_best(best_, candidate, minimize());
}

template <class Member>
Status Islands<Member>::migrate() {
    if (topology_ == Topology::Isolated) return {};
    const std::size_t n = islands_.size();
    const bool minimize = this->minimize();
    std::vector<std::vector<Individual>> inboxes(n);

    std::vector<std::size_t> candidates;
    std::vector<std::size_t> targets;
    for (std::size_t i = 0; i < n; ++i) {
        const std::span<const Individual> population = islands_[i].population();
        candidates.clear();
        for (std::size_t k = 0; k < population.size(); ++k)
            if (population[k].fitness) candidates.push_back(k);
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
            return fitness_before(*population[a].fitness, *population[b].fitness, minimize);
        });
        const std::size_t sent = std::min<std::size_t>(candidates.size(), migrants_);

        targets.clear();
        switch (topology_) {
        case Topology::Ring: targets.push_back((i + 1) % n); break;
        case Topology::FullyConnected:
            for (std::size_t j = 0; j < n; ++j)
                if (j != i) targets.push_back(j);
            break;
        case Topology::Random: {
            // Drawn for every island in island order, emigrants or not.
            const auto e = static_cast<std::size_t>(rng_.below(n - 1));
            targets.push_back(e < i ? e : e + 1);
            break;
        }
        case Topology::Isolated: break;
        }
        for (std::size_t target : targets)
            for (std::size_t k = 0; k < sent; ++k) inboxes[target].push_back(population[candidates[k]]);
    }

    for (std::size_t j = 0; j < n; ++j) {
        if (inboxes[j].empty()) continue;
        const std::span<const Individual> current = islands_[j].population();
        std::vector<Individual> before(current.begin(), current.end());
        if (Status received = islands_[j].receive_migrants(std::move(inboxes[j])); !received) return received;

        // Who left: members of the old population whose genome no longer occurs in
        // the new one, each occurrence counted once.
        std::unordered_map<const Genome*, std::size_t, detail::GenomeRefHash<Genome>, detail::GenomeRefEqual<Genome>>
            remaining;
        for (const Individual& member : islands_[j].population()) ++remaining[&member.genome];
        for (Individual& member : before) {
            auto found = remaining.find(&member.genome);
            if (found != remaining.end() && found->second > 0) {
                --found->second;
                continue;
            }
            departed_.push_back(std::move(member));
        }
    }
    return {};
}

template <class Member>
Status Islands<Member>::reevaluate() {
    if (ask_pending_) return fail(Error::reevaluation_out_of_turn());
    // Every island is checked before any is reset, so that a refusal changes nothing.
    for (const Member& island : islands_)
        if (island.ask_pending()) return fail(Error::reevaluation_out_of_turn());
    for (Member& island : islands_)
        if (Status reset = island.reevaluate(); !reset) return reset;
    reevaluation_pending_ = true;
    departed_.clear();
    drop_views();
    return {};
}

template <class Member>
Member& Islands<Member>::island_for_change(std::size_t i) {
    QUORLANE_ENSURE(i < islands_.size(), "an island within the model");
    drop_views();
    return islands_[i];
}

template <class Member>
std::span<const typename Islands<Member>::Individual> Islands<Member>::population() const {
    return views_->population(std::span<const Member>(islands_));
}

template <class Member>
std::span<const typename Islands<Member>::Individual> Islands<Member>::second_list() const {
    return views_->discarded(std::span<const Member>(islands_), std::span<const Individual>(departed_));
}

template <class Member>
void Islands<Member>::drop_views() {
    views_->reset();
}

}  // namespace quorlane::algorithm::islands
