/*
 * Runs the ask and tell cycle of a population of networks. Once species exist, `ask` breeds a new
 * generation unless a re-evaluation was requested, then hands out what needs a fitness; `tell`
 * stores the values, updates the best and regroups the population into species, whose scores
 * decide how many children each gets at the next `breed`. The two registers in `state_` give equal
 * structures equal numbers across genomes, which lets `distance` and `crossover` line genes up by
 * innovation in one pass. Draws come from `state_.rng`, so adding, removing or reordering one
 * changes what a seeded run does afterwards.
 */
#include "neat/neat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "core/tell.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "settings.hpp"

namespace quorlane::neat {

namespace {

// Bounding the counts by this keeps the casts to 32 bits in `create` lossless, and the first free
// node id, inputs + outputs + 1, well within 32 bits.
constexpr std::uint64_t two_24 = std::uint64_t{1} << 24;

// Builds the digits from the last to the first by repeated division: 305 gives "5", "05", "305".
// Zero needs its own case because the loop would leave the text empty.
std::string u128_text(u128 v) {
    if (v == 0) return "0";
    std::string s;
    while (v != 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// NaN fails both comparisons, so it is refused like any value out of range.
bool probability(double p) { return p >= 0.0 && p <= 1.0; }

Status check_probabilities(const char* setting, std::initializer_list<double> values) {
    for (double p : values)
        if (!probability(p))
            return fail(Error::invalid_setting(setting, fmt::format("a probability must be in [0, 1], got {}", float_display(p))));
    return {};
}

}  // namespace

// Stops at the first refusal. The count bounds come first because the size estimate and the casts
// in `create` rely on them.
Status check_settings(const NeatSettings& s) {
    if (s.inputs < 1 || s.inputs > two_24 || s.outputs < 1 || s.outputs > two_24)
        return fail(Error::invalid_setting(
            "neat", fmt::format("inputs and outputs must be 1 to 2^24, got {} and {}", s.inputs, s.outputs)));
    if (s.population_size < 1 || s.population_size > two_24)
        return fail(Error::invalid_setting("population_size", fmt::format("must be 1 to 2^24, got {}", s.population_size)));
    // Each bound alone allows ~10^21 genes in the first population: refuse what could
    // never be held rather than run out of memory building it.
    const u128 per_genome = u128{s.inputs} + 1 + s.outputs + (s.unconnected ? 0 : u128{s.outputs} * (s.inputs + 1));
    // A genome is counted as its nodes plus, unless it starts unconnected, one connection from
    // each of the inputs + 1 sources to each output. With 2 inputs, 1 output and a population of
    // 150 that is (4 + 3) * 150 = 1050. The 128-bit product cannot overflow under the bounds
    // above.
    const u128 genes = per_genome * s.population_size;
    if (genes > two_24)
        return fail(Error::invalid_setting(
            "neat", fmt::format("the first population would hold {} genes, above 2^24", u128_text(genes))));
    // Zero is allowed and switches that term of the distance off.
    auto coefficient = [](double c) { return c >= 0.0 && std::isfinite(c); };
    // The threshold is tested as `!(x > 0)` rather than `x <= 0` so that NaN is refused too. Zero
    // has to be refused because `speciate` compares with a strict less-than: no genome could then
    // join a species.
    if (!coefficient(s.c_excess) || !coefficient(s.c_disjoint) || !coefficient(s.c_weight) || !(s.threshold > 0.0) ||
        !std::isfinite(s.threshold))
        return fail(Error::invalid_setting(
            "compatibility", fmt::format("the coefficients must be at least 0 and the threshold positive, all finite, "
                                         "got {}, {}, {} and {}",
                                         float_display(s.c_excess), float_display(s.c_disjoint),
                                         float_display(s.c_weight), float_display(s.threshold))));
    if (auto ok = check_probabilities("weight_mutation", {s.weight_rate, s.replace_probability}); !ok) return ok;
    if (auto ok = check_probabilities("structural_mutation", {s.add_node, s.add_connection}); !ok) return ok;
    if (auto ok = check_probabilities("reproduction", {s.mutation_only, s.interspecies, s.disable}); !ok) return ok;
    for (double d : {s.perturb_deviation, s.new_weight_deviation})
        if (Status ok = settings::check_positive_finite("weight_deviations", d); !ok) return ok;
    // Zero is refused and one is allowed: with 1.0 each member of a species may become a parent.
    if (!(s.survival > 0.0 && s.survival <= 1.0))
        return fail(Error::invalid_setting(
            "selection", fmt::format("the survival fraction must be in (0, 1], got {}", float_display(s.survival))));
    if (Status ok = settings::check_at_least_1("stagnation", s.stagnation); !ok) return ok;
    // Raw sharing hands out offspring in proportion to the fitness values themselves, so a larger
    // value must mean a better individual.
    if (s.raw_sharing && s.minimize) return fail(Error::invalid_setting("sharing", "raw fitness sharing needs maximization"));
    return {};
}

namespace {

// A double to an unsigned count: NaN and negatives give 0, too large saturates.
std::uint64_t to_count(double x) {
    // Written as a negated comparison so that NaN takes this branch as well.
    if (!(x >= 0.0)) return 0;
    // The constant is 2^64, the first double that no longer fits. Converting it or anything larger
    // would be undefined behaviour, hence the test before the cast.
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// Gives one non-negative score per individual, by position. Raw sharing uses the fitness values as
// they are and fails on the first unusable one; otherwise the values are scaled to 0 to 1 and
// unusable ones simply score 0, so that path never fails.
Result<std::vector<double>> scores_of(std::span<const NeatIndividual> population, const NeatSettings& s) {
    std::vector<double> out(population.size(), 0.0);
    if (s.raw_sharing) {
        for (std::size_t i = 0; i < population.size(); ++i) {
            const auto& f = population[i].fitness;
            // The negated comparison also refuses NaN.
            if (!f || !(f->value >= 0.0) || f->violation != 0.0)
                return fail(Error::invalid_fitness("raw fitness sharing needs valid, feasible and non-negative scores"));
            out[i] = f->value;
        }
        return out;
    }
    // Infeasible individuals are left out of the range as well as the scoring, so they cannot
    // stretch the scale for the others.
    auto valid = [](const NeatIndividual& x) { return x.fitness && !x.fitness->is_invalid() && x.fitness->violation == 0.0; };
    double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
    for (const auto& x : population)
        if (valid(x)) {
            if (x.fitness->value > hi) hi = x.fitness->value;
            if (x.fitness->value < lo) lo = x.fitness->value;
        }
    for (std::size_t i = 0; i < population.size(); ++i) {
        if (!valid(population[i])) continue;
        const double v = population[i].fitness->value;
        // With a single valid value, or all of them equal, the range is zero and the division
        // would give NaN, so each valid individual scores 1. Otherwise the best gets 1 and the
        // worst 0: maximizing 2, 5 and 8 gives 0, 0.5 and 1, minimizing gives 1, 0.5 and 0.
        if (!(hi > lo)) out[i] = 1.0;
        else out[i] = s.minimize ? (hi - v) / (hi - lo) : (v - lo) / (hi - lo);
    }
    return out;
}

}  // namespace

// Walks both gene lists together, which needs them sorted by innovation. For innovations 0, 1, 2,
// 5 against 0, 2, 3 it finds two matching genes (0 and 2), two disjoint (1 and 3) and one excess
// (5). With coefficients 1, 1 and 0.4 and a mean weight difference of 0.5 the distance is 2 + 1 +
// 0.2 = 3.2.
double distance(const NeatNetwork& a, const NeatNetwork& b, const NeatSettings& s) {
    const auto& x = a.connections;
    const auto& y = b.connections;
    std::size_t i = 0, j = 0, matching = 0, disjoint = 0;
    double sum = 0.0;
    while (i < x.size() && j < y.size()) {
        if (x[i].innovation == y[j].innovation) {
            ++matching;
            sum += std::abs(x[i].weight - y[j].weight);
            ++i;
            ++j;
        } else {
            // The smaller number is missing from the other list, so only its side advances.
            ++disjoint;
            if (x[i].innovation < y[j].innovation) ++i;
            else ++j;
        }
    }
    // One list has run out, so whatever remains of the other is excess.
    const double excess = static_cast<double>(x.size() + y.size() - (i + j));
    // Without a matching gene there is no mean to take, and the weight term is 0 instead of NaN.
    const double mean = matching > 0 ? sum / static_cast<double>(matching) : 0.0;
    const std::size_t longer = std::max(x.size(), y.size());
    // Below 20 genes the counts are not divided by the length, so in small genomes one differing
    // gene weighs a full coefficient.
    const double n = longer < 20 ? 1.0 : static_cast<double>(longer);
    return ((s.c_disjoint * static_cast<double>(disjoint)) / n + (s.c_excess * excess) / n) + mean * s.c_weight;
}

std::vector<std::size_t> by_fitness(std::span<const NeatIndividual> population, std::span<const std::size_t> members,
                                    bool minimize) {
    std::vector<std::size_t> out(members.begin(), members.end());
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        const auto &fa = population[a].fitness, &fb = population[b].fitness;
        if (fa && fb) {
            if (fitness_before(*fa, *fb, minimize)) return true;
            if (fitness_before(*fb, *fa, minimize)) return false;
            // Ties fall back to the index, so the result does not depend on the order of
            // `members`.
            return a < b;
        }
        if (fa || fb) return fa.has_value();
        return a < b;
    });
    return out;
}

// Shares 3, 2 and 1 for a population of 10 give quotas 5, 3.33 and 1.67 and floors 5, 3 and 1,
// which makes 9. The missing one goes to the largest remainder, the third, for 5, 3 and 2.
std::vector<std::uint64_t> offspring_counts(std::span<const double> shares, std::uint64_t population_size) {
    const std::size_t count = shares.size();
    std::vector<std::uint64_t> offspring(count, 0);
    // Negative zero is the neutral start of a floating-point sum: adding it changes no value, not
    // even the sign of a zero.
    double sum = -0.0;
    for (double x : shares) sum += x;
    // Also taken when the sum is NaN, and it keeps the division below from dividing by zero. An
    // empty list gives an empty result.
    if (!(sum > 0.0)) {
        if (count > 0) offspring[0] = population_size;
        return offspring;
    }
    std::vector<double> remainder(count);
    std::uint64_t given = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double quota = shares[k] / sum * static_cast<double>(population_size);
        const double whole = std::floor(quota);
        offspring[k] = to_count(whole);
        remainder[k] = quota - whole;
        given += offspring[k];
    }
    // Largest remainders first, equal ones by position; round and round until the
    // population is full.
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return fitness_detail::total_order_key(remainder[a]) > fitness_detail::total_order_key(remainder[b]);
    });
    // Wraps around the order if one pass is not enough, and does nothing when the floors already
    // reach the population size.
    for (std::size_t next = 0; given < population_size; next = (next + 1) % count, ++given) ++offspring[order[next]];
    return offspring;
}

