// The checks of differential evolution's settings, its construction and the changes
// of its settings during a run.

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "algorithm/de.hpp"
#include "algorithm/de_rounding.hpp"
#include "algorithm/storage_limit.hpp"
#include "float_text.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::de {

namespace {

// Used for the p-best shares and for Jade's learning rate; 0 is refused.
Status check_share(const char* setting, double value) { return settings::check_above_0_at_most_1(setting, value); }
Status check_archive(double archive) { return settings::check_0_or_more_finite("archive", archive); }
Status check_cr(double cr) { return settings::check_between_0_and_1("cr", cr); }

}  // namespace

// The lower limit of 4 is the one create() sets for the population. Zero evaluations would make
// reduce() divide by zero, and a minimum above the population size would leave nothing to reduce.
Status check_linear_reduction(const LinearReduction& reduction, std::uint64_t population_size) {
    if (reduction.min_size < 4 || reduction.evaluations == 0 || reduction.min_size > population_size)
        return fail(Error::invalid_setting(
            "linear_reduction",
            fmt::format("the minimum size must be between 4 and the population size {}, and the evaluations at "
                        "least 1; got {} and {}",
                        population_size, reduction.min_size, reduction.evaluations)));
    return {};
}

// The tolerance test is negated so that NaN fails it too. Patience 0 would make converged() true
// after every generation, whatever the progress.
Status check_restarts(const OnStagnation& restarts) {
    if (!(restarts.tolerance >= 0 && std::isfinite(restarts.tolerance)) || restarts.patience == 0)
        return fail(Error::invalid_setting(
            "restarts", fmt::format("the tolerance must be 0 or more and finite, and the patience at least 1; got {} "
                                    "and {}",
                                    float_display(restarts.tolerance), restarts.patience)));
    return {};
}

// Only the two p-best strategies have settings tested here; any other is accepted as it is.
Status Strategy::check(const Strategy& strategy) {
    if (const auto* s = std::get_if<CurrentToPBest>(&strategy)) {
        if (Status ok = check_share("p", s->p); !ok) return ok;
        return check_archive(s->archive);
    }
    if (const auto* s = std::get_if<CurrentToPBestRandomP>(&strategy)) {
        if (Status ok = check_share("max_p", s->max_p); !ok) return ok;
        return check_archive(s->archive);
    }
    return {};
}

// Archived genomes per population member. The 0 for strategies without an archive makes tell()
// recycle beaten parents at once and cut_archive() empty what is left.
double Strategy::archive_rate() const {
    if (const auto* s = std::get_if<CurrentToPBest>(this)) return s->archive;
    if (const auto* s = std::get_if<CurrentToPBestRandomP>(this)) return s->archive;
    return 0;
}

// Stops at the first setting that fails, so an error names one setting even if several are wrong.
Status Control::check(const Control& control) {
    if (const auto* c = std::get_if<Fixed>(&control)) {
        // Written as a negated range so that NaN is refused.
        if (!(c->f > 0 && c->f <= 2))
            return fail(Error::invalid_setting(
                "f", fmt::format("must be greater than 0 and at most 2, got {}", float_display(c->f))));
        return check_cr(c->cr);
    }
    if (const auto* c = std::get_if<Dither>(&control)) {
        // Equal limits are allowed, which leaves a single possible factor.
        if (!(0 < c->min_f && c->min_f <= c->max_f && c->max_f <= 2))
            return fail(Error::invalid_setting("f", fmt::format("must be 0 < min_f <= max_f <= 2, got {} and {}",
                                                                float_display(c->min_f), float_display(c->max_f))));
        return check_cr(c->cr);
    }
    if (const auto* c = std::get_if<Jade>(&control)) return check_share("c", c->c);
    // Shade is what remains after the three tests above. A new kind of control needs its own
    // branch before this line, or std::get throws.
    const auto& shade = std::get<Shade>(control);
    if (auto ok = settings::check_at_least_1("memory", shade.memory); !ok) return ok;
    // The memory is allocated in full when the control is set, so its length needs an upper limit
    // as well as a lower one.
    if (auto ok = settings::check_at_most_2_24("memory", shade.memory); !ok) return fail(std::move(ok).error());
    return {};
}

