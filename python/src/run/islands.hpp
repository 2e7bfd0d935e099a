#pragma once
// "islands" from the configuration: the members from their own algorithm records, in
// order, each built as its record says, then the island model with the defaults of
// its omitted keys (a ring, 2 migrants every 10 generations, a drawn seed), checked by
// its validating constructor. The first failure's text is the result.

#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "algorithm/islands.hpp"
#include "config/algorithm.hpp"
#include "engine/instances/islands.hpp"
#include "lib/errors.hpp"
#include "run/context.hpp"
#include "run/driver.hpp"
#include "run/result.hpp"
#include "run/single_objective.hpp"

namespace quorlane::py::run {

// Genetic algorithms over the kind, one per record. A "de" record among them needs a
// real genome; with one, it is part of a mixed set.
template <class G>
std::expected<std::vector<GaOf<G>>, std::string> islands_members(const std::vector<config::Algorithm>& records,
                                                                  const G& genome, const RunContext& context) {
    std::vector<GaOf<G>> members;
    members.reserve(records.size());
    for (const config::Algorithm& record : records) {
        const auto* ga = std::get_if<config::Ga>(&record);
        if (ga == nullptr) {
            if constexpr (!std::is_same_v<G, Real>)
                if (std::holds_alternative<config::De>(record)) return std::unexpected("De needs a Real genome");
            return std::unexpected("the islands are all Ga or all De");
        }
        auto filled = single_objective(genome, *ga, context);
        if (!filled) return std::unexpected(std::move(filled.error()));
        auto built = GaOf<G>::create(std::move(*filled));
        if (!built) return std::unexpected(error_message(built.error()));
        members.push_back(std::move(*built));
    }
    return members;
}

// Differential evolutions, one per record; the caller has checked that all are "de".
std::expected<std::vector<algorithm::de::De>, std::string> islands_members_de(
    const std::vector<config::Algorithm>& records, const Real& genome, const RunContext& context);

algorithm::islands::IslandSettings island_settings(const config::algorithm::Islands& settings);

template <class Member>
std::expected<algorithm::islands::Islands<Member>, std::string> islands_config(
    std::vector<Member> members, const config::algorithm::Islands& settings) {
    auto built = algorithm::islands::Islands<Member>::create(std::move(members), island_settings(settings));
    if (!built) return std::unexpected(error_message(built.error()));
    return std::move(*built);
}

template <class Member>
RunResult run_island_model(std::expected<std::vector<Member>, std::string> members,
                           const config::algorithm::Islands& settings, RunContext& context) {
    if (!members) return std::move(members.error());
    auto model = islands_config(std::move(*members), settings);
    if (!model) return std::move(model.error());
    return run_single(std::move(*model), context);
}

// Genetic-algorithm islands over a list genome kind.
template <class G>
RunResult run_islands(const config::algorithm::Islands& settings, const G& genome, RunContext& context) {
    return run_island_model(islands_members(settings.islands, genome, context), settings, context);
}

// Real genomes: differential-evolution islands when every record is "de", genetic
// algorithms otherwise.
RunResult run_real_islands(const config::algorithm::Islands& settings, const Real& genome, RunContext& context);

}  // namespace quorlane::py::run
