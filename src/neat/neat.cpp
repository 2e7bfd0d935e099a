#include "neat/neat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"

namespace quorlane::neat {

namespace {

constexpr std::uint64_t two_24 = std::uint64_t{1} << 24;

std::string u128_text(u128 v) {
    if (v == 0) return "0";
    std::string s;
    while (v != 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

bool probability(double p) { return p >= 0.0 && p <= 1.0; }

Status check_probabilities(const char* setting, std::initializer_list<double> values) {
    for (double p : values)
        if (!probability(p))
            return fail(Error::invalid_setting(setting, fmt::format("a probability must be in [0, 1], got {}", float_display(p))));
    return {};
}

}  // namespace

Status check_settings(const NeatSettings& s) {
    if (s.inputs < 1 || s.inputs > two_24 || s.outputs < 1 || s.outputs > two_24)
        return fail(Error::invalid_setting(
            "neat", fmt::format("inputs and outputs must be 1 to 2^24, got {} and {}", s.inputs, s.outputs)));
    if (s.population_size < 1 || s.population_size > two_24)
        return fail(Error::invalid_setting("population_size", fmt::format("must be 1 to 2^24, got {}", s.population_size)));
    // Each bound alone allows ~10^21 genes in the first population: refuse what could
    // never be held rather than run out of memory building it.
    const u128 per_genome = u128{s.inputs} + 1 + s.outputs + (s.unconnected ? 0 : u128{s.outputs} * (s.inputs + 1));
    const u128 genes = per_genome * s.population_size;
    if (genes > two_24)
        return fail(Error::invalid_setting(
            "neat", fmt::format("the first population would hold {} genes, above 2^24", u128_text(genes))));
    auto coefficient = [](double c) { return c >= 0.0 && std::isfinite(c); };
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
        if (!(d > 0.0) || !std::isfinite(d))
            return fail(Error::invalid_setting("weight_deviations", fmt::format("must be positive and finite, got {}", float_display(d))));
    if (!(s.survival > 0.0 && s.survival <= 1.0))
        return fail(Error::invalid_setting(
            "selection", fmt::format("the survival fraction must be in (0, 1], got {}", float_display(s.survival))));
    if (s.stagnation < 1) return fail(Error::invalid_setting("stagnation", "must be at least 1"));
    if (s.raw_sharing && s.minimize) return fail(Error::invalid_setting("sharing", "raw fitness sharing needs maximization"));
    return {};
}

namespace {

// A double to an unsigned count: NaN and negatives give 0, too large saturates.
std::uint64_t to_count(double x) {
    if (!(x >= 0.0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

Result<std::vector<double>> scores_of(std::span<const NeatIndividual> population, const NeatSettings& s) {
    std::vector<double> out(population.size(), 0.0);
    if (s.raw_sharing) {
        for (std::size_t i = 0; i < population.size(); ++i) {
            const auto& f = population[i].fitness;
            if (!f || !(f->value >= 0.0) || f->violation != 0.0)
                return fail(Error::invalid_fitness("raw fitness sharing needs valid, feasible and non-negative scores"));
            out[i] = f->value;
        }
        return out;
    }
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
        if (!(hi > lo)) out[i] = 1.0;
        else out[i] = s.minimize ? (hi - v) / (hi - lo) : (v - lo) / (hi - lo);
    }
    return out;
}

}  // namespace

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
            ++disjoint;
            if (x[i].innovation < y[j].innovation) ++i;
            else ++j;
        }
    }
    const double excess = static_cast<double>(x.size() + y.size() - (i + j));
    const double mean = matching > 0 ? sum / static_cast<double>(matching) : 0.0;
    const std::size_t longer = std::max(x.size(), y.size());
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
            return a < b;
        }
        if (fa || fb) return fa.has_value();
        return a < b;
    });
    return out;
}

std::vector<std::uint64_t> offspring_counts(std::span<const double> shares, std::uint64_t population_size) {
    const std::size_t count = shares.size();
    std::vector<std::uint64_t> offspring(count, 0);
    double sum = -0.0;
    for (double x : shares) sum += x;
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
    for (std::size_t next = 0; given < population_size; next = (next + 1) % count, ++given) ++offspring[order[next]];
    return offspring;
}

