#include "neat/network/evaluators.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "internal_failure.hpp"

namespace quorlane::neat {

namespace {

// No default values: compilation keeps arrays of them uninitialised until filled.
struct Edge {
    std::uint32_t from;
    std::uint32_t to;
    double weight;
};

// Working memory of one compilation: on the stack for the networks NEAT usually makes
// (a network is compiled once per genome evaluated, often from a Python fitness), on
// the heap beyond.
template <class T, std::size_t N>
class ScratchArray {
public:
    std::span<T> take(std::size_t count) {
        if (count <= N) return {local_.data(), count};
        heap_.resize(count);
        return heap_;
    }

private:
    std::array<T, N> local_;
    std::vector<T> heap_;
};

// What both compilations share: positions of the enabled edges, of the bias and of the
// outputs, each lookup by the id's own position or a binary search over the sorted ids.
struct Layout {
    ScratchArray<Edge, 64> edge_memory;
    ScratchArray<std::uint32_t, 16> output_memory;
    ScratchArray<std::uint32_t, 512> buffer_memory;  // the grouping and ordering
    std::span<Edge> edges;
    std::uint32_t bias = 0;
    std::span<std::uint32_t> outputs;
};

// Where a program reads its inputs and bias and finds its outputs.
void place_ends(CompiledProgram& program, const NeatNetwork& net, const Layout& made) {
    program.output_positions.assign(made.outputs.begin(), made.outputs.end());
    program.inputs = net.inputs;
    program.bias_position = made.bias;
}

Error no_node(std::uint32_t id) { return Error::invalid_genome(fmt::format("the network has no node {}", id)); }

// Fills `out` from its own working memory, or fails.
Status layout(const NeatNetwork& net, Layout& out) {
    const auto& nodes = net.nodes;
    // Evaluation finds nodes by binary search and places the inputs at the first
    // positions: both need ids that ascend, and every id below `inputs` present.
    for (std::size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].id <= nodes[i - 1].id)
            return fail(Error::invalid_genome(
                fmt::format("the node ids must ascend without repeats: {} after {}", nodes[i].id, nodes[i - 1].id)));
    for (std::uint32_t i = 0; i < net.inputs; ++i)
        if (i >= nodes.size() || nodes[i].id != i) return fail(no_node(i));
    auto find = [&](std::uint32_t id) -> std::optional<std::uint32_t> {
        // Ids ascend without repeats: an id found at its own position is there. So are the
        // inputs, the bias and the outputs of every network NEAT makes.
        if (id < nodes.size() && nodes[id].id == id) return id;
        auto it = std::lower_bound(nodes.begin(), nodes.end(), id, [](const NodeGene& n, std::uint32_t v) { return n.id < v; });
        if (it == nodes.end() || it->id != id) return std::nullopt;
        return static_cast<std::uint32_t>(it - nodes.begin());
    };
    std::span<Edge> room = out.edge_memory.take(net.connections.size());
    std::size_t edges = 0;
    for (const ConnectionGene& g : net.connections) {
        if (!g.enabled) continue;
        auto from = find(g.from);
        if (!from) return fail(no_node(g.from));
        auto to = find(g.to);
        if (!to) return fail(no_node(g.to));
        room[edges++] = {*from, *to, g.weight};
    }
    out.edges = room.first(edges);
    auto bias = find(net.inputs);
    if (!bias) return fail(no_node(net.inputs));
    out.bias = *bias;
    out.outputs = out.output_memory.take(net.outputs);
    for (std::uint64_t o = 0; o < net.outputs; ++o) {
        const std::uint64_t id = std::uint64_t{net.inputs} + 1 + o;
        auto at = id <= UINT32_MAX ? find(static_cast<std::uint32_t>(id)) : std::nullopt;
        if (!at) return fail(Error::invalid_genome(fmt::format("the network has no node {}", id)));
        out.outputs[o] = *at;
    }
    return {};
}

bool has_step(NodeKind kind) { return kind == NodeKind::Output || kind == NodeKind::Hidden; }

// The edges grouped by one end (their target, or their source), each group in edge
// order: group p is entries[first[p]] to entries[first[p + 1]], indices into edges.
// Both arrays live in a caller's scratch buffer, so compiling allocates little.
struct Grouped {
    std::span<const std::uint32_t> first;
    std::span<const std::uint32_t> entries;
};

// The scratch values group_edges takes.
std::size_t grouped_size(std::size_t nodes, std::size_t edges) { return 2 * nodes + 1 + edges; }

// Takes grouped_size(nodes, edges) values from the front of `scratch` and moves it past them.
template <class End>
Grouped group_edges(std::span<const Edge> edges, std::size_t nodes, End end, std::span<std::uint32_t>& scratch) {
    std::span<std::uint32_t> first = scratch.first(nodes + 1);
    std::span<std::uint32_t> next = scratch.subspan(nodes + 1, nodes);
    std::span<std::uint32_t> entries = scratch.subspan(2 * nodes + 1, edges.size());
    scratch = scratch.subspan(grouped_size(nodes, edges.size()));
    std::fill(first.begin(), first.end(), 0u);
    for (const Edge& e : edges) ++first[end(e) + 1];
    for (std::size_t p = 0; p < nodes; ++p) first[p + 1] += first[p];
    std::copy(first.begin(), first.end() - 1, next.begin());
    for (std::uint32_t k = 0; k < edges.size(); ++k) entries[next[end(edges[k])]++] = k;
    return {first, entries};
}

// The edges into `node`, in edge order, appended to incoming, and the node's step.
void add_step(std::vector<Step>& steps, std::vector<Incoming>& incoming, std::span<const Edge> edges,
              const Grouped& into, std::uint32_t node, Activation activation) {
    const auto first = static_cast<std::uint32_t>(incoming.size());
    for (std::uint32_t k = into.first[node]; k < into.first[node + 1]; ++k) {
        const Edge& e = edges[into.entries[k]];
        incoming.push_back({e.from, e.weight});
    }
    steps.push_back({node, first, static_cast<std::uint32_t>(incoming.size()), activation});
}

double weighted_sum(const std::vector<Incoming>& incoming, const Step& step, const NodeValues& values) {
    double s = 0.0;
    for (std::uint32_t k = step.first; k < step.end; ++k) s = s + incoming[k].weight * values[incoming[k].source];
    return s;
}

void check_sizes(std::span<const double> input, std::uint32_t inputs, std::span<double> output, std::size_t outputs) {
    QUORLANE_ENSURE(input.size() == inputs, "an input value per input");
    QUORLANE_ENSURE(output.size() == outputs, "an output value per output");
}

}  // namespace

