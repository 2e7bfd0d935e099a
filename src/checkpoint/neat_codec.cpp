#include "checkpoint/neat_codec.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "neat/network/evaluators.hpp"

namespace quorlane::checkpoint {

namespace {

using Register = std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>;

Decoded<std::uint32_t> take_u32_of_neat(PayloadReader& in) {
    auto v = in.take_varint(Width::U32);
    if (!v) return reject(v.error());
    return static_cast<std::uint32_t>(*v);
}

// A variant index below `count`, else RecordRejected.
Decoded<std::uint32_t> take_index_of_neat(PayloadReader& in, std::uint32_t count) {
    auto v = in.take_variant();
    if (!v) return reject(v.error());
    if (*v >= count) return reject();
    return *v;
}

void put_register(PayloadWriter& out, const Register& entries) {
    out.put_seq(entries.size());
    for (const auto& [key, value] : entries) {
        out.put_varint(key.first);
        out.put_varint(key.second);
        out.put_varint(value);
    }
}

// Entries in any order; a key given twice keeps its last value.
DecodeStatus take_register(PayloadReader& in, Register& entries) {
    auto count = in.take_seq();
    if (!count) return reject(count.error());
    for (std::uint64_t i = 0; i < *count; ++i) {
        QUORLANE_TAKE(from, take_u32_of_neat(in));
        QUORLANE_TAKE(to, take_u32_of_neat(in));
        QUORLANE_TAKE(value, take_u32_of_neat(in));
        entries.insert_or_assign({*from, *to}, *value);
    }
    return {};
}

Decoded<neat::NodeGene> take_node_gene(PayloadReader& in) {
    QUORLANE_TAKE(id, take_u32_of_neat(in));
    QUORLANE_TAKE(kind, take_index_of_neat(in, 4));
    QUORLANE_TAKE(activation, take_index_of_neat(in, 5));
    return neat::NodeGene{*id, static_cast<neat::NodeKind>(*kind), static_cast<neat::Activation>(*activation)};
}

Decoded<neat::ConnectionGene> take_connection_gene(PayloadReader& in) {
    QUORLANE_TAKE(innovation, take_u32_of_neat(in));
    QUORLANE_TAKE(from, take_u32_of_neat(in));
    QUORLANE_TAKE(to, take_u32_of_neat(in));
    QUORLANE_TAKE(weight, in.take_f64());
    QUORLANE_TAKE(enabled, in.take_bool());
    return neat::ConnectionGene{*innovation, *from, *to, *weight, *enabled};
}

void put_species(PayloadWriter& out, const neat::Species& s) {
    out.put_varint(s.id);
    out.put_seq(s.members.size());
    for (std::size_t m : s.members) out.put_varint(m);
    Record<neat::NeatNetwork>::put(out, s.representative);
    put_option(out, s.best);
    out.put_varint(s.last_improved);
    out.put_varint(s.created);
}

Decoded<neat::Species> take_species(PayloadReader& in) {
    neat::Species s;
    QUORLANE_TAKE(id, in.take_varint(Width::U64));
    s.id = *id;
    std::vector<std::uint64_t> members;
    if (auto ok = take_counts(in, members); !ok) return reject(ok.error());
    s.members.assign(members.begin(), members.end());
    QUORLANE_TAKE(representative, Record<neat::NeatNetwork>::take(in));
    s.representative = std::move(*representative);
    QUORLANE_TAKE(best, take_option<Fitness>(in));
    s.best = *best;
    QUORLANE_TAKE(last_improved, in.take_varint(Width::U64));
    QUORLANE_TAKE(created, in.take_varint(Width::U64));
    s.last_improved = *last_improved;
    s.created = *created;
    return s;
}

// A genome as the algorithm makes them: the state's inputs, bias and outputs at the
// first ids with their kinds, hidden nodes after them with ascending ids below
// `next_node`; genes in ascending innovation below `next_innovation`, from existing
// nodes into outputs or hidden nodes; acyclic when the run is feed-forward.
bool genome_fits_neat(const neat::NeatNetwork& g, const neat::Neat& a) {
    const neat::NeatSettings& s = a.settings();
    if (g.inputs != s.inputs || g.outputs != s.outputs) return false;
    const std::uint64_t fixed = s.inputs + 1 + s.outputs;
    if (g.nodes.size() < fixed) return false;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const neat::NodeGene& n = g.nodes[i];
        const neat::NodeKind kind = i < s.inputs    ? neat::NodeKind::Input
                                    : i == s.inputs ? neat::NodeKind::Bias
                                    : i < fixed     ? neat::NodeKind::Output
                                                    : neat::NodeKind::Hidden;
        if (n.kind != kind || n.id >= a.next_node()) return false;
        if (i < fixed ? n.id != i : n.id <= g.nodes[i - 1].id) return false;
    }
    auto target = [&](std::uint32_t id) -> const neat::NodeGene* {
        auto it = std::lower_bound(g.nodes.begin(), g.nodes.end(), id,
                                   [](const neat::NodeGene& n, std::uint32_t v) { return n.id < v; });
        return it != g.nodes.end() && it->id == id ? &*it : nullptr;
    };
    for (std::size_t i = 0; i < g.connections.size(); ++i) {
        const neat::ConnectionGene& c = g.connections[i];
        if (c.innovation >= a.next_innovation()) return false;
        if (i > 0 && c.innovation <= g.connections[i - 1].innovation) return false;
        const neat::NodeGene* to = target(c.to);
        if (target(c.from) == nullptr || to == nullptr) return false;
        if (to->kind == neat::NodeKind::Input || to->kind == neat::NodeKind::Bias) return false;
    }
    return !s.feed_forward || neat::FeedForward::compile(g).has_value();
}

}  // namespace