Neat::Neat(const NeatSettings& settings, std::uint64_t seed)
    : rng_(StreamRng::seed_from_u64(seed)), seed_(seed), settings_(settings) {}

Result<Neat> Neat::create(const NeatSettings& settings) {
    if (auto ok = check_settings(settings); !ok) return fail(ok.error());
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    Neat neat(settings, seed);
    const auto inputs = static_cast<std::uint32_t>(settings.inputs);
    const auto outputs = static_cast<std::uint32_t>(settings.outputs);
    neat.next_node_ = inputs + outputs + 1;
    const NeatNetwork bare = NeatNetwork::create(inputs, outputs, settings.activation);
    neat.population_.reserve(settings.population_size);
    for (std::uint64_t k = 0; k < settings.population_size; ++k) {
        NeatNetwork genome = bare;
        if (!settings.unconnected)
            for (std::uint32_t o = 0; o < outputs; ++o)
                for (std::uint32_t s = 0; s <= inputs; ++s) {
                    const std::uint32_t innovation = neat.innovation_of(s, inputs + 1 + o);
                    const double weight = settings.new_weight_deviation * neat.rng_.standard_normal();
                    genome.insert_connection({innovation, s, inputs + 1 + o, weight, true});
                }
        neat.population_.emplace_back(std::move(genome));
    }
    return neat;
}

std::uint32_t Neat::innovation_of(std::uint32_t from, std::uint32_t to) {
    auto [it, added] = innovations_.try_emplace({from, to}, next_innovation_);
    if (added) {
        QUORLANE_ENSURE(next_innovation_ != UINT32_MAX, "innovation numbers ran out");
        ++next_innovation_;
    }
    return it->second;
}

Result<std::vector<double>> Neat::scores() const { return scores_of(population_, settings_); }

Status Neat::request_reevaluation() {
    if (asked_) return fail(Error::reevaluation_out_of_turn());
    if (speciated_) reevaluate_ = true;
    return {};
}

Status Neat::tell(std::span<const Fitness> fitness) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (fitness.size() != pending_.size()) return fail(Error::fitness_count(pending_.size(), fitness.size()));
    if (settings_.raw_sharing) {
        // Checked on a copy: a refused tell leaves the old values and the pending ask.
        std::vector<NeatIndividual> copy = population_;
        for (std::size_t i = 0; i < pending_.size(); ++i) copy[pending_[i]].fitness = fitness[i];
        if (auto sc = scores_of(copy, settings_); !sc) return fail(sc.error());
        population_ = std::move(copy);
    } else {
        for (std::size_t i = 0; i < pending_.size(); ++i) population_[pending_[i]].fitness = fitness[i];
    }
    const bool again = reevaluate_;
    asked_ = false;
    reevaluate_ = false;
    evaluations_ += fitness.size();
    if (speciated_ && !again) ++generation_;
    if (again) {
        // The old values no longer hold: forget what was learnt from them.
        best_.reset();
        for (Species& s : species_) {
            s.best.reset();
            s.last_improved = generation_;
        }
    }
    bool improved = false;
    for (const NeatIndividual& x : population_) {
        if (!x.fitness) continue;
        if (!best_ || fitness_before(*x.fitness, *best_->fitness, settings_.minimize)) {
            best_ = x;
            improved = true;
        }
    }
    if (improved) last_improvement_ = generation_;
    speciate();
    speciated_ = true;
    return {};
}

