/*
 * Both crossovers work on trees stored as flat node lists, parent before arguments, so a subtree
 * is one contiguous run. Each computes the shapes of the two trees once, picks a position p in a
 * and q in b whose swap stays within the limits, and hands the pair to exchange, the one place
 * that edits the nodes. Subtree crossover picks p first and then looks for partners in b, while
 * one-point crossover walks both trees in step and picks among the pairs it meets.
 */
#include "gp/crossover.hpp"

#include <cmath>
#include <vector>

#include "internal_failure.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp {

namespace {

// Whether to take a function node. At exactly one half a single 32-bit word decides, by
// its top bit; otherwise a 64-bit word below r * 2^64.
class InternalRate {
public:
    // The negated test sends NaN to Never as well. Never and Always draw nothing from the
    // generator, so the rate also decides how many random words a crossover uses. A rate of 0.25
    // gives the threshold 2^62, which one 64-bit word in four falls below.
    explicit InternalRate(double r) {
        if (!(r > 0.0)) {
            form_ = Form::Never;
        } else if (r >= 1.0) {
            form_ = Form::Always;
        } else if (r == 0.5) {
            form_ = Form::Half;
        } else {
            form_ = Form::Threshold;
            threshold_ = static_cast<std::uint64_t>(r * 0x1p64);  // below 2^64 for r < 1
        }
    }
    bool ask(StreamRng& rng) const {
        switch (form_) {
        case Form::Never: return false;
        case Form::Always: return true;
        case Form::Half: return (rng.next_u32() >> 31) == 0;
        case Form::Threshold: return rng.next_u64() < threshold_;
        }
        return false;
    }

private:
    enum class Form : std::uint8_t { Never, Always, Half, Threshold };
    Form form_ = Form::Never;
    std::uint64_t threshold_ = 0;
};

// The position of the `index`-th node (in node order) that satisfies `member`.
template <class Member>
std::size_t nth(std::size_t count, std::uint64_t index, Member member, const char* what) {
    // The index goes down only on matching nodes: with matches at 1, 4 and 6, index 2 returns 6.
    // It must be below the number of matches, or the search ends in the failure.
    for (std::size_t i = 0; i < count; ++i)
        if (member(i) && index-- == 0) return i;
    internal_failure(what);
}

// Compares the argument type lists in order and leaves the return types out. Two leaves count as
// equal, be they terminals or constants.
bool same_arguments(const Tables& set, const Node& a, const Node& b) {
    const auto* pa = std::get_if<PrimitiveNode>(&a);
    const auto* pb = std::get_if<PrimitiveNode>(&b);
    // A constant is a leaf without argument types.
    if (!pa || !pb) return (pa ? set.arity(pa->index) : 0) == 0 && (pb ? set.arity(pb->index) : 0) == 0;
    return set.args(pa->index) == set.args(pb->index);
}

}  // namespace

namespace crossover {

void exchange(const Tables& set, Tree& a, std::size_t p, Tree& b, std::size_t q) {
    const auto pa = static_cast<std::ptrdiff_t>(p);
    const auto qb = static_cast<std::ptrdiff_t>(q);
    // Both ends are read before any edit, since they are found by walking the nodes. a and b must
    // be two different trees.
    const auto pe = static_cast<std::ptrdiff_t>(Tree::subtree_end(set, a.nodes, p));
    const auto qe = static_cast<std::ptrdiff_t>(Tree::subtree_end(set, b.nodes, q));
    // This copy keeps a's subtree alive while b's takes its place; b stays whole until a is
    // finished.
    std::vector<Node> aside(a.nodes.begin() + pa, a.nodes.begin() + pe);
    a.nodes.erase(a.nodes.begin() + pa, a.nodes.begin() + pe);
    a.nodes.insert(a.nodes.begin() + pa, b.nodes.begin() + qb, b.nodes.begin() + qe);
    b.nodes.erase(b.nodes.begin() + qb, b.nodes.begin() + qe);
    b.nodes.insert(b.nodes.begin() + qb, aside.begin(), aside.end());
}

}  // namespace crossover

