// Our sort, hypervolume and contributions against a peer library's, on seeded sets that
// tests/python/test_moocore_oracle.py draws and writes, with the peer's answers, to the
// file named by QUORLANE_MOOCORE_CASES before running this test. Without that file the
// test is skipped (a plain ctest run).
//
// The file is text: a line "kind K n senses", n lines of K values, a line of K
// reference values (hv and contrib only), then the expected answer: one value (hv), n
// values (contrib) or n ranks (rank). Values are written as hexadecimal floats, exact.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/enums.hpp"
#include "multi/indicator/contributions.hpp"
#include "multi/indicator/hypervolume.hpp"
#include "multi/pareto/sort.hpp"
#include "multi/sms_emoa/reduction.hpp"

namespace quorlane::multi::moocore_oracle_test {
namespace {

using config::Objective;

double read_double(std::istream& in) {
    std::string word;
    in >> word;
    return std::strtod(word.c_str(), nullptr);
}

struct Counts {
    int hv = 0, contrib = 0, rank = 0;
};

template <std::size_t K>
void check_case(const std::string& kind, std::size_t n, const std::string& senses_text, std::istream& in,
                int number, Counts& counts) {
    std::array<Objective, K> senses;
    for (std::size_t j = 0; j < K; ++j) senses[j] = senses_text[j] == 'x' ? Objective::Maximize : Objective::Minimize;
    std::vector<std::array<double, K>> points(n);
    for (auto& p : points)
        for (auto& v : p) v = read_double(in);
    const std::string where = "case " + std::to_string(number) + ": " + kind + ", K = " + std::to_string(K) +
                              ", n = " + std::to_string(n);
    if (kind == "rank") {
        std::vector<MultiFitness<K>> fitness;
        for (const auto& p : points) fitness.push_back({p, 0.0});
        const auto fronts = pareto::non_dominated_sort<K>(fitness, senses);
        std::vector<long> ours(n, -1);
        for (std::size_t f = 0; f < fronts.size(); ++f)
            for (auto i : fronts[f]) ours[i] = static_cast<long>(f);
        std::vector<long> theirs(n);
        for (auto& r : theirs) in >> r;
        EXPECT_EQ(ours, theirs) << where;
        ++counts.rank;
        return;
    }
    std::array<double, K> reference;
    for (auto& v : reference) v = read_double(in);
    if (kind == "hv") {
        const double theirs = read_double(in);
        const double ours = indicator::hypervolume<K>(points, reference, senses);
        EXPECT_NEAR(ours, theirs, 1e-12 * std::fabs(theirs)) << where;
        ++counts.hv;
    } else {
        const auto ours = indicator::hypervolume_contributions<K>(points, reference, senses);
        double largest = 0;
        std::vector<double> theirs(n);
        for (auto& v : theirs) {
            v = read_double(in);
            largest = std::max(largest, std::fabs(v));
        }
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(ours[i], theirs[i], 1e-12 * largest) << where << ", point " << i;
        // SMS-EMOA's limit-set contributions for 4 to 6 objectives.
        if constexpr (K >= 4) {
            const auto oriented = indicator::oriented_points<K>(points, senses);
            const auto limited =
                sms_emoa::limited_contributions<K>(oriented, indicator::oriented<K>(reference, senses));
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_NEAR(limited[i], theirs[i], 1e-12 * largest) << where << ", SMS-EMOA, point " << i;
        }
        ++counts.contrib;
    }
}

TEST(MoocoreOracle, SortHypervolumeAndContributions) {
    const char* path = std::getenv("QUORLANE_MOOCORE_CASES");
    if (path == nullptr) GTEST_SKIP() << "QUORLANE_MOOCORE_CASES is not set: run tests/python/test_moocore_oracle.py";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot open " << path;
    Counts counts;
    std::string kind, senses;
    std::size_t k = 0, n = 0;
    int number = 0;
    while (in >> kind >> k >> n >> senses) {
        ASSERT_EQ(senses.size(), k);
        switch (k) {
        case 2: check_case<2>(kind, n, senses, in, number, counts); break;
        case 3: check_case<3>(kind, n, senses, in, number, counts); break;
        case 4: check_case<4>(kind, n, senses, in, number, counts); break;
        case 5: check_case<5>(kind, n, senses, in, number, counts); break;
        case 6: check_case<6>(kind, n, senses, in, number, counts); break;
        default: FAIL() << "objective count " << k;
        }
        ASSERT_TRUE(in) << "the file ends inside case " << number;
        ++number;
    }
    // The driver checks these counts against what it wrote.
    std::printf("checked %d hv, %d contrib, %d rank cases\n", counts.hv, counts.contrib, counts.rank);
}

}  // namespace
}  // namespace quorlane::multi
