/*
 * Recombines and mutates permutation genomes in place, so that every gene still occurs once
 * afterwards. The crossovers first check that both children are permutations of equal length,
 * because they then use genes as indexes into the per-thread working arrays. Where one child is
 * overwritten before the other has read it, the needed genes are copied beforehand. The
 * dispatching classes pick an operator from the settings, draw cut points or segments, and turn
 * away genomes too short for those draws, whose loops would otherwise not end.
 */
#include "operator/permutation.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "rng/sampling.hpp"
#include "settings.hpp"

namespace quorlane::op {

namespace {

// Up to four neighbours of a gene, in the order they were added: a gene has two
// neighbours in each parent's ring.
struct EdgeList {
    std::array<std::uint64_t, 4> genes{};
    std::uint8_t count = 0;

    // A neighbour already listed is dropped, so an edge found in both parents takes one slot and
    // remove can stop at its first match.
    void add(std::uint64_t gene) {
        for (std::uint8_t k = 0; k < count; ++k)
            if (genes[k] == gene) return;
        QUORLANE_ENSURE(count < 4, "an edge list of a permutation has at most four entries");
        genes[count++] = gene;
    }
    void remove(std::uint64_t gene) {
        for (std::uint8_t k = 0; k < count; ++k) {
            if (genes[k] != gene) continue;
            // Shifting keeps the order of insertion, which later decides which candidate a
            // tie-breaking draw lands on.
            for (std::uint8_t r = k; r + 1 < count; ++r) genes[r] = genes[r + 1];
            --count;
            return;
        }
    }
};

// Working arrays kept per thread for the life of the thread, so that the operators
// allocate nothing once the arrays have grown to the genome length. Every operation
// clears or overwrites what it reads.
struct Scratch {
    std::vector<std::uint64_t> copy;
    std::vector<std::uint8_t> marks;
    std::vector<std::uint64_t> position;
    std::vector<EdgeList> table1;
    std::vector<EdgeList> table2;
    std::vector<std::uint64_t> unvisited;
    // The inverse of unvisited while a child is grown: unvisited[place[g]] == g for each gene g
    // still unvisited.
    std::vector<std::uint64_t> place;
};

// One instance serves every operator on a thread, so a value left in it does not survive a call to
// another helper that uses the same array.
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

void clear_marks(Scratch& s, std::size_t n) { s.marks.assign(n, 0); }

// The crossovers index per-gene tables by gene: anything but a permutation of
// 0..n-1 would read or write outside them, or never end.
void check_permutation(std::span<const std::uint64_t> genome, Scratch& s) {
    const std::size_t n = genome.size();
    clear_marks(s, n);
    for (std::uint64_t g : genome) {
        // The range test comes first and keeps the index into marks valid. With n genes, all below
        // n and none repeated, no value can be absent, so no further check is needed.
        if (g >= n || s.marks[g] != 0)
            internal_failure(fmt::format("a genome of {} genes is not a permutation of 0..{}", n, n - 1));
        s.marks[g] = 1;
    }
}

void check_children(std::span<const std::uint64_t> child1, std::span<const std::uint64_t> child2, Scratch& s) {
    QUORLANE_ENSURE(child1.size() == child2.size(), "genomes of different lengths");
    check_permutation(child1, s);
    check_permutation(child2, s);
}

void check_permutation_kind(std::size_t length, std::uint64_t kind) {
    if (length != kind)
        internal_failure(fmt::format("a genome of {} genes does not fit its kind of {} genes", length, kind));
}

void check_cuts(std::size_t n, std::uint64_t a, std::uint64_t b) {
    // The cuts bound the half-open segment [a, b), which must hold at least one gene. An empty
    // genome therefore fails here, before order_fill takes a remainder by its length.
    if (!(a < b && b <= n)) internal_failure(fmt::format("cut points {} and {} outside a genome of {} genes", a, b, n));
}

// The child keeps child[a..b-1]; the other genes come in the donor's order from
// position b on, written from b on, both wrapping.
void order_fill(std::span<std::uint64_t> child, std::span<const std::uint64_t> donor, std::uint64_t a,
                std::uint64_t b, Scratch& s) {
    const std::size_t n = child.size();
    clear_marks(s, n);
    // Marks are indexed by gene, not by position. For child 0 1 2 3 4, donor 4 3 2 1 0, a = 1 and
    // b = 3, genes 1 and 2 stay; the donor read from position 3 supplies 0, 4 and 3, which go to
    // positions 3, 4 and 0, giving 3 1 2 0 4.
    for (std::uint64_t i = a; i < b; ++i) s.marks[child[i]] = 1;
    std::size_t w = b % n;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t gene = donor[(b + k) % n];
        if (s.marks[gene] != 0) continue;
        // The unmarked genes are exactly as many as the places outside the segment, so w comes
        // round to a after the last write and the kept genes are not overwritten.
        child[w] = gene;
        w = w + 1 == n ? 0 : w + 1;
    }
}

// Puts segment at child[a..]; each swap moves the displaced gene to where the placed
// gene came from, which resolves the mapping chains left to right.
void mapped_place(std::span<std::uint64_t> child, std::span<const std::uint64_t> segment, std::uint64_t a,
                  Scratch& s) {
    const std::size_t n = child.size();
    s.position.resize(n);
    // position is the inverse of child and has to follow every swap below, since later genes of
    // the segment are looked up through it.
    for (std::size_t i = 0; i < n; ++i) s.position[child[i]] = i;
    for (std::size_t k = 0; k < segment.size(); ++k) {
        const std::uint64_t gene = segment[k];
        const std::uint64_t t = a + k;
        const std::uint64_t j = s.position[gene];
        const std::uint64_t displaced = child[t];
        // For child 0 1 2 3 4 and segment 2 3 at a = 1, placing 2 gives 0 2 1 3 4 and placing 3
        // gives 0 2 3 1 4. Segment genes are distinct, so j is not a place filled earlier; a gene
        // already at t is swapped with itself.
        std::swap(child[t], child[j]);
        s.position[gene] = t;
        s.position[displaced] = j;
    }
}

// Both parents read as rings; the first parent's neighbours come first in each list.
void edge_table(std::span<const std::uint64_t> first, std::span<const std::uint64_t> second,
                std::vector<EdgeList>& table) {
    const std::size_t n = first.size();
    table.assign(n, EdgeList{});
    for (std::span<const std::uint64_t> parent : {first, second}) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t gene = parent[i];
            const std::uint64_t before = parent[i == 0 ? n - 1 : i - 1];
            const std::uint64_t after = parent[i + 1 == n ? 0 : i + 1];
            // In a ring of one gene both neighbours are the gene itself, and such a self-edge is
            // left out. In a ring of two, before and after are the same gene and add keeps one.
            if (before != gene) table[gene].add(before);
            if (after != gene) table[gene].add(after);
        }
    }
}

