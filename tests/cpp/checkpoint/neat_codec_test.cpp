// The saved state of NEAT: whole states written by hand byte for byte, each refusal of
// broken bytes with its kind, the checks that keep a decoded state one the algorithm
// can run, and round trips and resumes of real runs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "codec_testing.hpp"
#include "payload_bytes.hpp"
#include "checkpoint/neat_codec.hpp"

namespace quorlane::checkpoint::neat_codec_test {
namespace {

using neat::Neat;

Bytes v(std::uint64_t x) {
    Bytes out;
    do {
        const auto low = static_cast<std::uint8_t>(x & 0x7f);
        x >>= 7;
        out.push_back(x != 0 ? static_cast<std::uint8_t>(low | 0x80) : low);
    } while (x != 0);
    return out;
}

Bytes counts(const std::vector<std::uint64_t>& xs) {
    Bytes out = v(xs.size());
    for (std::uint64_t x : xs) out = out + v(x);
    return out;
}

using Node = std::tuple<std::uint32_t, std::uint8_t, std::uint8_t>;  // id, kind, activation
using Gene = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, double, std::uint8_t>;

// Two inputs (0, 1), the bias 2 and one steep-sigmoid output 3, then `more`.
Bytes network(const std::vector<Gene>& genes = {}, const std::vector<Node>& more = {}, std::uint32_t inputs = 2) {
    std::vector<Node> nodes;
    for (std::uint32_t i = 0; i < inputs; ++i) nodes.push_back({i, 0, 0});
    nodes.push_back({inputs, 1, 0});
    nodes.push_back({inputs + 1, 2, 4});
    nodes.insert(nodes.end(), more.begin(), more.end());
    Bytes out = v(inputs) + v(1) + v(nodes.size());
    for (auto [id, kind, activation] : nodes) out = out + v(id) + Bytes{kind, activation};
    out = out + v(genes.size());
    for (auto [innovation, from, to, weight, enabled] : genes)
        out = out + v(innovation) + v(from) + v(to) + f64(weight) + Bytes{enabled};
    return out;
}

Bytes individual(const Bytes& genome, std::optional<double> fitness = std::nullopt, std::uint64_t age = 0) {
    return genome + (fitness ? Bytes{1} + f64(*fitness) + f64(0) : Bytes{0}) + v(age);
}

Bytes species(std::uint64_t id, const std::vector<std::uint64_t>& members, std::optional<double> best = 1.0,
              std::uint64_t last = 0, std::uint64_t created = 0) {
    return v(id) + counts(members) + network() + (best ? Bytes{1} + f64(*best) + f64(0) : Bytes{0}) + v(last) +
           v(created);
}

Bytes rng_of(std::uint64_t seed) {
    PayloadWriter out;
    Record<StreamRng>::put(out, StreamRng::seed_from_u64(seed));
    return out.take();
}

// A whole state, field by field: by default the one that constructing 2 inputs, 1 output,
// a population of 3, "unconnected", seed 7 and the other settings at their defaults gives.
struct Hand {
    Bytes inputs = v(2);
    std::uint64_t population_size = 3;
    std::uint8_t objective = 0;
    double threshold = 3.0;
    std::uint64_t stagnation = 15;
    std::uint8_t activation = 4, feed_forward = 1, initial = 1, sharing = 0;
    Bytes connection_register = {0}, node_register = {0};
    std::uint32_t next_innovation = 0, next_node = 4;
    std::vector<Bytes> population = std::vector<Bytes>(3, individual(network()));
    Bytes population_count = {};  // the count itself, when not the list's length
    std::vector<Bytes> species_list;
    std::uint64_t next_species = 0;
    std::vector<std::uint64_t> pending;
    std::uint8_t started = 0, asked = 0, reevaluate = 0;
    std::uint64_t generation = 0, evaluations = 0;
    Bytes best = {0};
    std::uint64_t best_generation = 0;

