// How differential evolution takes the values of its ask: one-to-one selection, the
// archive of beaten parents, adaptation of F and CR, linear population reduction,
// the restart decision and the restart itself, and the intake of migrants.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "algorithm/de.hpp"
#include "algorithm/de_rank.hpp"
#include "algorithm/de_rounding.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::de {

namespace {

// The improvement weight of a trial that ranks strictly before its target.
double improvement(const Fitness& target, const Fitness& trial) {
    // A drop in violation from 5 to 2 weighs 3. When only the target has a violation the weight is
    // a flat 1, since a violation and a value share no scale. With no violation on either side it
    // is the distance between the values.
    double delta;
    if (target.violation != 0 && trial.violation != 0) delta = std::fabs(target.violation - trial.violation);
    else if (target.violation != 0) delta = 1;
    else delta = std::fabs(target.value - trial.value);
    // One infinite weight would make the sum in adapt() infinite, and every success of the
    // generation would then lose its own weight.
    return std::isinf(delta) ? 1.0 : delta;
}

bool listed(std::span<const std::uint64_t> list, std::uint64_t slot) {
    return std::find(list.begin(), list.end(), slot) != list.end();
}

}  // namespace

// Returns whether the candidate became the best, which the callers turn into last_improvement.
bool De::offer_best(const Individual& candidate) {
    return population::offer_best(state_.best, candidate, state_.minimize);
}

// The values answer either population members (first tell, re-evaluation, after a restart) or one
// trial per slot. In the first case they are only stored and noted; in the second, selection,
// adaptation, reduction and the restart decision follow in that order.
Status De::tell(std::span<const Fitness> values) {
    if (Status ok = core::open_tell(state_.asked, state_.pending.size(), values.size(), state_.evaluation_count);
        !ok)
        return ok;

    // Values that answer a re-evaluation make the old best stale.
    bool reevaluation = false;
    // reevaluate() clears started but leaves the best in place, and that pair marks its answer
    // here. On a first tell there is no best yet.
    if (!state_.started && state_.best) {
        state_.best.reset();
        reevaluation = true;
    } else {
        // A re-evaluation keeps this list, so a restart that follows it still spares the migrants'
        // slots.
        state_.migrant_slots.clear();
    }

    const bool population_mode = !state_.started || !state_.reinitialized.empty();
    std::vector<Individual>& valued = population_mode ? state_.population : state_.trials;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // In population mode pending holds slot numbers: with pending 0, 2, 3 the second value
        // goes to slot 2. Trials are simply numbered in the order of the values.
        const auto at = static_cast<std::size_t>(population_mode ? state_.pending[k] : k);
        QUORLANE_ENSURE(at < valued.size(), "a told value belongs to an asked individual");
        valued[at].fitness = values[k];
    }
    // The first evaluation and a re-evaluation do not count as generations, but the tell after a
    // restart does.
    if (state_.started) ++state_.generation;
    bool improved = false;
    // This has to come before selection, which moves the trials out of the list.
    for (std::size_t k = 0; k < values.size(); ++k)
        if (offer_best(valued[static_cast<std::size_t>(population_mode ? state_.pending[k] : k)])) improved = true;

    // Individuals rejected by the previous tell stay readable until this one; only now may their
    // genomes be reused.
    for (Individual& gone : state_.rejected) recycle(std::move(gone.genome));
    state_.rejected.clear();

    if (population_mode) {
        state_.reinitialized.clear();
        if (reevaluation) {
            // With no noted best, the next call accepts the new values whatever they are and
            // stamps the current generation. Patience therefore starts afresh, and converged() can
            // be true only through a small spread.
            state_.restart_best.reset();
            note_restart_best();
            state_.restart_pending = converged();
        } else {
            note_restart_best();
        }
        state_.started = true;
        if (improved) state_.last_improvement = state_.generation;
        return {};
    }

    const std::size_t n = state_.population.size();
    QUORLANE_ENSURE(state_.trials.size() == n && state_.trial_parameters.size() == n, "one trial per population slot");
    // The archive is sized relative to the population: 100 members at a rate of 2.6 give room for
    // 260 genomes.
    const std::uint64_t capacity =
        detail::round_to_count(static_cast<double>(n) * state_.strategy.archive_rate());

    // Parallel lists: entry s of each belongs to the same successful trial.
    std::vector<double> success_f, success_cr, success_weight;
    for (std::size_t i = 0; i < n; ++i) {
        Individual& trial = state_.trials[i];
        Individual& target = state_.population[i];
        bool replaces = true;
        std::optional<double> weight;
        // An invalid target gives way even to an invalid trial, which keeps the slot moving, but
        // only a valid trial counts as a success.
        if (!detail::valid(target.fitness)) {
            if (detail::valid(trial.fitness)) weight = 1.0;
        } else if (!detail::valid(trial.fitness)) {
            replaces = false;
        } else {
            const std::weak_ordering order = detail::rank_order(target.fitness, trial.fitness, state_.minimize);
            // A tie goes to the trial, without counting as a success.
            if (order < 0) replaces = false;
            else if (order > 0) weight = improvement(*target.fitness, *trial.fitness);
        }

        if (!replaces) {
            target.grow_older();
            state_.rejected.push_back(std::move(trial));
            continue;
        }
        // The parent's genome must be taken out before the trial overwrites the slot.
        Genome beaten = std::move(target.genome);
        target = std::move(trial);
        // Age 0 marks a member that entered in this generation; reduce() relies on it to tell
        // trials from older members.
        target.age = 0;
        if (capacity == 0) {
            recycle(std::move(beaten));
        } else {
            // A full archive loses a random entry for each new one. The last entry fills the gap,
            // so the archive has no meaningful order, and the index test avoids moving an entry
            // onto itself.
            if (state_.archive.size() >= capacity) {
                const auto at = static_cast<std::size_t>(state_.rng.below(state_.archive.size()));
                Genome removed = std::move(state_.archive[at]);
                if (at + 1 != state_.archive.size()) state_.archive[at] = std::move(state_.archive.back());
                state_.archive.pop_back();
                recycle(std::move(removed));
            }
            state_.archive.push_back(std::move(beaten));
        }
        if (weight) {
            success_f.push_back(state_.trial_parameters[i].f);
            success_cr.push_back(state_.trial_parameters[i].cr);
            success_weight.push_back(*weight);
        }
    }
    state_.trials.clear();

    // adapt() needs at least one success: an empty list would give 0/0 in the Jade mean and would
    // count as all CR zero for Shade, ending that memory slot.
    if (!success_f.empty()) adapt(success_f, success_cr, success_weight);
    // Reduction comes first so that the noted best and the convergence test see the population
    // that goes on.
    if (state_.reduction) reduce();
    note_restart_best();
    state_.restart_pending = converged();
    state_.started = true;
    if (improved) state_.last_improvement = state_.generation;
    return {};
}