// Grows the child from start by moving to the neighbour with the fewest remaining neighbours, or
// to a random unvisited gene when there is none. The table is used up on the way, so each child
// needs its own. The child must have at least one gene.
void edge_grow(std::vector<EdgeList>& table, std::uint64_t start, std::span<std::uint64_t> child, StreamRng& rng,
               Scratch& s) {
    const std::size_t n = child.size();
    s.unvisited.resize(n);
    s.place.resize(n);
    for (std::size_t g = 0; g < n; ++g) {
        s.unvisited[g] = g;
        s.place[g] = g;
    }
    std::uint64_t current = start;
    std::size_t written = 0;
    for (;;) {
        child[written++] = current;
        const std::uint64_t at = s.place[current];
        const std::uint64_t last = s.unvisited.back();
        // Removes current in constant time by moving the last unvisited gene into its slot. When
        // current is itself the last, both writes change nothing and the pop removes it.
        s.unvisited[at] = last;
        s.place[last] = at;
        s.unvisited.pop_back();
        if (s.unvisited.empty()) return;

        // A copy, because the count in the table is cleared next while the neighbours are still
        // needed to take current out of their lists.
        const EdgeList neighbours = table[current];
        table[current].count = 0;
        for (std::uint8_t k = 0; k < neighbours.count; ++k) table[neighbours.genes[k]].remove(current);

        if (neighbours.count == 0) {
            current = s.unvisited[rng.below(s.unvisited.size())];
            continue;
        }
        // Edges are symmetric and a visited gene leaves every list, so all the
        // neighbours here are unvisited.
        std::uint8_t fewest = 4;
        // Each of these lists has just lost current and so holds at most three genes; the starting
        // value of 4 is above them all, and at least one candidate matches the minimum.
        for (std::uint8_t k = 0; k < neighbours.count; ++k)
            fewest = std::min(fewest, table[neighbours.genes[k]].count);
        std::array<std::uint64_t, 4> candidates{};
        std::uint64_t tied = 0;
        for (std::uint8_t k = 0; k < neighbours.count; ++k)
            if (table[neighbours.genes[k]].count == fewest) candidates[tied++] = neighbours.genes[k];
        // A single candidate costs no draw, so the use of the stream depends on how many ties
        // occur.
        current = tied == 1 ? candidates[0] : candidates[rng.below(tied)];
    }
}

