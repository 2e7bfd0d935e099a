/*
 * Checks that genetic, differential evolution and island algorithms survive being saved and
 * loaded, and that their codecs refuse states the algorithms could not run from. The round-trip
 * tests encode an algorithm, decode it, and step both copies side by side, comparing bytes before
 * and after. The refusal tests copy an algorithm's accessors into its state struct, break one
 * thing, rebuild it with from_state and ask Codec::validate for a verdict. The last two tests pin
 * exact bytes, so a layout change fails there even when encoder and decoder still agree with each
 * other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "codec_testing.hpp"
#include "../de/de_fixtures.hpp"
#include "../ga/ga_fixtures.hpp"
#include "../islands/islands_fixtures.hpp"
#include "checkpoint/islands_codec.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint::state_codec_test {
namespace {

namespace ga = algorithm::ga;
namespace de = algorithm::de;
namespace isl = algorithm::islands;
using de::De;
using de::DeSettings;
using ga::PermutationGa;

// Sum of squared distances from 1, so the least value, 0, lies where every entry is 1. {1, 3}
// gives 0 + 4 = 4, and an empty span gives 0.
double sphere_of(std::span<const double> x) {
    double s = 0;
    for (double v : x) s += (v - 1) * (v - 1);
    return s;
}
Fitness real_score(const std::vector<double>& x) { return Fitness{sphere_of(x), 0}; }

// A state saved after any number of generations decodes to a state that encodes to
// the same bytes, and both go on to the same bytes again.
template <class A, class Step>
void check_round_trips(A a, Step step, int generations) {
    // The bound is inclusive: 6 generations mean seven saves, the first of them of the state as
    // passed in, before any step.
    for (int g = 0; g <= generations; ++g) {
        const Bytes saved = encoded(a);
        Decoded<A> back = decoded<A>(saved);
        // Must stop here on failure, because the next line dereferences the result. The error is
        // read only when the assertion fails, since gtest evaluates the streamed message only
        // then.
        ASSERT_TRUE(back) << "generation " << g << ": error " << static_cast<int>(back.error());
        ASSERT_EQ(encoded(*back), saved) << "generation " << g;
        step(*back);
        step(a);
        // A field the encoder leaves out would pass the comparison above, being absent from both
        // sides. Running both copies on exposes it once it influences the next generation, as a
        // lost random generator position would.
        ASSERT_EQ(encoded(*back), encoded(a)) << "generation " << g << " goes on otherwise";
    }
}

TEST(StateCodecs, GeneticAlgorithmsRoundTripOnEveryListGenome) {
    using namespace ga::fixtures;
    check_round_trips(make(permutation_settings(10)),
                      [](auto& a) { step(a, [](const auto& g) { return value(displacement(g)); }); }, 6);
    auto real = real_settings(9);
    // Breeding in parallel must still give the same bytes in both copies, so the offspring may not
    // depend on how the work happens to be scheduled.
    real.parallel_breeding = true;
    check_round_trips(*ga::RealGa::create(std::move(real)), [](auto& a) { step(a, real_score); }, 6);
    check_round_trips(*ga::IntegerGa::create(integer_settings(8)), [](auto& a) {
        step(a, [](const auto& g) { return value(static_cast<double>(g[0] * g[0] + g[1])); });
    }, 6);
    check_round_trips(*ga::BinaryGa::create(binary_settings(8, 70)), [](auto& a) {
        // The remainder keeps the fitness below 97, small enough for a double to hold exactly; a
        // full word might be rounded.
        step(a, [](const auto& g) { return value(static_cast<double>(g.words[0] % 97)); });
    }, 6);
    check_round_trips(*ga::AdaptiveRealGa::create(adaptive_settings(8)),
                      [](auto& a) { step(a, [](const auto& g) { return real_score(g.genes); }); }, 6);
}

TEST(StateCodecs, DifferentialEvolutionAndIslandsRoundTrip) {
    using namespace de::de_test;
    DeSettings shade = plain(8, de::CurrentToPBest{}, de::Shade{5});
    // Restarting brings state of its own: a count, a best, the last improvement and a pending
    // flag. The small limits, 1e-3 and 2, are there to bring that state into play within the few
    // generations run.
    shade.restarts = de::OnStagnation{1e-3, 2};
    check_round_trips(make(std::move(shade)), [](De& d) { step(d, sphere); }, 10);
    DeSettings reduced = plain(12, de::CurrentToPBest{}, de::Shade{6});
    reduced.linear_reduction = de::LinearReduction{4, 100};
    check_round_trips(make(std::move(reduced)), [](De& d) { step(d, sphere); }, 8);

    using namespace isl::islands_test;
    using isl::islands_test::model;  // not the namespace quorlane::model
    auto ga_model = model<ga::RealGa>({ga_island(6, 3, 1), ga_island(8, 3, 2)},
                                      {.topology = isl::Topology::Random, .interval = 2, .migrants = 1, .seed = 3});
    // One round for a model of either algorithm: scores the whole batch and hands the values back
    // in ask order, value j belonging to ask.at(j). It returns void, which ASSERT_TRUE requires of
    // the function it stands in.
    auto tell_all = [](auto& m) {
        const auto ask = m.ask();
        std::vector<Fitness> values;
        for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(real_score(ask.at(j).genome));
        ASSERT_TRUE(m.tell(values));
    };
    check_round_trips(std::move(ga_model), tell_all, 6);
    auto de_model = model<de::De>({de_island({1, 2, 3, 4, 5}, 1), de_island({-1, -2, -3, -4}, 2)},
                                  {.topology = isl::Topology::Ring, .interval = 2, .migrants = 1, .seed = 4});
    check_round_trips(std::move(de_model), tell_all, 6);
}

// Every field of a GA, copied, for a test to break one.
template <class A>
auto state_of(const A& a) {
    using S = ga::GaState<typename A::Kind, op::AnySelect, std::decay_t<decltype(a.crossover())>,
                          std::decay_t<decltype(a.mutate())>>;
    using I = typename A::Individual;
    // Copies a span into a vector of its own, so that a test can resize or overwrite the state
    // without touching the algorithm it came from.
    auto list = [](auto span) { return std::vector<std::decay_t<decltype(span[0])>>(span.begin(), span.end()); };
    // The values go in by position, so their order must follow the fields of GaState. Swapping two
    // neighbours of convertible types, such as the two rates, would compile and quietly mix them
    // up.
    return S{a.genome(), a.select(), a.crossover(), a.mutate(), a.minimize(), a.population_size(),
             a.crossover_rate(), a.mutation_rate(), a.crossover_sampler(), a.mutation_sampler(), a.scheme(),
             a.seed(), a.rng(), a.parallel_breeding(), list(a.population()), list(a.offspring()),
             list(a.discarded()), a.memetic(), list(a.memetic_parents()), a.evaluated(), a.ask_pending(),
             list(a.pending()), a.generation(), a.evaluations(),
             a.best() ? std::optional<I>(*a.best()) : std::nullopt, a.last_improvement()};
}

// What a state may not hold, however well formed its bytes: each would size a list
// without bound or let the algorithm index outside a list.
TEST(StateCodecs, GeneticAlgorithmChecksRefuse) {
    using namespace ga::fixtures;
    // Six members, so valid population indices run from 0 to 5 and the 6 used in rows below is the
    // first value out of range.
    ga::IntegerGa a = *ga::IntegerGa::create(integer_settings(6));
    // One full generation and then an open ask leave population, offspring and pending filled.
    // Rows below index into all three or call back() on them, which is undefined on an empty
    // vector.
    step(a, [](const auto& g) { return value(static_cast<double>(g[0])); });
    (void)a.ask();  // an ask pending, offspring handed out
    using State = decltype(state_of(a));
    // One case: breaks edits a fresh copy of the state, and why is both the failure message and,
    // for the control row, the mark that validation must succeed.
    struct Row {
        const char* why;
        std::function<void(State&)> breaks;
    } rows[] = {
        {"nothing broken", [](State&) {}},
        {"a population size of 2^63", [](State& s) { s.population_size = std::uint64_t{1} << 63; }},
        {"more members than the size", [](State& s) { s.population.push_back(s.population[0]); }},
        {"a gene outside its bounds", [](State& s) { s.population[2].genome[1] = 1000; }},
        {"a genome of another length", [](State& s) { s.offspring[0].genome.push_back(0); }},
        {"an asked index past the offspring", [](State& s) { s.pending.back() = s.offspring.size(); }},
        {"more memetic parents than offspring",
         [](State& s) { s.memetic_parents.assign(s.offspring.size() + 1, 0); }},
        {"a memetic parent past the population", [](State& s) { s.memetic_parents = {6}; }},
        {"elitism of the whole population", [](State& s) { s.scheme = ga::Scheme::generational(6); }},
        {"lambda of 2^63", [](State& s) { s.scheme = ga::Scheme::mu_plus_lambda(std::uint64_t{1} << 63); }},
        {"a tournament of 2^63", [](State& s) { s.select = op::AnySelect(op::Tournament{std::uint64_t{1} << 63}); }},
        {"a rate above 1", [](State& s) { s.mutation_rate = 1.5; }},
        {"memetic parents beyond the survivors", [](State& s) { s.memetic = ga::Memetic{5, 1}; }},
    };
    for (const Row& row : rows) {
        // A new copy for each row keeps one row's damage out of the next.
        State s = state_of(a);
        row.breaks(s);
        // The label decides the expected result, so its text here and in the table must change
        // together. The control row shows that the unbroken state passes, which pins every other
        // refusal on its edit. The string_view compares characters; comparing two const char*
        // would compare addresses.
        const bool kept = std::string_view(row.why) == "nothing broken";
        EXPECT_EQ(Codec<ga::IntegerGa>::validate(ga::IntegerGa::from_state(std::move(s))), kept) << row.why;
    }
}

template <class T>
std::vector<T> list(std::span<const T> span) {
    return {span.begin(), span.end()};
}

// Passed by position as well, so a field added to DeState needs its accessor at the same place
// here.
de::DeState de_state_of(const de::De& d) {
    return {d.representation(), d.strategy(), d.control(), d.minimize(), d.seed(), d.rng(), d.parallel_breeding(),
            list(d.population()), list(d.trials()), list(d.trial_parameters()), list(d.archive()), d.means(),
            list(d.memory()), d.memory_index(), d.reduction(), d.restarts(), list(d.reinitialized()),
            d.restart_count(), d.restart_best(), d.restart_improvement(), d.restart_pending(),
            list(d.migrant_slots()), list(d.rejected()), d.started(), d.ask_pending(), list(d.pending()),
            d.generation(), d.evaluation_count(), d.best() ? std::optional(*d.best()) : std::nullopt,
            d.last_improvement()};
}

TEST(StateCodecs, DifferentialEvolutionChecksRefuse) {
    using namespace de::de_test;
    // Population 6 and a memory of 5: member slots run from 0 to 5 and memory slots from 0 to 4,
    // which makes 6 and 5 the first values past the end.
    DeSettings settings = plain(6, de::CurrentToPBest{}, de::Shade{5});
    settings.restarts = de::OnStagnation{1e-3, 2};
    De d = make(std::move(settings));
    // The steps give the run a best and mark it started. Rows about an open ask set asked
    // themselves, and those about the first ask also clear started.
    step(d, sphere);
    step(d, sphere);
    struct Row {
        const char* why;
        std::function<void(de::DeState&)> breaks;
    } rows[] = {
        {"nothing broken", [](de::DeState&) {}},
        {"three members", [](de::DeState& s) { s.population.resize(3); }},
        {"the memory slot past the memory", [](de::DeState& s) { s.memory_index = 5; }},
        {"a memory shorter than its size", [](de::DeState& s) { s.memory.pop_back(); }},
        {"trials without their parameters", [](de::DeState& s) {
             // The trials are filled first so that six of them face no parameters; if both lists
             // were empty, their lengths would agree.
             s.trials = s.population;
             s.trial_parameters.clear();
         }},
        {"a refilled slot past the population", [](de::DeState& s) { s.reinitialized = {6}; }},
        {"an immigrant past the population", [](de::DeState& s) { s.migrant_slots = {9}; }},
        {"an archived genome of another length", [](de::DeState& s) { s.archive.push_back({1.0}); }},
        {"an asked slot past the population", [](de::DeState& s) {
             s.asked = true;
             s.started = false;
             s.pending = {0, 6};
         }},
        {"an ask of part of the population before the first tell", [](de::DeState& s) {
             // Before the first tell the ask must cover the whole population. Slots 0 to 4 are all
             // in range, but slot 5 is left out.
             s.asked = true;
             s.started = false;
             s.pending = {0, 1, 2, 3, 4};
         }},
        {"an empty ask before the first tell", [](de::DeState& s) {
             s.asked = true;
             s.started = false;
             s.pending.clear();
         }},
        {"an ask of other slots than the refilled ones", [](de::DeState& s) {
             // Both lists hold two slots within the population, so neither a range check nor a
             // length check can catch this; the slots themselves have to be compared.
             s.asked = true;
             s.reinitialized = {1, 2};
             s.pending = {1, 3};
         }},
        {"a started run without a best", [](de::DeState& s) { s.best.reset(); }},
        {"asked trials that are not there", [](de::DeState& s) {
             s.asked = true;
             s.trials.clear();
             s.pending = {0, 1, 2, 3, 4, 5};
         }},
        {"a crossover rate of 2", [](de::DeState& s) { s.control = de::Fixed{0.5, 2.0}; }},
        {"a NaN restart tolerance", [](de::DeState& s) { s.restarts = de::OnStagnation{std::nan(""), 2}; }},
        {"a reduction below 4", [](de::DeState& s) { s.reduction = de::Reduction{6, 2, 100}; }},
        // scale factors are drawn around these until one is positive
        {"a remembered scale of -1e10", [](de::DeState& s) { s.memory[2].f = -1e10; }},
        {"a NaN remembered scale", [](de::DeState& s) { s.memory[0].f = std::nan(""); }},
        {"a remembered scale of 1.5", [](de::DeState& s) { s.memory[4].f = 1.5; }},
        {"a mean scale of -1e10", [](de::DeState& s) { s.means.f = -1e10; }},
        {"a NaN mean scale", [](de::DeState& s) { s.means.f = std::nan(""); }},
    };
    for (const Row& row : rows) {
        de::DeState s = de_state_of(d);
        row.breaks(s);
        const bool kept = std::string_view(row.why) == "nothing broken";
        EXPECT_EQ(Codec<De>::validate(De::from_state(std::move(s))), kept) << row.why;
    }
}

TEST(StateCodecs, IslandChecksRefuse) {
    using namespace isl::islands_test;
    using isl::islands_test::model;  // not the namespace quorlane::model
    using Model = isl::Islands<de::De>;
    auto m = model<de::De>({de_island({1, 2, 3, 4}, 1), de_island({-1, -2, -3, -4}, 2)},
                           {.topology = isl::Topology::Ring, .interval = 2, .migrants = 1, .seed = 4});
    (void)m.ask();
    // Builds a fresh state from the model on each call and hides the GA helper of the same name.
    // The best is passed as nullopt because the model has been asked but never told a value.
    auto state_of = [&] {
        return isl::IslandsState<de::De>{list(m.islands()), m.topology(), m.interval(), m.migrants(), m.seed(),
                                         m.rng(), list(m.asked_individuals()), list(m.asked_counts()),
                                         list(m.pending()), list(m.departed()), m.ask_pending(), m.started(),
                                         m.reevaluation_pending(), m.generation(), m.evaluations(), std::nullopt,
                                         m.last_improvement()};
    };
    struct Row {
        const char* why;
        std::function<void(isl::IslandsState<de::De>&)> breaks;
    } rows[] = {
        {"nothing broken", [](auto&) {}},
        {"a single island", [](auto& s) { s.islands.pop_back(); }},
        {"islands of two objectives", [](auto& s) {
             // The replacement is asked before it goes in, as the island it replaces was. Without
             // that it would be refused for having no ask pending, and the objective would go
             // untested.
             de::De other = de_island({-1, -2, -3, -4}, 2, false);
             (void)other.ask();
             s.islands[1] = std::move(other);
         }},
        {"islands of two genome kinds", [](auto& s) {
             de::De other = de::de_test::make(de::de_test::plain(4, de::Rand1{}, de::Fixed{0.5, 0.9}, 2));
             (void)other.ask();
             s.islands[1] = std::move(other);
         }},
        {"an island whose ask is not pending", [](auto& s) { s.islands[1] = de_island({-1, -2, -3, -4}, 2); }},
        {"counts that add up to more than the batch", [](auto& s) { s.asked_counts[1] += 1; }},
        {"a count per island missing", [](auto& s) { s.asked_counts.pop_back(); }},
        {"an asked index past the batch", [](auto& s) { s.pending.back() = s.asked_individuals.size(); }},
        {"a ring that never migrates", [](auto& s) { s.interval = 0; }},
    };
    for (const Row& row : rows) {
        auto s = state_of();
        row.breaks(s);
        const bool kept = std::string_view(row.why) == "nothing broken";
        EXPECT_EQ(Codec<Model>::validate(Model::from_state(std::move(s))), kept) << row.why;
    }
}

// The saved bytes of the fields whose layout is easiest to get wrong: the settings a
// GA state opens with, and the variable-length restart rule of DE.
TEST(StateCodecs, FieldBytes) {
    using namespace ga::fixtures;
    // A permutation GA's first fields: the length, a tournament of 2, order
    // crossover, a swap of 1, then the objective.
    PermutationGa p = make(permutation_settings(4, 5));
    // The seven bytes split as 05 for the length, 00 02 for the tournament, 00 for order
    // crossover, 00 01 for the swap and 01 for the objective, which puts the objective at offset
    // 6.
    const Bytes bytes = encoded(p);
    ASSERT_GE(bytes.size(), 7u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (Bytes{0x05, 0x00, 0x02, 0x00, 0x00, 0x01, 0x01}));
    // Decodes a copy of the saved bytes with one byte replaced. Returns the error, or nullopt when
    // decoding succeeds.
    auto with = [&](std::size_t at, std::uint8_t byte) {
        Bytes changed = bytes;
        changed[at] = byte;
        PayloadReader in(changed);
        auto got = Codec<PermutationGa>::decode(in);
        return got ? std::optional<PayloadError>() : std::optional(got.error());
    };
    EXPECT_EQ(with(6, 0x02), PayloadError::RecordRejected) << "objective 02";
    EXPECT_EQ(with(6, 0x00), std::nullopt) << "objective maximize";

    // DE's restart rule: never is one byte; on stagnation 1e-12 and 200 is 01, the
    // 8 bytes, C8 01. With control Fixed the memory is the single count byte 0.
    using namespace de::de_test;
    DeSettings never = plain(4, de::Rand1{}, de::Fixed{0.5, 0.9});
    // Copied before never is moved from below. The two settings differ only in the restart rule,
    // so the first differing byte of their encodings is where that rule starts.
    DeSettings stagnation = never;
    stagnation.restarts = de::OnStagnation{1e-12, 200};
    const Bytes a = encoded(make(std::move(never))), b = encoded(make(std::move(stagnation)));
    // The rule takes 1 byte in one and 1 + 8 + 2 = 11 in the other, hence 10 more. The check also
    // guards the mismatch call below, which reads b for the full length of a.
    ASSERT_EQ(b.size(), a.size() + 10);
    const std::size_t at = std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
    EXPECT_EQ(a[at - 1], 0x00) << "no reduction";
    EXPECT_EQ(a[at], 0x00);
    Bytes rule = {0x01};
    const auto tolerance = std::bit_cast<std::uint64_t>(1e-12);
    // Lowest byte first, taken from the exact bit pattern of the double, so no rounding through
    // text can creep in.
    for (int i = 0; i < 8; ++i) rule.push_back(static_cast<std::uint8_t>(tolerance >> (8 * i)));
    // 200 in groups of seven bits, lowest first: 200 & 0x7F is 0x48, and the high bit marking that
    // more follows makes it 0xC8; 200 >> 7 leaves 0x01.
    rule.push_back(0xC8);
    rule.push_back(0x01);
    EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 11)),
              rule);
}

TEST(StateCodecs, IslandFieldBytes) {
    using namespace isl::islands_test;
    using isl::islands_test::model;  // not the namespace quorlane::model
    using Model = isl::Islands<de::De>;
    auto m = model<de::De>({de_island({1, 2, 3, 4}, 1), de_island({-1, -2, -3, -4}, 2)},
                           {.topology = isl::Topology::Isolated, .interval = 2, .migrants = 1, .seed = 4});
    const Bytes bytes = encoded(m);
    // As built: batch, counts, indices and displaced empty, the flags and counters 0,
    // no best.
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The eleven zeros are one byte each for four empty lists, three flags, the generation and
    // evaluation counts, the absent best and the last improvement.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
    EXPECT_EQ(bytes[0], 0x02);
    // The topology follows the two islands.
    const std::size_t islands_end = 1 + encoded(m.islands()[0]).size() + encoded(m.islands()[1]).size();
    // The offset assumes one count byte and then both islands back to back, encoded just as they
    // are on their own. Isolated is saved as 03, and 04, tried next, must be refused.
    EXPECT_EQ(bytes[islands_end], 0x03);
    Bytes changed = bytes;
    changed[islands_end] = 0x04;
    PayloadReader in(changed);
    EXPECT_EQ(Codec<Model>::decode(in).error(), PayloadError::RecordRejected);
    Bytes none = {0x00};
    // Keeps everything from the topology on and puts a count of zero before it, so the bytes still
    // line up and the missing islands are the only thing to refuse.
    none.insert(none.end(), bytes.begin() + static_cast<std::ptrdiff_t>(islands_end), bytes.end());
    PayloadReader empty(none);
    EXPECT_EQ(Codec<Model>::decode(empty).error(), PayloadError::RecordRejected);
}

}  // namespace
}  // namespace quorlane::checkpoint
