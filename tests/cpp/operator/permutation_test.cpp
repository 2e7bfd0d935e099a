/*
 * Checks crossovers and mutations of permutation genomes, which hold the genes 0 to n - 1 once
 * each, against worked examples, plain restatements and outcome counts. The operators rewrite the
 * genomes they are given, so tests that need the parents afterwards keep copies. Several tests
 * also copy the seeded stream before the call, repeat the draws on the copy by hand and then
 * compare both streams. The order and bounds of those draws are thereby pinned: changing them
 * breaks tests even when the resulting genomes are still valid. The last tests cover the step from
 * settings to operators and its error texts.
 */
#include "operator/permutation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "internal_failure.hpp"
#include "operator/draws.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op::permutation_test {
namespace {

using Genes = std::vector<std::uint64_t>;
using test::count_draws;

// Sorts a copy and wants gene i at place i, which catches duplicates and out-of-range genes alike:
// 1 1 2 fails at place 0, 0 1 3 at place 2. An empty genome passes.
bool is_permutation(const Genes& g) {
    Genes sorted = g;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i) return false;
    return true;
}

Genes random_permutation(std::size_t n, StreamRng& rng) {
    Genes g(n);
    std::iota(g.begin(), g.end(), std::uint64_t{0});
    // Fisher-Yates from the back: place m - 1 swaps with a place from 0 to m - 1, itself included,
    // so all orders can come up. Lengths 0 and 1 never enter the loop and draw nothing.
    for (std::size_t m = n; m >= 2; --m) std::swap(g[m - 1], g[rng.below(m)]);
    return g;
}

// In the identity each gene equals its index, so a result shows directly which places changed and
// where a gene came from.
const Genes identity8{0, 1, 2, 3, 4, 5, 6, 7};
const Genes reversed8{7, 6, 5, 4, 3, 2, 1, 0};
const Genes mixed8{3, 7, 5, 1, 6, 0, 2, 4};

TEST(PermutationCrossover, WorkedExamplesWithGivenCuts) {
    struct Case {
        // Cuts a and b bound the half-open segment [a, b): a = 2, b = 5 covers places 2, 3 and 4.
        bool mapped;  // partially mapped, else order crossover
        Genes parent1, parent2;
        std::uint64_t a, b;
        Genes child1, child2;
    };
    // Order, first row: child 1 keeps 2 3 4; parent 2 is read from place 5 with wrap-around (2 1 0
    // 7 6 5 4 3), the kept genes are skipped, and the rest is written from place 5 on: 1 0 7, then
    // 6 5 at the front. Mapped, third row: places 3 to 5 take 1 6 0 from parent 2. Gene 0 at place
    // 0 would now appear twice, so it gives way to 5, the parent 1 gene that 0 replaced; likewise
    // 1 becomes 3 and 6 becomes 4, while 2 and 7 stay.
    const Case cases[] = {
        {false, identity8, reversed8, 2, 5, {6, 5, 2, 3, 4, 1, 0, 7}, {1, 2, 5, 4, 3, 6, 7, 0}},
        {false, identity8, mixed8, 3, 6, {1, 6, 0, 3, 4, 5, 2, 7}, {3, 4, 5, 1, 6, 0, 7, 2}},
        {true, identity8, mixed8, 3, 6, {5, 3, 2, 1, 6, 0, 4, 7}, {1, 7, 0, 3, 4, 5, 2, 6}},
        {true, identity8, reversed8, 2, 5, {0, 1, 5, 4, 3, 2, 6, 7}, {7, 6, 2, 3, 4, 5, 1, 0}},
    };
    for (const Case& c : cases) {
        // The children start as copies of the parents because cross works in place, reading both
        // parents from its arguments and leaving the children there.
        Genes child1 = c.parent1, child2 = c.parent2;
        if (c.mapped) PartiallyMappedCrossover::cross(child1, child2, c.a, c.b);
        else OrderCrossover::cross(child1, child2, c.a, c.b);
        EXPECT_EQ(child1, c.child1);
        EXPECT_EQ(child2, c.child2);
    }
}