// A segment of at least two genes, as the inversion and the scramble use.
std::pair<std::uint64_t, std::uint64_t> long_segment(std::uint64_t n, StreamRng& rng) {
    // Cut points run from 0 to n, hence n + 1 values. For n = 2 the only pair accepted is (0, 2);
    // for n below 2 none is, so callers must rule that out.
    for (;;) {
        const auto [a, b] = rng::distinct_pair(rng, n + 1);
        if (b - a >= 2) return {a, b};
    }
}

// Any cut pair except the whole genome, as the order and mapped crossovers use.
std::pair<std::uint64_t, std::uint64_t> proper_segment(std::uint64_t n, StreamRng& rng) {
    // The whole genome would leave both children unchanged in the order crossover and merely
    // exchange them in the mapped one. With n = 1 the only pair is (0, 1), which is refused each
    // time, so n must be at least 2.
    for (;;) {
        const auto [a, b] = rng::distinct_pair(rng, n + 1);
        if (b - a < n) return {a, b};
    }
}

void shuffle(std::span<std::uint64_t> values, StreamRng& rng) {
    // Walks from the end, and the draw includes the place itself, so a value may stay where it is
    // and the whole order may come out unchanged.
    for (std::size_t i = values.size(); i >= 2; --i) std::swap(values[i - 1], values[rng.below(i)]);
}

}  // namespace

void OrderCrossover::cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2, std::uint64_t a,
                           std::uint64_t b) {
    Scratch& s = scratch();
    check_children(child1, child2, s);
    check_cuts(child1.size(), a, b);
    // The second fill needs the first child's original genes as donor, and the first fill
    // overwrites them. The second child is still untouched when it serves as donor.
    s.copy.assign(child1.begin(), child1.end());
    order_fill(child1, child2, a, b, s);
    order_fill(child2, s.copy, a, b, s);
}

void PartiallyMappedCrossover::cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2,
                                     std::uint64_t a, std::uint64_t b) {
    Scratch& s = scratch();
    check_children(child1, child2, s);
    check_cuts(child1.size(), a, b);
    // The donor's segment is all that mapped_place reads, so saving that part of child1 is enough.
    s.copy.assign(child1.begin() + a, child1.begin() + b);
    mapped_place(child1, child2.subspan(a, b - a), a, s);
    mapped_place(child2, s.copy, a, s);
}

void CycleCrossover::cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2) {
    Scratch& s = scratch();
    check_children(child1, child2, s);
    const std::size_t n = child1.size();
    s.position.resize(n);
    for (std::size_t i = 0; i < n; ++i) s.position[child1[i]] = i;
    // Here marks stand for positions. The check above left them all set, and without clearing them
    // every position would count as visited.
    clear_marks(s, n);
    bool exchange = false;
    // Each pass follows one cycle of positions, and every second cycle is exchanged. A cycle holds
    // the same genes in both children, so they stay permutations: 0 1 2 3 with 1 0 3 2 keeps
    // positions 0 and 1, exchanges 2 and 3, and gives 0 1 3 2 and 1 0 2 3.
    for (std::size_t start = 0; start < n; ++start) {
        if (s.marks[start] != 0) continue;
        for (std::uint64_t p = start; s.marks[p] == 0;) {
            s.marks[p] = 1;
            // Read before the swap, which changes child2[p]; position keeps describing child1 as
            // it was at the start.
            const std::uint64_t next = s.position[child2[p]];
            if (exchange) std::swap(child1[p], child2[p]);
            p = next;
        }
        exchange = !exchange;
    }
}

