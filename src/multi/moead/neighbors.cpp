#include "multi/moead/neighbors.hpp"

#include <algorithm>
#include <bit>
#include <numeric>

#include "internal_failure.hpp"

namespace quorlane::multi::moead {

namespace {

// The position of x in the IEEE total order of doubles.
std::int64_t order_key(double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// A candidate with its distance from the row whose list is being built.
struct Candidate {
    std::int64_t key;  // order_key of the distance
    std::uint64_t index;
};

// Strict: the nearer first, on equal distances the row itself, then the lower index.
struct Before {
    std::uint64_t self;
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.key != b.key) return a.key < b.key;
        if ((a.index == self) != (b.index == self)) return a.index == self;
        return a.index < b.index;
    }
};

// A k-d tree over the rows: each node a range of `order` with the bounding box of its
// rows; inner nodes split at the median of their widest axis.
class KdTree {
public:
    static constexpr std::uint64_t leaf_size = 8;

    KdTree(std::span<const double> weights, std::uint64_t k) : weights_(weights), k_(k) {
        const std::uint64_t n = weights.size() / k;
        order_.resize(n);
        std::iota(order_.begin(), order_.end(), std::uint64_t{0});
        nodes_.reserve(static_cast<std::size_t>(2 * (n / leaf_size + 1)));
        build(0, n);
    }

    // The t nearest rows of row `self`, in list order.
    void nearest(std::uint64_t self, std::uint64_t t, std::vector<Candidate>& heap) const {
        heap.clear();
        const Before before{self};
        visit(0, self, t, heap, before);
        std::sort_heap(heap.begin(), heap.end(), before);
    }

private:
    struct Node {
        std::uint64_t begin, end;
        std::uint64_t left = 0, right = 0;  // 0: a leaf (the root is never a child)
    };

    double at(std::uint64_t row, std::uint64_t axis) const { return weights_[row * k_ + axis]; }

    std::uint64_t build(std::uint64_t begin, std::uint64_t end) {
        const std::uint64_t id = nodes_.size();
        nodes_.push_back({begin, end});
        // The weights are finite (checked when the algorithm is built): no NaN rule needed.
        for (std::uint64_t a = 0; a < k_; ++a) {
            double low = at(order_[begin], a), high = low;
            for (std::uint64_t p = begin + 1; p < end; ++p) {
                low = std::min(low, at(order_[p], a));
                high = std::max(high, at(order_[p], a));
            }
            boxes_.push_back(low);
            boxes_.push_back(high);
        }
        if (end - begin <= leaf_size) return id;
        std::uint64_t axis = 0;
        double widest = -1.0;
        for (std::uint64_t a = 0; a < k_; ++a) {
            const double spread = boxes_[(id * k_ + a) * 2 + 1] - boxes_[(id * k_ + a) * 2];
            if (spread > widest) {
                widest = spread;
                axis = a;
            }
        }
        if (!(widest > 0.0)) return id;  // every row alike (or overflowing): one leaf
        const std::uint64_t mid = begin + (end - begin) / 2;
        std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(begin),
                         order_.begin() + static_cast<std::ptrdiff_t>(mid),
                         order_.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::uint64_t x, std::uint64_t y) { return at(x, axis) < at(y, axis); });
        const std::uint64_t left = build(begin, mid);
        const std::uint64_t right = build(mid, end);
        nodes_[id].left = left;
        nodes_[id].right = right;
        return id;
    }

    // A lower bound of the distance from row `self` to every row in the node's box,
    // summed in axis order as the distances are: rounding is monotone, so it never
    // exceeds the distance of a row inside.
    double bound(std::uint64_t id, std::uint64_t self) const {
        double sum = 0.0;
        for (std::uint64_t a = 0; a < k_; ++a) {
            const double q = at(self, a);
            const double low = boxes_[(id * k_ + a) * 2], high = boxes_[(id * k_ + a) * 2 + 1];
            double gap = 0.0;
            if (q < low) gap = low - q;
            else if (q > high) gap = q - high;
            const double term = gap * gap;
            sum = a == 0 ? term : sum + term;
        }
        return sum;
    }

    void visit(std::uint64_t id, std::uint64_t self, std::uint64_t t, std::vector<Candidate>& heap,
               const Before& before) const {
        const Node& node = nodes_[id];
        // Rows at the same distance as the worst kept may still win on their index.
        if (heap.size() == t && order_key(bound(id, self)) > heap.front().key) return;
        if (node.left == 0) {
            for (std::uint64_t p = node.begin; p < node.end; ++p) {
                const std::uint64_t row = order_[p];
                const Candidate c{order_key(squared_distance(weights_, k_, self, row)), row};
                if (heap.size() < t) {
                    heap.push_back(c);
                    std::push_heap(heap.begin(), heap.end(), before);
                } else if (before(c, heap.front())) {
                    std::pop_heap(heap.begin(), heap.end(), before);
                    heap.back() = c;
                    std::push_heap(heap.begin(), heap.end(), before);
                }
            }
            return;
        }
        const double to_left = bound(node.left, self), to_right = bound(node.right, self);
        if (to_left <= to_right) {
            visit(node.left, self, t, heap, before);
            visit(node.right, self, t, heap, before);
        } else {
            visit(node.right, self, t, heap, before);
            visit(node.left, self, t, heap, before);
        }
    }

    std::span<const double> weights_;
    std::uint64_t k_;
    std::vector<std::uint64_t> order_;
    std::vector<Node> nodes_;
    std::vector<double> boxes_;  // per node and axis: low, high
};

}  // namespace