// Learns from the successes of one generation. Jade moves two running means, Shade overwrites one
// memory slot, and the other controls learn nothing.
void De::adapt(std::span<const double> f, std::span<const double> cr, std::span<const double> weight) {
    if (const auto* jade = std::get_if<Jade>(&state_.control)) {
        double sum_f2 = 0, sum_f = 0, sum_cr = 0;
        for (std::size_t s = 0; s < f.size(); ++s) {
            // Scale factors 0.5 and 1.0 give 1.25 / 1.5, about 0.83, where the plain mean is 0.75.
            sum_f2 += f[s] * f[s];
            sum_f += f[s];
            sum_cr += cr[s];
        }
        // The Lehmer mean favours larger successful scale factors.
        const double lehmer = sum_f > 0 ? sum_f2 / sum_f : 0.0;
        const double c = jade->c;
        // With c = 0.1, a mean of 0.5 and a Lehmer mean of 0.8 the result is 0.45 + 0.08 = 0.53.
        state_.means.f = (1 - c) * state_.means.f + lehmer * c;
        state_.means.cr = (1 - c) * state_.means.cr + (sum_cr * c) / static_cast<double>(f.size());
        return;
    }
    if (!std::holds_alternative<Shade>(state_.control)) return;

    double sum_delta = 0;
    for (double d : weight) sum_delta += d;
    // The sum can be 0 although there was a success, as when -0.0 beats +0.0, and it can overflow.
    // Both cases fall back to equal weights, which also keeps the divisor below above zero.
    const bool weighted = sum_delta > 0 && std::isfinite(sum_delta);
    auto w = [&](std::size_t s) { return weighted ? weight[s] : 1.0; };

    MemorySlot& slot = state_.memory[static_cast<std::size_t>(state_.memory_index)];
    const bool all_cr_zero = std::all_of(cr.begin(), cr.end(), [](double x) { return x == 0; });
    double new_cr;
    // NaN is a mark here, not a number to average, and has to be tested first because it would
    // spread through any sum.
    if (std::isnan(slot.cr) || all_cr_zero) {
        // Terminal: this slot gives CR 0 until a restart or a new control resets it.
        new_cr = std::numeric_limits<double>::quiet_NaN();
    } else {
        double sum_crw = 0, sum_w = 0;
        for (std::size_t s = 0; s < cr.size(); ++s) {
            sum_crw += cr[s] * w(s);
            sum_w += w(s);
        }
        new_cr = sum_crw / sum_w;
    }
    double numerator = 0, denominator = 0;
    for (std::size_t s = 0; s < f.size(); ++s) {
        // The Lehmer mean again, now weighted: factors 0.5 and 1.0 with weights 1 and 3 give 3.25
        // / 3.5, about 0.93.
        numerator += (w(s) * f[s]) * f[s];
        denominator += f[s] * w(s);
    }
    slot.f = denominator > 0 ? numerator / denominator : 0.0;
    slot.cr = new_cr;
    // Slots are rewritten in turn, one per generation with a success; with 6 slots, index 5 is
    // followed by 0.
    state_.memory_index = (state_.memory_index + 1) % state_.memory.size();
}