Neat::Neat(const NeatSettings& settings, std::uint64_t seed)
    : state_{.settings = settings, .seed = seed, .rng = StreamRng::seed_from_u64(seed)} {}

// The settings are checked before anything is drawn or built. A seed that was not set is drawn
// once and kept in the state, so the run can be repeated from it.
Result<Neat> Neat::create(const NeatSettings& settings) {
    if (auto ok = check_settings(settings); !ok) return fail(ok.error());
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    Neat neat(settings, seed);
    const auto inputs = static_cast<std::uint32_t>(settings.inputs);
    const auto outputs = static_cast<std::uint32_t>(settings.outputs);
    // Ids 0 to inputs are the sources and the next `outputs` ids are the outputs. With 2 inputs
    // and 1 output the sources are 0, 1 and 2, the output is 3 and the first hidden node will be
    // 4.
    neat.state_.next_node = inputs + outputs + 1;
    const NeatNetwork bare = NeatNetwork::create(inputs, outputs, settings.activation);
    neat.state_.population.reserve(settings.population_size);
    for (std::uint64_t k = 0; k < settings.population_size; ++k) {
        NeatNetwork genome = bare;
        if (!settings.unconnected)
            for (std::uint32_t o = 0; o < outputs; ++o)
                for (std::uint32_t s = 0; s <= inputs; ++s) {
                    // The first genome registers these pairs and the later ones get the same
                    // numbers back, so the initial genomes share their structure and differ only
                    // in weights.
                    const std::uint32_t innovation = neat.innovation_of(s, inputs + 1 + o);
                    const double weight = settings.new_weight_deviation * neat.state_.rng.standard_normal();
                    genome.insert_connection({innovation, s, inputs + 1 + o, weight, true});
                }
        neat.state_.population.emplace_back(std::move(genome));
    }
    return neat;
}