TEST(PermutationCrossover, CycleCrossoverAlternatesCycles) {
    // The parents split into three cycles, at places 0-2, 3-4 and 5-7. The first and third stay
    // with their own parent and the second is exchanged, so child 1 differs from the identity only
    // by 4 3 at places 3 and 4.
    Genes child1 = identity8, child2{1, 2, 0, 4, 3, 6, 7, 5};
    CycleCrossover::cross(child1, child2);
    EXPECT_EQ(child1, (Genes{0, 1, 2, 4, 3, 5, 6, 7}));
    EXPECT_EQ(child2, (Genes{1, 2, 0, 3, 4, 6, 7, 5}));

    // One single cycle: both come back unchanged.
    Genes one1{0, 1, 2, 3}, one2{1, 2, 3, 0};
    CycleCrossover::cross(one1, one2);
    EXPECT_EQ(one1, (Genes{0, 1, 2, 3}));
    EXPECT_EQ(one2, (Genes{1, 2, 3, 0}));
}

TEST(PermutationCrossover, EdgeRecombinationFollowsFewestEdges) {
    // Child 1 starts with 0, whose neighbours are 5, 1, 4; with 0 gone, 5 has 2 edges
    // left and 1 and 4 have 3, so 5 follows on every stream.
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        Genes child1{0, 1, 2, 3, 4, 5}, child2{2, 4, 0, 5, 1, 3};
        EdgeRecombinationCrossover::cross(child1, child2, rng);
        // Child 1 starts with the first gene of parent 1 and child 2 with that of parent 2. Only
        // child 1's second gene is pinned, since the later ones may depend on ties settled by the
        // stream.
        EXPECT_EQ(child1[0], 0u);
        EXPECT_EQ(child1[1], 5u);
        EXPECT_EQ(child2[0], 2u);
        EXPECT_TRUE(is_permutation(child1));
        EXPECT_TRUE(is_permutation(child2));
    }
}

TEST(PermutationCrossover, EdgeRecombinationOfIdenticalParents) {
    // The two ring neighbours of the first gene tie; one draw per child decides the
    // direction, and the ring is then followed without a draw.
    const Genes parent{2, 0, 3, 1, 4}, backwards{2, 4, 1, 3, 0};
    // Collects the children over all seeds. A final size of 2 shows that both directions really
    // occur; a tie always settled the same way would leave just one.
    std::set<Genes> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        Genes child1 = parent, child2 = parent;
        const OrderCrossovers erx(OrderCrossovers::Kind::EdgeRecombination);
        // The ring is 2-0-3-1-4 and back to 2. From 2 both 0 and 4 are open, which costs the draw;
        // after 0 only 3 is left, then 1, then 4. Two children make two draws.
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { erx.cross(child1, child2, r); }), 2u);
        for (const Genes& child : {child1, child2}) {
            EXPECT_TRUE(child == parent || child == backwards);
            seen.insert(child);
        }
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST(PermutationCrossover, ShortGenomes) {
    using Kind = OrderCrossovers::Kind;
    // A marker in the draws column rather than a count: rows carrying it get their expected number
    // worked out from the stream in the loop below.
    constexpr std::uint64_t cut_pairs = 99;  // the draws of the cut pairs, redrawn while whole
    struct Case {
        Kind kind;
        Genes parent1, parent2;
        std::uint64_t draws;
        Genes child1, child2;
    };
    // Two genes need no draw under edge recombination, as only one gene remains after the first.
    // In the mapped row with two genes a one-gene segment takes the other parent's gene, and the
    // displaced gene moves to the remaining place, which turns 0 1 into 1 0.
    const Case cases[] = {
        {Kind::Order, {}, {}, 0, {}, {}},
        {Kind::Order, {0}, {0}, 0, {0}, {0}},
        {Kind::PartiallyMapped, {0}, {0}, 0, {0}, {0}},
        {Kind::EdgeRecombination, {0}, {0}, 0, {0}, {0}},
        {Kind::EdgeRecombination, {0, 1}, {1, 0}, 0, {0, 1}, {1, 0}},
        // One pair of cut points; a one-gene segment gives the order crossover back
        // both parents and swaps the parents' orders under the mapped crossover.
        {Kind::Order, {0, 1}, {1, 0}, cut_pairs, {0, 1}, {1, 0}},
        {Kind::PartiallyMapped, {0, 1}, {1, 0}, cut_pairs, {1, 0}, {0, 1}},
        {Kind::Cycle, {}, {}, 0, {}, {}},
        {Kind::Cycle, {0}, {0}, 0, {0}, {0}},
        {Kind::Cycle, {0, 1}, {1, 0}, 0, {0, 1}, {1, 0}},
        {Kind::None, {0, 1, 2}, {2, 1, 0}, 0, {0, 1, 2}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        StreamRng rng = StreamRng::seed_from_u64(1);
        std::uint64_t draws = c.draws;
        if (draws == cut_pairs) {
            // The number of redraws depends on the stream, so the expected count comes from
            // replaying the cut draws on a copy; rng itself must still be at its start for the
            // real call.
            StreamRng copy = rng;
            draws = count_draws(copy, [](StreamRng& r) {
                // With two genes the cut points are 0, 1 and 2, and only the pair (0, 2) spans
                // everything. The loop body is empty because the draws in the condition are all
                // that matters.
                while (rng::distinct_pair(r, 3) == std::pair<std::uint64_t, std::uint64_t>{0, 2}) {
                }
            });
        }
        Genes child1 = c.parent1, child2 = c.parent2;
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { OrderCrossovers(c.kind).cross(child1, child2, r); }), draws);
        EXPECT_EQ(child1, c.child1);
        EXPECT_EQ(child2, c.child2);
    }
}