// The size falls on a straight line from the initial size to the minimum as evaluations are spent.
// From 100 to 4 over 10000 evaluations, 5000 spent give 0.5 * -96 + 100 = 52.
void De::reduce() {
    const Reduction& r = *state_.reduction;
    const std::uint64_t n = state_.population.size();
    // Past the budget the fraction stays at 1, so the size rests at the minimum.
    const std::uint64_t e = state_.evaluation_count < r.evaluations ? state_.evaluation_count : r.evaluations;
    const double target = (static_cast<double>(e) / static_cast<double>(r.evaluations)) *
                              (static_cast<double>(r.min_size) - static_cast<double>(r.initial)) +
                          static_cast<double>(r.initial);
    const std::uint64_t size = detail::clamp_count(detail::round_to_count(target), r.min_size, n);
    if (size >= n) return;

    // Sorting renumbers the slots. That is possible only because the trials are already settled
    // and tell() has emptied migrant_slots. Equal members keep their slot order.
    std::stable_sort(state_.population.begin(), state_.population.end(), [&](const Individual& a, const Individual& b) {
        return detail::ranks_before(a.fitness, b.fitness, state_.minimize);
    });
    // The trials of this generation that fall out join the others taken out of play.
    for (std::size_t i = static_cast<std::size_t>(size); i < state_.population.size(); ++i) {
        if (state_.population[i].age == 0) state_.rejected.push_back(std::move(state_.population[i]));
        else recycle(std::move(state_.population[i].genome));
    }
    state_.population.resize(static_cast<std::size_t>(size));
    // The archive's capacity follows the population down.
    cut_archive(detail::round_to_count(static_cast<double>(size) * state_.strategy.archive_rate()));
}

// The lowest slot wins a tie, and slot 0 is returned if no member is valid. The population must
// not be empty.
std::size_t De::best_index() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < state_.population.size(); ++i)
        if (detail::ranks_before(state_.population[i].fitness, state_.population[best].fitness, state_.minimize))
            best = i;
    return best;
}

// Tracks the best since the last restart, apart from the best of the whole run, so that stagnation
// is measured within the current attempt.
void De::note_restart_best() {
    const Individual& member = state_.population[best_index()];
    std::optional<RestartBest> noted;
    if (member.fitness) {
        const Fitness& f = *member.fitness;
        const bool better =
            !state_.restart_best ||
            population::displaces_best(f, Fitness{state_.restart_best->value, state_.restart_best->violation},
                                       state_.minimize);
        if (better) noted = RestartBest{f.value, f.violation};
    } else if (!state_.restart_best) {
        // This placeholder starts the patience count even when the leading member has no fitness;
        // later calls without a fitness leave it alone.
        noted = RestartBest{std::numeric_limits<double>::quiet_NaN(), 0.0};
    }
    if (noted) {
        state_.restart_best = noted;
        state_.restart_improvement = state_.generation;
    }
}