// A pair of nodes gets a number the first time it is asked for and the same one from then on,
// whichever genome asks and in whatever generation. `distance` and `crossover` depend on this to
// recognise the same connection in two genomes.
std::uint32_t Neat::innovation_of(std::uint32_t from, std::uint32_t to) {
    auto [it, added] = state_.innovations.try_emplace({from, to}, state_.next_innovation);
    if (added) {
        QUORLANE_ENSURE(state_.next_innovation != UINT32_MAX, "innovation numbers ran out");
        ++state_.next_innovation;
    }
    return it->second;
}

// Can fail only with raw sharing, for instance while some individuals have no fitness yet.
Result<std::vector<double>> Neat::scores() const { return scores_of(state_.population, state_.settings); }

Status Neat::request_reevaluation() {
    if (state_.asked) return fail(Error::reevaluation_out_of_turn());
    // Before the first tell the request is accepted without effect.
    if (state_.speciated) state_.reevaluate = true;
    return {};
}

Status Neat::tell(std::span<const Fitness> fitness) {
    // Comes before any change, so a refused call leaves the state as it was.
    if (Status ok = core::check_tell(state_.asked, state_.pending.size(), fitness.size()); !ok) return ok;
    if (state_.settings.raw_sharing) {
        // Checked on a copy: a refused tell leaves the old values and the pending ask.
        std::vector<NeatIndividual> copy = state_.population;
        for (std::size_t i = 0; i < state_.pending.size(); ++i) copy[state_.pending[i]].fitness = fitness[i];
        if (auto sc = scores_of(copy, state_.settings); !sc) return fail(sc.error());
        state_.population = std::move(copy);
    } else {
        for (std::size_t i = 0; i < state_.pending.size(); ++i)
            state_.population[state_.pending[i]].fitness = fitness[i];
    }
    // Read before the flag is cleared, since the steps below still need to know which kind of
    // round this was.
    const bool again = state_.reevaluate;
    state_.asked = false;
    state_.reevaluate = false;
    state_.evaluations += fitness.size();
    // Neither the first tell nor a re-evaluation counts as a generation, because no breeding came
    // before it.
    if (state_.speciated && !again) ++state_.generation;
    if (again) {
        // The old values no longer hold: forget what was learnt from them.
        state_.best.reset();
        for (Species& s : state_.species) {
            s.best.reset();
            // Each species gets its full stagnation allowance again, counted from now.
            s.last_improved = state_.generation;
        }
    }
    bool improved = false;
    for (const NeatIndividual& x : state_.population) {
        if (!x.fitness) continue;
        if (!state_.best || fitness_before(*x.fitness, *state_.best->fitness, state_.settings.minimize)) {
            // A copy, since the individual itself may be gone after the next breeding. An equal
            // fitness does not replace the earlier best.
            state_.best = x;
            improved = true;
        }
    }
    if (improved) state_.last_improvement = state_.generation;
    // Runs after the generation count and the reset above, as it stamps species with the current
    // generation and compares against their best values.
    speciate();
    state_.speciated = true;
    return {};
}

