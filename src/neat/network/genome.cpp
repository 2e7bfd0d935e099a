/*
 * Builds, extends, compares and flattens to bytes the genome of a NEAT network, and computes the
 * activation of a single node. Nodes are kept sorted by id and connections by innovation: the
 * builders push them in that order, the insert methods find the sorted place, and the node lookup
 * relies on it. Equality and hash_bytes read the same fields and both take a weight by its bit
 * pattern, so equal networks give equal bytes. A field added to one of the two has to be added to
 * the other.
 */
#include "neat/network/genome.hpp"

#include <algorithm>
#include <bit>
#include <unordered_set>
#include <utility>

#include "internal_failure.hpp"
#include "math/portable.hpp"

namespace quorlane::neat {

double activate(Activation activation, double x) {
    switch (activation) {
        case Activation::Identity: return x;
        case Activation::Tanh: return math::tanh(x);
        case Activation::Sigmoid: return 1.0 / (math::exp(-x) + 1.0);
        // 0 > x keeps a NaN sum NaN and -0.0 as -0.0.
        case Activation::Relu: return 0.0 > x ? 0.0 : x;
        // Steeper around zero than Sigmoid: the slope at x = 0 is 4.9 / 4 = 1.225 against 0.25,
        // while both give 0.5 there.
        case Activation::SteepSigmoid: return 1.0 / (math::exp(x * -4.9) + 1.0);
    }
    // Every enumerator returns above, so only a value outside the enum gets here. Without a
    // default case, a compiler can warn when a new enumerator has no branch.
    internal_failure("an activation without a function");
}

// Pushes ids in ascending order without gaps, so each node's position equals its id: 2 inputs and
// 1 output give inputs 0 and 1, bias 2 and output 3. Compilation looks at that position first,
// before it searches.
NeatNetwork NeatNetwork::create(std::uint32_t inputs, std::uint32_t outputs, Activation activation) {
    NeatNetwork net;
    net.inputs = inputs;
    net.outputs = outputs;
    net.nodes.reserve(std::size_t{inputs} + 1 + outputs);
    for (std::uint32_t i = 0; i < inputs; ++i) net.nodes.push_back({i, NodeKind::Input, Activation::Identity});
    net.nodes.push_back({inputs, NodeKind::Bias, Activation::Identity});
    for (std::uint32_t o = 0; o < outputs; ++o) net.nodes.push_back({inputs + 1 + o, NodeKind::Output, activation});
    return net;
}

NeatNetwork NeatNetwork::fully_connected(std::uint32_t inputs, std::uint32_t outputs, std::span<const double> weights) {
    // Widened before the addition: in 32 bits the largest input count plus one would wrap to 0.
    // The product with outputs also fits 64 bits.
    const std::uint64_t per_output = std::uint64_t{inputs} + 1;
    QUORLANE_ENSURE(weights.size() == per_output * outputs, "a weight for each input and the bias, for each output");
    NeatNetwork net = create(inputs, outputs, Activation::SteepSigmoid);
    net.connections.reserve(weights.size());
    for (std::uint32_t o = 0; o < outputs; ++o)
        for (std::uint32_t s = 0; s <= inputs; ++s) {
            // The gene's number is also the index of its weight. With 2 inputs and 2 outputs, o =
            // 1 and s = 2 give k = 1 * 3 + 2 = 5, the gene from bias 2 to output 4. As k grows by
            // one each time, the connections end up sorted by innovation without a search.
            const std::uint64_t k = o * per_output + s;
            net.connections.push_back({static_cast<std::uint32_t>(k), s, inputs + 1 + o, weights[k], true});
        }
    return net;
}

bool NeatNetwork::reaches(std::uint32_t from, std::uint32_t to) const {
    if (from == to) return true;
    // Edges sorted by source, so each visited node finds its successors by binary search.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    edges.reserve(connections.size());
    for (const ConnectionGene& g : connections) edges.emplace_back(g.from, g.to);
    std::sort(edges.begin(), edges.end());
    // A node is marked when it is pushed, not when it is popped, so it enters the stack at most
    // once and the walk ends even where genes form a cycle.
    std::unordered_set<std::uint32_t> visited{from};
    std::vector<std::uint32_t> stack{from};
    while (!stack.empty()) {
        const std::uint32_t at = stack.back();
        stack.pop_back();
        // Target 0 is the smallest possible, so the search lands on the first edge leaving `at`,
        // if there is one.
        auto it = std::lower_bound(edges.begin(), edges.end(), std::pair<std::uint32_t, std::uint32_t>{at, 0});
        for (; it != edges.end() && it->first == at; ++it) {
            if (it->second == to) return true;
            if (visited.insert(it->second).second) stack.push_back(it->second);
        }
    }
    return false;
}

bool NeatNetwork::has_node(std::uint32_t id) const {
    auto it = std::lower_bound(nodes.begin(), nodes.end(), id, [](const NodeGene& n, std::uint32_t v) { return n.id < v; });
    return it != nodes.end() && it->id == id;
}

void NeatNetwork::insert_connection(const ConnectionGene& gene) {
    auto it = std::lower_bound(connections.begin(), connections.end(), gene.innovation,
                               [](const ConnectionGene& g, std::uint32_t v) { return g.innovation < v; });
    connections.insert(it, gene);
}

// An id already present is not replaced: both nodes would stay, and compiling the network then
// fails on the repeated id.
void NeatNetwork::insert_node(const NodeGene& node) {
    auto it = std::lower_bound(nodes.begin(), nodes.end(), node.id, [](const NodeGene& n, std::uint32_t v) { return n.id < v; });
    nodes.insert(it, node);
}

// Comparing the weights with == would make 0.0 and -0.0 equal although their hash bytes differ.
bool connection_genes_eq(const ConnectionGene& a, const ConnectionGene& b) {
    return a.innovation == b.innovation && a.from == b.from && a.to == b.to &&
           std::bit_cast<std::uint64_t>(a.weight) == std::bit_cast<std::uint64_t>(b.weight) && a.enabled == b.enabled;
}

namespace {

// Shifts out the lowest byte first, whatever the byte order of the machine: 258 as a 32-bit value
// becomes 2, 1, 0, 0. T sets the number of bytes written, so callers name it explicitly.
template <class T>
void put(std::vector<std::byte>& out, T value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (std::size_t k = 0; k < sizeof(T); ++k) out.push_back(static_cast<std::byte>(v >> (8 * k)));
}

}  // namespace

std::vector<std::byte> hash_bytes(const NeatNetwork& network) {
    std::vector<std::byte> out;
    // The exact final size: 24 for the two 4-byte and two 8-byte counts, 20 = 4 + 8 + 8 per node,
    // 21 = 3 * 4 + 8 + 1 per connection.
    out.reserve(24 + 20 * network.nodes.size() + 21 * network.connections.size());
    put<std::uint32_t>(out, network.inputs);
    put<std::uint32_t>(out, network.outputs);
    put<std::uint64_t>(out, network.nodes.size());
    for (const NodeGene& n : network.nodes) {
        put<std::uint32_t>(out, n.id);
        put<std::uint64_t>(out, static_cast<std::uint64_t>(n.kind));
        put<std::uint64_t>(out, static_cast<std::uint64_t>(n.activation));
    }
    put<std::uint64_t>(out, network.connections.size());
    for (const ConnectionGene& c : network.connections) {
        put<std::uint32_t>(out, c.innovation);
        put<std::uint32_t>(out, c.from);
        put<std::uint32_t>(out, c.to);
        put<std::uint64_t>(out, std::bit_cast<std::uint64_t>(c.weight));
        put<std::uint8_t>(out, c.enabled ? 1 : 0);
    }
    return out;
}

bool operator==(const NeatNetwork& a, const NeatNetwork& b) {
    if (a.inputs != b.inputs || a.outputs != b.outputs) return false;
    // Equal sizes are settled first, since the loops below index both networks with one counter.
    if (a.nodes.size() != b.nodes.size() || a.connections.size() != b.connections.size()) return false;
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const NodeGene &x = a.nodes[i], &y = b.nodes[i];
        if (x.id != y.id || x.activation != y.activation || x.kind != y.kind) return false;
    }
    for (std::size_t i = 0; i < a.connections.size(); ++i)
        if (!connection_genes_eq(a.connections[i], b.connections[i])) return false;
    return true;
}

}  // namespace quorlane::neat
