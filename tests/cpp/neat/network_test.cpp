/*
 * Checks the evolved-network genome from layout, equality, hashing and JSON through to the two
 * evaluators compiled from it. Test genomes come from small builders that store the gene list
 * unchecked, so a malformed genome can be handed straight to a compile, which is where it is
 * refused. A compile returns either an evaluator or an error, and the evaluator's `activate` then
 * fills an output array that the test owns. Feed-forward results are compared with hand sums or
 * with a recursive walk over the genes. Recurrent results are compared step by step, because each
 * call leaves node values behind for the next one until a reset.
 */
#include <bit>
#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "neat/network/evaluators.hpp"
#include "neat/network/genome.hpp"
#include "neat/network/json.hpp"
#include "neat/network/key.hpp"

namespace quorlane::neat::network_test {
namespace {

using A = Activation;
// NaN compares unequal to itself, so the tests look for it with `std::isnan` or through the
// genome's bitwise equality, not with a plain comparison of doubles.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

NodeGene node(std::uint32_t id, NodeKind kind, A act = A::Identity) { return {id, kind, act}; }
// The innovation number comes first and the two node ids after it: `gene(1, 4, 3, w)` is
// innovation 1 running from node 4 to node 3.
ConnectionGene gene(std::uint32_t innovation, std::uint32_t from, std::uint32_t to, double w, bool on = true) {
    return {innovation, from, to, w, on};
}

// 2 inputs, bias 2, output 3 with the given activation, plus the given hidden nodes.
NeatNetwork two_one(A out, std::vector<ConnectionGene> genes, std::vector<std::uint32_t> hidden = {}) {
    // `create(2, 1, out)` already takes ids 0 to 3, so hidden ids passed in here start at 4.
    NeatNetwork net = NeatNetwork::create(2, 1, out);
    for (auto id : hidden) net.insert_node(node(id, NodeKind::Hidden, A::Identity));
    // The list replaces the connections as it stands, with no check on ids, order or cycles. The
    // refusal tests depend on that to build genomes that cannot compile.
    net.connections = std::move(genes);
    return net;
}

TEST(NeatNetwork, FullyConnectedLayout) {
    // One weight per source in id order: 0.1 and 0.2 belong to the two inputs, 0.3 to the bias.
    const double w[] = {0.1, 0.2, 0.3};
    NeatNetwork a = NeatNetwork::fully_connected(2, 1, w);
    ASSERT_EQ(a.nodes.size(), 4u);
    const NodeKind kinds[] = {NodeKind::Input, NodeKind::Input, NodeKind::Bias, NodeKind::Output};
    // Each id equals its position here, with inputs first, then the bias, then the output. Other
    // tests rely on this when they index `nodes[3]` for the output or erase position 2 for the
    // bias.
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.nodes[i].id, i);
        EXPECT_EQ(a.nodes[i].kind, kinds[i]);
        EXPECT_EQ(a.nodes[i].activation, i == 3 ? A::SteepSigmoid : A::Identity);
    }
    ASSERT_EQ(a.connections.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(connection_genes_eq(a.connections[i], gene(i, i, 3, w[i])));

    // One input, two outputs: numbered output by output, weights taken in that order.
    const double v[] = {1, 2, 3, 4};
    // Ids are 0 for the input, 1 for the bias, 2 and 3 for the outputs. The third weight, 3,
    // therefore opens the second output's group as gene 2 from node 0 to node 3.
    NeatNetwork b = NeatNetwork::fully_connected(1, 2, v);
    const ConnectionGene want[] = {gene(0, 0, 2, 1), gene(1, 1, 2, 2), gene(2, 0, 3, 3), gene(3, 1, 3, 4)};
    ASSERT_EQ(b.connections.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(connection_genes_eq(b.connections[i], want[i])) << i;
}

TEST(NeatNetwork, Activations) {
    struct Case {
        A act;
        double x, want;
    } cases[] = {
        {A::Identity, -2.5, -2.5},
        {A::Relu, -1.0, 0.0},
        {A::Relu, 2.0, 2.0},
        {A::Sigmoid, 0.0, 0.5},
        {A::SteepSigmoid, 0.0, 0.5},
        {A::Tanh, 0.0, 0.0},
        {A::Sigmoid, 1.0, 0.7310585786300049},        // 1 / (1 + e^-1)
        {A::SteepSigmoid, 1.0, 0.9926084586557181},   // 1 / (1 + e^-4.9)
        {A::Tanh, 0.5, 0.46211715726000974},
    };
    // The tolerance leaves room for last-bit differences between math libraries in `exp` and
    // `tanh`.
    for (const auto& c : cases) EXPECT_NEAR(activate(c.act, c.x), c.want, 1e-15) << int(c.act) << " " << c.x;
    // Together with the next line this fixes how Relu treats its edges: NaN and -0.0 both come out
    // as they went in. Writing it as `std::max(0.0, x)` would give 0.0 for both and fail here.
    EXPECT_TRUE(std::isnan(activate(A::Relu, nan)));
    EXPECT_TRUE(std::signbit(activate(A::Relu, -0.0)));
}

TEST(NeatNetwork, EqualityComparesWeightBits) {
    auto with = [](double w) { return two_one(A::Identity, {gene(0, 0, 3, w)}); };
    EXPECT_EQ(with(0.5), with(0.5));
    // Here bitwise comparison departs from `==` on doubles in both directions: 0.0 and -0.0 are
    // equal numbers with different bits, while the two NaNs below share their bits but are unequal
    // numbers.
    EXPECT_NE(with(0.0), with(-0.0));
    EXPECT_EQ(with(nan), with(nan));
    auto disabled = with(0.5);
    disabled.connections[0].enabled = false;
    EXPECT_NE(disabled, with(0.5));
    auto other_kind = with(0.5);
    // Only the output node's activation changes here; its kind stays Output.
    other_kind.nodes[3].activation = A::Tanh;
    EXPECT_NE(other_kind, with(0.5));
}

TEST(NeatNetwork, HashBytesAndCacheKey) {
    NeatNetwork net = NeatNetwork::create(1, 1, A::Tanh);
    net.connections.push_back(gene(7, 0, 2, -2.0, false));
    // Written out by hand: 4 + 4, 8 + 3 × 20, 8 + 21 bytes.
    const std::vector<int> want = {
        1, 0, 0, 0, 1, 0, 0, 0,                    // inputs, outputs
        3, 0, 0, 0, 0, 0, 0, 0,                    // three nodes
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0 Input Identity
        1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 1 Bias Identity
        2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // 2 Output Tanh
        1, 0, 0, 0, 0, 0, 0, 0,                    // one connection
        7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,        // innovation, from, to
        0, 0, 0, 0, 0, 0, 0, 0xc0, 0,              // -2.0, disabled
    };
    // Numbers are laid out least significant byte first. -2.0 has the bits 0xC000000000000000, so
    // its 0xc0 is the last of eight weight bytes, just before the enabled flag. Within a node's 20
    // bytes the kind starts at byte 4 and the activation at byte 12. The total is 8 + 68 + 29 =
    // 105.
    const auto bytes = hash_bytes(net);
    // The size must match before the loop, which indexes `bytes` by the length of `want`.
    ASSERT_EQ(bytes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(int(bytes[i]), want[i]) << i;

    auto key = [](const NeatNetwork& g) {
        core::GenomeHasher h;
        core::GenomeKey<NeatNetwork>::hash(h, g);
        return h.finish();
    };
    NeatNetwork same = NeatNetwork::create(1, 1, A::Tanh);
    same.connections.push_back(gene(7, 0, 2, -2.0, false));
    EXPECT_EQ(key(net), key(same));
    EXPECT_TRUE(core::GenomeKey<NeatNetwork>::equal(net, same));
    // Hash and equality have to draw the same line. If equality merged the two zeros while the
    // hash split them, equal genomes would get different keys.
    NeatNetwork zero = same, negative_zero = same;
    zero.connections[0].weight = 0.0;
    negative_zero.connections[0].weight = -0.0;
    EXPECT_NE(key(zero), key(negative_zero));
    EXPECT_FALSE(core::GenomeKey<NeatNetwork>::equal(zero, negative_zero));
}

TEST(NeatNetwork, Reaches) {
    // A long chain: the walk keeps its own stack.
    NeatNetwork net = NeatNetwork::create(1, 1, A::Identity);
    // A walk that recursed once per node would go 100000 calls deep here and could exhaust the
    // call stack.
    const std::uint32_t length = 100000;
    for (std::uint32_t k = 0; k < length; ++k) {
        net.insert_node(node(3 + k, NodeKind::Hidden));
        // Hidden ids start at 3, so gene 0 runs 0 -> 3, gene 1 runs 3 -> 4, and gene k runs 2 + k
        // -> 3 + k. Genes with odd k are disabled.
        net.connections.push_back(gene(k, k == 0 ? 0 : 2 + k, 3 + k, 1.0, k % 2 == 0));
    }
    // Half the links are disabled and the far end is still reached, so `reaches` follows disabled
    // genes too. The next check shows that it follows genes forwards only.
    EXPECT_TRUE(net.reaches(0, 2 + length));
    EXPECT_FALSE(net.reaches(2 + length, 0));
    // A node counts as reaching itself although no gene loops back to it.
    EXPECT_TRUE(net.reaches(7, 7));
}

TEST(NeatNetworkJson, WritesCompactTextAndReadsItBack) {
    NeatNetwork net = two_one(A::Tanh, {gene(0, 0, 4, 1.0), gene(1, 4, 3, -0.25, false)}, {4});
    const std::string text = network_to_json(net);
    // The text has a fixed key order and no spaces, and a whole-number weight keeps its fraction,
    // so 1 is written as `1.0`.
    EXPECT_EQ(text,
              R"({"inputs":2,"outputs":1,"nodes":[{"id":0,"kind":"Input","activation":"Identity"},)"
              R"({"id":1,"kind":"Input","activation":"Identity"},{"id":2,"kind":"Bias","activation":"Identity"},)"
              R"({"id":3,"kind":"Output","activation":"Tanh"},{"id":4,"kind":"Hidden","activation":"Identity"}],)"
              R"("connections":[{"innovation":0,"from":0,"to":4,"weight":1.0,"enabled":true},)"
              R"({"innovation":1,"from":4,"to":3,"weight":-0.25,"enabled":false}]})");
    auto back = network_from_json(text);
    ASSERT_TRUE(back) << back.error().message;
    // Genome equality compares weight bits, so the round trip has to bring back the exact double
    // and not just a close one.
    EXPECT_EQ(*back, net);
}

TEST(NeatNetworkJson, ReadingRules) {
    struct Case {
        const char* text;
        const char* error;  // a part of the message, or nullptr when the text reads
    } cases[] = {
        // unknown keys skipped at every level, keys in any order, positional forms
        {R"({"x":1,"outputs":1,"inputs":0,"nodes":[{"id":0,"kind":"Bias","activation":"Identity","bias":1},)"
         R"([1,"Output",{"Tanh" : null}]],"connections":[[0,0,1,2,true]]})",
         nullptr},
        // out of order ids and innovations read: the reader checks no invariant
        {R"({"inputs":0,"outputs":1,"nodes":[[1,"Output","Tanh"],[0,"Bias","Identity"]],)"
         R"("connections":[[5,0,1,1,true],[2,0,1,1,true]]})",
         nullptr},
        {R"({"inputs":0,"outputs":1,"nodes":[{"id":0,"kind":"Bias"}],"connections":[]})", "missing field `activation`"},
        {R"({"inputs":0,"outputs":1,"nodes":[],"connections":[[0,0,1,null,true]]})", "f64"},
        {R"({"inputs":-1,"outputs":1,"nodes":[],"connections":[]})", "u32"},
        {R"({"inputs":4294967296,"outputs":1,"nodes":[],"connections":[]})", "u32"},
        {R"({"inputs":1.5,"outputs":1,"nodes":[],"connections":[]})", "u32"},
        {R"({"inputs":0,"outputs":1,"nodes":[[0,"bias","Identity"]],"connections":[]})", "unknown variant"},
        {R"({"inputs":0,"outputs":1,"nodes":[[0,"Bias",{"Tanh":1}]],"connections":[]})", nullptr /*checked below*/},
        {R"({"inputs":0,"outputs":1,"inputs":0,"nodes":[],"connections":[]})", "duplicate field `inputs`"},
        {R"({"inputs":0,"outputs":1,"nodes":[[0,"Bias"]],"connections":[]})", ""},
        {R"([])", ""},
        {R"(3)", "struct Network"},
        {R"({"inputs":0,"outputs":1,"nodes":[3],"connections":[]})", "struct NodeGene"},
        {R"({"inputs":0,"outputs":1,"nodes":[],"connections":[true]})", "struct ConnectionGene"},
    };
    for (const auto& c : cases) {
        auto read = network_from_json(c.text);
        // This case carries a null `error` but must be refused, so it is picked out by its text
        // before the null branch below would expect it to read. The first case spells its variant
        // `{"Tanh" : null}` and does not match.
        if (std::string_view(c.text).find(R"({"Tanh":1})") != std::string_view::npos) {
            EXPECT_FALSE(read) << c.text;
            continue;
        }
        if (!c.error) {
            EXPECT_TRUE(read) << c.text << ": " << read.error().message;
            continue;
        }
        // Stops the test on an unexpected success, because the next line asks `read` for its
        // error.
        ASSERT_FALSE(read) << c.text;
        // `find` with an empty string returns 0, so a case whose expected part is `""` accepts any
        // message and only requires that the text be refused.
        EXPECT_NE(read.error().message.find(c.error), std::string::npos) << c.text << ": " << read.error().message;
    }
    auto first = network_from_json(cases[0].text);
    ASSERT_TRUE(first);
    // Node 1 was given as an array with its activation in the object form `{"Tanh" : null}`, and
    // the weight was written as the integer 2. Both forms must arrive as ordinary values.
    EXPECT_EQ(first->nodes[1].activation, A::Tanh);
    EXPECT_EQ(first->connections[0].weight, 2.0);
}

// JSON has no literal for NaN or infinity. The writer puts null in their place and the reader
// wants a number there, so such a genome can be written out but not loaded again.
TEST(NeatNetworkJson, NonFiniteWeightWritesNullAndCannotBeRead) {
    for (double w : {nan, std::numeric_limits<double>::infinity()}) {
        const std::string text = network_to_json(two_one(A::Identity, {gene(0, 0, 3, w)}));
        EXPECT_NE(text.find(R"("weight":null)"), std::string::npos);
        EXPECT_FALSE(network_from_json(text));
    }
}

// An empty string means the network compiled, which is how the tables below mark success.
std::string compile_error(const NeatNetwork& net, bool feed_forward) {
    if (feed_forward) {
        auto c = FeedForward::compile(net);
        return c ? "" : c.error().text();
    }
    auto c = Recurrent::compile(net);
    return c ? "" : c.error().text();
}

TEST(NeatCompile, Refusals) {
    const std::string cycle = "the enabled connections form a cycle: not a feed-forward network";
    NeatNetwork no_bias = two_one(A::Identity, {});
    // Positions equal ids in a fresh network, so erasing position 2 removes the bias, node 2.
    no_bias.nodes.erase(no_bias.nodes.begin() + 2);
    NeatNetwork repeated = two_one(A::Identity, {});
    repeated.nodes.push_back(node(3, NodeKind::Hidden));
    NeatNetwork unsorted = two_one(A::Identity, {}, {});
    // Appending directly to `nodes` puts 5 ahead of 4, giving the descending pair the compile must
    // report.
    unsorted.nodes.push_back(node(5, NodeKind::Hidden));
    unsorted.nodes.push_back(node(4, NodeKind::Hidden));
    NeatNetwork short_inputs = two_one(A::Identity, {});
    short_inputs.nodes.erase(short_inputs.nodes.begin() + 1);  // ids 0, 2, 3
    NeatNetwork no_output = two_one(A::Identity, {});
    no_output.nodes.pop_back();
    // Each network is compiled both ways. The two expected texts differ only for the enabled
    // cycles, which a recurrent network accepts.
    struct Case {
        const char* why;
        NeatNetwork net;
        std::string feed_forward, recurrent;
    } cases[] = {
        {"enabled self gene", two_one(A::Identity, {gene(0, 3, 3, 1)}), cycle, ""},
        {"disabled self gene", two_one(A::Identity, {gene(0, 3, 3, 1, false)}), "", ""},
        {"two-node cycle", two_one(A::Identity, {gene(0, 3, 4, 1), gene(1, 4, 3, 1)}, {4}), cycle, ""},
        {"missing to", two_one(A::Identity, {gene(0, 0, 9, 1)}), "the network has no node 9", "the network has no node 9"},
        {"both missing", two_one(A::Identity, {gene(0, 8, 9, 1)}), "the network has no node 8", "the network has no node 8"},
        {"missing id in a disabled gene", two_one(A::Identity, {gene(0, 8, 9, 1, false)}), "", ""},
        {"no bias", no_bias, "the network has no node 2", "the network has no node 2"},
        {"no output", no_output, "the network has no node 3", "the network has no node 3"},
        {"repeated id", repeated, "the node ids must ascend without repeats: 3 after 3",
         "the node ids must ascend without repeats: 3 after 3"},
        {"unsorted ids", unsorted, "the node ids must ascend without repeats: 4 after 5",
         "the node ids must ascend without repeats: 4 after 5"},
        {"an input id missing", short_inputs, "the network has no node 1", "the network has no node 1"},
    };
    // For a gene from 8 to 9 with both nodes absent, the message names 8, so the source is
    // reported ahead of the target. The same gene compiles when disabled, so its ends do not have
    // to exist.
    for (const auto& c : cases) {
        EXPECT_EQ(compile_error(c.net, true), c.feed_forward) << c.why;
        EXPECT_EQ(compile_error(c.net, false), c.recurrent) << c.why;
    }
}

TEST(NeatCompile, OutputWithoutIncomingGenes) {
    const std::pair<A, double> cases[] = {
        {A::Sigmoid, 0.5}, {A::SteepSigmoid, 0.5}, {A::Identity, 0.0}, {A::Tanh, 0.0}, {A::Relu, 0.0}};
    for (auto [act, want] : cases) {
        // The only gene is disabled, which leaves the output an empty sum. It must then give its
        // activation at 0, so 0.5 for the sigmoids and 0 for the rest, whatever the inputs are.
        auto ff = FeedForward::compile(two_one(act, {gene(0, 0, 3, 1, false)}));
        ASSERT_TRUE(ff);
        const double in[] = {3, 4};
        // Starts at a value that no case expects, so an output slot left unwritten fails the
        // check.
        double out[1] = {9};
        ff->activate(in, out);
        EXPECT_EQ(out[0], want) << int(act);
    }
}

TEST(NeatCompile, FeedForwardSums) {
    // The bias node adds its weight: 2 + 3 + 0.5.
    auto ff = FeedForward::compile(two_one(A::Identity, {gene(0, 0, 3, 1), gene(1, 1, 3, 1), gene(2, 2, 3, 0.5)}));
    ASSERT_TRUE(ff);
    const double in[] = {2, 3};
    double out[1];
    ff->activate(in, out);
    EXPECT_EQ(out[0], 5.5);

    // A hidden node with a larger id feeding a smaller one: the order comes from the edges.
    auto deep = FeedForward::compile(two_one(A::Identity, {gene(0, 0, 5, 2), gene(1, 5, 4, 3), gene(2, 4, 3, 0.5)}, {4, 5}));
    ASSERT_TRUE(deep);
    deep->activate(in, out);
    EXPECT_EQ(out[0], 2 * 2 * 3 * 0.5);
}

TEST(NeatCompile, RecurrentSteps) {
    NeatNetwork net = two_one(A::SteepSigmoid, {gene(0, 0, 4, 1), gene(1, 4, 3, 1)}, {4});
    auto r = Recurrent::compile(net);
    ASSERT_TRUE(r);
    auto ff = FeedForward::compile(net);
    ASSERT_TRUE(ff);
    const double in[] = {0.75, 0};
    double first[1], second[1], third[1], straight[1];
    // Inputs are seen in the same step, but any other source is read at its value from the step
    // before. The first call gives the sigmoid of 0; the second sees 0.75 in the hidden node and
    // matches the feed-forward result.
    r->activate(in, first);
    EXPECT_EQ(first[0], 0.5);  // the hidden node still holds 0
    r->activate(in, second);
    ff->activate(in, straight);
    EXPECT_EQ(second[0], straight[0]);  // the input arrives one step later
    EXPECT_NE(second[0], 0.5);
    // After a reset the evaluator must repeat the whole run, so both the first and the second step
    // are compared again.
    r->reset();
    r->activate(in, third);
    EXPECT_EQ(third[0], first[0]);
    r->activate(in, third);
    EXPECT_EQ(third[0], second[0]);

    // A node feeding itself accumulates from step to step.
    auto loop = Recurrent::compile(two_one(A::Identity, {gene(0, 0, 3, 1), gene(1, 3, 3, 1)}));
    ASSERT_TRUE(loop);
    const double one[] = {1, 0};
    double out[1];
    // The self gene adds the previous output to the input of 1: 1 + 0, 1 + 1, 1 + 2.
    for (double want : {1.0, 2.0, 3.0}) {
        loop->activate(one, out);
        EXPECT_EQ(out[0], want);
    }
}

// Random acyclic networks: hidden ids in an order unrelated to the flow, several genes
// into one node, disabled genes, genes listed in shuffled order. The outputs must equal
// a recursive evaluation straight from the genes.
TEST(NeatCompile, RandomNetworksMatchTheGenes) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        const std::uint32_t hidden = rng() % 8;
        std::vector<std::uint32_t> ids(hidden);
        std::iota(ids.begin(), ids.end(), 4u);
        std::vector<std::uint32_t> flow = ids;  // hidden nodes in flow order
        std::shuffle(flow.begin(), flow.end(), rng);
        // Sources come before targets in: inputs and bias, the hidden flow, the output.
        std::vector<std::uint32_t> rank_order = {0, 1, 2};
        rank_order.insert(rank_order.end(), flow.begin(), flow.end());
        rank_order.push_back(3);
        std::vector<ConnectionGene> genes;
        // Positions 0 to 2 hold the inputs and the bias, so targets start at position 3. Each gene
        // runs from an earlier position to a later one, which rules out cycles. Weights are
        // multiples of 0.25 from -1 to 1, and about one gene in five is disabled.
        for (std::size_t a = 0; a < rank_order.size(); ++a)
            for (std::size_t b = std::max<std::size_t>(a + 1, 3); b < rank_order.size(); ++b)
                if (rng() % 3 == 0)
                    genes.push_back(gene(0, rank_order[a], rank_order[b], (int(rng() % 9) - 4) * 0.25, rng() % 5 != 0));
        std::shuffle(genes.begin(), genes.end(), rng);
        // Numbering after the shuffle keeps innovations ascending along the list, while sources
        // and targets stay in random order.
        for (std::size_t i = 0; i < genes.size(); ++i) genes[i].innovation = std::uint32_t(i);
        NeatNetwork net = two_one(A::Identity, genes, ids);
        for (auto& n : net.nodes)
            if (n.kind == NodeKind::Hidden) n.activation = rng() % 2 ? A::Relu : A::Identity;

        // Both inputs are multiples of 0.25, and a path has at most eight genes, since there are
        // at most seven hidden nodes. Every sum is thus a small multiple of 2^-18, which a double
        // holds exactly, so the equality checks do not depend on the order of addition.
        const double in[] = {0.5 * (int(rng() % 7) - 3), 0.25 * (int(rng() % 7) - 3)};
        // Seeding the inputs and the bias, whose value is 1.0, gives the recursion its stopping
        // points.
        std::map<std::uint32_t, double> memo = {{0, in[0]}, {1, in[1]}, {2, 1.0}};
        // A `std::function` lets the lambda call itself by name. The recursion ends because the
        // genes are acyclic, and the memo computes each node once however many genes read it.
        std::function<double(std::uint32_t)> value = [&](std::uint32_t id) -> double {
            if (auto it = memo.find(id); it != memo.end()) return it->second;
            double s = 0.0;
            for (const auto& g : net.connections)
                if (g.enabled && g.to == id) s = s + g.weight * value(g.from);
            const auto node = std::find_if(net.nodes.begin(), net.nodes.end(), [&](const NodeGene& n) { return n.id == id; });
            return memo[id] = neat::activate(node->activation, s);
        };
        auto ff = FeedForward::compile(net);
        ASSERT_TRUE(ff) << trial;
        double out[1];
        ff->activate(in, out);
        EXPECT_EQ(out[0], value(3)) << trial;

        // One recurrent step from rest: each node sees the inputs and bias, every other
        // source still at 0.
        auto r = Recurrent::compile(net);
        ASSERT_TRUE(r) << trial;
        // The output node is Identity, so the bare sum is the expected value with no activation
        // applied.
        double s = 0.0;
        for (const auto& g : net.connections)
            if (g.enabled && g.to == 3) s = s + g.weight * (g.from <= 2 ? memo.at(g.from) : 0.0);
        r->activate(in, out);
        EXPECT_EQ(out[0], s) << trial;
    }
}

// 0 -> 4 -> 5 -> ... -> 3 + k -> 3 through k identity hidden nodes, gene i of weight
// 1 + i / 64, and a gene from the output to itself when `looped` (recurrent only).
NeatNetwork chain(std::uint32_t k, bool looped) {
    std::vector<std::uint32_t> hidden(k);
    std::iota(hidden.begin(), hidden.end(), 4u);
    std::vector<ConnectionGene> genes;
    std::uint32_t from = 0;
    // For k = 2 the genes are 0 -> 4 with weight 1, 4 -> 5 with 1 + 1/64, and 5 -> 3 with 1 +
    // 2/64. For k = 0 the input feeds the output directly.
    for (std::uint32_t i = 0; i <= k; ++i) {
        const std::uint32_t to = i < k ? 4 + i : 3;
        genes.push_back(gene(i, from, to, 1.0 + i / 64.0));
        from = to;
    }
    if (looped) genes.push_back(gene(k + 1, 3, 3, 0.5));
    return two_one(A::Identity, genes, hidden);
}

// The chain's output for input x, summed as a node sums: 0.0 plus weight times value.
double chain_value(std::uint32_t k, double x) {
    double v = x;
    // Long chains round, and the tests compare with exact equality, so this must do the same
    // operations in the same order as the evaluator. For k = 1 and x = 0.75 it gives 0.75 and then
    // 0.76171875.
    for (std::uint32_t i = 0; i <= k; ++i) v = 0.0 + (1.0 + i / 64.0) * v;
    return v;
}

// Copies of an evaluator share its compiled program and keep node values of their own
// (moved with them),
// whether the values sit inline (short chain) or on the heap (long chain); networks
// compiled one after another on the same thread (the compiler keeps its working vectors)
// each evaluate their own genes, a refused one in between included.
TEST(NeatCompile, CopiesShareTheProgramNotTheValues) {
    const double x[] = {0.75, 0};
    // 4 + k nodes: inline up to k = inline_capacity - 4.
    constexpr std::uint32_t most_inline = NodeValues::inline_capacity - 4;
    // The lengths rise and fall on purpose: both sides of the inline limit are covered, and a
    // short network follows a long one, so leftovers in the compiler's reused vectors would show
    // up.
    const std::uint32_t lengths[] = {0, 3, most_inline, most_inline + 1, 40, 2, 100, 1};
    for (std::uint32_t k : lengths) {
        EXPECT_FALSE(FeedForward::compile(two_one(A::Identity, {gene(0, 3, 4, 1), gene(1, 4, 3, 1)}, {4}))) << k;
        auto ff = FeedForward::compile(chain(k, false));
        ASSERT_TRUE(ff) << k;
        FeedForward copy = *ff;
        EXPECT_EQ(copy.program(), ff->program()) << k;
        double out[1], copied[1];
        ff->activate(x, out);
        EXPECT_EQ(out[0], chain_value(k, 0.75)) << k;
        // A different input makes the copy's values differ from those of `ff`, so its result comes
        // from its own run.
        const double other[] = {-2, 0};
        copy.activate(other, copied);
        EXPECT_EQ(copied[0], chain_value(k, -2)) << k;
        FeedForward moved = std::move(copy);
        moved.activate(x, copied);
        EXPECT_EQ(copied[0], chain_value(k, 0.75)) << k;

        // The output feeds itself: y(t) = chain(x) + 0.5 y(t - 1) once the input has
        // gone down the chain, k + 1 steps after the first.
        auto r = Recurrent::compile(chain(k, true));
        ASSERT_TRUE(r) << k;
        // It takes k + 1 steps for the input to reach the output. Until then the output is 0, so
        // the self gene has added nothing yet and the result is the plain chain value.
        for (std::uint32_t t = 0; t <= k; ++t) r->activate(x, out);
        EXPECT_EQ(out[0], chain_value(k, 0.75)) << k;
        Recurrent saved = *r;
        EXPECT_EQ(saved.program(), r->program()) << k;
        r->activate(x, out);
        // One step further the self gene adds half of the previous output: for k = 0 that is 0.75
        // + 0.375 = 1.125.
        const double next = chain_value(k, 0.75) + 0.5 * chain_value(k, 0.75);
        EXPECT_EQ(out[0], next) << k;
        // Resetting `r` before `carried` runs shows that the saved copy keeps its own node values,
        // even after being moved.
        r->reset();
        Recurrent carried = std::move(saved);
        carried.activate(x, copied);  // the copy's state is the one it was made with
        EXPECT_EQ(copied[0], next) << k;
        r->activate(x, out);
        // From rest, only a chain without hidden nodes passes the input on in the first step;
        // otherwise the last hidden node still holds 0.
        EXPECT_EQ(out[0], k == 0 ? chain_value(0, 0.75) : 0.0) << k;  // from rest again
    }
}

}  // namespace
}  // namespace quorlane::neat::network_test