// Puts each individual into the first species whose representative is closer than the threshold,
// in species order, not into the closest one. Old species are compared through the representative
// picked at the previous tell; a genome that fits none founds a species, which later individuals
// of the same pass can join.
void Neat::speciate() {
    // The old member indices point into an earlier population and must go before new ones are
    // added.
    for (Species& s : state_.species) s.members.clear();
    for (std::size_t i = 0; i < state_.population.size(); ++i) {
        bool placed = false;
        for (Species& s : state_.species)
            if (distance(state_.population[i].genome, s.representative, state_.settings) < state_.settings.threshold) {
                s.members.push_back(i);
                placed = true;
                break;
            }
        if (!placed) {
            state_.species.push_back(Species{std::nullopt, {i}, state_.population[i].genome, state_.next_species,
                                             state_.generation, state_.generation});
            ++state_.next_species;
        }
    }
    // Must come before the loop below, which draws from the members, and before `breed`, which
    // divides by their number.
    std::erase_if(state_.species, [](const Species& s) { return s.members.empty(); });
    for (Species& s : state_.species) {
        const Fitness* top = nullptr;
        for (std::size_t m : s.members) {
            const auto& f = state_.population[m].fitness;
            if (f && (!top || fitness_before(*f, *top, state_.settings.minimize))) top = &*f;
        }
        // Only a strict improvement on the species' own best restarts its stagnation count.
        if (top && (!s.best || fitness_before(*top, *s.best, state_.settings.minimize))) {
            s.best = *top;
            s.last_improved = state_.generation;
        }
        // The representative is a copy of a random member, so it stays valid when the population
        // is replaced.
        s.representative = state_.population[s.members[state_.rng.below(s.members.size())]].genome;
    }
}

