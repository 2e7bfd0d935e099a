#pragma once
// "islands" from the configuration: the members from their own algorithm records, in
// order, each built as its record says, then the island model with the defaults of
// its omitted keys. The first failure's text is the result.

#include <expected>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "config/algorithm.hpp"
#include "lib/errors.hpp"
#include "run/context.hpp"
#include "run/result.hpp"
#include "run/single_objective.hpp"
#include "run/unavailable.hpp"

namespace quorlane::py::run {

// Genetic algorithms over the kind, one per record; "de" records need real genomes.
template <class G>
std::expected<std::vector<GaOf<G>>, std::string> islands_members(const std::vector<config::Algorithm>& records,
                                                                  const G& genome, const RunContext& context) {
    std::vector<GaOf<G>> members;
    members.reserve(records.size());
    for (const config::Algorithm& record : records) {
        const auto* ga = std::get_if<config::Ga>(&record);
        if (ga == nullptr) {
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

template <class G>
RunResult run_islands(const config::algorithm::Islands& settings, const G& genome, RunContext& context) {
    auto members = islands_members(settings.islands, genome, context);
    if (!members) return std::move(members.error());
    return not_available("the algorithm \"islands\"");
}

}  // namespace quorlane::py::run