NodeValues::NodeValues(std::size_t count) : size_(count) {
    if (count > inline_capacity) {
        large_.assign(count, 0.0);
        data_ = large_.data();
    } else {
        std::fill_n(small_.data(), count, 0.0);
    }
}

NodeValues::NodeValues(const NodeValues& other) : size_(other.size_) {
    if (size_ > inline_capacity) {
        large_ = other.large_;
        data_ = large_.data();
    } else {
        std::copy_n(other.small_.data(), size_, small_.data());
    }
}

NodeValues& NodeValues::operator=(const NodeValues& other) {
    if (this != &other) *this = NodeValues(other);
    return *this;
}

NodeValues::NodeValues(NodeValues&& other) noexcept : size_(other.size_) {
    if (size_ > inline_capacity) {
        large_ = std::move(other.large_);
        data_ = large_.data();
    } else {
        std::copy_n(other.small_.data(), size_, small_.data());
    }
    other.large_.clear();
    other.size_ = 0;
    other.data_ = other.small_.data();
}

NodeValues& NodeValues::operator=(NodeValues&& other) noexcept {
    if (this == &other) return *this;
    size_ = other.size_;
    if (size_ > inline_capacity) {
        large_ = std::move(other.large_);
        data_ = large_.data();
    } else {
        std::copy_n(other.small_.data(), size_, small_.data());
        large_.clear();
        data_ = small_.data();
    }
    other.large_.clear();
    other.size_ = 0;
    other.data_ = other.small_.data();
    return *this;
}

void NodeValues::fill(double value) { std::fill(data(), data() + size_, value); }

