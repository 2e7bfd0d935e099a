// The stored front's rebuild: one member per distinct genome, the first listed kept,
// old records reused in place, and the four sources of positions.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "colliding_genome.hpp"
#include "multi/front.hpp"
#include "multi/front_definitions.hpp"

namespace quorlane::multi::front_test {
namespace {

using test::Colliding;
using Genes = std::vector<std::int64_t>;
using Fit = MultiFitness;
using Member = Individual<Genes, Fit>;

// Without a value the member stays unevaluated. With one it gets the objectives value and -value
// and a violation of 0, so 2.0 becomes {2, -2}.
Member member(Genes genes, std::optional<double> value, std::uint32_t age = 0) {
    Member m(std::move(genes));
    if (value) m.fitness = Fit{{*value, -*value}, 0};
    m.age = age;
    return m;
}

// What the front holds: genes, the first objective (NaN for none), age.
struct Seen {
    Genes genes;
    // Empty when the member has no fitness. Two empty optionals compare equal, so the defaulted
    // comparison below can match an unevaluated member exactly.
    std::optional<double> value;
    std::uint32_t age;
    friend bool operator==(const Seen&, const Seen&) = default;
};
// Reduces the front to comparable records in front order, so a wrong order fails as well as a
// wrong member. Only the first objective is read.
std::vector<Seen> seen(const Front<Genes>& front) {
    std::vector<Seen> out;
    for (const Member& m : front)
        out.push_back({m.genome, m.fitness ? std::optional<double>(m.fitness->values[0]) : std::nullopt, m.age});
    return out;
}

TEST(StoreFront, KeepsTheFirstOfEachGenome) {
    // Positions 0 and 1 share a genome but differ in value and age, so the record in the front
    // shows which of them was kept. Positions 3 and 4 do the same for the empty genome, and
    // position 5 has no evaluation.
    const std::vector<Member> population = {member({1, 1}, 1.0, 3), member({1, 1}, 2.0, 5), member({2, 2}, 3.0),
                                            member({}, 4.0), member({}, 5.0), member({3, 3}, std::nullopt, 7)};
    struct Case {
        const char* why;
        std::vector<std::uint64_t> positions;
        std::vector<Seen> front;
    };
    const std::vector<Case> cases = {
        {"equal genomes: the first listed, with its evaluation and age", {0, 1, 2},
         {{{1, 1}, 1.0, 3}, {{2, 2}, 3.0, 0}}},
        {"listed the other way round, the other one", {1, 0, 2}, {{{1, 1}, 2.0, 5}, {{2, 2}, 3.0, 0}}},
        {"the same position twice", {2, 2}, {{{2, 2}, 3.0, 0}}},
        {"descending positions give a descending front", {5, 2, 0}, {{{3, 3}, std::nullopt, 7}, {{2, 2}, 3.0, 0}, {{1, 1}, 1.0, 3}}},
        {"empty genomes: only the first", {3, 4, 2}, {{{}, 4.0, 0}, {{2, 2}, 3.0, 0}}},
        {"no positions", {}, {}},
    };
    for (const Case& c : cases) {
        // An old front to overwrite, with evaluations, longer and shorter than the new one.
        for (std::size_t old_size : {0u, 1u, 5u}) {
            Front<Genes> front;
            // The old records carry 9 in genes, value and age, which no population member has, so
            // anything left over from them shows up in the comparison.
            for (std::size_t i = 0; i < old_size; ++i) front.push_back(member({9, 9, 9}, 9.0, 9));
            store_front<Genes>(front, population, SharedPositions{c.positions});
            EXPECT_EQ(seen(front), c.front) << c.why << ", old front of " << old_size;
        }
    }
}

TEST(StoreFront, ReusesRecordsAndKeepsCapacity) {
    std::vector<Member> population;
    // Every genome has three genes, so a record can take over any other member without needing a
    // larger genome buffer.
    for (std::int64_t i = 0; i < 6; ++i) population.push_back(member({i, i, i}, static_cast<double>(i)));
    population[1].fitness.reset();
    Front<Genes> front;
    store_front<Genes>(front, population, PositionRange{0, 6});
    ASSERT_EQ(front.size(), 6u);
    const std::size_t capacity = front.capacity();
    // Taken before the second rebuild, to be compared with the same record's buffer afterwards.
    const std::int64_t* buffer = front[1].genome.data();
    // Shrinking keeps the list's capacity; an unevaluated member over an evaluated record.
    store_front<Genes>(front, population, SharedPositions{std::vector<std::uint64_t>{4, 1}});
    EXPECT_EQ(seen(front), (std::vector<Seen>{{{4, 4, 4}, 4.0, 0}, {{1, 1, 1}, std::nullopt, 0}}));
    EXPECT_EQ(front.capacity(), capacity);
    EXPECT_EQ(front[1].genome.data(), buffer) << "the record's genome buffer is refilled, not replaced";
    // Growing again within the capacity does not move the records.
    const Member* records = front.data();
    store_front<Genes>(front, population, PositionRange{0, 5});
    EXPECT_EQ(front.size(), 5u);
    EXPECT_EQ(front.data(), records);
}

// A and B differ but share a hash, C equals B: C is caught by the scan over the
// members written, D (equal to A) by the hash entry.
TEST(StoreFront, ForgedHashCollision) {
    using CMember = Individual<Colliding, Fit>;
    std::vector<CMember> population;
    // Positions 0 to 4 are A, B, C, D and a fifth genome equal to none of them. The front must
    // therefore hold positions 0, 1 and 4, the genes 1, 2 and 3.
    for (std::int64_t g : {1, 2, 2, 1, 3}) population.emplace_back(Colliding{{g}}, Fit{{static_cast<double>(g), 0}, 0});
    Front<Colliding> front;
    store_front<Colliding>(front, population, PositionRange{0, 5});
    ASSERT_EQ(front.size(), 3u);
    EXPECT_EQ(front[0].genome.genes, (Genes{1}));
    EXPECT_EQ(front[1].genome.genes, (Genes{2}));
    EXPECT_EQ(front[2].genome.genes, (Genes{3}));
}

TEST(StoreFront, PositionSources) {
    std::vector<Member> population;
    for (std::int64_t i = 0; i < 10; ++i) population.push_back(member({i}, static_cast<double>(i)));
    // Each genome's only gene is its own position in the population, so the result reads directly
    // as the list of positions kept.
    auto genes_of = [](const Front<Genes>& front) {
        std::vector<std::int64_t> out;
        for (const Member& m : front) out.push_back(m.genome[0]);
        return out;
    };
    Front<Genes> front;
    store_front<Genes>(front, population, OwnedPositions{{4, 4, 1}});
    EXPECT_EQ(genes_of(front), (std::vector<std::int64_t>{4, 1})) << "a repeat in an owned list is skipped";
    // An empty list still has to clear the two records left by the previous call.
    store_front<Genes>(front, population, OwnedPositions{});
    EXPECT_TRUE(front.empty());

    // A range whose start is past its end counts as empty, just like 3..3. Computing end - start
    // unsigned for 5..3 would instead give a huge length.
    for (auto [start, end] : {std::pair<std::uint64_t, std::uint64_t>{5, 3}, {3, 3}}) {
        // Gives the front a record to lose, since the previous pass or call leaves it empty.
        front.push_back(member({0}, 0.0));
        store_front<Genes>(front, population, PositionRange{start, end});
        EXPECT_TRUE(front.empty()) << start << ".." << end;
    }
    store_front<Genes>(front, population, PositionRange{7, 10});
    EXPECT_EQ(genes_of(front), (std::vector<std::int64_t>{7, 8, 9}));

    const std::vector<std::uint64_t> lent = {2, 0};
    store_front<Genes>(front, population, SharedPositions{lent});
    EXPECT_EQ(genes_of(front), (std::vector<std::int64_t>{2, 0}));
    // The lent list belongs to the caller and must come back with its order and contents
    // unchanged.
    EXPECT_EQ(lent, (std::vector<std::uint64_t>{2, 0}));

    // Ranks: rank 0 at 3 and 7, considered in that order; room is made for the range.
    std::vector<std::uint64_t> ranks(10, 1);
    ranks[3] = ranks[7] = 0;
    // A new front has no capacity of its own, so the capacity check below can only be met by what
    // this call reserves: room for all 10 positions although two members are kept.
    Front<Genes> fresh;
    store_front<Genes>(fresh, population, RankedPositions{0, 10, ranks});
    EXPECT_EQ(genes_of(fresh), (std::vector<std::int64_t>{3, 7}));
    EXPECT_GE(fresh.capacity(), 10u);
    // With ranks of 1 and 2 only, nothing qualifies, and the two records from the call before must
    // go.
    ranks[3] = ranks[7] = 2;
    store_front<Genes>(fresh, population, RankedPositions{0, 10, ranks});
    EXPECT_TRUE(fresh.empty()) << "no member of rank 0";
}

TEST(StoreFront, PositionsOutsideThePopulationBreakAnInvariant) {
    std::vector<Member> population;
    for (std::int64_t i = 0; i < 4; ++i) population.push_back(member({i}, static_cast<double>(i)));
    // Three old records of gene 9, a value that no population genome holds, so written and
    // untouched records can be told apart after a failure.
    auto old_front = [] {
        Front<Genes> front;
        for (int i = 0; i < 3; ++i) front.push_back(member({9}, 9.0));
        return front;
    };
    {
        Front<Genes> front = old_front();
        // Valid positions are 0 to 3. Position 1 is written into record 0 before 4 is met, so the
        // exception leaves the front partly rebuilt and still three records long.
        EXPECT_THROW((store_front<Genes>(front, population, SharedPositions{std::vector<std::uint64_t>{1, 4}})),
                     InternalFailure);
        ASSERT_EQ(front.size(), 3u) << "the members written, then the old records";
        EXPECT_EQ(front[0].genome, (Genes{1}));
        EXPECT_EQ(front[1].genome, (Genes{9}));
    }
    {
        Front<Genes> front = old_front();
        EXPECT_THROW((store_front<Genes>(front, population, PositionRange{4, 6})), InternalFailure);
    }
    {
        // A rank list shorter than the range fails at its end, after the rank-0
        // members before it.
        Front<Genes> front = old_front();
        // Position 0 has rank 1 and is passed over, position 1 has rank 0 and is written to record
        // 0, and position 2 has no rank, which raises the failure before record 1 is touched.
        const std::vector<std::uint64_t> ranks = {1, 0};
        EXPECT_THROW((store_front<Genes>(front, population, RankedPositions{0, 4, ranks})), InternalFailure);
        EXPECT_EQ(front[0].genome, (Genes{1}));
        EXPECT_EQ(front[1].genome, (Genes{9}));
    }
}

}  // namespace
}  // namespace quorlane::multi