void Neat::speciate() {
    for (Species& s : species_) s.members.clear();
    for (std::size_t i = 0; i < population_.size(); ++i) {
        bool placed = false;
        for (Species& s : species_)
            if (distance(population_[i].genome, s.representative, settings_) < settings_.threshold) {
                s.members.push_back(i);
                placed = true;
                break;
            }
        if (!placed) {
            species_.push_back(Species{std::nullopt, {i}, population_[i].genome, next_species_, generation_, generation_});
            ++next_species_;
        }
    }
    std::erase_if(species_, [](const Species& s) { return s.members.empty(); });
    for (Species& s : species_) {
        const Fitness* top = nullptr;
        for (std::size_t m : s.members) {
            const auto& f = population_[m].fitness;
            if (f && (!top || fitness_before(*f, *top, settings_.minimize))) top = &*f;
        }
        if (top && (!s.best || fitness_before(*top, *s.best, settings_.minimize))) {
            s.best = *top;
            s.last_improved = generation_;
        }
        s.representative = population_[s.members[rng_.below(s.members.size())]].genome;
    }
}

core::Ask<NeatIndividual> Neat::ask() {
    if (!asked_) {
        pending_.clear();
        if (reevaluate_) {
            for (std::size_t i = 0; i < population_.size(); ++i) pending_.push_back(i);
        } else {
            if (speciated_) breed();
            for (std::size_t i = 0; i < population_.size(); ++i)
                if (!population_[i].fitness) pending_.push_back(i);
        }
        asked_ = true;
    }
    return {population_, pending_};
}

void Neat::breed() {
    auto sc = scores();
    if (!sc) return;  // tell validated these same scores: not reached in a run
    const bool minimize = settings_.minimize;
    std::optional<std::size_t> top;
    for (std::size_t i = 0; i < population_.size(); ++i) {
        const auto& f = population_[i].fitness;
        if (f && (!top || fitness_before(*f, *population_[*top].fitness, minimize))) top = i;
    }
    const std::size_t count = species_.size();
    std::vector<bool> alive(count);
    std::vector<double> share(count, 0.0);
    for (std::size_t k = 0; k < count; ++k) {
        const Species& s = species_[k];
        alive[k] = (top && std::find(s.members.begin(), s.members.end(), *top) != s.members.end()) ||
                   generation_ - s.last_improved < settings_.stagnation;
        if (!alive[k]) continue;
        double sum = -0.0;
        for (std::size_t m : s.members) sum += (*sc)[m];
        share[k] = sum / static_cast<double>(s.members.size());
    }
    auto total = [&] {
        double sum = -0.0;
        for (double x : share) sum += x;
        return sum;
    };
    if (!(total() > 0.0))
        for (std::size_t k = 0; k < count; ++k) share[k] = alive[k] ? static_cast<double>(species_[k].members.size()) : 0.0;
    const std::uint64_t size = settings_.population_size;
    const std::vector<std::uint64_t> offspring = offspring_counts(share, size);
    std::vector<std::vector<std::size_t>> sorted(count);
    std::vector<std::size_t> pool(count);
    for (std::size_t k = 0; k < count; ++k) {
        sorted[k] = by_fitness(population_, species_[k].members, minimize);
        const std::size_t m = sorted[k].size();
        pool[k] = std::max<std::size_t>(1, std::min<std::size_t>(m, to_count(std::ceil(static_cast<double>(m) * settings_.survival))));
    }
    // The generation before last lends its genomes' storage to the next one: copying a
    // parent's genes into it reuses their capacity instead of allocating.
    std::vector<NeatIndividual>& next = spare_;
    std::size_t made = 0;
    auto newborn = [&]() -> NeatIndividual& {
        if (made == next.size()) next.emplace_back();
        NeatIndividual& x = next[made++];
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
        if (members.size() > settings_.elitism) {
            newborn() = population_[members[0]];
            ++added;
        }
        for (; added < c; ++added) {
            const std::size_t j = rng_.below(p);
            const NeatIndividual& first = population_[members[j]];
            NeatNetwork& child = newborn().genome;
            if (p == 1 || rng_.next_f64() < settings_.mutation_only) {
                child = first.genome;
            } else {
                const NeatIndividual* second = nullptr;
                if (count >= 2 && rng_.next_f64() < settings_.interspecies) {
                    std::size_t o = rng_.below(count - 1);
                    if (o >= k) ++o;
                    second = &population_[sorted[o][rng_.below(pool[o])]];
                } else {
                    std::size_t l = rng_.below(p - 1);
                    if (l >= j) ++l;
                    second = &population_[members[l]];
                }
                crossover(child, first, *second);
            }
            mutate(child);
        }
    }
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(made), next.end());
    population_.swap(next);
}

