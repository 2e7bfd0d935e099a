// Same stream, same offspring: every operator applied to fixed inputs on a stream of
// a fixed seed takes a fixed number of draws and gives a fixed result. Any change to
// the order or number of draws, or to the arithmetic, shows up here. On a mismatch
// the failure prints the row as it now comes out.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "operator/any_select.hpp"
#include "operator/crossover.hpp"
#include "operator/draws.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"

namespace quorlane::op {
namespace {

struct Row {
    const char* name;
    std::uint64_t draws;
    const char* result;
};

// Hexadecimal floats, exact and short.
std::string text(const std::vector<double>& values) {
    std::vector<std::string> parts;
    for (double v : values) parts.push_back(fmt::format("{:a}", v));
    return fmt::format("{}", fmt::join(parts, " "));
}
std::string text(const std::vector<std::uint64_t>& values) { return fmt::format("{}", fmt::join(values, " ")); }
std::string text(const std::vector<std::int64_t>& values) { return fmt::format("{}", fmt::join(values, " ")); }
std::string text(const BinaryGenome& g) { return fmt::format("{:016x}", fmt::join(g.words, " ")); }

using Op = std::function<std::string(StreamRng&)>;

void check_rows(const std::vector<std::pair<Row, Op>>& rows) {
    for (const auto& [row, op] : rows) {
        StreamRng rng = StreamRng::seed_from_u64(42);
        const StreamRng start = rng;
        const std::string result = op(rng);
        const std::uint64_t draws = test::draws_between(start, rng);
        EXPECT_TRUE(draws == row.draws && result == row.result)
            << "now: {\"" << row.name << "\", " << draws << ", \"" << result << "\"}";
    }
}

std::vector<std::uint64_t> walk(const MutationAmount& plan, std::uint64_t m, StreamRng& rng) {
    std::vector<std::uint64_t> out;
    plan.for_each_chosen(m, rng, [&](std::uint64_t p) { out.push_back(p); });
    return out;
}

TEST(OperatorTable, Plans) {
    auto rate = [](double r) { return MutationAmount::rate(RateSampler::create(r)); };
    check_rows({
        {{"half", 2, "0 5 7 8 9 11 12 14 16 18 19 20 22 24 27 28 29 32 34 36 37 39 40 41 42 43 44 45 47 52 55 57 58 59 61 63 67 71 72 76 79 80 83 84 85 86 88 90 93 97 98"},
         [&](StreamRng& r) { return text(walk(rate(0.5), 100, r)); }},
        {{"threshold", 100, "0 2 3 4 5 6 7 8 9 10 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 45 46 47 48 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 79 80 81 83 84 85 86 87 88 89 90 91 92 93 94 95 96 97 98 99"},
         [&](StreamRng& r) { return text(walk(rate(0.9), 100, r)); }},
        {{"skip", 8, "15 57 65 79 84 87 93"}, [&](StreamRng& r) { return text(walk(rate(0.07), 100, r)); }},
        {{"count", 4, "42 62 66 93"}, [&](StreamRng& r) { return text(walk(MutationAmount::count(4), 100, r)); }},
    });
}

TEST(OperatorTable, Permutations) {
    const std::vector<std::uint64_t> p1{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, p2{4, 9, 2, 7, 0, 5, 8, 1, 6, 3};
    auto cross = [&](OrderCrossovers::Kind kind) {
        return [=](StreamRng& r) {
            std::vector<std::uint64_t> a = p1, b = p2;
            OrderCrossovers(kind).cross(a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    auto mutate = [&](OrderMutation m) {
        return [=](StreamRng& r) {
            std::vector<std::uint64_t> a = p2;
            m.mutate(a, r);
            return text(a);
        };
    };
    using Kind = OrderCrossovers::Kind;
    check_rows({
        {{"order", 2, "4 2 0 5 1 3 6 7 8 9 | 0 2 4 5 7 9 8 1 6 3"}, cross(Kind::Order)},
        {{"partially mapped", 2, "0 7 2 9 4 5 8 1 6 3 | 4 3 2 1 0 5 6 7 8 9"}, cross(Kind::PartiallyMapped)},
        {{"cycle", 0, "0 9 2 7 4 5 6 1 8 3 | 4 1 2 3 0 5 8 7 6 9"}, cross(Kind::Cycle)},
        {{"edge recombination", 10, "0 7 2 3 6 1 8 9 4 5 | 4 3 6 5 0 1 2 9 8 7"}, cross(Kind::EdgeRecombination)},
        {{"swap 1", 2, "4 9 2 7 0 5 3 1 6 8"}, mutate(OrderMutation::swap(1))},
        {{"swap 3", 11, "4 5 1 6 0 9 8 2 7 3"}, mutate(OrderMutation::swap(3))},
        {{"inversion", 2, "4 9 2 7 0 5 3 6 1 8"}, mutate(OrderMutation::inversion())},
        {{"insertion", 2, "4 9 2 7 0 5 1 6 3 8"}, mutate(OrderMutation::insertion())},
        {{"scramble", 5, "4 9 2 7 0 5 6 8 3 1"}, mutate(OrderMutation::scramble())},
    });
}

TEST(OperatorTable, ListCrossovers) {
    const Real kind = Real::create(std::vector<Bound>{{0, 1}, {-5, 5}, {2, 2}, {-1, 3}, {0, 10}}).value();
    const std::vector<double> r1{0.25, -4.0, 2.0, 2.5, 9.0}, r2{0.75, 3.5, 2.0, -0.5, 1.0};
    auto real = [&](RealCrossover op) {
        return [=](StreamRng& r) {
            std::vector<double> a = r1, b = r2;
            op.cross(kind, a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    const Integer ints = Integer::create(IntegerBound{-100, 100}, 9).value();
    auto integer = [&](ListCrossover op) {
        return [=](StreamRng& r) {
            std::vector<std::int64_t> a{1, 2, 3, 4, 5, 6, 7, 8, 9}, b{-1, -2, -3, -4, -5, -6, -7, -8, -9};
            op.cross(ints, a, b, r);
            return text(a) + " | " + text(b);
        };
    };
    const Binary bin = Binary::create(130).value();
    auto binary = [&](ListCrossover op) {
        return [=](StreamRng& r) {
            BinaryGenome a = Binary::zeros(130), b = Binary::zeros(130);
            for (std::uint64_t i = 0; i < 130; ++i) b.set(i, true);
            op.cross(bin, a, b, r);
            return text(a);
        };
    };
    check_rows({
        {{"simulated binary", 7, "0x1p-2 -0x1p+2 0x1p+1 0x1.4p+1 0x1.12451254a7a86p+3 | 0x1.8p-1 0x1.cp+1 0x1p+1 -0x1p-1 0x1.6dd76d5ac2bd2p+0"}, real(RealCrossover(SimulatedBinaryCrossover{10}))},
        {{"blend", 10, "0x1.5d217f6a72babp-1 -0x1.731db3508dc2p-1 0x1p+1 0x1.db77e02a10e2p-3 0x1.ed99667692031p+2 | 0x1.e68a7f8c4af32p-1 0x1.460afdbd70dfcp+0 0x1p+1 0x1.1b95361a54245p+1 0x1.31639e932077fp+1"}, real(RealCrossover(BlendCrossover{0.5}))},
        {{"arithmetic", 1, "0x1.a2de80958d455p-2 -0x1.9d3d9dcf2e3c1p+0 0x1p+1 0x1.8bb23f1fac181p+0 0x1.9d217f6a72babp+2 | 0x1.2e90bfb5395d5p-1 0x1.1d3d9dcf2e3c2p+0 0x1p+1 0x1.d13703814f9fdp-2 0x1.c5bd012b1a8aap+1"}, real(RealCrossover(ArithmeticCrossover{}))},
        {{"uniform real", 1, "0x1.8p-1 -0x1p+2 0x1p+1 0x1.4p+1 0x1.2p+3 | 0x1p-2 0x1.cp+1 0x1p+1 -0x1p-1 0x1p+0"}, real(RealCrossover(UniformCrossover{0.5}))},
        {{"point real", 2, "0x1p-2 -0x1p+2 0x1p+1 -0x1p-1 0x1.2p+3 | 0x1.8p-1 0x1.cp+1 0x1p+1 0x1.4p+1 0x1p+0"}, real(RealCrossover(PointCrossover{2}))},
        {{"uniform integer", 1, "-1 2 3 4 5 -6 7 -8 -9 | 1 -2 -3 -4 -5 6 -7 8 9"}, integer(ListCrossover(UniformCrossover{0.5}))},
        {{"point integer", 3, "1 2 3 4 -5 6 7 -8 -9 | -1 -2 -3 -4 5 -6 -7 8 9"}, integer(ListCrossover(PointCrossover{3}))},
        {{"uniform binary", 3, "ae90bfb5395d5ba1 f3453fc625799188 0000000000000000"}, binary(ListCrossover(UniformCrossover{0.5}))},
        {{"point binary", 3, "ff00000000000000 fc000000007fffff 0000000000000003"}, binary(ListCrossover(PointCrossover{3}))},
    });
}

TEST(OperatorTable, Mutations) {
    auto rate = [](double r) { return MutationAmount::rate(RateSampler::create(r)); };
    const Real kind = Real::create(std::vector<Bound>{{0, 1}, {-5, 5}, {2, 2}, {-1, 3}, {0, 10}, {0, 1}}).value();
    const std::vector<double> start{0.25, -4.0, 2.0, 2.5, 9.0, 1.0};
    auto real = [&](RealMutation op) {
        return [=](StreamRng& r) {
            std::vector<double> g = start;
            op.mutate(kind, g, r);
            return text(g);
        };
    };
    const Integer ints = Integer::create(std::vector<IntegerBound>{{0, 9}, {3, 4}, {-5, -5}, {-100, 100}}).value();
    auto integer = [&](UniformMutation op) {
        return [=](StreamRng& r) {
            std::vector<std::int64_t> g{5, 3, -5, 0};
            op.mutate(ints, g, r);
            return text(g);
        };
    };
    const Binary bin = Binary::create(130).value();
    auto binary = [&](BitFlip op) {
        return [=](StreamRng& r) {
            BinaryGenome g = Binary::zeros(130);
            op.mutate(bin, g, r);
            return text(g);
        };
    };
    const AdaptiveReal adaptive = AdaptiveReal::create(kind, 0.1).value();
    auto self_adaptive = [&](SelfAdaptiveMutation op) {
        return [=](StreamRng& r) {
            AdaptiveRealGenome g{start, 0.1};
            op.mutate(adaptive, g, r);
            return text(g.genes) + " | " + text(std::vector<double>{g.step});
        };
    };
    check_rows({
        {{"bit flip rate", 7, "0000000000400000 0881000010020000 0000000000000000"}, binary(BitFlip(rate(0.05)))},
        {{"bit flip count", 5, "0040002000000000 0100000000210000 0000000000000000"}, binary(BitFlip(MutationAmount::count(5)))},
        {{"uniform mutation integer", 3, "7 4 -5 -15"}, integer(UniformMutation(rate(1.0)))},
        {{"uniform mutation real", 2, "0x1.e68a7f8c4af32p-1 -0x1p+2 0x1p+1 0x1.4p+1 0x1.2p+3 0x1p+0"}, real(RealMutation(UniformMutation(rate(0.5))))},
        {{"gaussian", 6, "0x1.1a33785543c3dp-2 -0x1.aeecf832cb3f6p+1 0x1p+1 0x1.9f8dce859944cp+0 0x1.c984550a52a88p+2 0x1.d0861267dc5c2p-1"}, real(RealMutation(GaussianMutation(rate(1.0), 0.2)))},
        {{"polynomial", 6, "0x1p-2 -0x1p+2 0x1p+1 0x1.46a00dd38312fp+1 0x1.17bbe545ef082p+3 0x1.e3771d644c649p-1"}, real(RealMutation(PolynomialMutation(MutationAmount::count(3), 20.0)))},
        {{"self-adaptive", 6, "0x1.2256db322923p-2 -0x1.35bb09860aa3dp+2 0x1p+1 0x1.5799f1a593d4ep+1 0x1.104a415cefd6ep+3 0x1.d6616da2e96d3p-1 | 0x1.b1b7e34c1c9e8p-4"}, self_adaptive(SelfAdaptiveMutation(std::nullopt, 1e-12))},
        {{"self-adaptive learning rate", 6, "0x1.23ecb5b4d1151p-2 -0x1.324d40a7f3044p+2 0x1p+1 0x1.52c81045fde94p+1 0x1.0f9094a5676bbp+3 0x1.d4758800fc299p-1 | 0x1.c5bdf95b2fc5dp-4"}, self_adaptive(SelfAdaptiveMutation(0.8, 0.05))},
    });
}

struct Entry {
    std::optional<Fitness> fitness;
    std::vector<std::uint64_t> genome;
    std::uint32_t age = 0;
};

TEST(OperatorTable, Selections) {
    // Twelve entries: values, sizes, one unevaluated, one infeasible, one NaN.
    const double values[] = {3, 7, 1, 4, 4, 9, 2, 6, 5, 8, 0.5, 3};
    const std::size_t sizes[] = {4, 2, 7, 3, 3, 1, 9, 2, 5, 6, 8, 2};
    std::vector<Entry> entries;
    for (int i = 0; i < 12; ++i) entries.push_back({Fitness{values[i], 0.0}, std::vector<std::uint64_t>(sizes[i])});
    entries[3].fitness.reset();
    entries[7].fitness = Fitness{-10, 0.5};
    entries[9].fitness = Fitness::invalid();
    auto pick = [&](AnySelect s) {
        return [=](StreamRng& r) { return text(s.select(entries, true, 8, r)); };
    };
    auto tarpeian = [](AnySelect inner, double rate) {
        return AnySelect(Tarpeian{std::make_shared<const AnySelect>(std::move(inner)), rate});
    };
    check_rows({
        {{"random", 8, "8 11 5 7 3 1 3 9"}, pick(AnySelect(Random{}))},
        {{"tournament", 24, "11 1 3 10 11 2 0 0"}, pick(AnySelect(Tournament{3}))},
        {{"truncation", 8, "6 0 2 6 2 10 2 0"}, pick(AnySelect(Truncation{0.3}))},
        {{"roulette", 8, "8 11 4 8 2 1 2 10"}, pick(AnySelect(Roulette{}))},
        {{"stochastic universal sampling", 8, "10 6 10 0 2 6 2 11"}, pick(AnySelect(StochasticUniversalSampling{}))},
        {{"rank", 8, "8 11 5 7 2 1 3 10"}, pick(AnySelect(Rank{1.6}))},
        {{"lexicographic", 24, "11 1 3 10 11 2 0 0"}, pick(AnySelect(LexicographicTournament{3, std::nullopt}))},
        {{"lexicographic buckets", 24, "11 1 3 10 11 2 0 0"}, pick(AnySelect(LexicographicTournament{3, 0.3}))},
        {{"double tournament size last", 53, "11 10 2 0 8 2 0 2"}, pick(AnySelect(DoubleTournament{3, 1.4, false}))},
        {{"double tournament size first", 68, "11 6 0 10 0 8 5 2"}, pick(AnySelect(DoubleTournament{3, 1.4, true}))},
        {{"tarpeian", 21, "1 9 2 11 7 2 2 0"}, pick(tarpeian(AnySelect(Tournament{2}), 0.6))},
    });
}

}  // namespace
}  // namespace quorlane::op