TEST(PermutationCrossover, CutPointsNeverCoverTheWholeGenome) {
    // Order and mapped crossovers redraw the pair (0, n); the segment keeps 1 to n - 1
    // genes, so the order crossover's child always keeps a stretch of its parent.
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
        Genes child1 = {0, 1, 2}, child2 = {2, 0, 1};
        OrderCrossovers(OrderCrossovers::Kind::Order).cross(child1, child2, rng);
        std::uint64_t a, b;
        // Repeats the operator's own cut drawing: points 0 to 3 for three genes, redrawn when the
        // segment would be all 3 long. The subtraction is unsigned, so it relies on the smaller
        // point coming first.
        do std::tie(a, b) = rng::distinct_pair(copy, 4);
        while (b - a >= 3);
        EXPECT_EQ(rng, copy);
        // Parent 1 is 0 1 2, so a kept segment means gene i at place i. This holds only if the
        // operator used the very pair replayed here.
        for (std::uint64_t i = a; i < b; ++i) EXPECT_EQ(child1[i], i);
    }
}

TEST(PermutationCrossover, ChildrenStayPermutations) {
    using Kind = OrderCrossovers::Kind;
    // One stream runs through all kinds, lengths and trials, so each trial goes on from where the
    // last one stopped. Adding or reordering kinds changes the parents that later trials see.
    StreamRng rng = StreamRng::seed_from_u64(77);
    for (Kind kind : {Kind::Order, Kind::PartiallyMapped, Kind::Cycle, Kind::EdgeRecombination, Kind::None}) {
        // Starting at length 0 covers genomes too short for any cut or cycle, where the operators
        // must return without reading a gene.
        for (std::size_t n = 0; n <= 24; ++n) {
            for (int trial = 0; trial < 30; ++trial) {
                const Genes parent1 = random_permutation(n, rng), parent2 = random_permutation(n, rng);
                Genes child1 = parent1, child2 = parent2;
                OrderCrossovers(kind).cross(child1, child2, rng);
                ASSERT_TRUE(is_permutation(child1)) << static_cast<int>(kind) << " n=" << n;
                ASSERT_TRUE(is_permutation(child2)) << static_cast<int>(kind) << " n=" << n;
                if (kind == Kind::Cycle) {
                    // Every position holds one of the two parents' genes there, crosswise.
                    for (std::size_t i = 0; i < n; ++i) {
                        // Both children are tested together: a place where only one child took the
                        // other parent's gene counts as neither kept nor swapped and fails.
                        const bool kept = child1[i] == parent1[i] && child2[i] == parent2[i];
                        const bool swapped = child1[i] == parent2[i] && child2[i] == parent1[i];
                        ASSERT_TRUE(kept || swapped);
                    }
                }
            }
        }
    }
}

