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
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::de {

namespace {

// The improvement weight of a trial that ranks strictly before its target.
double improvement(const Fitness& target, const Fitness& trial) {
    double delta;
    if (target.violation != 0 && trial.violation != 0) delta = std::fabs(target.violation - trial.violation);
    else if (target.violation != 0) delta = 1;
    else delta = std::fabs(target.value - trial.value);
    return std::isinf(delta) ? 1.0 : delta;
}

bool listed(std::span<const std::uint64_t> list, std::uint64_t slot) {
    return std::find(list.begin(), list.end(), slot) != list.end();
}

}  // namespace

bool De::offer_best(const Individual& candidate) { return population::offer_best(best_, candidate, minimize_); }

Status De::tell(std::span<const Fitness> values) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (values.size() != pending_.size()) return fail(Error::fitness_count(pending_.size(), values.size()));
    asked_ = false;
    evaluation_count_ += values.size();

    // Values that answer a re-evaluation make the old best stale.
    bool reevaluation = false;
    if (!started_ && best_) {
        best_.reset();
        reevaluation = true;
    } else {
        migrant_slots_.clear();
    }

    const bool population_mode = !started_ || !reinitialized_.empty();
    std::vector<Individual>& valued = population_mode ? population_ : trials_;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto at = static_cast<std::size_t>(population_mode ? pending_[k] : k);
        QUORLANE_ENSURE(at < valued.size(), "a told value belongs to an asked individual");
        valued[at].fitness = values[k];
    }
    if (started_) ++generation_;
    bool improved = false;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (offer_best(valued[static_cast<std::size_t>(population_mode ? pending_[k] : k)])) improved = true;

    for (Individual& gone : rejected_) recycle(std::move(gone.genome));
    rejected_.clear();

    if (population_mode) {
        reinitialized_.clear();
        if (reevaluation) {
            restart_best_.reset();
            note_restart_best();
            restart_pending_ = converged();
        } else {
            note_restart_best();
        }
        started_ = true;
        if (improved) last_improvement_ = generation_;
        return {};
    }

    const std::size_t n = population_.size();
    QUORLANE_ENSURE(trials_.size() == n && trial_parameters_.size() == n, "one trial per population slot");
    const std::uint64_t capacity =
        detail::round_to_count(static_cast<double>(n) * strategy_.archive_rate());

    std::vector<double> success_f, success_cr, success_weight;
    for (std::size_t i = 0; i < n; ++i) {
        Individual& trial = trials_[i];
        Individual& target = population_[i];
        bool replaces = true;
        std::optional<double> weight;
        if (!detail::valid(target.fitness)) {
            if (detail::valid(trial.fitness)) weight = 1.0;
        } else if (!detail::valid(trial.fitness)) {
            replaces = false;
        } else {
            const std::weak_ordering order = detail::rank_order(target.fitness, trial.fitness, minimize_);
            // A tie goes to the trial, without counting as a success.
            if (order < 0) replaces = false;
            else if (order > 0) weight = improvement(*target.fitness, *trial.fitness);
        }

        if (!replaces) {
            target.grow_older();
            rejected_.push_back(std::move(trial));
            continue;
        }
        Genome beaten = std::move(target.genome);
        target = std::move(trial);
        target.age = 0;
        if (capacity == 0) {
            recycle(std::move(beaten));
        } else {
            if (archive_.size() >= capacity) {
                const auto at = static_cast<std::size_t>(rng_.below(archive_.size()));
                Genome removed = std::move(archive_[at]);
                if (at + 1 != archive_.size()) archive_[at] = std::move(archive_.back());
                archive_.pop_back();
                recycle(std::move(removed));
            }
            archive_.push_back(std::move(beaten));
        }
        if (weight) {
            success_f.push_back(trial_parameters_[i].f);
            success_cr.push_back(trial_parameters_[i].cr);
            success_weight.push_back(*weight);
        }
    }
    trials_.clear();

    if (!success_f.empty()) adapt(success_f, success_cr, success_weight);
    if (reduction_) reduce();
    note_restart_best();
    restart_pending_ = converged();
    started_ = true;
    if (improved) last_improvement_ = generation_;
    return {};
}

void De::adapt(std::span<const double> f, std::span<const double> cr, std::span<const double> weight) {
    if (const auto* jade = std::get_if<Jade>(&control_)) {
        double sum_f2 = 0, sum_f = 0, sum_cr = 0;
        for (std::size_t s = 0; s < f.size(); ++s) {
            sum_f2 += f[s] * f[s];
            sum_f += f[s];
            sum_cr += cr[s];
        }
        // The Lehmer mean favours larger successful scale factors.
        const double lehmer = sum_f > 0 ? sum_f2 / sum_f : 0.0;
        const double c = jade->c;
        means_.f = (1 - c) * means_.f + lehmer * c;
        means_.cr = (1 - c) * means_.cr + (sum_cr * c) / static_cast<double>(f.size());
        return;
    }
    if (!std::holds_alternative<Shade>(control_)) return;

    double sum_delta = 0;
    for (double d : weight) sum_delta += d;
    const bool weighted = sum_delta > 0 && std::isfinite(sum_delta);
    auto w = [&](std::size_t s) { return weighted ? weight[s] : 1.0; };

    MemorySlot& slot = memory_[static_cast<std::size_t>(memory_index_)];
    const bool all_cr_zero = std::all_of(cr.begin(), cr.end(), [](double x) { return x == 0; });
    double new_cr;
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
        numerator += (w(s) * f[s]) * f[s];
        denominator += f[s] * w(s);
    }
    slot.f = denominator > 0 ? numerator / denominator : 0.0;
    slot.cr = new_cr;
    memory_index_ = (memory_index_ + 1) % memory_.size();
}