// The optional count is an evaluation budget, and giving it selects the shrinking-population
// variant; otherwise the population keeps its size and restarts on stagnation.
DeSettings default_settings(Real representation, bool minimize, std::optional<std::uint64_t> l_shade) {
    // The population follows the genome length: 10 genes give 180 individuals, shrinking to 4 when
    // the budget is spent. The length must be read before the representation is moved, which holds
    // because initializers run in the order written.
    if (l_shade)
        return DeSettings{
            .population_size = 18 * static_cast<std::uint64_t>(representation.len()),
            .seed = std::nullopt,
            .linear_reduction = LinearReduction{4, *l_shade},
            .restarts = std::nullopt,
            .strategy = CurrentToPBest{0.11, 2.6},
            .control = Shade{6},
            .representation = std::move(representation),
            .initial_genomes = {},
            .minimize = minimize,
            .parallel_breeding = false,
        };
    return DeSettings{
        .population_size = 100,
        .seed = std::nullopt,
        .linear_reduction = std::nullopt,
        .restarts = OnStagnation{1e-12, 200},
        .strategy = CurrentToPBestRandomP{0.2, 1.0},
        .control = Shade{100},
        .representation = std::move(representation),
        .initial_genomes = {},
        .minimize = minimize,
        .parallel_breeding = false,
    };
}

// All checks of the settings happen here, before anything is built; the constructor relies on them
// and has no way to fail.
Result<De> De::create(DeSettings settings) {
    const std::uint64_t n = settings.population_size;
    if (n < 4)
        return fail(Error::invalid_setting(
            "population_size", fmt::format("differential evolution needs at least 4 individuals, got {}", n)));
    if (auto ok = settings::check_at_most_2_24("population_size", n); !ok) return fail(std::move(ok).error());
    if (Status ok = Strategy::check(settings.strategy); !ok) return fail(std::move(ok).error());
    if (Status ok = Control::check(settings.control); !ok) return fail(std::move(ok).error());
    if (settings.linear_reduction)
        if (Status ok = check_linear_reduction(*settings.linear_reduction, n); !ok) return fail(std::move(ok).error());
    if (settings.restarts)
        if (Status ok = check_restarts(*settings.restarts); !ok) return fail(std::move(ok).error());
    // Fewer genomes than individuals are fine, as the constructor fills the remaining slots at
    // random.
    if (settings.initial_genomes.size() > n)
        return fail(Error::invalid_setting("initial_genomes", fmt::format("at most the population size {}, got {}", n,
                                                                          settings.initial_genomes.size())));
    for (const Genome& genome : settings.initial_genomes)
        if (Status ok = settings.representation.check(genome); !ok) return fail(std::move(ok).error());
    // Each size is capped on its own; together they could still ask for unbounded storage.
    if (Status ok = check_table_size("population_size", n, "individuals", settings.representation.len()); !ok)
        return fail(std::move(ok).error());

    // A missing seed is drawn here and then handled like a given one, so the state holds the seed
    // in use either way.
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    return De(std::move(settings), seed);
}