TEST(PermutationCrossover, MappedSegmentComesFromTheOtherParent) {
    StreamRng rng = StreamRng::seed_from_u64(5);
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t n = 2 + rng.below(15);
        const Genes parent1 = random_permutation(n, rng), parent2 = random_permutation(n, rng);
        // The cuts go straight to cross, so nothing redraws the pair (0, n) here. The segment may
        // then cover the whole genome, in which case the children must simply trade parents.
        const auto [a, b] = rng::distinct_pair(rng, n + 1);
        Genes child1 = parent1, child2 = parent2;
        PartiallyMappedCrossover::cross(child1, child2, a, b);
        for (std::uint64_t i = a; i < b; ++i) {
            EXPECT_EQ(child1[i], parent2[i]);
            EXPECT_EQ(child2[i], parent1[i]);
        }
        // Outside the segment a gene not displaced by the segment stays in place.
        for (std::size_t i = 0; i < n; ++i) {
            if (i >= a && i < b) continue;
            // Parent 1's gene at place i is displaced when parent 2's segment brings the same gene
            // in, since keeping both would duplicate it. What replaces it is left to the worked
            // examples; here only the genes that have no such clash are checked.
            const bool displaced = std::find(parent2.begin() + a, parent2.begin() + b, parent1[i]) != parent2.begin() + b;
            if (!displaced) {
                EXPECT_EQ(child1[i], parent1[i]);
            }
        }
    }
}

TEST(PermutationCrossover, RefusesBadChildren) {
    using Kind = OrderCrossovers::Kind;
    struct Case {
        Genes child1, child2;
        const char* message;
    };
    // The first row has two valid permutations, so only the length check can refuse it. The others
    // put the bad gene in either child, as a value just past the end, a duplicate and a value far
    // out of range, so checking one child only would be caught.
    const Case cases[] = {
        {{0, 1, 2}, {0, 1}, "genomes of different lengths"},
        {{0, 1, 3}, {0, 1, 2}, "a genome of 3 genes is not a permutation of 0..2"},
        {{0, 1, 2}, {1, 1, 2}, "a genome of 3 genes is not a permutation of 0..2"},
        {{0, 1, 2, 3}, {0, 1, 2, 99}, "a genome of 4 genes is not a permutation of 0..3"},
    };
    for (Kind kind : {Kind::Order, Kind::PartiallyMapped, Kind::Cycle, Kind::EdgeRecombination}) {
        for (const Case& c : cases) {
            StreamRng rng = StreamRng::seed_from_u64(2);
            Genes child1 = c.child1, child2 = c.child2;
            try {
                OrderCrossovers(kind).cross(child1, child2, rng);
                // Reached only when cross returned normally. ADD_FAILURE records the miss and lets
                // the remaining rows run, where a fatal failure would stop the test.
                ADD_FAILURE() << "accepted for kind " << static_cast<int>(kind) << ": " << c.message;
            } catch (const InternalFailure& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
    // A kind of length 4 with genomes of 3 genes: the overloads taking a kind must refuse the
    // mismatch, even for Kind::None, which would change nothing.
    const Permutation kind = Permutation::create(4).value();
    Genes a{0, 1, 2}, b{2, 1, 0};
    StreamRng rng = StreamRng::seed_from_u64(2);
    EXPECT_THROW(OrderCrossovers(Kind::None).cross(kind, a, b, rng), InternalFailure);
    EXPECT_THROW(OrderMutation::swap(1).mutate(kind, a, rng), InternalFailure);
    // Direct calls must check their cuts: (2, 2) is an empty segment, and in (1, 4) the end lies
    // past the 3 genes.
    EXPECT_THROW(OrderCrossover::cross(a, b, 2, 2), InternalFailure);
    EXPECT_THROW(PartiallyMappedCrossover::cross(a, b, 1, 4), InternalFailure);
}

TEST(PermutationMutation, ShortGenomesStayAndDrawNothing) {
    for (const OrderMutation m : {OrderMutation::swap(1), OrderMutation::swap(3), OrderMutation::inversion(),
                                  OrderMutation::insertion(), OrderMutation::scramble()}) {
        for (Genes g : {Genes{}, Genes{0}}) {
            StreamRng rng = StreamRng::seed_from_u64(4);
            const Genes before = g;
            EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { m.mutate(g, r); }), 0u);
            EXPECT_EQ(g, before);
        }
    }
    // Inversion and scramble of two genes always exchange them.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        // Both need a segment of at least two genes, which here is the whole genome. Reversal
        // exchanges the two, and scramble may not leave the old order, so 1 0 is the only outcome.
        for (const OrderMutation m : {OrderMutation::inversion(), OrderMutation::scramble()}) {
            Genes g{0, 1};
            m.mutate(g, rng);
            EXPECT_EQ(g, (Genes{1, 0}));
        }
    }
}

