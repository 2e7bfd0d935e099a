/*
 * Turns an "islands" record for a real genome into a finished run. One model holds members of a
 * single type, so `run_real_islands` first picks that type for the whole list: differential
 * evolutions when the records are all "de", otherwise the genetic algorithms of `islands_members`.
 * Members are built in record order, and a failure travels as text inside the expected that
 * `run_island_model` receives, which turns it into a `Refusal` before any model is made.
 */
#include "run/islands.hpp"

#include <algorithm>

#include "internal_failure.hpp"
#include "run/de.hpp"
#include "run/islands_drive.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

// An omitted topology leaves the value that `IslandSettings` starts with. Numbers the record does
// give pass through unchecked, since `Islands::create` judges them later.
algorithm::islands::IslandSettings island_settings(const config::algorithm::Islands& settings) {
    using algorithm::islands::Topology;
    algorithm::islands::IslandSettings out;
    if (settings.topology) {
        switch (*settings.topology) {
        case config::Topology::Ring: out.topology = Topology::Ring; break;
        case config::Topology::FullyConnected: out.topology = Topology::FullyConnected; break;
        case config::Topology::Random: out.topology = Topology::Random; break;
        case config::Topology::Isolated: out.topology = Topology::Isolated; break;
        }
    }
    out.interval = settings.interval.value_or(10);
    out.migrants = settings.migrants.value_or(2);
    out.seed = settings.seed;
    return out;
}

namespace {

// Differential evolutions, one per record; the caller has checked that all are "de".
std::expected<std::vector<algorithm::de::De>, std::string> islands_members_de(
    const std::vector<config::Algorithm>& records, const Real& genome, std::span<const config::Objective> objectives) {
    std::vector<algorithm::de::De> members;
    members.reserve(records.size());
    for (const config::Algorithm& record : records) {
        // A null here would mean that the caller's all-De test and this loop disagree; the check
        // stops that before the dereference below.
        const auto* settings = std::get_if<config::De>(&record);
        QUORLANE_ENSURE(settings != nullptr, "checked above: all De");
        auto built = de_from_config(*settings, genome, objectives);
        if (!built) return std::unexpected(std::move(built.error()));
        members.push_back(std::move(*built));
        if (auto fits = members_fit(std::span<const algorithm::de::De>(members), genome); !fits)
            return std::unexpected(std::move(fits.error()));
    }
    return members;
}

}  // namespace

Finished run_real_islands(const config::algorithm::Islands& settings, const Real& genome, const Request& request,
                          Hooks& hooks) {
    // One record of another type is enough to leave the De path: {De, Ga} goes to
    // `islands_members`, which stops at record 0 with "the islands are all Ga or all De". An empty
    // list counts as all De and yields no members.
    const bool all_de = std::all_of(settings.islands.begin(), settings.islands.end(), [](const config::Algorithm& r) {
        return std::holds_alternative<config::De>(r);
    });
    if (all_de)
        return run_island_model(islands_members_de(settings.islands, genome, request.objectives), settings, request, hooks);
    return run_island_model(islands_members(settings.islands, genome, request.objectives), settings, request, hooks);
}

}  // namespace quorlane::run
