#include "checkpoint/de_codec.hpp"

#include <algorithm>
#include <ranges>
#include <utility>
#include <variant>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

namespace de = algorithm::de;

void Codec<de::De>::encode(PayloadWriter& out, const A& d) { write_fields(out, d.state()); }

auto Codec<de::De>::decode(PayloadReader& in) -> Decoded<A> {
    de::DeState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    // Fewer than 4 members is the one check the state's own layout makes.
    if (s.population.size() < 4) return reject();
    return A::from_state(std::move(s));
}

bool Codec<de::De>::validate(const A& d) {
    // The ranges the constructor admits, through its own checks.
    const std::uint64_t n = d.population().size();
    const Real& kind = d.representation();
    if (n < 4 || !settings::check_at_most_2_24("population_size", n)) return false;
    if (!algorithm::check_table_size("population_size", n, "individuals", kind.len())) return false;
    if (!de::Strategy::check(d.strategy()) || !de::Control::check(d.control())) return false;
    if (d.reduction()) {
        const de::Reduction& r = *d.reduction();
        if (r.initial < n || !settings::check_at_most_2_24("population_size", r.initial)) return false;
        if (!de::check_linear_reduction(de::LinearReduction{r.min_size, r.evaluations}, r.initial)) return false;
    }
    if (d.restarts() && !de::check_restarts(*d.restarts())) return false;

    auto all_fit = [&](std::span<const A::Individual> members) {
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        return true;
    };
    if (!all_fit(d.population()) || !all_fit(d.trials()) || !all_fit(d.rejected())) return false;
    if (d.best() != nullptr && !fits(kind, d.best()->genome)) return false;
    for (const Real::Genome& genome : d.archive())
        if (!fits(kind, genome)) return false;

    if (const auto* shade = std::get_if<de::Shade>(&d.control()))
        if (d.memory().size() != shade->memory || d.memory_index() >= d.memory().size()) return false;
    // The adapted scale factors are (weighted Lehmer) means of factors in (0, 1]: the
    // draw around a location far below 0, or NaN, would retry for ever.
    auto scale_location = [](double f) { return f >= 0.0 && f <= 1.0; };
    if (!scale_location(d.means().f)) return false;
    for (const de::MemorySlot& slot : d.memory())
        if (!scale_location(slot.f)) return false;
    if (!d.trials().empty() && d.trial_parameters().size() != d.trials().size()) return false;
    if (!all_below(d.reinitialized(), n) || !all_below(d.migrant_slots(), n)) return false;
    // Every tell offers at least four members to the best, so a started run has one.
    if (d.started() && d.best() == nullptr) return false;
    if (d.ask_pending()) {
        const bool population_request = !d.started() || !d.reinitialized().empty();
        if (population_request) {
            // The asked members are the whole population before the first tell, the
            // refilled slots after a restart: an empty or partial ask would leave a
            // re-evaluated run without a best.
            if (d.started() ? !std::ranges::equal(d.pending(), d.reinitialized())
                            : !std::ranges::equal(d.pending(), std::views::iota(std::uint64_t{0}, n)))
                return false;
        } else if (d.trials().size() != n || d.pending().size() != n || !all_below(d.pending(), n)) {
            return false;
        }
    }
    return true;
}

}  // namespace quorlane::checkpoint