TEST(PermutationMutation, SwapExchangesDisjointPairs) {
    StreamRng rng = StreamRng::seed_from_u64(9);
    struct Case {
        std::uint64_t count;
        std::size_t n;
        std::size_t moved;
    };
    // The pairs share no gene, so at most n / 2 rounded down fit and each moves two genes: 3 swaps
    // asked of 5 genes give 2 pairs and 4 moved genes, 100 asked of 9 give 4 pairs and 8.
    for (const Case c : {Case{1, 5, 2}, Case{3, 5, 4}, Case{2, 8, 4}, Case{100, 9, 8}, Case{2, 1, 0}}) {
        for (int trial = 0; trial < 50; ++trial) {
            Genes g = random_permutation(c.n, rng);
            const Genes before = g;
            const std::uint64_t draws = count_draws(rng, [&](StreamRng& r) { SwapMutation::mutate(c.count, g, r); });
            std::size_t moved = 0;
            // Genes are distinct, so a place whose gene was exchanged always differs from before.
            // Pairs that overlapped would show up as a different count.
            for (std::size_t i = 0; i < c.n; ++i) moved += g[i] != before[i];
            EXPECT_EQ(moved, c.moved);
            EXPECT_TRUE(is_permutation(g));
            if (c.count == 1) {
                EXPECT_EQ(draws, 2u);  // two bounded draws (rejections are rare)
            }
        }
    }
}

// Counts the outcomes of a mutation of (0 1 2 3) over many draws; each allowed
// outcome must come up about equally often.
std::map<Genes, int> outcomes(const OrderMutation& m, int trials) {
    // The fixed seed makes the counts the same on every run, so the statistical limits applied to
    // them cannot fail now and then by chance.
    StreamRng rng = StreamRng::seed_from_u64(99);
    std::map<Genes, int> seen;
    for (int t = 0; t < trials; ++t) {
        Genes g{0, 1, 2, 3};
        m.mutate(g, rng);
        ++seen[g];
    }
    return seen;
}

TEST(PermutationMutation, OutcomesAreUniform) {
    struct Case {
        OrderMutation m;
        std::size_t distinct;  // outcomes reachable from (0 1 2 3)
    };
    // swap: the 6 pairs; inversion: the 6 segments of 2 to 4 genes; insertion: 12
    // moves, of which moving to a neighbour's place equals swapping with it, so 9
    // distinct outcomes, the 3 neighbour swaps twice as likely.
    const int trials = 60000;
    for (const Case& c : {Case{OrderMutation::swap(1), 6}, Case{OrderMutation::inversion(), 6},
                          Case{OrderMutation::insertion(), 9}}) {
        const auto seen = outcomes(c.m, trials);
        // Fatal on purpose: with a wrong number of outcomes the probabilities below would not fit.
        // Too many outcomes is a failure just as too few is.
        ASSERT_EQ(seen.size(), c.distinct);
        for (const auto& [genes, n] : seen) {
            EXPECT_TRUE(is_permutation(genes));
            double p = 1.0 / static_cast<double>(c.distinct);
            if (c.m.kind() == OrderMutation::Kind::Insertion) {
                // Tells neighbour swaps from longer moves by the number of displaced genes: moving
                // a gene by d places shifts d + 1 genes, so exactly 2 means d = 1. 1 0 2 3 arises
                // from moving 0 to place 1 or 1 to place 0, hence 2/12. The total is 3 * 2/12 + 6
                // * 1/12 = 1.
                std::size_t moved = 0;
                for (std::size_t i = 0; i < 4; ++i) moved += genes[i] != i;
                p = moved == 2 ? 2.0 / 12 : 1.0 / 12;
            }
            // Standard deviation of a binomial count. For p = 1/6 the expected count is 10000 and
            // sigma about 91, so counts may stray by about 456; for p = 1/12 it is 5000 and about
            // 338.
            const double sigma = std::sqrt(trials * p * (1 - p));
            EXPECT_NEAR(n, trials * p, 5 * sigma);
        }
    }
}

