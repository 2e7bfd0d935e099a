/*
 * Saves a NEAT run, restores it and checks the restored run. Genomes and registers go through
 * their own put and take, which carry no field names, so each pair must keep the same field order.
 * Reading refuses only what a single value can show, such as an enum index out of range. The rules
 * that tie values together, between genes, counters, species and population, are tested by
 * validate on the built algorithm, so it belongs after decode and before the run continues.
 */
#include "checkpoint/neat_codec.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "neat/network/evaluators.hpp"

namespace quorlane::checkpoint {

namespace {

Decoded<std::uint32_t> take_u32_of_neat(PayloadReader& in) {
    auto v = in.take_varint(Width::U32);
    if (!v) return reject(v.error());
    return static_cast<std::uint32_t>(*v);
}

// A variant index below `count`, else RecordRejected.
Decoded<std::uint32_t> take_index_of_neat(PayloadReader& in, std::uint32_t count) {
    auto v = in.take_variant();
    if (!v) return reject(v.error());
    // An index equal to the count is already too large: with a count of 4, 3 passes and 4 is
    // refused.
    if (*v >= count) return reject();
    return *v;
}

// The limits 4 and 5 are what keep the two enum casts in range. An enumerator with a value at or
// above its limit would be written by put but refused here, so the limits must grow with the
// enums.
Decoded<neat::NodeGene> take_node_gene(PayloadReader& in) {
    QUORLANE_TAKE(id, take_u32_of_neat(in));
    QUORLANE_TAKE(kind, take_index_of_neat(in, 4));
    QUORLANE_TAKE(activation, take_index_of_neat(in, 5));
    return neat::NodeGene{*id, static_cast<neat::NodeKind>(*kind), static_cast<neat::Activation>(*activation)};
}

// The end points are taken as plain numbers, since the genome's nodes are not at hand;
// genome_fits_neat later checks that they exist.
Decoded<neat::ConnectionGene> take_connection_gene(PayloadReader& in) {
    QUORLANE_TAKE(innovation, take_u32_of_neat(in));
    QUORLANE_TAKE(from, take_u32_of_neat(in));
    QUORLANE_TAKE(to, take_u32_of_neat(in));
    QUORLANE_TAKE(weight, in.take_f64());
    QUORLANE_TAKE(enabled, in.take_bool());
    return neat::ConnectionGene{*innovation, *from, *to, *weight, *enabled};
}

// A genome as the algorithm makes them: the state's inputs, bias and outputs at the
// first ids with their kinds, hidden nodes after them with ascending ids below
// `next_node`; genes in ascending innovation below `next_innovation`, from existing
// nodes into outputs or hidden nodes; acyclic when the run is feed-forward.
bool genome_fits_neat(const neat::NeatNetwork& g, const neat::Neat& a) {
    const neat::NeatSettings& s = a.settings();
    if (g.inputs != s.inputs || g.outputs != s.outputs) return false;
    // The bias adds the 1. With 2 inputs and 1 output this is 4: ids 0 and 1 are inputs, 2 is the
    // bias, 3 is the output, and hidden nodes start at position 4.
    const std::uint64_t fixed = s.inputs + 1 + s.outputs;
    if (g.nodes.size() < fixed) return false;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const neat::NodeGene& n = g.nodes[i];
        const neat::NodeKind kind = i < s.inputs    ? neat::NodeKind::Input
                                    : i == s.inputs ? neat::NodeKind::Bias
                                    : i < fixed     ? neat::NodeKind::Output
                                                    : neat::NodeKind::Hidden;
        if (n.kind != kind || n.id >= a.next_node()) return false;
        // Fixed nodes have their position as id. The first hidden node is compared with the last
        // output, so hidden ids start at `fixed` or above; gaps between them are allowed, repeats
        // are not.
        if (i < fixed ? n.id != i : n.id <= g.nodes[i - 1].id) return false;
    }
    // Finds a node by binary search, which is valid only because the loop above has shown the ids
    // to be strictly ascending. Gives null for an id no node has.
    auto target = [&](std::uint32_t id) -> const neat::NodeGene* {
        auto it = std::lower_bound(g.nodes.begin(), g.nodes.end(), id,
                                   [](const neat::NodeGene& n, std::uint32_t v) { return n.id < v; });
        return it != g.nodes.end() && it->id == id ? &*it : nullptr;
    };
    for (std::size_t i = 0; i < g.connections.size(); ++i) {
        const neat::ConnectionGene& c = g.connections[i];
        if (c.innovation >= a.next_innovation()) return false;
        // The strict comparison also refuses an innovation number that appears twice in one
        // genome.
        if (i > 0 && c.innovation <= g.connections[i - 1].innovation) return false;
        const neat::NodeGene* to = target(c.to);
        if (target(c.from) == nullptr || to == nullptr) return false;
        if (to->kind == neat::NodeKind::Input || to->kind == neat::NodeKind::Bias) return false;
    }
    // Compiling is used purely as a test and its result is dropped. It comes last, so the compiler
    // is given a genome whose node order and end points already hold.
    return !s.feed_forward || neat::FeedForward::compile(g).has_value();
}

}  // namespace