void Record<neat::NeatNetwork>::put(PayloadWriter& out, const neat::NeatNetwork& g) {
    out.put_varint(g.inputs);
    out.put_varint(g.outputs);
    out.put_seq(g.nodes.size());
    for (const neat::NodeGene& n : g.nodes) {
        out.put_varint(n.id);
        out.put_variant(static_cast<std::uint32_t>(n.kind));
        out.put_variant(static_cast<std::uint32_t>(n.activation));
    }
    out.put_seq(g.connections.size());
    for (const neat::ConnectionGene& c : g.connections) {
        out.put_varint(c.innovation);
        out.put_varint(c.from);
        out.put_varint(c.to);
        out.put_f64(c.weight);
        out.put_bool(c.enabled);
    }
}

Decoded<neat::NeatNetwork> Record<neat::NeatNetwork>::take(PayloadReader& in) {
    neat::NeatNetwork g;
    QUORLANE_TAKE(inputs, take_u32_of_neat(in));
    QUORLANE_TAKE(outputs, take_u32_of_neat(in));
    g.inputs = *inputs;
    g.outputs = *outputs;
    if (auto ok = in.take_seq_into(g.nodes, take_node_gene); !ok) return reject(ok.error());
    if (auto ok = in.take_seq_into(g.connections, take_connection_gene); !ok) return reject(ok.error());
    return g;
}

void Codec<neat::Neat>::encode(PayloadWriter& out, const A& a) {
    using Individual = A::Individual;
    const neat::NeatSettings& s = a.settings_;
    out.put_varint(s.inputs);
    out.put_varint(s.outputs);
    out.put_varint(s.population_size);
    put_objective(out, s.minimize);
    for (double x : {s.c_excess, s.c_disjoint, s.c_weight, s.threshold, s.weight_rate, s.replace_probability,
                     s.perturb_deviation, s.new_weight_deviation, s.add_node, s.add_connection, s.mutation_only,
                     s.interspecies, s.disable})
        out.put_f64(x);
    out.put_varint(s.elitism);
    out.put_f64(s.survival);
    out.put_varint(s.stagnation);
    out.put_variant(static_cast<std::uint32_t>(s.activation));
    out.put_bool(s.feed_forward);
    out.put_variant(s.unconnected ? 1 : 0);
    out.put_variant(s.raw_sharing ? 1 : 0);
    out.put_varint(a.seed_);
    Record<StreamRng>::put(out, a.rng_);
    put_register(out, a.innovations_);
    put_register(out, a.splits_);
    out.put_varint(a.next_innovation_);
    out.put_varint(a.next_node_);
    put_seq<Individual>(out, a.population_);
    out.put_seq(a.species_.size());
    for (const neat::Species& species : a.species_) put_species(out, species);
    out.put_varint(a.next_species_);
    put_counts(out, a.pending_);
    out.put_bool(a.speciated_);
    out.put_bool(a.asked_);
    out.put_bool(a.reevaluate_);
    out.put_varint(a.generation_);
    out.put_varint(a.evaluations_);
    put_option(out, a.best_);
    out.put_varint(a.last_improvement_);
}