// The insertion by its definition: take the gene out at `from`, put it back at `to`.
Genes moved(Genes g, std::size_t from, std::size_t to) {
    // The gene is copied before erase removes it. `to` indexes the shortened genome, which makes
    // it the gene's final place: taking 1 out of 0 1 2 3 4 5 leaves 0 2 3 4 5, and inserting at 4
    // puts it between 4 and 5.
    const std::uint64_t gene = g[from];
    g.erase(g.begin() + static_cast<std::ptrdiff_t>(from));
    g.insert(g.begin() + static_cast<std::ptrdiff_t>(to), gene);
    return g;
}

TEST(PermutationMutation, InsertionMovesOneGene) {
    EXPECT_EQ(moved({0, 1, 2, 3, 4, 5}, 1, 4), (Genes{0, 2, 3, 4, 1, 5}));
    EXPECT_EQ(moved({0, 1, 2, 3, 4, 5}, 4, 1), (Genes{0, 4, 1, 2, 3, 5}));
    // Moves to the right and to the left shift the genes between in opposite directions. The flags
    // make sure the seeds really exercised one long move each way.
    bool saw_1_to_4 = false, saw_4_to_1 = false;
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
        const std::uint64_t from = copy.below(6), t = copy.below(5);
        // Draws from one value fewer and steps over `from`, so the gene always moves and the other
        // five places are equally likely: with from = 1, t = 0 stays 0 while t = 1 becomes 2 and t
        // = 3 becomes 4.
        const std::uint64_t to = t >= from ? t + 1 : t;
        Genes g{0, 1, 2, 3, 4, 5};
        InsertionMutation::mutate(g, rng);
        EXPECT_EQ(g, moved({0, 1, 2, 3, 4, 5}, from, to));
        EXPECT_EQ(rng, copy);
        saw_1_to_4 |= from == 1 && to == 4;
        saw_4_to_1 |= from == 4 && to == 1;
    }
    EXPECT_TRUE(saw_1_to_4 && saw_4_to_1);
}

TEST(PermutationMutation, InversionReversesTheDrawnSegment) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
        std::uint64_t a, b;
        // Eight genes have cut points 0 to 8. Segments of one gene are redrawn because reversing
        // them changes nothing; the operator must redraw in the same way or the streams part.
        do std::tie(a, b) = rng::distinct_pair(copy, 9);
        while (b - a < 2);
        Genes g = identity8, expected = identity8;
        std::reverse(expected.begin() + a, expected.begin() + b);
        InversionMutation::mutate(g, rng);
        EXPECT_EQ(g, expected);
        EXPECT_EQ(rng, copy);
    }
}

TEST(PermutationMutation, ScrambleAlwaysChangesItsSegment) {
    StreamRng rng = StreamRng::seed_from_u64(12);
    for (int trial = 0; trial < 500; ++trial) {
        Genes g = identity8;
        OrderMutation::scramble().mutate(g, rng);
        EXPECT_TRUE(is_permutation(g));
        EXPECT_NE(g, identity8);
        // Only one stretch moved.
        std::size_t first = 0, last = 7;
        while (g[first] == first) ++first;
        while (g[last] == last) --last;
        // first and last are the outermost places whose gene changed, hence the + 1 for the end
        // iterator. Sorted, the stretch must hold first, first + 1 and so on up to last: 0 3 1 2 4
        // 5 6 7 gives first = 1, last = 3 and the stretch 3 1 2, which sorts to 1 2 3.
        Genes stretch(g.begin() + first, g.begin() + last + 1);
        std::sort(stretch.begin(), stretch.end());
        for (std::size_t i = 0; i < stretch.size(); ++i) EXPECT_EQ(stretch[i], first + i);
    }
    // A segment that cannot change would shuffle forever.
    Genes same{4, 4, 4};
    EXPECT_THROW(ScrambleMutation::mutate(same, rng), InternalFailure);
}