    Bytes bytes() const {
        Bytes out = inputs + v(1) + v(population_size) + Bytes{objective} + f64(1.0) + f64(1.0) + f64(0.4) +
                    f64(threshold) + f64(0.8) + f64(0.1) + f64(1.0) + f64(1.0) + f64(0.03) + f64(0.05) + f64(0.25) +
                    f64(0.001) + f64(0.75) + v(5) + f64(0.2) + v(stagnation) +
                    Bytes{activation, feed_forward, initial, sharing} + v(7) + rng_of(7) + connection_register +
                    node_register + v(next_innovation) + v(next_node);
        out = out + (population_count.empty() ? v(population.size()) : population_count);
        for (const Bytes& x : population) out = out + x;
        out = out + v(species_list.size());
        for (const Bytes& s : species_list) out = out + s;
        return out + v(next_species) + counts(pending) + Bytes{started, asked, reevaluate} + v(generation) +
               v(evaluations) + best + v(best_generation);
    }
};

// The state after the first tell gave the three genomes 1, 2 and 3: one species.
Hand told() {
    Hand h;
    h.population = {individual(network(), 1.0), individual(network(), 2.0), individual(network(), 3.0)};
    h.species_list = {species(0, {0, 1, 2}, 3.0)};
    h.next_species = 1;
    h.pending = {0, 1, 2};
    h.started = 1;
    h.evaluations = 3;
    h.best = Bytes{1} + individual(network(), 3.0);
    return h;
}

// A genome that split its gene 0 -> 3 (innovation 0) with node 4 (innovations 1 and 2).
const Bytes split = network({{0, 0, 3, 0.5, 0}, {1, 0, 4, 1.0, 1}, {2, 4, 3, 0.5, 1}}, {{4, 3, 4}});

Hand with_split() {
    Hand h = told();
    h.population[1] = individual(split, 2.0);
    h.connection_register = v(3) + v(0) + v(3) + v(0) + v(0) + v(4) + v(1) + v(4) + v(3) + v(2);
    h.node_register = v(1) + v(0) + v(0) + v(4);
    h.next_innovation = 3;
    h.next_node = 5;
    return h;
}

std::optional<PayloadError> refusal(const Bytes& bytes) { return checkpoint::refusal<Neat>(bytes); }

TEST(NeatCodec, AConstructedStateIsItsBytes) {
    neat::NeatSettings s;
    s.inputs = 2;
    s.outputs = 1;
    s.population_size = 3;
    s.unconnected = true;
    s.seed = 7;
    const Bytes expected = Hand{}.bytes();
    EXPECT_EQ(encoded(Neat::create(s).value()), expected);
    Decoded<Neat> back = decoded<Neat>(expected);
    ASSERT_TRUE(back) << static_cast<int>(back.error());
    EXPECT_EQ(encoded(*back), expected);
}

TEST(NeatCodec, BytesAndTheirKinds) {
    using E = PayloadError;
    auto with = [](std::function<void(Hand&)> change, Hand h = told()) {
        change(h);
        return h.bytes();
    };
    const Bytes one_individual = Hand{}.population[0];
    const Bytes whole = told().bytes();
    struct Row {
        std::string name;
        Bytes bytes;
        std::optional<PayloadError> kind;
    } rows[] = {
        {"constructed", Hand{}.bytes(), std::nullopt},
        {"told", told().bytes(), std::nullopt},
        {"a split genome", with_split().bytes(), std::nullopt},
        {"minimize", with([](Hand& h) { h.objective = 1; }), std::nullopt},
        {"asked, no tell yet", with([](Hand& h) { h.asked = 1; h.pending = {0, 2}; }, Hand{}), std::nullopt},
        {"reevaluation requested", with([](Hand& h) { h.reevaluate = 1; }), std::nullopt},
        {"a recurrent cycle", with([](Hand& h) {
             h.feed_forward = 0;
             h.population[0] = individual(network({{0, 3, 3, 1.0, 1}}), 1.0);
             h.connection_register = v(1) + v(3) + v(3) + v(0);
             h.next_innovation = 1;
         }), std::nullopt},
        // The payload words.
        {"objective 2", with([](Hand& h) { h.objective = 2; }), E::RecordRejected},
        {"activation 5", with([](Hand& h) { h.activation = 5; }), E::RecordRejected},
        {"feed_forward 2", with([](Hand& h) { h.feed_forward = 2; }), E::InvalidBool},
        {"initial 2", with([](Hand& h) { h.initial = 2; }), E::RecordRejected},
        {"sharing 2", with([](Hand& h) { h.sharing = 2; }), E::RecordRejected},
        {"started 2", with([](Hand& h) { h.started = 2; }), E::InvalidBool},
        {"asked 2", with([](Hand& h) { h.asked = 2; }), E::InvalidBool},
        {"reevaluate 2", with([](Hand& h) { h.reevaluate = 2; }), E::InvalidBool},
        {"best tag 2", with([](Hand& h) { h.best[0] = 2; }), E::InvalidOptionTag},
        {"species best tag 2", with([](Hand& h) { h.species_list = {species(0, {0, 1, 2}, std::nullopt)};
                                                   h.species_list[0][5 + network().size()] = 2; }),
         E::InvalidOptionTag},
        {"inputs past 32 bits", with([](Hand& h) { h.inputs = {0xff, 0xff, 0xff, 0xff, 0x10}; }), E::UnterminatedVarint},
        {"a node kind 4", with([](Hand& h) { h.population[0] = individual(network({}, {{4, 4, 0}})); }, Hand{}),
         E::RecordRejected},
        {"a node activation 5", with([](Hand& h) { h.population[0] = individual(network({}, {{4, 3, 5}})); }, Hand{}),
         E::RecordRejected},
        {"enabled 2", with([](Hand& h) { h.population[0] = individual(network({{0, 0, 3, 1.0, 2}})); }, Hand{}),
         E::InvalidBool},
        {"fitness tag 2", with([&](Hand& h) { h.population[0][one_individual.size() - 2] = 2; }, Hand{}),
         E::InvalidOptionTag},
        {"a negative violation", with([](Hand& h) {
             h.population[0] = network() + Bytes{1} + f64(1.0) + f64(-1e-300) + v(0);
         }, Hand{}), E::RecordRejected},
        {"an age past 32 bits", with([](Hand& h) { h.population[0] = network() + Bytes{0, 0xff, 0xff, 0xff, 0xff, 0x10}; },
                                     Hand{}),
         E::UnterminatedVarint},
        {"a population of a million", with([](Hand& h) { h.population_count = v(1000000); }, Hand{}), E::EndOfPayload},
        {"one byte short", Bytes(whole.begin(), whole.end() - 1), E::EndOfPayload},
        // What the constructor refuses, and states the algorithm never makes.
        {"population_size 0", with([](Hand& h) { h.population_size = 0; }, Hand{}), E::RecordRejected},
        {"stagnation 0", with([](Hand& h) { h.stagnation = 0; }), E::RecordRejected},
        {"threshold 0", with([](Hand& h) { h.threshold = 0; }), E::RecordRejected},
        {"raw sharing minimizing", with([](Hand& h) { h.sharing = 1; h.objective = 1; }), E::RecordRejected},
        {"inputs 2^32 - 1", with([](Hand& h) { h.inputs = {0xff, 0xff, 0xff, 0xff, 0x0f}; }), E::RecordRejected},
        {"no genome", with([](Hand& h) { h.population.clear(); }, Hand{}), E::RecordRejected},
        {"node ids out of order", with([](Hand& h) {
             h.population[0] = individual(network({}, {{5, 3, 4}, {4, 3, 4}}), 1.0);
             h.next_node = 6;
         }), E::RecordRejected},
        {"a repeated node id", with([](Hand& h) {
             h.population[0] = individual(network({}, {{4, 3, 4}, {4, 3, 4}}), 1.0);
             h.next_node = 5;
         }), E::RecordRejected},
        {"no node 1", with([](Hand& h) {
             h.population[0] = v(2) + v(1) + v(3) + v(0) + Bytes{0, 0} + v(2) + Bytes{1, 0} + v(3) + Bytes{2, 4} + v(0) +
                               Bytes{1} + f64(1.0) + f64(0) + v(0);
         }), E::RecordRejected},
        {"a genome of another input count", with([](Hand& h) {
             h.population[0] = individual(network({}, {}, 3), 1.0);
             h.next_node = 5;
         }), E::RecordRejected},
        {"a node id at next_node", with([](Hand& h) { h.population[0] = individual(network({}, {{4, 3, 4}}), 1.0); }),
         E::RecordRejected},
        {"a gene numbered at next_innovation",
         with([](Hand& h) { h.population[0] = individual(network({{0, 0, 3, 1.0, 1}}), 1.0); }), E::RecordRejected},
        {"genes out of order", with([](Hand& h) {
             h.population[0] = individual(network({{1, 1, 3, 1.0, 1}, {0, 0, 3, 1.0, 1}}), 1.0);
             h.next_innovation = 2;
         }), E::RecordRejected},
        {"a gene from a missing node", with([](Hand& h) {
             h.population[0] = individual(network({{0, 9, 3, 1.0, 0}}), 1.0);
             h.next_innovation = 1;
             h.next_node = 10;
         }), E::RecordRejected},
        {"a gene into an input", with([](Hand& h) {
             h.population[0] = individual(network({{0, 3, 1, 1.0, 1}}), 1.0);
             h.next_innovation = 1;
         }), E::RecordRejected},
        {"a cycle in a feed-forward run", with([](Hand& h) {
             h.population[0] = individual(network({{0, 3, 3, 1.0, 1}}), 1.0);
             h.next_innovation = 1;
         }), E::RecordRejected},
        {"a register number at next_innovation", with([](Hand& h) { h.connection_register = v(1) + v(0) + v(3) + v(0); }),
         E::RecordRejected},
        {"a split node at next_node", with([](Hand& h) { h.node_register = v(1) + v(0) + v(0) + v(4); }),
         E::RecordRejected},
        {"a pending position past the population", with([](Hand& h) { h.asked = 1; h.pending = {3}; }, Hand{}),
         E::RecordRejected},
        {"species before the first tell", with([](Hand& h) { h.species_list = {species(0, {0, 1, 2})}; h.next_species = 1; },
                                               Hand{}),
         E::RecordRejected},
        {"a member twice", with([](Hand& h) { h.species_list = {species(0, {0, 1, 1})}; }), E::RecordRejected},
        {"a genome in no species", with([](Hand& h) { h.species_list = {species(0, {0, 1})}; }), E::RecordRejected},
        {"a member past the population", with([](Hand& h) { h.species_list = {species(0, {0, 1, 2, 3})}; }),
         E::RecordRejected},
        {"an empty species", with([](Hand& h) {
             h.species_list.push_back(species(1, {}));
             h.next_species = 2;
         }), E::RecordRejected},
        {"a species at next_species", with([](Hand& h) { h.next_species = 0; }), E::RecordRejected},
        {"two species of one number", with([](Hand& h) {
             h.species_list = {species(0, {0, 1}), species(0, {2})};
         }), E::RecordRejected},
        {"a species improved after the generation", with([](Hand& h) { h.species_list = {species(0, {0, 1, 2}, 3.0, 1)}; }),
         E::RecordRejected},
        {"best after the generation", with([](Hand& h) { h.best_generation = 1; }), E::RecordRejected},
        {"a best without fitness", with([](Hand& h) { h.best = Bytes{1} + individual(network()); }), E::RecordRejected},
        {"told without a best", with([](Hand& h) { h.best = {0}; }), E::RecordRejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal(row.bytes), row.kind);
        if (!row.kind) {
            Decoded<Neat> back = decoded<Neat>(row.bytes);
            ASSERT_TRUE(back);
            EXPECT_EQ(encoded(*back), row.bytes);
        }
    }

    // Inputs of 2^32 - 1 are read as such; only the state's checks refuse them.
    const Bytes widest = with([](Hand& h) { h.inputs = {0xff, 0xff, 0xff, 0xff, 0x0f}; });
    PayloadReader in(widest);
    Decoded<Neat> wide = Codec<Neat>::decode(in);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->settings().inputs, 4294967295u);
    EXPECT_FALSE(Codec<Neat>::validate(*wide));
}

TEST(NeatCodec, GenesDecodeAsStored) {
    // A hidden steep-sigmoid node, a NaN weight, the largest age, an invalid evaluation
    // whose violation is not looked at, and a violation of -0.0 read as +0.0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Hand h = told();
    h.feed_forward = 0;
    h.population[0] = network({{0, 0, 4, nan, 1}}, {{4, 3, 4}}) + Bytes{1} + f64(nan) + f64(-5.0) +
                      Bytes{0xff, 0xff, 0xff, 0xff, 0x0f};
    h.population[1] = network() + Bytes{1} + f64(2.0) + f64(-0.0) + v(0);
    h.connection_register = v(1) + v(0) + v(4) + v(0);
    h.next_innovation = 1;
    h.next_node = 5;
    Decoded<Neat> back = decoded<Neat>(h.bytes());
    ASSERT_TRUE(back) << static_cast<int>(back.error());
    const auto& first = back->population()[0];
    EXPECT_EQ(first.genome.nodes.back().kind, neat::NodeKind::Hidden);
    EXPECT_EQ(first.genome.nodes.back().activation, neat::Activation::SteepSigmoid);
    EXPECT_TRUE(std::isnan(first.genome.connections[0].weight));
    EXPECT_EQ(first.age, 4294967295u);
    ASSERT_TRUE(first.fitness);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(first.fitness->value), 0x7FF8000000000000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(first.fitness->violation), 0u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->population()[1].fitness->violation), 0u);
}