void EdgeRecombinationCrossover::cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2,
                                       StreamRng& rng) {
    Scratch& s = scratch();
    check_children(child1, child2, s);
    if (child1.empty()) return;
    // Both tables are built before either child is grown, since growing overwrites the parent that
    // the other table also reads.
    edge_table(child1, child2, s.table1);
    edge_table(child2, child1, s.table2);
    const std::uint64_t start1 = child1[0];
    const std::uint64_t start2 = child2[0];
    edge_grow(s.table1, start1, child1, rng, s);
    edge_grow(s.table2, start2, child2, rng, s);
}

void OrderCrossovers::cross(std::span<std::uint64_t> child1, std::span<std::uint64_t> child2,
                            StreamRng& rng) const {
    if (kind_ == Kind::None) return;
    QUORLANE_ENSURE(child1.size() == child2.size(), "genomes of different lengths");
    const std::uint64_t n = child1.size();
    switch (kind_) {
    case Kind::Order:
    case Kind::PartiallyMapped: {
        if (n < 2) return;
        const auto [a, b] = proper_segment(n, rng);
        if (kind_ == Kind::Order) OrderCrossover::cross(child1, child2, a, b);
        else PartiallyMappedCrossover::cross(child1, child2, a, b);
        return;
    }
    case Kind::Cycle: CycleCrossover::cross(child1, child2); return;
    case Kind::EdgeRecombination:
        // With two genes each has a single neighbour, so growing from the first gene would only
        // reproduce the parents.
        if (n < 3) return;
        EdgeRecombinationCrossover::cross(child1, child2, rng);
        return;
    case Kind::None: return;
    }
}

void OrderCrossovers::cross(const Permutation& kind, Permutation::Genome& child1, Permutation::Genome& child2,
                            StreamRng& rng) const {
    // Both lengths are checked here even when the operator is None, which the overload below
    // returns from at once.
    QUORLANE_ENSURE(child1.size() == child2.size(), "genomes of different lengths");
    check_permutation_kind(child1.size(), kind.len());
    cross(std::span<std::uint64_t>(child1), std::span<std::uint64_t>(child2), rng);
}

std::expected<OrderCrossovers, std::string> crossover_for_permutation(CrossoverKind kind) {
    switch (kind) {
    case CrossoverKind::None: return OrderCrossovers(OrderCrossovers::Kind::None);
    case CrossoverKind::Order: return OrderCrossovers(OrderCrossovers::Kind::Order);
    case CrossoverKind::PartiallyMapped: return OrderCrossovers(OrderCrossovers::Kind::PartiallyMapped);
    case CrossoverKind::Cycle: return OrderCrossovers(OrderCrossovers::Kind::Cycle);
    case CrossoverKind::EdgeRecombination: return OrderCrossovers(OrderCrossovers::Kind::EdgeRecombination);
    default:
        return std::unexpected(unsuitable_kind(class_name(kind), "permutation",
                                               "OrderCrossover, PartiallyMappedCrossover, CycleCrossover, "
                                               "EdgeRecombinationCrossover or NoCrossover"));
    }
}

void SwapMutation::mutate(std::uint64_t count, std::span<std::uint64_t> genome, StreamRng& rng) {
    const std::uint64_t n = genome.size();
    if (count == 1) {
        if (n <= 1) return;
        const std::uint64_t i = rng.below(n);
        const std::uint64_t t = rng.below(n - 1);
        // Skipping over i makes the partner uniform among the other positions: with n = 5 and i =
        // 2, a t of 1 stays 1 and a t of 2 becomes 3.
        std::swap(genome[i], genome[t >= i ? t + 1 : t]);
        return;
    }
    // The swaps use disjoint positions, so at most n / 2 fit: seven genes and a count of 5 give
    // three swaps and k = 6. Taking the minimum before doubling also keeps a huge count from
    // overflowing. Genomes of fewer than two genes give k = 0 and stay as they are.
    const std::uint64_t k = 2 * std::min(count, n / 2);
    const auto chosen = rng::sample_distinct(rng, k, n);
    std::vector<std::uint64_t>& positions = scratch().position;
    positions.assign(chosen.begin(), chosen.end());
    // Makes the pairing random whatever order the sampler returns the positions in.
    shuffle(positions, rng);
    for (std::uint64_t p = 0; p + 1 < k; p += 2) std::swap(genome[positions[p]], genome[positions[p + 1]]);
}

