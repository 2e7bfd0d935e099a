#pragma once
// A tree: its nodes in prefix order, each function followed by the subtrees of its
// arguments. A tree does not refer to its set; callers pass the set beside it. Every walk
// here uses an explicit stack, so trees millions of nodes deep are fine.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quorlane::gp {

class Tables;

// A type of a set: its position in the set's type names.
struct Type {
    std::uint16_t index = 0;
    friend auto operator<=>(const Type&, const Type&) = default;
};

// "Type(7)": how a message shows a type index.
std::string message_form(Type type);

struct PrimitiveNode {
    std::uint32_t index = 0;
    friend bool operator==(const PrimitiveNode&, const PrimitiveNode&) = default;
};

struct ConstantNode {
    Type ty{};
    double value = 0;
    // Values compare by bit pattern: NaN equals the same NaN, 0.0 differs from -0.0.
    friend bool operator==(const ConstantNode& a, const ConstantNode& b) {
        return a.ty == b.ty && std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
    }
};

struct Node : std::variant<PrimitiveNode, ConstantNode> {
    using variant::variant;
    static Node primitive(std::uint32_t index) { return PrimitiveNode{index}; }
    static Node constant(Type ty, double value) { return ConstantNode{ty, value}; }
};

// What the crossovers need of each node: its depth (the root 0), height (a leaf 0), the
// size of its subtree, its type and whether it has arguments.
struct NodeShape {
    std::uint32_t depth = 0;
    std::uint32_t height = 0;
    std::uint32_t size = 1;
    Type ty{};
    bool internal = false;
};

struct Tree {
    std::vector<Node> nodes;

    std::size_t size() const { return nodes.size(); }
    friend bool operator==(const Tree&, const Tree&) = default;

    // The depth of a tree of the set (a single node has depth 0); anything else is a
    // broken invariant.
    static std::size_t depth(const Tables& set, std::span<const Node> nodes);
    // The depth of the node at `position`.
    static std::size_t node_depth(const Tables& set, std::span<const Node> nodes, std::size_t position);
    // The end of the subtree that starts at `position` (one past its last node).
    static std::size_t subtree_end(const Tables& set, std::span<const Node> nodes, std::size_t position);
    // One record per node in node order; two linear passes.
    static std::vector<NodeShape> shapes(const Tables& set, std::span<const Node> nodes);
};

// The text form: "add(mul(x, x), 0.5)". Never fails: an index the set lacks is "#k".
std::string display(const Tables& set, std::span<const Node> nodes);

// A constant as the text form and messages write it.
std::string constant_text(double value);

}  // namespace quorlane::gp