double squared_distance(std::span<const double> weights, std::uint64_t k, std::uint64_t a, std::uint64_t b) {
    QUORLANE_ENSURE((a + 1) * k <= weights.size() && (b + 1) * k <= weights.size(), "a neighbour lies within the weights");
    double sum = 0.0;
    for (std::uint64_t j = 0; j < k; ++j) {
        const double d = weights[a * k + j] - weights[b * k + j];
        const double term = d * d;
        sum = j == 0 ? term : sum + term;
    }
    return sum;
}

bool closer_to(std::span<const double> weights, std::uint64_t k, std::uint64_t i, std::uint64_t a, std::uint64_t b) {
    const Before before{i};
    return before({order_key(squared_distance(weights, k, i, a)), a}, {order_key(squared_distance(weights, k, i, b)), b});
}

std::vector<std::uint64_t> neighbors_of(std::span<const double> weights, std::uint64_t k, std::uint64_t i,
                                        std::uint64_t t) {
    const std::uint64_t n = weights.size() / k;
    QUORLANE_ENSURE(i < n && t >= 1 && t <= n, "a neighbourhood of a row, at most as large as the rows");
    std::vector<Candidate> all(static_cast<std::size_t>(n));
    for (std::uint64_t a = 0; a < n; ++a) all[a] = {order_key(squared_distance(weights, k, i, a)), a};
    const Before before{i};
    if (t < n) std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(t), all.end(), before);
    all.resize(static_cast<std::size_t>(t));
    std::sort(all.begin(), all.end(), before);
    std::vector<std::uint64_t> out;
    out.reserve(all.size());
    for (const Candidate& c : all) out.push_back(c.index);
    return out;
}

std::vector<std::uint64_t> neighborhoods(std::span<const double> weights, std::uint64_t k, std::uint64_t t) {
    const std::uint64_t n = weights.size() / k;
    QUORLANE_ENSURE(k >= 1 && weights.size() == n * k && t >= 1 && t <= n, "a neighbourhood table of whole rows");
    std::vector<std::uint64_t> table;
    table.reserve(static_cast<std::size_t>(n * t));
    const KdTree tree(weights, k);
    std::vector<Candidate> heap;
    heap.reserve(static_cast<std::size_t>(t));
    for (std::uint64_t i = 0; i < n; ++i) {
        tree.nearest(i, t, heap);
        for (const Candidate& c : heap) table.push_back(c.index);
    }
    return table;
}

}  // namespace quorlane::multi::moead