TEST(PermutationSettings, CrossoverKinds) {
    using Kind = OrderCrossovers::Kind;
    EXPECT_EQ(crossover_for_permutation(CrossoverKind::None).value(), OrderCrossovers(Kind::None));
    EXPECT_EQ(crossover_for_permutation(CrossoverKind::Order).value(), OrderCrossovers(Kind::Order));
    EXPECT_EQ(crossover_for_permutation(CrossoverKind::PartiallyMapped).value(), OrderCrossovers(Kind::PartiallyMapped));
    EXPECT_EQ(crossover_for_permutation(CrossoverKind::Cycle).value(), OrderCrossovers(Kind::Cycle));
    EXPECT_EQ(crossover_for_permutation(CrossoverKind::EdgeRecombination).value(),
              OrderCrossovers(Kind::EdgeRecombination));
    // Only None reports that it does not recombine, although it is accepted as a crossover for
    // permutations like the others.
    EXPECT_FALSE(OrderCrossovers(Kind::None).recombines());
    EXPECT_TRUE(OrderCrossovers(Kind::Cycle).recombines());
    for (CrossoverKind kind : {CrossoverKind::Uniform, CrossoverKind::Point, CrossoverKind::SimulatedBinary,
                               CrossoverKind::Blend, CrossoverKind::Arithmetic, CrossoverKind::Subtree,
                               CrossoverKind::OnePoint, CrossoverKind::DifferentialEvolution}) {
        // Kinds meant for other genomes come back as an error value, not an exception. The full
        // text is compared, so a newly supported crossover has to be added to the list of
        // suggestions here as well.
        const auto refused = crossover_for_permutation(kind);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), std::string(class_name(kind)) +
                                       " doesn't work with permutation genomes; use OrderCrossover, "
                                       "PartiallyMappedCrossover, CycleCrossover, EdgeRecombinationCrossover or "
                                       "NoCrossover");
    }
}

TEST(PermutationSettings, MutationKinds) {
    MutateSettings s;
    s.kind = MutationKind::Swap;
    s.count = 3;
    EXPECT_EQ(OrderMutation::from_settings(s).value(), OrderMutation::swap(3));
    s.count = 0;
    const auto zero = OrderMutation::from_settings(s);
    ASSERT_FALSE(zero.has_value());
    // The error is a variant: a bad value for a supported kind holds an Error naming the setting,
    // an unsupported kind holds a plain string. std::get throws if the other alternative is
    // present, which fails the test.
    EXPECT_EQ(std::get<Error>(zero.error()).message(), "invalid setting `swap_count`: must be at least 1");
    for (auto [kind, expected] : {std::pair{MutationKind::Inversion, OrderMutation::inversion()},
                                  std::pair{MutationKind::Insertion, OrderMutation::insertion()},
                                  std::pair{MutationKind::Scramble, OrderMutation::scramble()}}) {
        // s.count is still 0 from the check above, so these also show that the count matters to
        // swap alone and does not make the other mutations fail.
        s.kind = kind;
        EXPECT_EQ(OrderMutation::from_settings(s).value(), expected);
    }
    for (MutationKind kind : {MutationKind::BitFlip, MutationKind::Uniform, MutationKind::Gaussian,
                              MutationKind::Polynomial, MutationKind::SelfAdaptive, MutationKind::Subtree,
                              MutationKind::Point, MutationKind::Hoist, MutationKind::Shrink,
                              MutationKind::Constant, MutationKind::Mutations}) {
        s.kind = kind;
        const auto refused = OrderMutation::from_settings(s);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(std::get<std::string>(refused.error()),
                  std::string(class_name(kind)) +
                      " doesn't work with permutation genomes; use SwapMutation, InversionMutation, "
                      "InsertionMutation or ScrambleMutation");
    }
}

}  // namespace
}  // namespace quorlane::op