void Record<neat::NeatNetwork>::put(PayloadWriter& out, const neat::NeatNetwork& g) {
    out.put_varint(g.inputs);
    out.put_varint(g.outputs);
    out.put_seq(g.nodes.size());
    for (const neat::NodeGene& n : g.nodes) {
        out.put_varint(n.id);
        // Kind and activation go out as their enum values, so renumbering either enum changes the
        // meaning of genomes already saved.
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

void Record<neat::Register>::put(PayloadWriter& out, const neat::Register& entries) {
    out.put_seq(entries.size());
    for (const auto& [key, value] : entries) {
        out.put_varint(key.first);
        out.put_varint(key.second);
        out.put_varint(value);
    }
}

Decoded<neat::Register> Record<neat::Register>::take(PayloadReader& in) {
    neat::Register entries;
    auto count = in.take_seq();
    if (!count) return reject(count.error());
    for (std::uint64_t i = 0; i < *count; ++i) {
        QUORLANE_TAKE(from, take_u32_of_neat(in));
        QUORLANE_TAKE(to, take_u32_of_neat(in));
        QUORLANE_TAKE(value, take_u32_of_neat(in));
        // Triples (1, 4, 7) and then (1, 4, 9) leave one entry with 9, so the register can end up
        // with fewer entries than the count read.
        entries.insert_or_assign({*from, *to}, *value);
    }
    return entries;
}

void Codec<neat::Neat>::encode(PayloadWriter& out, const A& a) { write_fields(out, a.state()); }

auto Codec<neat::Neat>::decode(PayloadReader& in) -> Decoded<A> {
    neat::NeatState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    // The settings hold the seed the run was made with.
    s.settings.seed = s.seed;
    // The seed has to be copied before this line, because the state is moved from here.
    return A::from_state(std::move(s));
}

bool Codec<neat::Neat>::validate(const A& a) {
    // Settings come first because the genome checks below take their input and output counts from
    // them.
    if (!neat::check_settings(a.state().settings)) return false;
    const std::size_t size = a.state().population.size();
    // The counters stay ahead of every number handed out.
    for (const auto& [key, value] : a.state().innovations)
        if (value >= a.state().next_innovation) return false;
    // Split numbers are held to the node counter, not the innovation counter, as they share the
    // range of node ids.
    for (const auto& [key, value] : a.state().splits)
        if (value >= a.state().next_node) return false;
    for (const auto& member : a.state().population)
        if (!genome_fits_neat(member.genome, a)) return false;
    // The best is compared by its fitness, and a run that has told has one.
    if (a.state().best && (!a.state().best->fitness || !genome_fits_neat(a.state().best->genome, a))) return false;
    // This holds one way only: a best member without species is accepted.
    if (a.state().speciated && !a.state().best) return false;
    if (a.state().last_improvement > a.state().generation) return false;
    for (std::uint64_t p : a.state().pending)
        if (p >= size) return false;

    // Before the first tell there are no species; after it, they are numbered apart and
    // none is empty, and between generations their members partition the population.
    if (!a.state().speciated && !a.state().species.empty()) return false;
    if (size == 0) return false;
    std::vector<std::uint64_t> ids;
    // Marks the members already claimed by a species. While an ask is open it stays empty, because
    // memberships are not matched against the population then.
    std::vector<bool> placed(a.state().asked ? 0 : size, false);
    std::size_t placed_count = 0;
    for (const neat::Species& s : a.state().species) {
        if (s.id >= a.state().next_species || s.members.empty()) return false;
        if (s.last_improved > a.state().generation || s.created > a.state().generation) return false;
        if (!genome_fits_neat(s.representative, a)) return false;
        ids.push_back(s.id);
        // Must come before the member loop, since `placed` has no elements to index while an ask
        // is open.
        if (a.state().asked) continue;
        for (std::size_t m : s.members) {
            // The range test has to run first, as it guards the lookup in `placed`.
            if (m >= size || placed[m]) return false;
            placed[m] = true;
            ++placed_count;
        }
    }
    // No member was counted twice, so equal counts mean each has exactly one species. With 5
    // members and species {0, 2} and {1, 3} the count is 4, and member 4 is left out.
    if (a.state().speciated && !a.state().asked && placed_count != size) return false;
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal ids side by side: 3, 1, 3 becomes 1, 3, 3, and the run is refused.
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

}  // namespace quorlane::checkpoint