core::Ask<NeatIndividual> Neat::ask() {
    if (!state_.asked) {
        state_.pending.clear();
        // The same population goes out again in full, without breeding, so its members keep their
        // positions and genomes.
        if (state_.reevaluate) {
            for (std::size_t i = 0; i < state_.population.size(); ++i) state_.pending.push_back(i);
        } else {
            if (state_.speciated) breed();
            // Champions copied by `breed` keep their fitness and are not handed out again;
            // children have none and are.
            for (std::size_t i = 0; i < state_.population.size(); ++i)
                if (!state_.population[i].fitness) state_.pending.push_back(i);
        }
        state_.asked = true;
    }
    return {state_.population, state_.pending};
}

// Drops stagnant species, splits the population size among the rest by mean score, then fills the
// next population species by species with a champion copy and mutated children.
void Neat::breed() {
    auto sc = scores();
    if (!sc) return;  // tell validated these same scores: not reached in a run
    const bool minimize = state_.settings.minimize;
    std::optional<std::size_t> top;
    for (std::size_t i = 0; i < state_.population.size(); ++i) {
        const auto& f = state_.population[i].fitness;
        if (f && (!top || fitness_before(*f, *state_.population[*top].fitness, minimize))) top = i;
    }
    const std::size_t count = state_.species.size();
    std::vector<bool> alive(count);
    std::vector<double> share(count, 0.0);
    for (std::size_t k = 0; k < count; ++k) {
        const Species& s = state_.species[k];
        // The species holding the best individual survives whatever its age. With a stagnation of
        // 15, another one that last improved in generation 10 still breeds in generation 24 and
        // gets no share in 25.
        alive[k] = (top && std::find(s.members.begin(), s.members.end(), *top) != s.members.end()) ||
                   state_.generation - s.last_improved < state_.settings.stagnation;
        if (!alive[k]) continue;
        double sum = -0.0;
        for (std::size_t m : s.members) sum += (*sc)[m];
        // Taking the mean keeps a species from earning offspring by size alone: scores 0.2, 0.4
        // and 0.9 give a share of 0.5, as would a single member scoring 0.5.
        share[k] = sum / static_cast<double>(s.members.size());
    }
    auto total = [&] {
        double sum = -0.0;
        for (double x : share) sum += x;
        return sum;
    };
    // When no surviving species has a positive score, they share by size instead, so that the
    // offspring do not all fall to the first species.
    if (!(total() > 0.0))
        for (std::size_t k = 0; k < count; ++k)
            share[k] = alive[k] ? static_cast<double>(state_.species[k].members.size()) : 0.0;
    const std::uint64_t size = state_.settings.population_size;
    const std::vector<std::uint64_t> offspring = offspring_counts(share, size);
    std::vector<std::vector<std::size_t>> sorted(count);
    std::vector<std::size_t> pool(count);
    for (std::size_t k = 0; k < count; ++k) {
        sorted[k] = by_fitness(state_.population, state_.species[k].members, minimize);
        const std::size_t m = sorted[k].size();
        // The parents are the best members, rounded up and kept between 1 and all: 7 members at a
        // survival of 0.2 give 1.4, so 2 parents.
        pool[k] = std::max<std::size_t>(1, std::min<std::size_t>(m, to_count(std::ceil(static_cast<double>(m) * state_.settings.survival))));
    }
    // The generation before last lends its genomes' storage to the next one: copying a
    // parent's genes into it reuses their capacity instead of allocating.
    std::vector<NeatIndividual>& next = spare_;
    std::size_t made = 0;
    // The returned reference holds only until the next call, which may grow the vector and move
    // its elements. Parents live in the other vector and are not affected.
    auto newborn = [&]() -> NeatIndividual& {
        if (made == next.size()) next.emplace_back();
        NeatIndividual& x = next[made++];
        // A reused slot still carries an old fitness. Left in place, it would make `ask` treat the
        // child as already evaluated.
        x.fitness.reset();
        x.age = 0;
        return x;
    };
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t c = offspring[k];
        if (c == 0) continue;
        const auto& members = sorted[k];
        const std::size_t p = pool[k];
        std::uint64_t added = 0;
        // The champion is one unchanged copy, made only in species with more members than
        // `elitism`: at 5, a species needs at least 6. It counts towards the offspring of its
        // species.
        if (members.size() > state_.settings.elitism) {
            newborn() = state_.population[members[0]];
            ++added;
        }
        for (; added < c; ++added) {
            const std::size_t j = state_.rng.below(p);
            const NeatIndividual& first = state_.population[members[j]];
            NeatNetwork& child = newborn().genome;
            // A single parent has no partner in its pool, and testing that first also spares the
            // draw. This keeps `p - 1` below from being zero.
            if (p == 1 || state_.rng.next_f64() < state_.settings.mutation_only) {
                child = first.genome;
            } else {
                const NeatIndividual* second = nullptr;
                if (count >= 2 && state_.rng.next_f64() < state_.settings.interspecies) {
                    std::size_t o = state_.rng.below(count - 1);
                    // Drawing from one fewer and stepping over `k` picks evenly among the other
                    // species: with 4 species and k = 1, the draws 0, 1 and 2 become 0, 2 and 3.
                    if (o >= k) ++o;
                    second = &state_.population[sorted[o][state_.rng.below(pool[o])]];
                } else {
                    std::size_t l = state_.rng.below(p - 1);
                    // The same step over the first parent, so an individual is never crossed with
                    // itself.
                    if (l >= j) ++l;
                    second = &state_.population[members[l]];
                }
                crossover(child, first, *second);
            }
            mutate(child);
        }
    }
    // Drops slots left over from a larger earlier population. `made` is the true size, which may
    // differ slightly from the setting.
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(made), next.end());
    // The old population becomes the spare storage. Until the next tell regroups them, the
    // species' member indices still refer to that old population.
    state_.population.swap(next);
}

