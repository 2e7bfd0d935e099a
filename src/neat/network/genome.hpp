#pragma once
// Folder neat/network/ (layer 3): the NEAT network genome, gene by gene. Connection genes carry
// the innovation number that names their (from, to) pair for a whole run, which is what
// lets crossover and the compatibility distance line two genomes up.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "neat/network/activation.hpp"

namespace quorlane::neat {

enum class NodeKind : std::uint8_t { Input, Bias, Output, Hidden };

struct NodeGene {
    std::uint32_t id = 0;
    NodeKind kind = NodeKind::Input;
    Activation activation = Activation::Identity;
};

struct ConnectionGene {
    std::uint32_t innovation = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    double weight = 0;
    bool enabled = true;
};

// The activation of a node's weighted input sum, by the portable routines so that every
// platform gives the same outputs.
double activate(Activation activation, double x);

// Ids 0..inputs-1 are the inputs, `inputs` the bias, the next `outputs` ids the outputs,
// then hidden nodes in order of creation. Nodes stay sorted by id, connections by
// innovation; every gene's endpoints name nodes of the same network.
struct NeatNetwork {
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::vector<NodeGene> nodes;
    std::vector<ConnectionGene> connections;

    // The inputs, the bias and the outputs (with `activation`), no connections.
    static NeatNetwork create(std::uint32_t inputs, std::uint32_t outputs, Activation activation);
    // Every input and the bias wired to every output, output by output; the gene of
    // output o and source s is number o × (inputs + 1) + s with that weight. The outputs
    // use the steepened sigmoid. A weight count other than outputs × (inputs + 1) is the
    // caller's fault.
    static NeatNetwork fully_connected(std::uint32_t inputs, std::uint32_t outputs, std::span<const double> weights);

    // True for equal ids, or when a chain of genes, enabled or not, leads from `from` to
    // `to`. Walks with its own stack: a chain may be as long as the genome.
    bool reaches(std::uint32_t from, std::uint32_t to) const;
    bool has_node(std::uint32_t id) const;
    // Inserts at the sorted place: before the first gene with a number not smaller.
    void insert_connection(const ConnectionGene& gene);
    void insert_node(const NodeGene& node);

    // The evaluation cache's key equality: weights compare by bit pattern, so 0.0 and
    // -0.0 differ and a NaN equals a NaN of the same pattern.
    friend bool operator==(const NeatNetwork& a, const NeatNetwork& b);
};

bool connection_genes_eq(const ConnectionGene& a, const ConnectionGene& b);

// The bytes the Python hash digests, integers little-endian: inputs and outputs (4 bytes
// each); the node count (8), then per node id (4), kind (8), activation (8); the
// connection count (8), then per gene innovation, from, to (4 each), the weight's bit
// pattern (8) and enabled (1). The same on every platform.
std::vector<std::byte> hash_bytes(const NeatNetwork& network);

}  // namespace quorlane::neat