TEST(NeatCodec, RegistersAreRebuiltInKeyOrder) {
    using Map = std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>;
    struct Row {
        Bytes entries;
        Map read;
        Bytes written;
    } rows[] = {
        {v(2) + v(3) + v(4) + v(7) + v(1) + v(2) + v(5), {{{1, 2}, 5}, {{3, 4}, 7}},
         v(2) + v(1) + v(2) + v(5) + v(3) + v(4) + v(7)},
        {v(2) + v(1) + v(2) + v(5) + v(1) + v(2) + v(6), {{{1, 2}, 6}}, v(1) + v(1) + v(2) + v(6)},
    };
    for (const Row& row : rows) {
        Hand h = told();
        h.connection_register = row.entries;
        h.next_innovation = 8;
        Decoded<Neat> back = decoded<Neat>(h.bytes());
        ASSERT_TRUE(back) << static_cast<int>(back.error());
        EXPECT_EQ(back->innovations(), row.read);
        h.connection_register = row.written;
        EXPECT_EQ(encoded(*back), h.bytes());
    }
}

TEST(NeatCodec, AStateSavedWithAnAskOutTakesTheTell) {
    Hand h;
    h.asked = 1;
    h.pending = {0, 1, 2};
    Decoded<Neat> back = decoded<Neat>(h.bytes());
    ASSERT_TRUE(back);
    const std::vector<Fitness> values{{1.0, 0}, {2.0, 0}, {3.0, 0}};
    ASSERT_TRUE(back->tell(values));
    EXPECT_EQ(back->evaluations(), 3u);
    ASSERT_NE(back->best(), nullptr);
    EXPECT_EQ(back->best()->fitness->value, 3.0);
}

