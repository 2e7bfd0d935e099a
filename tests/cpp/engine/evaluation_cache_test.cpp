#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <vector>

#include "engine/evaluation_cache.hpp"
#include "engine/fakes.hpp"
#include "core/genome_hasher.hpp"
#include "core/genome_keys.hpp"

namespace quorlane::engine::evaluation_cache_test {
namespace {

using core::GenomeHasher;
using core::GenomeKey;
using fakes::TestGenome;
using fakes::TestIndividual;

using Cache = EvaluationCache<TestGenome>;
using Pending = std::vector<PendingEntry<TestGenome>>;

std::uint64_t hash_of(const TestGenome& genome) {
    GenomeHasher hasher;
    GenomeKey<TestGenome>::hash(hasher, genome);
    return hasher.finish();
}

EvaluationPayload payload(double x) { return std::make_shared<const double>(x); }
double payload_value(const EvaluationPayload& p) { return *std::static_pointer_cast<const double>(p); }

TestIndividual individual(double gene) { return TestIndividual(TestGenome{{gene}}); }

void refresh(Cache& cache, Pending& pending, const std::vector<TestIndividual>& population,
             const std::vector<TestIndividual>& second, const TestGenome* best) {
    cache.refresh<TestIndividual>(pending, {std::span<const TestIndividual>(population),
                                            std::span<const TestIndividual>(second)},
                                  best);
}

TEST(GenomeHasher, FoldsEachPartAndFinishesWithSplitMix) {
    // Worked out independently with arbitrary-precision integers.
    GenomeHasher empty;
    EXPECT_EQ(empty.finish(), 0xe9e0033e3badaf36u);
    GenomeHasher zero;
    zero.write(0);
    EXPECT_EQ(zero.finish(), 0x6d8315b9dee0feb1u);
    EXPECT_EQ(hash_of(TestGenome{{1.0, -0.0, 2.5}}), 0xaca21211d60a8ff2u);
    EXPECT_EQ(hash_of(TestGenome{{1.0, 0.0, 2.5}}), 0xbaaec27c9598232fu);
}

template <class G>
std::uint64_t key_hash(const G& genome) {
    GenomeHasher hasher;
    GenomeKey<G>::hash(hasher, genome);
    return hasher.finish();
}

// Equal keys hash alike; the listed unequal pairs are told apart.
template <class G>
void expect_keys(const char* why, const G& a, const G& b, bool equal) {
    EXPECT_EQ(GenomeKey<G>::equal(a, b), equal) << why;
    if (equal) EXPECT_EQ(key_hash(a), key_hash(b)) << why;
    else EXPECT_NE(key_hash(a), key_hash(b)) << why;
}

TEST(GenomeKey, ListGenomesCompareBitForBit) {
    using Reals = std::vector<double>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double other_nan = std::bit_cast<double>(std::bit_cast<std::uint64_t>(nan) | 1);
    EXPECT_EQ(key_hash(Reals{1.0, -0.0, 2.5}), 0xaca21211d60a8ff2u);
    expect_keys("the two zeros", Reals{0.0}, Reals{-0.0}, false);
    expect_keys("one NaN pattern", Reals{nan, 1}, Reals{nan, 1}, true);
    expect_keys("two NaN patterns", Reals{nan}, Reals{other_nan}, false);
    expect_keys("a longer list", Reals{1}, Reals{1, 0}, false);
    expect_keys("integers", std::vector<std::int64_t>{-1, 5}, std::vector<std::int64_t>{-1, 5}, true);
    expect_keys("integers differ", std::vector<std::int64_t>{-1, 5}, std::vector<std::int64_t>{5, -1}, false);
    expect_keys("permutations", std::vector<std::uint64_t>{2, 0, 1}, std::vector<std::uint64_t>{2, 0, 1}, true);
    expect_keys("bit strings", BinaryGenome{{0b101}, 3}, BinaryGenome{{0b101}, 3}, true);
    expect_keys("bit strings of two lengths", BinaryGenome{{0b101}, 3}, BinaryGenome{{0b101}, 4}, false);
    expect_keys("adaptive genomes", AdaptiveRealGenome{{1, 2}, 0.5}, AdaptiveRealGenome{{1, 2}, 0.5}, true);
    expect_keys("adaptive genomes differ in step only", AdaptiveRealGenome{{1, 2}, 0.5},
                AdaptiveRealGenome{{1, 2}, 0.25}, false);
    // An integer genome and a real genome of the same words hash alike: the
    // key is the words, the kind is the engine's.
    EXPECT_EQ(key_hash(std::vector<std::int64_t>{0, 1}),
              key_hash(Reals{0.0, std::bit_cast<double>(std::uint64_t{1})}));
}

TEST(EvaluationCache, KeepsAPayloadWhileItsGenomeLives) {
    Cache cache;
    Pending pending;
    std::vector<TestIndividual> population = {individual(1), individual(2)};
    std::vector<TestIndividual> second;

    // Nothing pending and nothing held: the epoch does not move.
    refresh(cache, pending, population, second, nullptr);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(cache.epoch(), 0u);

    // A genome evaluated again holds its newest payload; the older one is released at once.
    EvaluationPayload old_payload = payload(10);
    std::weak_ptr<const void> old_watch = old_payload;
    pending.push_back({TestGenome{{1}}, std::move(old_payload)});
    refresh(cache, pending, population, second, nullptr);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(cache.epoch(), 1u);
    pending.push_back({TestGenome{{1}}, payload(11)});
    refresh(cache, pending, population, second, nullptr);
    EXPECT_TRUE(old_watch.expired());
    EXPECT_EQ(payload_value(cache.get(TestGenome{{1}})), 11);
    EXPECT_EQ(cache.size(), 1u);

    // The two zeros are two keys; a rejected candidate is inserted and swept in one refresh.
    population.push_back(individual(0.0));
    pending.push_back({TestGenome{{0.0}}, payload(20)});
    pending.push_back({TestGenome{{-0.0}}, payload(21)});
    pending.push_back({TestGenome{{99}}, payload(22)});
    refresh(cache, pending, population, second, nullptr);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(payload_value(cache.get(TestGenome{{0.0}})), 20);
    EXPECT_FALSE(cache.get(TestGenome{{-0.0}}));
    EXPECT_FALSE(cache.get(TestGenome{{99}}));

    // The best genome survives without being in a list; unevaluated members of
    // the second list count as living too.
    const TestGenome best{{1}};
    population = {individual(7)};
    second = {individual(0.0)};
    refresh(cache, pending, population, second, &best);
    EXPECT_EQ(payload_value(cache.get(best)), 11);
    EXPECT_EQ(payload_value(cache.get(TestGenome{{0.0}})), 20);

    // Once the best is replaced and its genome is in no list, its entry goes.
    const TestGenome new_best{{7}};
    refresh(cache, pending, population, second, &new_best);
    EXPECT_FALSE(cache.get(best));
    EXPECT_EQ(cache.size(), 1u);

    // When the last entry goes the epoch stops moving.
    second.clear();
    refresh(cache, pending, population, second, &new_best);
    EXPECT_TRUE(cache.empty());
    const std::uint64_t epoch = cache.epoch();
    refresh(cache, pending, population, second, &new_best);
    EXPECT_EQ(cache.epoch(), epoch);
}

}  // namespace
}  // namespace quorlane::engine
