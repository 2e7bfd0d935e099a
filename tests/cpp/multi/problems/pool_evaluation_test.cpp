// The problems evaluated on the worker pool give the serial results bit for bit, and
// the large TNK sample stays exact in size at its grid cap. Host only: the cross build
// has no pool.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "multi/problems/classic.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/dtlz_variants.hpp"
#include "multi/problems/wfg.hpp"
#include "multi/problems/zdt.hpp"
#include "pool.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::problems::pool_evaluation_test {
namespace {

// Compares bytes rather than values: 0.0 and -0.0 differ here, while a NaN equals one with the
// same bits. The sizes are compared first so that memcmp never reads past the shorter vector.
bool same_bits(const MultiFitness& a, const MultiFitness& b) {
    return a.values.size() == b.values.size() &&
           std::memcmp(a.values.data(), b.values.data(), sizeof(double) * a.values.size()) == 0 &&
           std::memcmp(&a.violation, &b.violation, sizeof(double)) == 0;
}

template <class Kind, std::size_t M>
void serial_equals_parallel(const MultiProblem<Kind, M>& problem, std::uint64_t seed) {
    SCOPED_TRACE(problem.name());
    constexpr std::size_t count = 10000;
    const Kind kind = problem.bounds();
    // All genomes are drawn on this thread before any evaluation, so both runs see the same input
    // and the generator is never shared between threads.
    StreamRng rng = StreamRng::seed_from_u64(seed);
    std::vector<typename Kind::Genome> genomes;
    genomes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) genomes.push_back(kind.random_genome(rng));
    // Both vectors have their full size up front. Each parallel call writes only its own element,
    // so no lock is needed and nothing is reallocated.
    std::vector<MultiFitness> serial(count), parallel(count);
    for (std::size_t i = 0; i < count; ++i) serial[i] = problem.evaluate(genomes[i]);
    // Many threads call evaluate on the same object, so any hidden state that it changed could
    // show up as a difference.
    pool::parallel_for(count, [&](std::size_t i) { parallel[i] = problem.evaluate(genomes[i]); });
    // Counting the differences gives one failure message instead of up to 10000.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < count; ++i) differ += !same_bits(serial[i], parallel[i]);
    EXPECT_EQ(differ, 0u);
}

// Each problem has its own fixed seed, so a failure can be repeated with the same genomes.
TEST(MultiProblemPool, ParallelEvaluationEqualsSerial) {
    serial_equals_parallel(Dtlz1<3>::create(7), 1);
    serial_equals_parallel(Dtlz2<5>::create(14), 2);
    serial_equals_parallel(Dtlz7<6>::create(25), 3);
    serial_equals_parallel(ScaledDtlz1<4>::create(8), 4);
    serial_equals_parallel(Zdt3::create(30), 5);
    serial_equals_parallel(Zdt6::create(10), 6);
    serial_equals_parallel(Zdt5::create(30, 10), 7);
    serial_equals_parallel(Osy(), 8);
    serial_equals_parallel(Tnk(), 9);
    serial_equals_parallel(Kursawe::create(3), 10);
    serial_equals_parallel(Viennet3(), 11);
}

// Covers all the numbers of objectives from 2 to 6; the seeds 21 to 29 do not overlap those of the
// test above.
TEST(MultiProblemPool, WfgParallelEvaluationEqualsSerial) {
    serial_equals_parallel(wfg::Wfg1<2>::create(4, 20), 21);
    serial_equals_parallel(wfg::Wfg2<3>::create(4, 20), 22);
    serial_equals_parallel(wfg::Wfg3<4>::create(6, 20), 23);
    serial_equals_parallel(wfg::Wfg4<5>::create(8, 20), 24);
    serial_equals_parallel(wfg::Wfg5<6>::create(10, 20), 25);
    serial_equals_parallel(wfg::Wfg6<2>::create(4, 20), 26);
    serial_equals_parallel(wfg::Wfg7<3>::create(4, 20), 27);
    serial_equals_parallel(wfg::Wfg8<4>::create(6, 20), 28);
    serial_equals_parallel(wfg::Wfg9<6>::create(10, 20), 29);
}

TEST(MultiProblemPool, TnkSampleAtTheGridCapHoldsExactlyKPoints) {
    // 2^23 angles keep fewer non-dominated points than this: entries repeat.
    constexpr std::size_t K = 8000000;
    const auto front = Tnk::front_sample(K);
    // Stops the test on a wrong size before the loop walks millions of entries.
    ASSERT_EQ(front.size(), K);
    std::size_t repeats = 0;
    for (std::size_t i = 1; i < front.size(); ++i) {
        // Ties must be allowed, because a repeated point has the same first objective as its
        // neighbour.
        EXPECT_GE(front[i][0], front[i - 1][0]);
        repeats += front[i] == front[i - 1];
    }
    // Without a repeat, the sample would not have reached the case where points run out and the
    // size must be made up.
    EXPECT_GT(repeats, 0u);
}

}  // namespace
}  // namespace quorlane::multi::problems