void InversionMutation::mutate(std::span<std::uint64_t> genome, StreamRng& rng) {
    const std::uint64_t n = genome.size();
    if (n < 2) return;
    const auto [a, b] = long_segment(n, rng);
    std::reverse(genome.begin() + a, genome.begin() + b);
}

void InsertionMutation::mutate(std::span<std::uint64_t> genome, StreamRng& rng) {
    const std::uint64_t n = genome.size();
    if (n <= 1) return;
    const std::uint64_t from = rng.below(n);
    const std::uint64_t t = rng.below(n - 1);
    const std::uint64_t to = t >= from ? t + 1 : t;
    auto g = genome.begin();
    // The rotation shifts the genes in between by one place and puts the moved gene at index to:
    // in 0 1 2 3 4, from 1 to 3 gives 0 2 3 1 4, and from 3 to 1 gives 0 3 1 2 4.
    if (from < to) std::rotate(g + from, g + from + 1, g + to + 1);
    else std::rotate(g + to, g + from, g + from + 1);
}

void ScrambleMutation::mutate(std::span<std::uint64_t> segment, StreamRng& rng) {
    if (segment.size() < 2) return;
    // With all genes equal no shuffle could change the order and the loop below
    // would never end.
    const bool varied = std::adjacent_find(segment.begin(), segment.end(), std::not_equal_to<>()) != segment.end();
    QUORLANE_ENSURE(varied, "a scrambled segment of a permutation holds equal genes");
    Scratch& s = scratch();
    s.copy.assign(segment.begin(), segment.end());
    // Shuffles again until the order differs from the saved one, so the segment is sure to change;
    // two genes need two shuffles on average.
    do {
        shuffle(segment, rng);
    } while (std::equal(segment.begin(), segment.end(), s.copy.begin()));
}

Built<OrderMutation> OrderMutation::from_settings(const MutateSettings& settings) {
    switch (settings.kind) {
    case MutationKind::Swap: {
        // A missing count becomes 0 and is refused by the same check as an explicit 0.
        const std::uint64_t count = settings.count.value_or(0);
        if (auto ok = settings::check_at_least_1("swap_count", count); !ok) return std::unexpected(Refusal(ok.error()));
        return OrderMutation::swap(count);
    }
    case MutationKind::Inversion: return OrderMutation::inversion();
    case MutationKind::Insertion: return OrderMutation::insertion();
    case MutationKind::Scramble: return OrderMutation::scramble();
    default:
        return std::unexpected(Refusal(unsuitable_kind(class_name(settings.kind), "permutation",
                                                       "SwapMutation, InversionMutation, InsertionMutation or "
                                                       "ScrambleMutation")));
    }
}

void OrderMutation::mutate(const Permutation& kind, Permutation::Genome& genome, StreamRng& rng) const {
    // Checks the length alone; that the genes form a permutation is left to the caller.
    check_permutation_kind(genome.size(), kind.len());
    mutate(std::span<std::uint64_t>(genome), rng);
}

void OrderMutation::mutate(std::span<std::uint64_t> genome, StreamRng& rng) const {
    switch (kind_) {
    case Kind::Swap: SwapMutation::mutate(count_, genome, rng); return;
    case Kind::Inversion: InversionMutation::mutate(genome, rng); return;
    case Kind::Insertion: InsertionMutation::mutate(genome, rng); return;
    case Kind::Scramble: {
        const std::uint64_t n = genome.size();
        // long_segment would loop without end on fewer than two genes.
        if (n < 2) return;
        const auto [a, b] = long_segment(n, rng);
        ScrambleMutation::mutate(genome.subspan(a, b - a), rng);
        return;
    }
    }
}

}  // namespace quorlane::op