// Expects settings that create() has checked. The random stream is seeded in the initializer list
// because the body already draws genomes from it.
De::De(DeSettings&& settings, std::uint64_t seed)
    : state_{.representation = std::move(settings.representation),
             .strategy = settings.strategy,
             .control = settings.control,
             .minimize = settings.minimize,
             .seed = seed,
             .rng = StreamRng::seed_from_u64(seed),
             .parallel_breeding = settings.parallel_breeding,
             .restarts = settings.restarts} {
    const auto n = static_cast<std::size_t>(settings.population_size);
    std::vector<Genome> genomes = std::move(settings.initial_genomes);
    // Given genomes keep the first slots; with 3 given and a size of 100, the other 97 are drawn.
    state_.representation.extend_random(genomes, genomes.size(), n, state_.rng);
    state_.population.reserve(n);
    for (Genome& genome : genomes) state_.population.emplace_back(std::move(genome));
    // Only Shade uses the memory, and adapt() indexes it without a test, so it must have its full
    // length from the start.
    if (const auto* shade = std::get_if<Shade>(&state_.control))
        state_.memory.assign(static_cast<std::size_t>(shade->memory), MemorySlot{});
    // The initial size is stored because the line in reduce() starts from it, while the population
    // itself shrinks.
    if (settings.linear_reduction)
        state_.reduction = Reduction{settings.population_size, settings.linear_reduction->min_size,
                               settings.linear_reduction->evaluations};
}

// Takes the state as it is, without the checks of create(), so it must already be consistent.
// Spare genomes are not part of the state.
De De::from_state(DeState state) { return De(std::move(state)); }

De::De(DeState&& s) : state_(std::move(s)) {}

// Changes the control during a run and keeps what was learned if it still fits. A failed check
// changes nothing.
Status De::set_control(Control control) {
    if (Status ok = Control::check(control); !ok) return ok;
    const bool both_jade = std::holds_alternative<Jade>(state_.control) && std::holds_alternative<Jade>(control);
    const auto* old_shade = std::get_if<Shade>(&state_.control);
    const auto* new_shade = std::get_if<Shade>(&control);
    const bool same_shade = old_shade && new_shade && old_shade->memory == new_shade->memory;
    // Jade with another c keeps its means, and Shade with the same memory length keeps its slots.
    // Shade going from 100 slots to 6 starts over, since the old index could lie beyond the new
    // end.
    if (!both_jade && !same_shade) {
        if (std::holds_alternative<Jade>(control)) state_.means = Means{};
        if (new_shade) {
            state_.memory.assign(static_cast<std::size_t>(new_shade->memory), MemorySlot{});
            state_.memory_index = 0;
        }
    }
    // Comes last because the comparisons above, and old_shade itself, refer to the control being
    // replaced.
    state_.control = control;
    return {};
}

// The new rate applies to the archive at once: with 50 members, going from 2 to 1 cuts it from at
// most 100 genomes to 50, and a strategy without an archive empties it.
Status De::set_strategy(Strategy strategy) {
    if (Status ok = Strategy::check(strategy); !ok) return ok;
    state_.strategy = strategy;
    cut_archive(detail::round_to_count(state_.strategy.archive_rate() * static_cast<double>(state_.population.size())));
    return {};
}

// Only clears the flag; the old best stays until tell() receives the new values and drops it.
// Refused while an ask is open, since its values would then be taken for the wrong individuals.
Status De::reevaluate() {
    if (state_.asked) return fail(Error::reevaluation_out_of_turn());
    state_.started = false;
    return {};
}

// Removes random entries until the rest fits, leaving the archive's order undefined. Each removal
// takes a draw from the run's random stream, so an extra call changes all later draws.
void De::cut_archive(std::uint64_t capacity) {
    while (state_.archive.size() > capacity) {
        const auto at = static_cast<std::size_t>(state_.rng.below(state_.archive.size()));
        Genome removed = std::move(state_.archive[at]);
        if (at + 1 != state_.archive.size()) state_.archive[at] = std::move(state_.archive.back());
        state_.archive.pop_back();
        recycle(std::move(removed));
    }
}

// Keeps the genome's storage for reuse. When the store is full the argument is not moved from, and
// its owner frees it as usual.
void De::recycle(Genome&& genome) {
    // Enough for one generation of trials; more would only hold memory.
    if (spares_.size() < state_.population.size()) spares_.push_back(std::move(genome));
}

}  // namespace quorlane::algorithm::de