void De::reduce() {
    const Reduction& r = *reduction_;
    const std::uint64_t n = population_.size();
    const std::uint64_t e = evaluation_count_ < r.evaluations ? evaluation_count_ : r.evaluations;
    const double target = (static_cast<double>(e) / static_cast<double>(r.evaluations)) *
                              (static_cast<double>(r.min_size) - static_cast<double>(r.initial)) +
                          static_cast<double>(r.initial);
    const std::uint64_t size = detail::clamp_count(detail::round_to_count(target), r.min_size, n);
    if (size >= n) return;

    std::stable_sort(population_.begin(), population_.end(), [&](const Individual& a, const Individual& b) {
        return detail::ranks_before(a.fitness, b.fitness, minimize_);
    });
    // The trials of this generation that fall out join the others taken out of play.
    for (std::size_t i = static_cast<std::size_t>(size); i < population_.size(); ++i) {
        if (population_[i].age == 0) rejected_.push_back(std::move(population_[i]));
        else recycle(std::move(population_[i].genome));
    }
    population_.resize(static_cast<std::size_t>(size));
    cut_archive(detail::round_to_count(static_cast<double>(size) * strategy_.archive_rate()));
}

std::size_t De::best_index() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < population_.size(); ++i)
        if (detail::ranks_before(population_[i].fitness, population_[best].fitness, minimize_)) best = i;
    return best;
}

void De::note_restart_best() {
    const Individual& member = population_[best_index()];
    std::optional<RestartBest> noted;
    if (member.fitness) {
        const Fitness& f = *member.fitness;
        const bool better =
            !restart_best_ ||
            population::displaces_best(f, Fitness{restart_best_->value, restart_best_->violation}, minimize_);
        if (better) noted = RestartBest{f.value, f.violation};
    } else if (!restart_best_) {
        noted = RestartBest{std::numeric_limits<double>::quiet_NaN(), 0.0};
    }
    if (noted) {
        restart_best_ = noted;
        restart_improvement_ = generation_;
    }
}

bool De::converged() const {
    if (!restarts_) return false;
    if (generation_ - restart_improvement_ >= restarts_->patience) return true;
    for (const Individual& member : population_)
        if (!detail::valid(member.fitness)) return false;

    const double tolerance = restarts_->tolerance;
    double v_min = population_[0].fitness->value, v_max = v_min;
    double w_min = population_[0].fitness->violation, w_max = w_min;
    for (const Individual& member : population_) {
        const Fitness& f = *member.fitness;
        if (f.value < v_min) v_min = f.value;
        if (f.value > v_max) v_max = f.value;
        if (f.violation < w_min) w_min = f.violation;
        if (f.violation > w_max) w_max = f.violation;
    }
    const double best = minimize_ ? v_min : v_max;
    // Written so that a NaN spread (inf - inf) is not converged.
    if (!((std::fabs(best) + 1) * tolerance >= v_max - v_min)) return false;
    if (!((w_min + 1) * tolerance >= w_max - w_min)) return false;

    const Bounds& bounds = representation_.bounds();
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        double low = population_[0].genome[j], high = low;
        for (const Individual& member : population_) {
            const double x = member.genome[j];
            if (x < low) low = x;
            if (x > high) high = x;
        }
        const double spread = high - low;
        if (spread != 0 && !(spread <= (bounds[j].high - bounds[j].low) * tolerance)) return false;
    }
    return true;
}

void De::restart() {
    const std::size_t keep = best_index();
    reinitialized_.clear();
    const Bounds& bounds = representation_.bounds();
    for (std::size_t i = 0; i < population_.size(); ++i) {
        if (i == keep || listed(migrant_slots_, i)) continue;
        Individual& member = population_[i];
        member.genome.resize(bounds.size());
        for (std::size_t j = 0; j < bounds.size(); ++j)
            member.genome[j] = rng_.uniform_in(bounds[j].low, bounds[j].high);
        member.fitness.reset();
        member.age = 0;
        reinitialized_.push_back(i);
    }
    for (Genome& genome : archive_) recycle(std::move(genome));
    archive_.clear();
    means_ = Means{};
    std::fill(memory_.begin(), memory_.end(), MemorySlot{});
    memory_index_ = 0;
    ++restart_count_;
    restart_pending_ = false;
    restart_best_.reset();
    restart_improvement_ = generation_;
}

Status De::receive_migrants(std::vector<Individual> migrants) {
    if (asked_ || !started_) return fail(Error::migration_out_of_turn());
    for (const Individual& migrant : migrants)
        if (Status ok = representation_.check(migrant.genome); !ok) return ok;

    // Worst first: the reverse of the rank order, the higher slot first among equals.
    std::vector<std::size_t> order(population_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::weak_ordering c = detail::rank_order(population_[a].fitness, population_[b].fitness, minimize_);
        return c > 0 || (c == 0 && a > b);
    });
    const std::size_t count = std::min(migrants.size(), order.size());
    bool improved = false;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t slot = order[k];
        if (offer_best(migrants[k])) improved = true;
        recycle(std::move(population_[slot].genome));
        population_[slot] = std::move(migrants[k]);
        if (!listed(migrant_slots_, slot)) migrant_slots_.push_back(slot);
    }
    if (improved) last_improvement_ = generation_;
    return {};
}

}  // namespace quorlane::algorithm::de