// The child takes its whole structure from the fitter parent, or from `p1` on a tie; genes found
// only in the other parent are dropped. Matching genes may take over the other's weight and
// enabled state.
void Neat::crossover(NeatNetwork& child, const NeatIndividual& p1, const NeatIndividual& p2) {
    const bool second_leads = (p2.fitness && !p1.fitness) ||
                              (p1.fitness && p2.fitness && fitness_before(*p2.fitness, *p1.fitness, state_.settings.minimize));
    const NeatNetwork& primary = second_leads ? p2.genome : p1.genome;
    const NeatNetwork& secondary = second_leads ? p1.genome : p2.genome;
    child = primary;
    const auto& other = secondary.connections;
    // Both lists are sorted by innovation, so the cursor only moves forward and one pass finds all
    // matches.
    std::size_t cursor = 0;
    for (ConnectionGene& g : child.connections) {
        while (cursor < other.size() && other[cursor].innovation < g.innovation) ++cursor;
        if (cursor == other.size() || other[cursor].innovation != g.innovation) continue;
        const ConnectionGene& o = other[cursor];
        if (state_.rng.next_f64() < 0.5) g.weight = o.weight;
        // If either parent has the gene disabled, it ends up disabled with probability `disable`
        // and enabled otherwise, so a disabled gene can come back: at 0.75, one time in four.
        if (!(g.enabled && o.enabled)) g.enabled = state_.rng.next_f64() >= state_.settings.disable;
    }
}

