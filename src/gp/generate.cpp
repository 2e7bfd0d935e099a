// Random trees of a type within a depth and a size budget. Every slot reserves the fewest
// nodes it still needs (the smallest-trees table), so every choice made can be completed
// and no tree is ever drawn again.

#include "gp/primitives.hpp"
#include "internal_failure.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp {

namespace {

// A position still to be filled: the type it needs and how many levels may follow below it. At
// depth 0 only a leaf fits.
struct Slot {
    Type type;
    std::size_t depth;
};

}  // namespace

// Appends the tree to out, parent before arguments, and leaves earlier contents alone. The sum of
// nodes written and nodes reserved for open slots stays within the budget throughout.
void Tables::random_tree(Type type, std::size_t depth, std::size_t budget, bool grow, bool function_first,
                         StreamRng& rng, std::vector<Node>& out) const {
    const std::size_t start = out.size();
    std::vector<Slot> stack{{type, depth}};
    std::uint64_t reserved = smallest(type, depth);
    QUORLANE_ENSURE(reserved != no_tree && reserved <= budget, "a slot whose smallest tree fits");
    std::vector<std::uint32_t> fitting;
    bool first = true;
    while (!stack.empty()) {
        const Slot slot = stack.back();
        stack.pop_back();
        // The slot gives up its own reservation first, so that room is all it may spend. With a
        // budget of 10, 3 nodes written and 2 reserved for other slots, room is 5.
        reserved -= smallest(slot.type, slot.depth);
        const std::size_t written = out.size() - start;
        const std::uint64_t room = budget - written - reserved;
        fitting.clear();
        if (slot.depth > 0) {
            for (const std::uint32_t f : functions_by_type_[slot.type.index]) {
                // A function costs itself plus the smallest tree for each argument, one level
                // further down.
                std::uint64_t cost = 1;
                for (const Type a : args_[f]) {
                    const std::uint32_t s = smallest(a, slot.depth - 1);
                    cost = s == no_tree ? UINT64_MAX : cost + s;
                    if (cost > room) break;
                }
                if (cost <= room) fitting.push_back(f);
            }
        }
        const auto& terminals = terminals_by_type_[slot.type.index];
        const Constants* constants = constants_of(slot.type);
        const std::size_t leaves = terminals.size() + (constants != nullptr ? 1 : 0);
        // Without grow, functions are taken as long as one fits, so branches run as deep as the
        // limits allow. With grow, leaves and functions share one even draw, except where
        // function_first governs the root.
        const bool functions_only = !fitting.empty() && ((first && function_first) || !grow || leaves == 0);
        first = false;
        std::uint32_t chosen = 0;
        bool function = false;
        if (functions_only) {
            chosen = fitting[rng.below(fitting.size())];
            function = true;
        } else {
            QUORLANE_ENSURE(leaves > 0, "a fitting function");
            // Picks run over terminals, then the constant, then functions: with 3 terminals, a
            // constant and 2 functions, 3 is the constant and 4 the first function.
            const std::uint64_t pick = rng.below(leaves + fitting.size());
            if (pick < terminals.size()) {
                chosen = terminals[pick];
            } else if (pick < leaves) {
                QUORLANE_ENSURE(constants != nullptr, "constants");
                out.push_back(Node::constant(slot.type, constants->sample(rng)));
                continue;
            } else {
                chosen = fitting[pick - leaves];
                function = true;
            }
        }
        out.push_back(Node::primitive(chosen));
        if (!function) continue;
        const auto& args = args_[chosen];
        // Pushed last to first, so the first argument is popped next and the nodes come out in
        // order.
        for (std::size_t k = args.size(); k-- > 0;) {
            stack.push_back({args[k], slot.depth - 1});
            reserved += smallest(args[k], slot.depth - 1);
        }
    }
}

}  // namespace quorlane::gp