// True after too many generations without improvement, or when values, violations and every gene
// have all drawn close together.
bool De::converged() const {
    if (!state_.restarts) return false;
    // With patience 200 and the last improvement in generation 50, this holds from generation 250
    // on, even if some members are invalid.
    if (state_.generation - state_.restart_improvement >= state_.restarts->patience) return true;
    // The spreads below read every fitness, so each must be present and a number.
    for (const Individual& member : state_.population)
        if (!detail::valid(member.fitness)) return false;

    const double tolerance = state_.restarts->tolerance;
    double v_min = state_.population[0].fitness->value, v_max = v_min;
    double w_min = state_.population[0].fitness->violation, w_max = w_min;
    for (const Individual& member : state_.population) {
        const Fitness& f = *member.fitness;
        if (f.value < v_min) v_min = f.value;
        if (f.value > v_max) v_max = f.value;
        if (f.violation < w_min) w_min = f.violation;
        if (f.violation > w_max) w_max = f.violation;
    }
    // Adding 1 makes the tolerance relative for large values and absolute near zero: at 1e-3, a
    // best of 999 allows a spread of 1, a best of 0 only 1e-3.
    const double best = state_.minimize ? v_min : v_max;
    // Written so that a NaN spread (inf - inf) is not converged.
    if (!((std::fabs(best) + 1) * tolerance >= v_max - v_min)) return false;
    if (!((w_min + 1) * tolerance >= w_max - w_min)) return false;

    const Bounds& bounds = state_.representation.bounds();
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        double low = state_.population[0].genome[j], high = low;
        for (const Individual& member : state_.population) {
            const double x = member.genome[j];
            if (x < low) low = x;
            if (x > high) high = x;
        }
        const double spread = high - low;
        // A gene may spread over the tolerated share of its bounds: 0.1 for bounds -5 to 5 at
        // 0.01. A spread of 0 passes by itself, even where the product is NaN.
        if (spread != 0 && !(spread <= (bounds[j].high - bounds[j].low) * tolerance)) return false;
    }
    return true;
}

// Draws new genomes for all but the best member and recent migrants, and forgets what was learned.
// The slots listed in reinitialized make the next tell() treat its values as belonging to the
// population.
void De::restart() {
    // Must be found while the fitnesses are still there.
    const std::size_t keep = best_index();
    state_.reinitialized.clear();
    const Bounds& bounds = state_.representation.bounds();
    for (std::size_t i = 0; i < state_.population.size(); ++i) {
        if (i == keep || listed(state_.migrant_slots, i)) continue;
        Individual& member = state_.population[i];
        member.genome.resize(bounds.size());
        for (std::size_t j = 0; j < bounds.size(); ++j)
            member.genome[j] = state_.rng.uniform_in(bounds[j].low, bounds[j].high);
        member.fitness.reset();
        member.age = 0;
        state_.reinitialized.push_back(i);
    }
    for (Genome& genome : state_.archive) recycle(std::move(genome));
    state_.archive.clear();
    state_.means = Means{};
    std::fill(state_.memory.begin(), state_.memory.end(), MemorySlot{});
    state_.memory_index = 0;
    ++state_.restart_count;
    state_.restart_pending = false;
    state_.restart_best.reset();
    // Gives the new attempt its full patience.
    state_.restart_improvement = state_.generation;
}

// Accepted only between a tell and the next ask. All genomes are checked before any is placed, so
// a bad one leaves the population unchanged.
Status De::receive_migrants(std::vector<Individual> migrants) {
    if (state_.asked || !state_.started) return fail(Error::migration_out_of_turn());
    for (const Individual& migrant : migrants)
        if (Status ok = state_.representation.check(migrant.genome); !ok) return ok;

    // Worst first: the reverse of the rank order, the higher slot first among equals.
    std::vector<std::size_t> order(state_.population.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::weak_ordering c =
            detail::rank_order(state_.population[a].fitness, state_.population[b].fitness, state_.minimize);
        return c > 0 || (c == 0 && a > b);
    });
    // Migrants beyond the population size are dropped. The others replace the worst members
    // without being compared with them.
    const std::size_t count = std::min(migrants.size(), order.size());
    bool improved = false;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t slot = order[k];
        // The offer reads the migrant, so it comes before the move.
        if (offer_best(migrants[k])) improved = true;
        recycle(std::move(state_.population[slot].genome));
        state_.population[slot] = std::move(migrants[k]);
        // A second batch before the next tell can hit the same slot again; it is listed once.
        if (!listed(state_.migrant_slots, slot)) state_.migrant_slots.push_back(slot);
    }
    if (improved) state_.last_improvement = state_.generation;
    return {};
}

}  // namespace quorlane::algorithm::de