auto Codec<neat::Neat>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = A::Individual;
    neat::NeatSettings s;
    QUORLANE_TAKE(inputs, take_u32_of_neat(in));
    QUORLANE_TAKE(outputs, take_u32_of_neat(in));
    QUORLANE_TAKE(population_size, in.take_varint(Width::U64));
    QUORLANE_TAKE(minimize, take_objective(in));
    s.inputs = *inputs;
    s.outputs = *outputs;
    s.population_size = *population_size;
    s.minimize = *minimize;
    for (double* x : {&s.c_excess, &s.c_disjoint, &s.c_weight, &s.threshold, &s.weight_rate, &s.replace_probability,
                      &s.perturb_deviation, &s.new_weight_deviation, &s.add_node, &s.add_connection,
                      &s.mutation_only, &s.interspecies, &s.disable}) {
        QUORLANE_TAKE(value, in.take_f64());
        *x = *value;
    }
    QUORLANE_TAKE(elitism, in.take_varint(Width::U64));
    QUORLANE_TAKE(survival, in.take_f64());
    QUORLANE_TAKE(stagnation, in.take_varint(Width::U64));
    QUORLANE_TAKE(activation, take_index_of_neat(in, 5));
    QUORLANE_TAKE(feed_forward, in.take_bool());
    QUORLANE_TAKE(unconnected, take_choice(in));
    QUORLANE_TAKE(raw_sharing, take_choice(in));
    QUORLANE_TAKE(seed, in.take_varint(Width::U64));
    s.elitism = *elitism;
    s.survival = *survival;
    s.stagnation = *stagnation;
    s.activation = static_cast<neat::Activation>(*activation);
    s.feed_forward = *feed_forward;
    s.unconnected = *unconnected;
    s.raw_sharing = *raw_sharing;
    s.seed = *seed;
    QUORLANE_TAKE(rng, Record<StreamRng>::take(in));
    A a(s, *seed);
    a.rng_ = std::move(*rng);
    if (auto ok = take_register(in, a.innovations_); !ok) return reject(ok.error());
    if (auto ok = take_register(in, a.splits_); !ok) return reject(ok.error());
    QUORLANE_TAKE(next_innovation, take_u32_of_neat(in));
    QUORLANE_TAKE(next_node, take_u32_of_neat(in));
    a.next_innovation_ = *next_innovation;
    a.next_node_ = *next_node;
    if (auto ok = take_seq(in, a.population_); !ok) return reject(ok.error());
    if (auto ok = in.take_seq_into(a.species_, take_species); !ok) return reject(ok.error());
    QUORLANE_TAKE(next_species, in.take_varint(Width::U64));
    a.next_species_ = *next_species;
    if (auto ok = take_counts(in, a.pending_); !ok) return reject(ok.error());
    QUORLANE_TAKE(started, in.take_bool());
    QUORLANE_TAKE(asked, in.take_bool());
    QUORLANE_TAKE(reevaluate, in.take_bool());
    QUORLANE_TAKE(generation, in.take_varint(Width::U64));
    QUORLANE_TAKE(evaluations, in.take_varint(Width::U64));
    QUORLANE_TAKE(best, take_option<Individual>(in));
    QUORLANE_TAKE(best_generation, in.take_varint(Width::U64));
    a.speciated_ = *started;
    a.asked_ = *asked;
    a.reevaluate_ = *reevaluate;
    a.generation_ = *generation;
    a.evaluations_ = *evaluations;
    a.best_ = std::move(*best);
    a.last_improvement_ = *best_generation;
    return a;
}

bool Codec<neat::Neat>::validate(const A& a) {
    if (!neat::check_settings(a.settings_)) return false;
    const std::size_t size = a.population_.size();
    // The counters stay ahead of every number handed out.
    for (const auto& [key, value] : a.innovations_)
        if (value >= a.next_innovation_) return false;
    for (const auto& [key, value] : a.splits_)
        if (value >= a.next_node_) return false;
    for (const auto& member : a.population_)
        if (!genome_fits_neat(member.genome, a)) return false;
    // The best is compared by its fitness, and a run that has told has one.
    if (a.best_ && (!a.best_->fitness || !genome_fits_neat(a.best_->genome, a))) return false;
    if (a.speciated_ && !a.best_) return false;
    if (a.last_improvement_ > a.generation_) return false;
    for (std::uint64_t p : a.pending_)
        if (p >= size) return false;

    // Before the first tell there are no species; after it, they are numbered apart and
    // none is empty, and between generations their members partition the population.
    if (!a.speciated_ && !a.species_.empty()) return false;
    if (size == 0) return false;
    std::vector<std::uint64_t> ids;
    std::vector<bool> placed(a.asked_ ? 0 : size, false);
    std::size_t placed_count = 0;
    for (const neat::Species& s : a.species_) {
        if (s.id >= a.next_species_ || s.members.empty()) return false;
        if (s.last_improved > a.generation_ || s.created > a.generation_) return false;
        if (!genome_fits_neat(s.representative, a)) return false;
        ids.push_back(s.id);
        if (a.asked_) continue;
        for (std::size_t m : s.members) {
            if (m >= size || placed[m]) return false;
            placed[m] = true;
            ++placed_count;
        }
    }
    if (a.speciated_ && !a.asked_ && placed_count != size) return false;
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

}  // namespace quorlane::checkpoint