// Plain arithmetic on the genes, so that runs differ between genomes and every platform
// gives the same values.
double gene_score(const neat::NeatNetwork& g) {
    double s = 0.01 * static_cast<double>(g.nodes.size());
    for (const auto& c : g.connections)
        if (c.enabled) s += c.weight * (static_cast<double>(c.innovation % 3) - 0.9);
    return s;
}

void neat_step(Neat& a) {
    const auto ask = a.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{gene_score(ask.at(j).genome), 0});
    ASSERT_TRUE(a.tell(values));
}

TEST(NeatCodec, RoundTripsAndResumesOfRuns) {
    for (bool feed_forward : {true, false}) {
        for (int before : {0, 1, 6}) {
            for (int moment : {0, 1, 2}) {  // between generations, an ask out, a re-evaluation asked for
                SCOPED_TRACE(::testing::Message() << feed_forward << " " << before << " " << moment);
                neat::NeatSettings s;
                s.inputs = 3;
                s.outputs = 2;
                s.population_size = 24;
                s.add_node = 0.3;
                s.add_connection = 0.5;
                s.threshold = 1.5;
                s.feed_forward = feed_forward;
                s.unconnected = !feed_forward;
                s.minimize = before == 6;
                s.seed = 40 + before;
                Neat a = Neat::create(s).value();
                for (int g = 0; g < before; ++g) neat_step(a);
                if (moment == 1) (void)a.ask();
                if (moment == 2) {
                    ASSERT_TRUE(a.request_reevaluation());
                }
                const Bytes bytes = encoded(a);
                Decoded<Neat> back = decoded<Neat>(bytes);
                ASSERT_TRUE(back) << static_cast<int>(back.error());
                EXPECT_EQ(encoded(*back), bytes);
                Neat resumed = std::move(*back);
                for (int g = 0; g < 4; ++g) {
                    neat_step(a);
                    neat_step(resumed);
                    // Every state a run makes passes the reader's checks.
                    ASSERT_TRUE(decoded<Neat>(encoded(a)));
                }
                EXPECT_EQ(encoded(resumed), encoded(a));
            }
        }
    }
}

}  // namespace
}  // namespace quorlane::checkpoint::neat_codec_test
