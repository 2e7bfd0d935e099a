/*
 * Checks the joined lists that `IslandViews` builds from the members of several islands. The first
 * read copies the members into one stored list, later reads return that list, and `reset` is what
 * makes the next read build afresh. A reset keeps the old members as spares, whose genome buffers
 * the next build uses again. The tests follow this cycle through small fake islands whose members
 * are recognised by their first gene, and also cover simultaneous first reads and copying the
 * views.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "algorithm/island_views.hpp"
#include "individual.hpp"

namespace quorlane::algorithm::island_views_test {
namespace {

using Genome = std::vector<double>;
using Member = Individual<Genome>;

// An island as the views read it.
struct FakeIsland {
    std::vector<Member> members;
    std::vector<Member> thrown_out;
    std::span<const Member> population() const { return members; }
    // The discarded view takes its members from here, the population view from `population()`.
    std::span<const Member> second_list() const { return thrown_out; }
};

Member member(double gene, double value, std::uint32_t age) {
    // The second gene is gene + 0.5, so a whole genome can be checked: gene 1 gives {1, 1.5}.
    Member m(Genome{gene, gene + 0.5});
    m.fitness = Fitness{value, 0.0};
    m.age = age;
    return m;
}

std::vector<double> first_genes(std::span<const Member> list) {
    std::vector<double> out;
    for (const Member& m : list) out.push_back(m.genome[0]);
    return out;
}

// The first genes run from 1 to 6 without repeats, so a list of them shows which island and which
// list each member came from. The islands have lists of unequal length, which would expose a wrong
// offset when they are joined.
std::vector<FakeIsland> two_islands() {
    std::vector<FakeIsland> islands(2);
    islands[0].members = {member(1, 10, 1), member(2, 20, 2)};
    islands[1].members = {member(3, 30, 3)};
    islands[0].thrown_out = {member(4, 40, 0)};
    islands[1].thrown_out = {member(5, 50, 0), member(6, 60, 0)};
    return islands;
}

TEST(IslandViews, PopulationIsEveryMembersPopulationInIslandOrder) {
    auto islands = two_islands();
    IslandViews<Member> views;
    auto view = views.population(std::span<const FakeIsland>(islands));
    EXPECT_EQ(first_genes(view), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(view[1].age, 2u);
    EXPECT_EQ(view[2].fitness->value, 30);
    EXPECT_EQ(view[0].genome, (Genome{1, 1.5}));

    // A second read returns the stored list without copying again, even if a member
    // changed meanwhile (only a reset tells the views about a change).
    islands[0].members[0].genome[0] = 99;
    auto again = views.population(std::span<const FakeIsland>(islands));
    // The same address proves that nothing was rebuilt, and the gene still at 1 that the view
    // holds copies, not references to the island.
    EXPECT_EQ(again.data(), view.data());
    EXPECT_EQ(again[0].genome[0], 1);
}

TEST(IslandViews, DiscardedListsThenTheDisplaced) {
    auto islands = two_islands();
    IslandViews<Member> views;
    EXPECT_EQ(first_genes(views.discarded(std::span<const FakeIsland>(islands), {})),
              (std::vector<double>{4, 5, 6}));
    // Lets the next read build a new list that takes in the displaced member.
    views.reset();
    std::vector<Member> displaced = {member(7, 70, 4)};
    EXPECT_EQ(first_genes(views.discarded(std::span<const FakeIsland>(islands), displaced)),
              (std::vector<double>{4, 5, 6, 7}));
}

TEST(IslandViews, AResetRebuildsFromTheCurrentIslandsReusingTheGenomeBuffers) {
    auto islands = two_islands();
    IslandViews<Member> views;
    auto before = views.population(std::span<const FakeIsland>(islands));
    std::set<const double*> buffers;
    // Addresses are collected, not values, because the test is about which allocation a genome
    // lives in after the rebuild.
    for (const Member& m : before) buffers.insert(m.genome.data());

    views.reset();
    EXPECT_FALSE(views.population_built());
    // The three members of the stored list become spares.
    EXPECT_EQ(views.spare_count(), 3u);

    islands[0].members[1] = member(8, 80, 5);
    auto after = views.population(std::span<const FakeIsland>(islands));
    EXPECT_EQ(first_genes(after), (std::vector<double>{1, 8, 3}));
    EXPECT_EQ(after[1].age, 5u);
    EXPECT_EQ(after[1].fitness->value, 80);
    // The rebuilt list has three members again, so it uses up exactly the three spares and needs
    // no new genome buffer.
    EXPECT_EQ(views.spare_count(), 0u);
    for (const Member& m : after) EXPECT_TRUE(buffers.contains(m.genome.data())) << "a genome buffer was allocated";

    // A spare with no fitness source stays without one, not with the old fitness.
    views.reset();
    // The spare used for this place may still carry a fitness from its earlier use. Copying must
    // clear it when the source has none.
    islands[1].members[0].fitness.reset();
    EXPECT_FALSE(views.population(std::span<const FakeIsland>(islands))[2].fitness.has_value());
}

TEST(IslandViews, ResettingUnbuiltViewsChangesNothing) {
    IslandViews<Member> views;
    views.reset();
    EXPECT_EQ(views.spare_count(), 0u);
    auto islands = two_islands();
    (void)views.discarded(std::span<const FakeIsland>(islands), {});
    views.reset();
    EXPECT_FALSE(views.discarded_built());
    // The discarded lists hold 1 + 2 = 3 members. The reset before any read had nothing to hand
    // over.
    EXPECT_EQ(views.spare_count(), 3u);
}

TEST(IslandViews, ConcurrentFirstReadsBuildOnce) {
    auto islands = two_islands();
    IslandViews<Member> views;
    std::vector<const Member*> seen(8);
    std::vector<std::thread> readers;
    // Each thread writes its own element of `seen`, so the vector needs no lock. All are joined
    // before the addresses are compared, and a second build would show up as a different address.
    for (std::size_t t = 0; t < seen.size(); ++t)
        readers.emplace_back([&, t] { seen[t] = views.population(std::span<const FakeIsland>(islands)).data(); });
    for (auto& reader : readers) reader.join();
    for (const Member* data : seen) EXPECT_EQ(data, seen[0]);
}

TEST(IslandViews, ACopyStartsWithoutViews) {
    auto islands = two_islands();
    IslandViews<Member> views;
    (void)views.population(std::span<const FakeIsland>(islands));
    // The copy is made while the source has a built list, yet it starts unbuilt and makes its own
    // from the islands.
    IslandViews<Member> copy(views);
    EXPECT_FALSE(copy.population_built());
    EXPECT_EQ(first_genes(copy.population(std::span<const FakeIsland>(islands))), (std::vector<double>{1, 2, 3}));
}

}  // namespace
}  // namespace quorlane::algorithm