void SubtreeCrossover::crossover(double internal_rate, const Tables& set, std::uint64_t max_depth,
                                 std::uint64_t max_size, Tree& a, Tree& b, StreamRng& rng) {
    if (a.nodes.empty() || b.nodes.empty()) return;
    const InternalRate sampler(internal_rate);
    const auto sa = Tree::shapes(set, a.nodes);
    const auto sb = Tree::shapes(set, b.nodes);
    const std::uint64_t size_a = sa.size();
    const std::uint64_t size_b = sb.size();
    std::size_t functions_a = 0;
    for (const auto& s : sa) functions_a += s.internal;
    const std::size_t leaves_a = sa.size() - functions_a;

    // The shapes stay valid over all ten attempts, because the trees change only in the exchange
    // that ends the loop. If no attempt finds a partner, both trees stay as they were.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const bool inner = sampler.ask(rng);
        // The drawn kind gives way when the tree has no node of that kind, so the count passed to
        // below is not zero.
        const bool take_function = leaves_a == 0 || (inner && functions_a > 0);
        const std::size_t p = nth(sa.size(), rng.below(take_function ? functions_a : leaves_a),
                                  [&](std::size_t i) { return sa[i].internal == take_function; }, "a node");
        const NodeShape& at_p = sa[p];
        // Each subtree lands at the other's depth: with a limit of 5 and q at depth 3, p's subtree
        // may have height 2 but not 3. The sizes are unsigned, so the incoming subtree is added
        // before the outgoing one is taken off.
        const auto compatible = [&](std::size_t j) {
            const NodeShape& q = sb[j];
            return q.ty == at_p.ty && std::uint64_t{q.depth} + at_p.height <= max_depth &&
                   std::uint64_t{at_p.depth} + q.height <= max_depth && size_a + q.size - at_p.size <= max_size &&
                   size_b + at_p.size - q.size <= max_size;
        };
        std::size_t functions_b = 0;
        std::size_t leaves_b = 0;
        for (std::size_t j = 0; j < sb.size(); ++j)
            if (compatible(j)) (sb[j].internal ? functions_b : leaves_b) += 1;
        if (functions_b + leaves_b == 0) continue;
        const bool inner_b = sampler.ask(rng);
        const bool function_b = leaves_b == 0 || (inner_b && functions_b > 0);
        const std::size_t q = nth(sb.size(), rng.below(function_b ? functions_b : leaves_b),
                                  [&](std::size_t j) { return sb[j].internal == function_b && compatible(j); },
                                  "a point");
        crossover::exchange(set, a, p, b, q);
        return;
    }
}

void OnePointCrossover::crossover(const Tables& set, std::uint64_t max_size, Tree& a, Tree& b, StreamRng& rng) {
    if (a.nodes.empty() || b.nodes.empty()) return;
    const auto sa = Tree::shapes(set, a.nodes);
    const auto sb = Tree::shapes(set, b.nodes);
    const std::uint64_t size_a = sa.size();
    const std::uint64_t size_b = sb.size();
    // Pairs of positions in the common region whose swap respects the size limit. Depth needs no
    // test, since paired nodes sit at the same depth in both trees. With both trees within the
    // limit, the root pair qualifies, as swapping roots just swaps the sizes.
    std::vector<std::pair<std::size_t, std::size_t>> candidates;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < sa.size() && j < sb.size()) {
        const std::uint64_t s = sa[i].size;
        const std::uint64_t t = sb[j].size;
        if (size_a + t - s <= max_size && size_b + s - t <= max_size) candidates.emplace_back(i, j);
        // With equal argument lists, one step leads to the first arguments, or past two leaves to
        // whatever follows them. Otherwise both subtrees are skipped whole, which brings the walk
        // back to matching slots.
        if (same_arguments(set, a.nodes[i], b.nodes[j])) {
            ++i;
            ++j;
        } else {
            i += s;
            j += t;
        }
    }
    if (candidates.empty()) return;
    const auto [p, q] = candidates[rng.below(candidates.size())];
    crossover::exchange(set, a, p, b, q);
}

}  // namespace quorlane::gp
