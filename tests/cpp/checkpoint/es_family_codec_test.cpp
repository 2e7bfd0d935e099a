// The saved states of the evolution strategy, the particle swarm, CMA-ES and OpenES:
// the bytes of the fields that matter, the refusal of every malformed or inconsistent
// state, round trips, and a resumed state that goes on as the saved one.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "codec_testing.hpp"
#include "payload_bytes.hpp"
#include "../es/support.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "checkpoint/es_codec.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "checkpoint/pso_codec.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint::es_family_codec_test {
namespace {

namespace es = algorithm::es;
namespace pso = algorithm::pso;
namespace cmaes = algorithm::cmaes;
namespace oes = algorithm::open_es;
using algorithm::testing::box;

template <class I>
Bytes members_bytes(const std::vector<I>& members) {
    PayloadWriter out;
    put_seq<I>(out, members);
    return out.take();
}

Bytes values_bytes(const std::vector<double>& values) {
    PayloadWriter out;
    Record<Real::Genome>::put(out, values);
    return out.take();
}

// Where `needle` starts in `hay`, which must hold it: the first place, or the last.
std::size_t find(const Bytes& hay, const Bytes& needle) {
    const auto at = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    EXPECT_NE(at, hay.end());
    return static_cast<std::size_t>(at - hay.begin());
}
std::size_t find_last(const Bytes& hay, const Bytes& needle) {
    const auto at = std::find_end(hay.begin(), hay.end(), needle.begin(), needle.end());
    EXPECT_NE(at, hay.end());
    return static_cast<std::size_t>(at - hay.begin());
}

Bytes slice(const Bytes& bytes, std::size_t at, std::size_t n) {
    if (at + n > bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

Bytes with(Bytes bytes, std::size_t at, std::uint8_t byte) {
    bytes[at] = byte;
    return bytes;
}

double bowl(std::span<const double> x) {
    double s = 0;
    for (std::size_t i = 0; i < x.size(); ++i) s += (x[i] - 0.3 * static_cast<double>(i)) * (x[i] - 0.3);
    return s;
}

// Plateaus: CMA-ES ranks flat and restarts every few generations.
double plateaus(std::span<const double> x) {
    double s = 0;
    for (double v : x) s += std::floor(v);
    return s;
}

template <class A>
void step(A& a, double (*f)(std::span<const double>) = bowl) {
    const auto ask = a.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{f(ask.at(j).genome), 0});
    ASSERT_TRUE(a.tell(values));
}

es::Es make_es(std::uint64_t mu, std::uint64_t lambda, std::uint64_t genes, es::EsSelection selection,
               es::StepSizes step_sizes, std::optional<es::RecombinationSetting> recombination,
               bool parallel_breeding = false) {
    es::EsSettings s{.parents = mu, .offspring = lambda, .seed = 7, .recombination = recombination,
                     .genome = box(genes, -2, 2)};
    s.selection = selection;
    s.step_sizes = step_sizes;
    s.parallel_breeding = parallel_breeding;
    return es::Es::create(std::move(s)).value();
}

pso::Pso make_pso(std::uint64_t size, std::uint64_t genes, std::optional<std::uint64_t> ring) {
    pso::PsoSettings s{.population_size = size, .topology = {ring}, .seed = 8, .representation = box(genes, -3, 3)};
    return pso::Pso::create(std::move(s)).value();
}

cmaes::Cmaes make_cmaes(Real genome, bool diagonal, cmaes::CmaesRestarts restarts) {
    cmaes::CmaesSettings s{.seed = 9, .genome = std::move(genome)};
    s.diagonal = diagonal;
    s.restarts = restarts;
    return cmaes::Cmaes::create(std::move(s)).value();
}

oes::OpenEs make_open_es(std::uint64_t size, oes::Optimizer optimizer, bool evaluate_mean,
                         bool parallel_breeding = false) {
    oes::OpenEsSettings s{.population_size = size, .optimizer = optimizer, .seed = 10, .genome = box(3, -1, 1)};
    s.evaluate_mean = evaluate_mean;
    s.parallel_breeding = parallel_breeding;
    return oes::OpenEs::create(std::move(s)).value();
}

const Bytes construction_end(10, 0x00);

// The bytes the layouts single out, each against what it must be.
TEST(EsFamilyCodecs, FieldBytes) {
    using es::EsSelection, es::StepSizes, es::Recombination;
    // ES over 2 genes: the bounds list is 1 + 2 × 16 bytes, then μ and λ one byte each.
    const es::Es intermediate =
        make_es(5, 7, 2, EsSelection::Plus, StepSizes::PerGene, es::RecombinationSetting{Recombination::Intermediate, 5});
    const es::Es dominant =
        make_es(3, 6, 2, EsSelection::Comma, StepSizes::One, es::RecombinationSetting{Recombination::Dominant, 2});
    const es::Es three = make_es(3, 4, 2, EsSelection::Comma, StepSizes::One, std::nullopt);
    const Bytes a = encoded(intermediate), b = encoded(dominant), c = encoded(three);
    const Bytes one_step = Bytes{0x01} + f64(0.3);
    const std::size_t steps_at = find(c, members_bytes(three.state().population)) +
                                 members_bytes(three.state().population).size();

    // PSO: 20 particles over 3 genes; the bounds list is 1 + 3 × 16 bytes.
    const pso::Pso global = make_pso(20, 3, std::nullopt), ring = make_pso(20, 3, 2);
    const Bytes g = encoded(global), r = encoded(ring);
    Bytes velocities = {0x14};
    for (const auto& v : global.state().velocities) velocities = velocities + values_bytes(v);
    const std::size_t velocities_at = find(g, members_bytes(global.state().positions)) +
                                      members_bytes(global.state().positions).size();

    // CMA-ES, diagonal over 3 varying genes: after the mean, σ and the run's σ come the
    // 3 diagonal values and an empty eigenvector list.
    const cmaes::Cmaes diagonal = make_cmaes(box(3, 0, 1), true, cmaes::CmaesRestarts::Never);
    const Bytes d = encoded(diagonal);
    const std::size_t covariance_at = find(d, values_bytes(diagonal.state().mean)) + 1 + 3 * 8 + 16;
    const Bytes ones = Bytes{0x03} + f64(1.0) + f64(1.0) + f64(1.0);

    // OpenES over 3 genes: bounds, the population size and σ, then the optimiser.
    const oes::OpenEs sgd = make_open_es(4, oes::Sgd{0.05, 0.8}, false);
    const oes::OpenEs adam = make_open_es(4, oes::Adam{0.01, 0.9, 0.999}, true);
    const Bytes s = encoded(sgd), m = encoded(adam);
    const std::size_t optimizer_at = 1 + 3 * 16 + 1 + 8;
    const std::size_t noise_at = find(m, members_bytes(adam.state().noise));

    struct Row {
        const char* what;
        Bytes got, expected;
    } rows[] = {
        {"intermediate, rho 5", slice(a, 35, 2), {0x00, 0x05}},
        {"dominant, rho 2", slice(b, 35, 2), {0x01, 0x02}},
        {"plus, per gene, minimize", slice(a, 37, 3), {0x01, 0x01, 0x01}},
        {"comma, one, minimize", slice(b, 37, 3), {0x00, 0x00, 0x01}},
        {"three single step lists", slice(c, steps_at, 1 + 3 * 9), Bytes{0x03} + one_step + one_step + one_step},
        {"ES as built", slice(c, c.size() - 10, 10), construction_end},
        {"global", slice(g, 49, 1), {0x00}},
        {"ring of 2", slice(r, 49, 2), {0x01, 0x02}},
        {"inertia, accelerations, velocity limit", slice(g, 50, 32),
         f64(0.7298) + f64(1.49618) + f64(1.49618) + f64(1.0)},
        {"twenty velocities over 3 genes", slice(g, velocities_at, 1 + 20 * 25), velocities},
        {"PSO as built", slice(g, g.size() - 10, 10), construction_end},
        {"diagonal covariance, no eigenvectors", slice(d, covariance_at, 1 + 3 * 8 + 1), ones + Bytes{0x00}},
        {"CMA-ES as built: no history, no flags, no stop reason",
         slice(d, find_last(d, members_bytes(diagonal.state().steps)) + members_bytes(diagonal.state().steps).size(), 3),
         {0x00, 0x00, 0x00}},
        {"CMA-ES as built: not started, nothing asked, no best", slice(d, d.size() - 8, 8), Bytes(8, 0x00)},
        {"sgd", slice(s, optimizer_at, 17), Bytes{0x00} + f64(0.05) + f64(0.8)},
        {"adam", slice(m, optimizer_at, 25), Bytes{0x01} + f64(0.01) + f64(0.9) + f64(0.999)},
        {"evaluate_mean with 4 samples: 2 noise vectors then 5 members", Bytes{m[noise_at], m[noise_at + 1 + 2 * 25]},
         {0x02, 0x05}},
        {"OpenES as built: not started, no best", slice(m, m.size() - 8, 8), Bytes(8, 0x00)},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
    EXPECT_EQ(adam.state().population.back().genome, adam.state().mean) << "the mean is the last member";

    // Each refusal and its kind.
    struct Refusal {
        const char* what;
        std::optional<PayloadError> got;
        PayloadError expected;
    } refusals[] = {
        {"recombination 02", refusal<es::Es>(with(a, 35, 0x02)), PayloadError::RecordRejected},
        {"selection 02", refusal<es::Es>(with(a, 37, 0x02)), PayloadError::RecordRejected},
        {"step sizes 02", refusal<es::Es>(with(a, 38, 0x02)), PayloadError::RecordRejected},
        {"ES sense 02", refusal<es::Es>(with(a, 39, 0x02)), PayloadError::RecordRejected},
        {"parallel breeding 02", refusal<es::Es>(with(c, steps_at - members_bytes(three.state().population).size() - 1,
                                                      0x02)),
         PayloadError::InvalidBool},
        {"ES initialised 02", refusal<es::Es>(with(c, c.size() - 7, 0x02)), PayloadError::InvalidBool},
        {"ES asked 02", refusal<es::Es>(with(c, c.size() - 6, 0x02)), PayloadError::InvalidBool},
        {"ES best tag 02", refusal<es::Es>(with(c, c.size() - 2, 0x02)), PayloadError::InvalidOptionTag},
        {"ES cut short", refusal<es::Es>(slice(c, 0, c.size() - 1)), PayloadError::EndOfPayload},
        {"topology 02", refusal<pso::Pso>(with(g, 49, 0x02)), PayloadError::RecordRejected},
        {"PSO sense 02", refusal<pso::Pso>(with(g, 82, 0x02)), PayloadError::RecordRejected},
        {"reevaluating 02", refusal<pso::Pso>(with(g, g.size() - 9, 0x02)), PayloadError::InvalidBool},
        {"PSO initialised 02", refusal<pso::Pso>(with(g, g.size() - 7, 0x02)), PayloadError::InvalidBool},
        {"PSO asked 02", refusal<pso::Pso>(with(g, g.size() - 6, 0x02)), PayloadError::InvalidBool},
        {"PSO best tag 02", refusal<pso::Pso>(with(g, g.size() - 2, 0x02)), PayloadError::InvalidOptionTag},
        {"restarts 04", refusal<cmaes::Cmaes>(with(d, 1 + 3 * 16 + 4, 0x04)), PayloadError::RecordRejected},
        {"covariance 02", refusal<cmaes::Cmaes>(with(d, 1 + 3 * 16 + 5, 0x02)), PayloadError::RecordRejected},
        {"CMA-ES started 02", refusal<cmaes::Cmaes>(with(d, d.size() - 7, 0x02)), PayloadError::InvalidBool},
        {"CMA-ES best tag 02", refusal<cmaes::Cmaes>(with(d, d.size() - 2, 0x02)), PayloadError::InvalidOptionTag},
        {"optimizer 02", refusal<oes::OpenEs>(with(s, optimizer_at, 0x02)), PayloadError::RecordRejected},
        {"evaluate_mean 02", refusal<oes::OpenEs>(with(s, optimizer_at + 17 + 8, 0x02)), PayloadError::InvalidBool},
        {"OpenES sense 02", refusal<oes::OpenEs>(with(s, optimizer_at + 17 + 10, 0x02)), PayloadError::RecordRejected},
        {"OpenES best tag 02", refusal<oes::OpenEs>(with(s, s.size() - 2, 0x02)), PayloadError::InvalidOptionTag},
    };
    for (const Refusal& row : refusals) EXPECT_EQ(row.got, std::optional(row.expected)) << row.what;

    // The queue elements of CMA-ES: a flag byte 02 and a history tag 02.
    const std::size_t queues_at =
        find_last(d, members_bytes(diagonal.state().steps)) + members_bytes(diagonal.state().steps).size();
    Bytes history = slice(d, 0, queues_at) + Bytes{0x01, 0x02} + slice(d, queues_at + 1, d.size() - (queues_at + 1));
    EXPECT_EQ(refusal<cmaes::Cmaes>(history), PayloadError::InvalidOptionTag);
    Bytes flags = slice(d, 0, queues_at + 1) + Bytes{0x01, 0x02} + slice(d, queues_at + 2, d.size() - (queues_at + 2));
    EXPECT_EQ(refusal<cmaes::Cmaes>(flags), PayloadError::InvalidBool);
    Bytes reason = slice(d, 0, queues_at + 2) + Bytes{0x01, 0x07} + slice(d, queues_at + 3, d.size() - (queues_at + 3));
    EXPECT_EQ(refusal<cmaes::Cmaes>(reason), PayloadError::RecordRejected);
    reason[queues_at + 3] = 0x06;
    EXPECT_EQ(refusal<cmaes::Cmaes>(reason), std::nullopt) << "an ill-conditioned covariance is a stop reason";
}

// A state saved after any number of generations decodes to a state that encodes to
// the same bytes, asks for the same members, and goes on to the same bytes.
template <class A, class Step>
void check_round_trips(const char* what, A a, Step step_once, int generations) {
    SCOPED_TRACE(what);
    for (int g = 0; g <= generations; ++g) {
        const Bytes saved = encoded(a);
        PayloadReader in(saved);
        Decoded<A> back = Codec<A>::decode(in);
        ASSERT_TRUE(back) << "generation " << g;
        ASSERT_EQ(in.remaining(), 0u);
        ASSERT_TRUE(Codec<A>::validate(*back)) << "generation " << g;
        ASSERT_EQ(encoded(*back), saved) << "generation " << g;
        const auto asked = back->ask(), expected = a.ask();
        ASSERT_EQ(asked.size(), expected.size());
        for (std::size_t j = 0; j < asked.size(); ++j)
            ASSERT_EQ(asked.at(j).genome, expected.at(j).genome) << "generation " << g << ", member " << j;
        step_once(*back);
        step_once(a);
        ASSERT_EQ(encoded(*back), encoded(a)) << "generation " << g << " goes on otherwise";
    }
}

TEST(EsFamilyCodecs, RoundTrips) {
    using es::EsSelection, es::StepSizes, es::Recombination;
    auto plain = [](auto& a) { step(a); };
    check_round_trips("ES one step, comma, intermediate",
                      make_es(3, 8, 4, EsSelection::Comma, StepSizes::One, std::nullopt), plain, 6);
    check_round_trips("ES per gene, plus, dominant, parallel breeding",
                      make_es(4, 5, 4, EsSelection::Plus, StepSizes::PerGene,
                              es::RecombinationSetting{Recombination::Dominant, 2}, true),
                      plain, 6);
    check_round_trips("PSO global", make_pso(6, 3, std::nullopt), plain, 6);
    check_round_trips("PSO ring", make_pso(7, 3, 1), plain, 6);
    check_round_trips("CMA-ES full", make_cmaes(box(5, -1, 1), false, cmaes::CmaesRestarts::Never), plain, 8);
    check_round_trips("CMA-ES diagonal", make_cmaes(box(5, -1, 1), true, cmaes::CmaesRestarts::Never), plain, 8);
    auto flat = [](auto& a) { step(a, plateaus); };
    check_round_trips("CMA-ES IPOP", make_cmaes(box(2, -5, 5), false, cmaes::CmaesRestarts::Ipop), flat, 30);
    check_round_trips("CMA-ES BIPOP", make_cmaes(box(2, -5, 5), false, cmaes::CmaesRestarts::Bipop), flat, 30);
    check_round_trips("OpenES sgd", make_open_es(6, oes::Sgd{0.05, 0.8}, false), plain, 6);
    check_round_trips("OpenES adam, the mean evaluated, parallel breeding",
                      make_open_es(4, oes::Adam{}, true, true), plain, 6);
}

// Resumed from a checkpoint taken where the cases need it, a run goes on as the
// unbroken one does.
TEST(EsFamilyCodecs, ResumesMidFlight) {
    auto resumed = [](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        const Bytes saved = encoded(a);
        PayloadReader in(saved);
        A back = Codec<A>::decode(in).value();
        EXPECT_TRUE(Codec<A>::validate(back));
        return back;
    };
    // A swarm saved with a re-evaluation due: the next ask lists positions and the
    // personal bests that differ from them.
    pso::Pso swarm = make_pso(6, 3, 1);
    for (int g = 0; g < 4; ++g) step(swarm);
    ASSERT_TRUE(swarm.reevaluate());
    ASSERT_TRUE(swarm.state().reevaluating);
    pso::Pso back = resumed(swarm);
    for (int g = 0; g < 4; ++g) {
        step(back);
        step(swarm);
    }
    EXPECT_EQ(encoded(back), encoded(swarm));

    // BIPOP restarts before and after the checkpoint.
    cmaes::Cmaes bipop = make_cmaes(box(2, -5, 5), false, cmaes::CmaesRestarts::Bipop);
    while (bipop.state().restart_count < 2) step(bipop, plateaus);
    cmaes::Cmaes bipop_back = resumed(bipop);
    const std::uint64_t restarts = bipop.state().restart_count;
    for (int g = 0; g < 40; ++g) {
        step(bipop, plateaus);
        step(bipop_back, plateaus);
    }
    EXPECT_GT(bipop.state().restart_count, restarts);
    EXPECT_EQ(encoded(bipop_back), encoded(bipop));

    // A full covariance saved between two eigen decompositions decomposes when the
    // unbroken run does.
    cmaes::Cmaes full = make_cmaes(box(12, -1, 1), false, cmaes::CmaesRestarts::Never);
    ASSERT_GT(full.state().params.eigen_interval, 1u);
    do step(full); while (full.state().run_generation == full.state().last_eigen);
    cmaes::Cmaes full_back = resumed(full);
    for (int g = 0; g < 6; ++g) {
        step(full);
        step(full_back);
        EXPECT_EQ(full_back.state().last_eigen, full.state().last_eigen);
    }
    EXPECT_EQ(encoded(full_back), encoded(full));
}

// Inconsistent states, each well formed as bytes, are refused by the checks.
template <class A, class State>
void check_refusals(const A& a, const std::vector<std::pair<const char*, std::function<void(State&)>>>& rows) {
    EXPECT_TRUE(Codec<A>::validate(A::from_state(a.state()))) << "nothing broken";
    for (const auto& [why, breaks] : rows) {
        State s = a.state();
        breaks(s);
        EXPECT_FALSE(Codec<A>::validate(A::from_state(std::move(s)))) << why;
    }
}

TEST(EsFamilyCodecs, InconsistentStatesAreRefused) {
    using es::EsSelection, es::StepSizes;
    es::Es e = make_es(3, 5, 4, EsSelection::Comma, StepSizes::PerGene, std::nullopt);
    step(e);
    (void)e.ask();
    check_refusals<es::Es, es::EsState>(
        e, {
               {"two parents", [](auto& s) { s.population.pop_back(); }},
               {"a parent without steps", [](auto& s) { s.population_steps.pop_back(); }},
               {"one step where each gene has one", [](auto& s) { s.population_steps[1] = {0.3}; }},
               {"a child's steps of another length", [](auto& s) { s.children_steps[0].push_back(0.3); }},
               {"four children of five", [](auto& s) { s.children.pop_back(); s.children_steps.pop_back(); }},
               {"rho 0", [](auto& s) { s.rho = 0; }},
               {"rho above the parents", [](auto& s) { s.rho = 4; }},
               {"fewer children than parents under comma", [](auto& s) { s.offspring = 2; }},
               {"2^63 parents", [](auto& s) { s.parents = std::uint64_t{1} << 63; }},
               {"an asked position past the children", [](auto& s) { s.pending.back() = 5; }},
               {"a child of another length", [](auto& s) { s.children[2].genome.push_back(0); }},
           });
    es::Es one = make_es(2, 3, 4, EsSelection::Plus, StepSizes::One, std::nullopt);
    check_refusals<es::Es, es::EsState>(
        one, {{"a step per gene where one is kept", [](auto& s) { s.population_steps[0].assign(4, 0.3); }}});

    pso::Pso p = make_pso(5, 3, 2);
    step(p);
    (void)p.ask();
    check_refusals<pso::Pso, pso::PsoState>(
        p, {
               {"a velocity of 2 values", [](auto& s) { s.velocities[3].pop_back(); }},
               {"a particle without a velocity", [](auto& s) { s.velocities.pop_back(); }},
               {"a particle without a personal best", [](auto& s) { s.personal_bests.pop_back(); }},
               {"personal bests before the first tell", [](auto& s) { s.started = false; }},
               {"an asked position past the swarm", [](auto& s) { s.pending.back() = 5; }},
               {"one particle", [](auto& s) {
                    s.positions.resize(1);
                    s.velocities.resize(1);
                    s.personal_bests.resize(1);
                    s.pending = {0};
                }},
               {"a re-evaluation without its list", [](auto& s) { s.reevaluating = true; }},
               {"a NaN inertia", [](auto& s) { s.inertia = std::nan(""); }},
           });

    cmaes::Cmaes c = make_cmaes(box(4, -1, 1), false, cmaes::CmaesRestarts::Ipop);
    for (int g = 0; g < 3; ++g) step(c);
    (void)c.ask();
    check_refusals<cmaes::Cmaes, cmaes::CmaesState>(
        c, {
               {"eigenvectors of 15 values", [](auto& s) { s.eigenvectors.pop_back(); }},
               {"a diagonal covariance in a full run", [](auto& s) { s.covariance.resize(4); }},
               {"eigenvectors in a diagonal run", [](auto& s) {
                    s.diagonal = true;
                    s.covariance.resize(4);
                }},
               {"a mean of 5 values", [](auto& s) { s.mean.push_back(0.5); }},
               {"a path of 3 values", [](auto& s) { s.path_c.pop_back(); }},
               {"a scale missing", [](auto& s) { s.scales.pop_back(); }},
               {"a draw missing", [](auto& s) { s.draws.pop_back(); }},
               {"a step of 5 values", [](auto& s) { s.steps[2].push_back(0); }},
               {"a member missing", [](auto& s) { s.population.pop_back(); }},
               {"a weight too many", [](auto& s) { s.params.weights.push_back(0); }},
               {"an asked position at lambda", [](auto& s) { s.pending.back() = s.params.lambda; }},
               {"a history longer than its bound", [](auto& s) {
                    s.best_history.assign(s.params.history_length + 1, cmaes::BestRecord{true, 1});
                }},
               {"more flat flags than genes", [](auto& s) { s.flat_history.assign(5, false); }},
               {"lambda of 1", [](auto& s) { s.params.lambda = 1; }},
               {"a large population above 1024 times the base",
                [](auto& s) { s.large_population = 1024 * s.default_population + 1; }},
               {"a fixed gene among the varying ones", [](auto& s) { s.varying_genes = {0, 1, 2, 2}; }},
               {"a member of another length", [](auto& s) { s.population[1].genome.pop_back(); }},
               {"a min step above the initial step", [](auto& s) { s.min_step = 0.5; }},
           });

    oes::OpenEs o = make_open_es(6, oes::Adam{}, true);
    step(o);
    (void)o.ask();
    check_refusals<oes::OpenEs, oes::OpenEsState>(
        o, {
               {"an odd population size", [](auto& s) { s.population_size = 5; }},
               {"a noise vector missing", [](auto& s) { s.noise.pop_back(); }},
               {"a noise vector of 2 values", [](auto& s) { s.noise[1].pop_back(); }},
               {"no member at the mean", [](auto& s) {
                    s.population.pop_back();
                    s.pending.pop_back();
                }},
               {"Adam without its second moment", [](auto& s) { s.second_moment.clear(); }},
               {"a velocity of 2 values", [](auto& s) { s.first_moment.pop_back(); }},
               {"a mean of 4 values", [](auto& s) { s.mean.push_back(0); }},
               {"an asked position past the population", [](auto& s) { s.pending.back() = 7; }},
               {"a sigma of 0", [](auto& s) { s.sigma = 0; }},
           });
}

// The best-value history keeps an infeasible generation as an absent entry, oldest
// first, and reads back into the same queue.
TEST(EsFamilyCodecs, InfeasibleGenerationsAreSavedAbsent) {
    cmaes::Cmaes c = make_cmaes(box(3, -1, 1), false, cmaes::CmaesRestarts::Never);
    auto tell = [&](double violation) {
        const auto ask = c.ask();
        std::vector<Fitness> values;
        for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{bowl(ask.at(j).genome), violation});
        ASSERT_TRUE(c.tell(values));
    };
    tell(1.0);
    tell(0.0);
    const double best = c.state().best_history.back().value;
    const Bytes bytes = encoded(c);
    const Bytes steps = members_bytes(c.state().steps);
    const std::size_t at = find_last(bytes, steps) + steps.size();
    EXPECT_EQ(slice(bytes, at, 11), (Bytes{0x02, 0x00, 0x01} + f64(best)));
    PayloadReader in(bytes);
    const cmaes::Cmaes back = Codec<cmaes::Cmaes>::decode(in).value();
    EXPECT_EQ(back.state().best_history, c.state().best_history);
    EXPECT_EQ(back.state().flat_history, c.state().flat_history);
}

}  // namespace
}  // namespace quorlane::checkpoint
