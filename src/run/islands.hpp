#pragma once
// "islands" from the configuration: the members from their own algorithm records, in
// order, each built as its record says, then the island model with the defaults of
// its omitted keys (a ring, 2 migrants every 10 generations, a drawn seed), checked by
// its validating constructor. The first failure's text is the result.

#include <expected>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "algorithm/islands.hpp"
#include "config/algorithm.hpp"
#include "run/ga.hpp"
#include "run/pieces/messages.hpp"

namespace quorlane::run {

// The members built so far must fit the island model's combined table: checked after
// each one, so that a long list of members each under its own cap stops at the first
// member too many instead of after all of them are allocated.
template <class Member, class G>
std::expected<void, std::string> members_fit(std::span<const Member> members, const G& genome) {
    if (auto fits = algorithm::islands::detail::check_combined_population(members, genome); !fits)
        return std::unexpected(error_message(fits.error()));
    return {};
}

// Genetic algorithms over the kind, one per record. A "de" record among them needs a
// real genome; with one, it is part of a mixed set.
template <class G>
std::expected<std::vector<GaOf<G>>, std::string> islands_members(const std::vector<config::Algorithm>& records,
                                                                  const G& genome,
                                                                  std::span<const config::Objective> objectives) {
    std::vector<GaOf<G>> members;
    members.reserve(records.size());
    for (const config::Algorithm& record : records) {
        const auto* ga = std::get_if<config::Ga>(&record);
        if (ga == nullptr) {
            if constexpr (!std::is_same_v<G, Real>)
                if (std::holds_alternative<config::De>(record)) return std::unexpected("De needs a Real genome");
            return std::unexpected("the islands are all Ga or all De");
        }
        auto built = ga_from_config(*ga, genome, objectives);
        if (!built) return std::unexpected(std::move(built.error()));
        members.push_back(std::move(*built));
        if (auto fits = members_fit(std::span<const GaOf<G>>(members), genome); !fits)
            return std::unexpected(std::move(fits.error()));
    }
    return members;
}

// The island model's own settings with their defaults.
algorithm::islands::IslandSettings island_settings(const config::algorithm::Islands& settings);

template <class Member>
std::expected<algorithm::islands::Islands<Member>, std::string> islands_config(
    std::vector<Member> members, const config::algorithm::Islands& settings) {
    auto built = algorithm::islands::Islands<Member>::create(std::move(members), island_settings(settings));
    if (!built) return std::unexpected(error_message(built.error()));
    return std::move(*built);
}

}  // namespace quorlane::run