Result<FeedForward> FeedForward::compile(const NeatNetwork& net) {
    Layout made;
    if (auto ok = layout(net, made); !ok) return fail(ok.error());
    const std::size_t n = net.nodes.size();
    const std::span<const Edge> edges = made.edges;
    // Kahn's method, smallest ready position first (the bits of a word up to 64 nodes,
    // else a min-heap: a position enters it once, when its last edge in is taken); edges
    // grouped by source so a step costs its out-degree. Compiling runs once per genome
    // evaluated, so it avoids per-node allocations.
    std::span<std::uint32_t> scratch = made.buffer_memory.take(2 * grouped_size(n, edges.size()) + 3 * n);
    const Grouped from = group_edges(edges, n, [](const Edge& e) { return e.from; }, scratch);
    const Grouped into = group_edges(edges, n, [](const Edge& e) { return e.to; }, scratch);
    std::span<std::uint32_t> degree = scratch.first(n);
    std::span<std::uint32_t> heap = scratch.subspan(n, n);
    std::span<std::uint32_t> order = scratch.subspan(2 * n, n);
    std::size_t ordered = 0;
    for (std::uint32_t p = 0; p < n; ++p) degree[p] = into.first[p + 1] - into.first[p];
    // Takes x's edges out; a target left without edges in becomes ready.
    auto take = [&](std::uint32_t x, auto&& ready) {
        order[ordered++] = x;
        for (std::uint32_t k = from.first[x]; k < from.first[x + 1]; ++k) {
            const std::uint32_t to = edges[from.entries[k]].to;
            if (--degree[to] == 0) ready(to);
        }
    };
    if (n <= 64) {
        // The ready positions as the bits of one word: the lowest set bit is the smallest.
        std::uint64_t ready = 0;
        for (std::uint32_t p = 0; p < n; ++p)
            if (degree[p] == 0) ready |= std::uint64_t{1} << p;
        while (ready != 0) {
            const auto x = static_cast<std::uint32_t>(std::countr_zero(ready));
            ready &= ready - 1;
            take(x, [&](std::uint32_t to) { ready |= std::uint64_t{1} << to; });
        }
    } else {
        std::size_t ready = 0;
        for (std::uint32_t p = 0; p < n; ++p)
            if (degree[p] == 0) heap[ready++] = p;  // ascending: already a min-heap
        while (ready > 0) {
            std::pop_heap(heap.begin(), heap.begin() + ready, std::greater<>{});
            take(heap[--ready], [&](std::uint32_t to) {
                heap[ready++] = to;
                std::push_heap(heap.begin(), heap.begin() + ready, std::greater<>{});
            });
        }
    }
    if (ordered < n)
        return fail(Error::invalid_genome("the enabled connections form a cycle: not a feed-forward network"));
    auto program = std::make_shared<CompiledProgram>();
    std::size_t stepped = 0;
    for (std::uint32_t p : order.first(ordered)) stepped += has_step(net.nodes[p].kind) ? 1 : 0;
    program->incoming.reserve(edges.size());
    program->steps.reserve(stepped);
    for (std::uint32_t p : order.first(ordered))
        if (has_step(net.nodes[p].kind))
            add_step(program->steps, program->incoming, edges, into, p, net.nodes[p].activation);
    place_ends(*program, net, made);
    FeedForward ff;
    ff.program_ = std::move(program);
    ff.values_ = NodeValues(n);
    return ff;
}

void CompiledNetwork::load(std::span<const double> input, std::span<double> output) {
    check_sizes(input, program_->inputs, output, program_->output_positions.size());
    std::copy(input.begin(), input.end(), values_.data());
    values_[program_->bias_position] = 1.0;
}

void CompiledNetwork::store(std::span<double> output) const {
    const std::vector<std::uint32_t>& positions = program_->output_positions;
    for (std::size_t i = 0; i < output.size(); ++i) output[i] = values_[positions[i]];
}

void FeedForward::activate(std::span<const double> input, std::span<double> output) {
    load(input, output);
    const CompiledProgram& p = *program_;
    for (const Step& step : p.steps)
        values_[step.node] = neat::activate(step.activation, weighted_sum(p.incoming, step, values_));
    store(output);
}

Result<Recurrent> Recurrent::compile(const NeatNetwork& net) {
    Layout made;
    if (auto ok = layout(net, made); !ok) return fail(ok.error());
    const std::size_t n = net.nodes.size();
    std::span<std::uint32_t> scratch = made.buffer_memory.take(grouped_size(n, made.edges.size()));
    const Grouped into = group_edges(made.edges, n, [](const Edge& e) { return e.to; }, scratch);
    auto program = std::make_shared<CompiledProgram>();
    program->incoming.reserve(made.edges.size());
    for (std::uint32_t p = 0; p < n; ++p)
        if (has_step(net.nodes[p].kind))
            add_step(program->steps, program->incoming, made.edges, into, p, net.nodes[p].activation);
    place_ends(*program, net, made);
    Recurrent r;
    r.program_ = std::move(program);
    r.values_ = NodeValues(n);
    r.next_ = NodeValues(n);
    return r;
}

void Recurrent::activate(std::span<const double> input, std::span<double> output) {
    load(input, output);
    const CompiledProgram& p = *program_;
    // Every node reads its sources' values from the end of the previous step.
    for (const Step& step : p.steps)
        next_[step.node] = neat::activate(step.activation, weighted_sum(p.incoming, step, values_));
    for (const Step& step : p.steps) values_[step.node] = next_[step.node];
    store(output);
}

void Recurrent::reset() {
    values_.fill(0.0);
    next_.fill(0.0);
}

}  // namespace quorlane::neat