void Neat::crossover(NeatNetwork& child, const NeatIndividual& p1, const NeatIndividual& p2) {
    const bool second_leads = (p2.fitness && !p1.fitness) ||
                              (p1.fitness && p2.fitness && fitness_before(*p2.fitness, *p1.fitness, settings_.minimize));
    const NeatNetwork& primary = second_leads ? p2.genome : p1.genome;
    const NeatNetwork& secondary = second_leads ? p1.genome : p2.genome;
    child = primary;
    const auto& other = secondary.connections;
    std::size_t cursor = 0;
    for (ConnectionGene& g : child.connections) {
        while (cursor < other.size() && other[cursor].innovation < g.innovation) ++cursor;
        if (cursor == other.size() || other[cursor].innovation != g.innovation) continue;
        const ConnectionGene& o = other[cursor];
        if (rng_.next_f64() < 0.5) g.weight = o.weight;
        if (!(g.enabled && o.enabled)) g.enabled = rng_.next_f64() >= settings_.disable;
    }
}

void Neat::mutate(NeatNetwork& genome) {
    if (rng_.next_f64() < settings_.add_node) mutate_add_node(genome);
    if (rng_.next_f64() < settings_.add_connection) mutate_add_connection(genome);
    if (rng_.next_f64() < settings_.weight_rate) mutate_weights(genome);
}

void Neat::mutate_add_node(NeatNetwork& genome) {
    std::vector<std::size_t> enabled;
    for (std::size_t i = 0; i < genome.connections.size(); ++i)
        if (genome.connections[i].enabled) enabled.push_back(i);
    if (enabled.empty()) return;
    ConnectionGene& split = genome.connections[enabled[rng_.below(enabled.size())]];
    split.enabled = false;
    const std::uint32_t x = split.innovation, a = split.from, b = split.to;
    const double w = split.weight;
    // The k-th node made by splitting x: equal splits in different genomes share ids, and
    // a genome splitting x again (re-enabled by crossover) takes the next one.
    std::uint32_t id = 0;
    for (std::uint32_t k = 0;; ++k) {
        auto [it, added] = splits_.try_emplace({x, k}, next_node_);
        if (added) {
            QUORLANE_ENSURE(next_node_ != UINT32_MAX, "node ids ran out");
            ++next_node_;
        }
        if (!genome.has_node(it->second)) {
            id = it->second;
            break;
        }
    }
    genome.insert_node({id, NodeKind::Hidden, settings_.activation});
    const std::uint32_t in = innovation_of(a, id);
    const std::uint32_t out = innovation_of(id, b);
    genome.insert_connection({in, a, id, 1.0, true});
    genome.insert_connection({out, id, b, w, true});
}

void Neat::mutate_add_connection(NeatNetwork& genome) {
    const std::size_t n = genome.nodes.size();
    const std::size_t first_target = std::size_t{genome.inputs} + 1;
    QUORLANE_ENSURE(n > first_target, "a network without outputs");
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::uint32_t from = genome.nodes[rng_.below(n)].id;
        const std::uint32_t to = genome.nodes[first_target + rng_.below(n - first_target)].id;
        const bool present = std::any_of(genome.connections.begin(), genome.connections.end(),
                                         [&](const ConnectionGene& g) { return g.from == from && g.to == to; });
        if (present) continue;
        if (settings_.feed_forward && genome.reaches(to, from)) continue;
        const std::uint32_t innovation = innovation_of(from, to);
        genome.insert_connection({innovation, from, to, settings_.new_weight_deviation * rng_.standard_normal(), true});
        return;
    }
}

void Neat::mutate_weights(NeatNetwork& genome) {
    for (ConnectionGene& g : genome.connections) {
        const double v = rng_.next_f64();
        const double normal = rng_.standard_normal();
        g.weight = v < settings_.replace_probability ? normal * settings_.new_weight_deviation
                                                     : normal * settings_.perturb_deviation + g.weight;
    }
}

}  // namespace quorlane::neat