// The structural changes come first, so a gene added here can have its weight changed in the same
// call.
void Neat::mutate(NeatNetwork& genome) {
    if (state_.rng.next_f64() < state_.settings.add_node) mutate_add_node(genome);
    if (state_.rng.next_f64() < state_.settings.add_connection) mutate_add_connection(genome);
    if (state_.rng.next_f64() < state_.settings.weight_rate) mutate_weights(genome);
}

// Splits a random enabled connection by putting a hidden node in its middle. The old gene stays in
// the genome, disabled, so it still lines up with the same gene in others.
void Neat::mutate_add_node(NeatNetwork& genome) {
    std::vector<std::size_t> enabled;
    for (std::size_t i = 0; i < genome.connections.size(); ++i)
        if (genome.connections[i].enabled) enabled.push_back(i);
    if (enabled.empty()) return;
    ConnectionGene& split = genome.connections[enabled[state_.rng.below(enabled.size())]];
    split.enabled = false;
    // Copied out before the insertions below, which may move the gene that `split` refers to.
    const std::uint32_t x = split.innovation, a = split.from, b = split.to;
    const double w = split.weight;
    // The k-th node made by splitting x: equal splits in different genomes share ids, and
    // a genome splitting x again (re-enabled by crossover) takes the next one.
    std::uint32_t id = 0;
    for (std::uint32_t k = 0;; ++k) {
        // If connection 7 is first split into node 4, other genomes splitting 7 also get node 4. A
        // genome that already has node 4 moves on to k = 1 and gets that entry's node, registered
        // now if it is new.
        auto [it, added] = state_.splits.try_emplace({x, k}, state_.next_node);
        if (added) {
            QUORLANE_ENSURE(state_.next_node != UINT32_MAX, "node ids ran out");
            ++state_.next_node;
        }
        if (!genome.has_node(it->second)) {
            id = it->second;
            break;
        }
    }
    genome.insert_node({id, NodeKind::Hidden, state_.settings.activation});
    const std::uint32_t in = innovation_of(a, id);
    const std::uint32_t out = innovation_of(id, b);
    // The way in gets weight 1 and the way out keeps the old weight, so the new path starts close
    // to the old one, apart from the activation of the node between.
    genome.insert_connection({in, a, id, 1.0, true});
    genome.insert_connection({out, id, b, w, true});
}

void Neat::mutate_add_connection(NeatNetwork& genome) {
    const std::size_t n = genome.nodes.size();
    // Assumes the sources occupy the first inputs + 1 places of the node list. Any node may be a
    // start, but only those after the sources may be a target.
    const std::size_t first_target = std::size_t{genome.inputs} + 1;
    QUORLANE_ENSURE(n > first_target, "a network without outputs");
    // Gives up after 20 failed tries and leaves the genome as it was; a fully connected network
    // would otherwise loop forever.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::uint32_t from = genome.nodes[state_.rng.below(n)].id;
        const std::uint32_t to = genome.nodes[first_target + state_.rng.below(n - first_target)].id;
        // Disabled connections count as present too, so this never adds a second gene for the same
        // pair.
        const bool present = std::any_of(genome.connections.begin(), genome.connections.end(),
                                         [&](const ConnectionGene& g) { return g.from == from && g.to == to; });
        if (present) continue;
        // If `to` already leads to `from`, the new connection would close a cycle.
        if (state_.settings.feed_forward && genome.reaches(to, from)) continue;
        // Asked for only once the pair is accepted, so rejected tries use up no innovation
        // numbers.
        const std::uint32_t innovation = innovation_of(from, to);
        const double weight = state_.settings.new_weight_deviation * state_.rng.standard_normal();
        genome.insert_connection({innovation, from, to, weight, true});
        return;
    }
}

void Neat::mutate_weights(NeatNetwork& genome) {
    for (ConnectionGene& g : genome.connections) {
        // Both values are drawn before the choice, so each gene makes the same two calls whether
        // its weight is replaced or shifted. Disabled genes are included.
        const double v = state_.rng.next_f64();
        const double normal = state_.rng.standard_normal();
        g.weight = v < state_.settings.replace_probability ? normal * state_.settings.new_weight_deviation
                                                     : normal * state_.settings.perturb_deviation + g.weight;
    }
}

}  // namespace quorlane::neat
