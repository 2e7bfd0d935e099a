// The saved states of the multi-objective algorithms: every type round-trips to the
// same bytes and goes on as the original does, the byte layout of chosen fields, and
// the refusals of states the algorithm could not run.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "codec_testing.hpp"
#include "payload_bytes.hpp"
#include "../multi/nsga3_fixtures.hpp"
#include "checkpoint/multi_records.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/moead_codec.hpp"
#include "checkpoint/nsga3_codec.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"

namespace quorlane::checkpoint::multi_codec_test {
namespace {

using namespace multi::test;

// The genes of any list genome as doubles.
template <class Genome>
std::vector<double> genes_of(const Genome& g) {
    // The branch is picked at compile time by the members the genome has, so one body serves
    // packed bits, a struct with a genes member and a plain range.
    std::vector<double> v;
    if constexpr (requires { g.words; }) {
        // Gene i is bit i % 64 of word i / 64, lowest bit first. Gene 69 of a 70-gene genome, for
        // example, is bit 5 of word 1.
        for (std::uint64_t i = 0; i < g.len; ++i) v.push_back(static_cast<double>((g.words[i / 64] >> (i % 64)) & 1));
    } else if constexpr (requires { g.genes; }) {
        // This assignment compiles only where genes already holds doubles. Other element types
        // have to come through the range branch, which casts.
        v = g.genes;
    } else {
        for (auto x : g) v.push_back(static_cast<double>(x));
    }
    return v;
}

// Objective k: the squared distance of the genes to k, with a violation on the first gene.
// The algorithm's objective count: the length of its senses.
template <class A>
std::size_t objective_count(const A& a) {
    // Some of the algorithms expose their senses as senses(), the others as objectives(). Either
    // way the count is known at run time and is not part of the C++ type.
    if constexpr (requires { a.senses(); }) return a.senses().size();
    else return a.objectives().size();
}

// Runs one ask, evaluate and tell cycle with a deterministic evaluation, so an original and its
// restored copy that ask for the same genomes are told the same values. The assertion at the end
// leaves this function only, and the caller goes on after a refused tell.
template <class A>
void step(A& a) {
    using Record = typename A::Individual::Record;
    // The batch may be empty or smaller than the population, so the loop follows its size and tell
    // receives exactly one record per asked genome, in the order asked.
    const auto ask = a.ask();
    std::vector<Record> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const std::vector<double> x = genes_of(ask.at(j).genome);
        // The point needs its length before it is filled, because the loop below runs over
        // point.size(). The length has to match the senses of the algorithm.
        auto point = Record::Values::zeros(objective_count(a));
        // Genes 0.5 and 1 give 0.25 + 1 = 1.25 for objective 0 and 0.25 + 0 = 0.25 for objective
        // 1, so the objectives pull in different directions and a front can hold several members.
        for (std::size_t k = 0; k < point.size(); ++k)
            for (double v : x) point[k] += (v - static_cast<double>(k)) * (v - static_cast<double>(k));
        // A first gene of 0.9 gives a violation of about 0.1 and one of 0.8 or less gives none, so
        // feasible and infeasible members can both occur. The violation is never negative, which
        // the fitness record would refuse.
        values.push_back(*Record::create(point, x[0] > 0.8 ? x[0] - 0.8 : 0.0));
    }
    ASSERT_TRUE(a.tell(values));
}

// Adapts the shared round-trip helper to these algorithms by supplying the step that advances a
// state and an extra check on the copy read back. The generations argument is passed on to the
// helper.
template <class A>
void check_round_trips(A a, int generations) {
    // The trace has to be built before the next statement moves from a. It carries the objective
    // count, since the C++ type is the same for 2 to 6 objectives and a failure would not show
    // which one ran.
    SCOPED_TRACE(saved_name<A>(objective_count(a)));
    // The qualified name reaches the helper of the enclosing namespace, which ordinary lookup
    // would not find behind this template of the same name. The last callback expects a restored
    // algorithm to hold no spare genomes, so spares are not part of what a save brings back.
    checkpoint::check_round_trips(std::move(a), [](A& x) { step(x); }, generations,
                                  [](const A& back) { EXPECT_EQ(back.spare_genome_count(), 0u); });
}

template <std::size_t K>
void nsga2_round_trips_for_k() {
    // Takes the five genome kinds through four generations each for one objective count. The three
    // numbers are the population size, the genome length and the seed, and the seeds differ so
    // that the kinds do not share one random stream.
    check_round_trips(value_or_throw(multi::RealNsga2::create(real_settings<K>(8, 4, 11))), 4);
    check_round_trips(value_or_throw(multi::PermutationNsga2::create(permutation_settings<K>(8, 6, 12))), 4);
    // A length of 70 is more than one 64-bit word holds, so the packed genome has a partly filled
    // second word to save and restore.
    check_round_trips(value_or_throw(multi::BinaryNsga2::create(binary_settings<K>(8, 70, 13))), 4);
    check_round_trips(value_or_throw(multi::IntegerNsga2::create(integer_settings<K>(8, 5, 14))), 4);
    check_round_trips(value_or_throw(multi::AdaptiveRealNsga2::create(adaptive_settings<K>(8, 3, 15))), 4);
}

TEST(MultiStateCodecs, Nsga2RoundTripsOnEveryListGenomeAndObjectiveCount) {
    // K is a template argument of the settings builders, so the counts 2 to 6 are written out as
    // separate calls instead of a loop.
    nsga2_round_trips_for_k<2>();
    nsga2_round_trips_for_k<3>();
    nsga2_round_trips_for_k<4>();
    nsga2_round_trips_for_k<5>();
    nsga2_round_trips_for_k<6>();
}

// NSGA-III with the genome, operators and senses of NSGA-II's settings and the
// lattice of 3 divisions.
template <class Nsga3, std::size_t K, class Settings>
Nsga3 nsga3_from(Settings s) {
    // The settings come in by value and their crossover, mutation and genome space are moved out,
    // each of them once. The sizes, the seed and the senses are plain reads that the moves do not
    // touch. K has to match the number of senses, as the reference directions take their width
    // from it.
    return value_or_throw(Nsga3::create({.reference_directions = lattice<K>(3),
                                         .population_size = s.population_size,
                                         .seed = s.seed,
                                         .crossover = std::move(s.variation.crossover),
                                         .mutation = std::move(s.variation.mutate),
                                         .crossover_rate = 0.9,
                                         .mutation_rate = 1.0,
                                         .eliminate_duplicates = true,
                                         .space = std::move(s.genome),
                                         .senses = s.objectives}));
}

template <std::size_t K>
void nsga3_round_trips_for_k() {
    using namespace multi::nsga3;
    // K is spelled out beside the algorithm type because nsga3_from can deduce the settings type
    // from its argument, but not the width of the lattice.
    check_round_trips(nsga3_from<RealNsga3, K>(real_settings<K>(8, 4, 11)), 4);
    check_round_trips(nsga3_from<PermutationNsga3, K>(permutation_settings<K>(8, 6, 12)), 4);
    check_round_trips(nsga3_from<BinaryNsga3, K>(binary_settings<K>(8, 70, 13)), 4);
    check_round_trips(nsga3_from<IntegerNsga3, K>(integer_settings<K>(8, 5, 14)), 4);
    check_round_trips(nsga3_from<AdaptiveRealNsga3, K>(adaptive_settings<K>(8, 3, 15)), 4);
}

TEST(MultiStateCodecs, Nsga3RoundTripsOnEveryListGenomeAndObjectiveCount) {
    // Five genome kinds over five objective counts make 25 saved types here, the same number as
    // for NSGA-II.
    nsga3_round_trips_for_k<2>();
    nsga3_round_trips_for_k<3>();
    nsga3_round_trips_for_k<4>();
    nsga3_round_trips_for_k<5>();
    nsga3_round_trips_for_k<6>();
}

// SPEA2 and SMS-EMOA (5 children a generation) with NSGA-II's settings.
template <class A, class Settings>
A spea2_from(Settings s) {
    // The rates are not set here. They stay inside or beside the variation as the settings hold
    // them, and the variation is handed over whole.
    return value_or_throw(A::create({.genome = std::move(s.genome),
                                     .objectives = s.objectives,
                                     .population_size = s.population_size,
                                     .seed = s.seed,
                                     .variation = std::move(s.variation)}));
}

template <class A, class Settings>
A sms_emoa_from(Settings s, std::uint64_t offspring = 5) {
    // The offspring count is the one value that NSGA-II's settings do not supply. Its default of 5
    // is below the population size of 8 used in the round trips, so a generation does not replace
    // the whole population.
    return value_or_throw(A::create({.genome = std::move(s.genome),
                                     .objectives = s.objectives,
                                     .population_size = s.population_size,
                                     .offspring = offspring,
                                     .seed = s.seed,
                                     .variation = std::move(s.variation)}));
}

// MOEA/D over the weights of the lattice of 2 divisions, 3 neighbours, with NSGA-II's
// genome, mutation and seed, and the crossover given.
template <class A, class Settings, class Crossover>
A moead_with(Settings s, Crossover crossover,
             multi::moead::Decomposition decomposition = multi::moead::Decomposition::tchebycheff()) {
    // The senses give the objective count at run time while lattice needs it as a template
    // argument, so with_objective_count calls the lambda with the matching K. The lambda returns a
    // vector of ObjectiveValues for whichever K it gets, which gives all counts one return type.
    const auto weights = with_objective_count(s.objectives.size(), []<std::size_t K>() {
        const auto lattice_points = lattice<K>(2);
        return std::vector<ObjectiveValues>(lattice_points.begin(), lattice_points.end());
    });
    // The population size of the settings is not passed on, because MOEA/D keeps one member per
    // weight vector. The crossover comes from the parameter and the one inside the settings is
    // left alone, which lets differential evolution take the place of the genome's own crossover.
    return value_or_throw(A::create({.genome = std::move(s.genome),
                                     .objectives = s.objectives,
                                     .weights = weights,
                                     .neighbors = 3,
                                     .neighbor_mating = 0.9,
                                     .max_replacements = 2,
                                     .decomposition = decomposition,
                                     .seed = s.seed,
                                     .crossover = std::move(crossover),
                                     .mutate = std::move(s.variation.mutate),
                                     .crossover_rate = 0.9,
                                     .mutation_rate = 1.0}));
}

template <class A, class Settings>
A moead_from(Settings s, multi::moead::Decomposition decomposition = multi::moead::Decomposition::tchebycheff()) {
    // The crossover is taken out in a statement of its own. Moving s and s.variation.crossover in
    // one argument list would leave their order open, and the crossover could then be read from
    // settings already moved away.
    auto crossover = std::move(s.variation.crossover);
    return moead_with<A>(std::move(s), std::move(crossover), decomposition);
}

// F is 0.5, CR is 0.9, and the Random repair is the one the record writes as 01. The record test
// below relies on these three values.
multi::moead::DifferentialEvolutionCrossover de_crossover() {
    return value_or_throw(
        multi::moead::DifferentialEvolutionCrossover::create(0.5, 0.9, multi::moead::DeRepair::Random));
}

template <std::size_t K>
void other_families_round_trip_for_k() {
    using namespace multi;
    using moead::Moead;
    // The two real-coded MOEA/D types run with PBI and the other three keep the Tchebycheff
    // default, so the round trips cover both forms of the decomposition, with and without a theta
    // to save.
    const auto pbi = moead::Decomposition::pbi(5);
    check_round_trips(moead_from<moead::RealMoead>(real_settings<K>(8, 4, 11), pbi), 4);
    // Differential evolution also saves a flag per child about where its mates came from, a list
    // that stays empty for the other crossovers.
    check_round_trips(moead_with<moead::RealDeMoead>(real_settings<K>(8, 4, 11), de_crossover(), pbi), 4);
    check_round_trips(moead_from<moead::PermutationMoead>(permutation_settings<K>(8, 6, 12)), 4);
    check_round_trips(moead_from<moead::BinaryMoead>(binary_settings<K>(8, 70, 13)), 4);
    check_round_trips(moead_from<moead::IntegerMoead>(integer_settings<K>(8, 5, 14)), 4);
    check_round_trips(moead_from<moead::AdaptiveRealMoead>(adaptive_settings<K>(8, 3, 15)), 4);
    check_round_trips(spea2_from<RealSpea2>(real_settings<K>(8, 4, 11)), 4);
    check_round_trips(spea2_from<PermutationSpea2>(permutation_settings<K>(8, 6, 12)), 4);
    check_round_trips(spea2_from<BinarySpea2>(binary_settings<K>(8, 70, 13)), 4);
    check_round_trips(spea2_from<IntegerSpea2>(integer_settings<K>(8, 5, 14)), 4);
    check_round_trips(spea2_from<AdaptiveRealSpea2>(adaptive_settings<K>(8, 3, 15)), 4);
    // Without an offspring argument these runs produce the default 5 children a generation for a
    // population of 8.
    check_round_trips(sms_emoa_from<RealSmsEmoa>(real_settings<K>(8, 4, 11)), 4);
    check_round_trips(sms_emoa_from<PermutationSmsEmoa>(permutation_settings<K>(8, 6, 12)), 4);
    check_round_trips(sms_emoa_from<BinarySmsEmoa>(binary_settings<K>(8, 70, 13)), 4);
    check_round_trips(sms_emoa_from<IntegerSmsEmoa>(integer_settings<K>(8, 5, 14)), 4);
    check_round_trips(sms_emoa_from<AdaptiveRealSmsEmoa>(adaptive_settings<K>(8, 3, 15)), 4);
}

// With NSGA-II's and NSGA-III's tests above, all 130 list-genome types.
TEST(MultiStateCodecs, MoeadSpea2AndSmsEmoaRoundTripOnEveryListGenomeAndObjectiveCount) {
    // One call covers 16 types: six of MOEA/D, five of SPEA2 and five of SMS-EMOA. Five objective
    // counts make 80, and the 25 each of NSGA-II and NSGA-III bring the total to 130.
    other_families_round_trip_for_k<2>();
    other_families_round_trip_for_k<3>();
    other_families_round_trip_for_k<4>();
    other_families_round_trip_for_k<5>();
    other_families_round_trip_for_k<6>();
}

using Real2 = multi::RealNsga2;

bool contains_at(const Bytes& bytes, std::size_t at, const Bytes& part) {
    // The length is tested first, so a part that would run past the end gives false and std::equal
    // does not read beyond the bytes.
    return at + part.size() <= bytes.size() && std::equal(part.begin(), part.end(), bytes.begin() + at);
}

// The offset just after the breeding record of `a`.
template <class A>
std::size_t after_breeding(const A& a) {
    // The record is written alone and its length is the offset. This holds because the breeding
    // record opens the payload; a field put before it in a codec would shift the offsets the
    // layout tests build on this one.
    PayloadWriter out;
    if constexpr (requires { a.variation(); })
        Record<std::remove_cvref_t<decltype(a.variation())>>::put(out, a.variation());
    else
        Record<std::remove_cvref_t<decltype(a.breeding())>>::put(out, a.breeding());
    // The number depends on the operators and the genome space but not on the population size or
    // the senses, so it can be reused between states that differ only in those.
    return out.take().size();
}

// Pins the bytes of an NSGA-II state field by field, so that a change of order, width or encoding
// fails here even when writer and reader change together and still round-trip.
TEST(MultiStateCodecs, Nsga2ByteLayout) {
    auto settings = real_settings<2>(100, 4, 3);
    // Two different senses are needed to see their order. Minimize is written as 01 and Maximize
    // as 00.
    settings.objectives = {config::Objective::Minimize, config::Objective::Maximize};
    const Real2 fresh = value_or_throw(Real2::create(std::move(settings)));
    const Bytes bytes = encoded(fresh);
    const std::size_t at = after_breeding(fresh);
    // Senses, then population size 100 as one byte, then the two rates.
    EXPECT_TRUE(contains_at(bytes, at, {0x01, 0x00, 0x64}));
    // These are the eight bytes of the double 0.9, lowest byte first. They start at 3, after two
    // sense bytes and one byte of population size.
    EXPECT_TRUE(contains_at(bytes, at + 3, {0xcd, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xec, 0x3f}));
    // The second rate is 1.0, again lowest byte first, and starts at 3 + 8 = 11. The field after
    // it therefore starts at 19.
    EXPECT_TRUE(contains_at(bytes, at + 11, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f}));
    // Before any ask: six empty lists, two flags and three counters close the state.
    ASSERT_GE(bytes.size(), 11u);
    // An empty list, a false flag and a zero counter are one zero byte each, which makes 6 + 2 + 3
    // = 11.
    EXPECT_EQ(Bytes(bytes.end() - 11, bytes.end()), Bytes(11, 0));

    auto wide = real_settings<3>(200, 4, 3);
    const auto three = value_or_throw(multi::RealNsga2::create(std::move(wide)));
    const Bytes three_bytes = encoded(three);
    // Three minimised objectives give three bytes of 01 with no count before them. A size of 200
    // needs two bytes: its low seven bits are 72, or 48 in hex, which the continuation bit turns
    // into c8, and the remaining 1 follows.
    EXPECT_TRUE(contains_at(three_bytes, after_breeding(three), {0x01, 0x01, 0x01, 0xc8, 0x01}));

    // A seed of 2^63 takes ten bytes: the rates end 8 + 8 bytes after the size.
    auto high = real_settings<2>(100, 4, std::uint64_t{1} << 63);
    // Each byte of the variable-length form carries seven bits, so nine bytes hold bits 0 to 62
    // and bit 63 needs a tenth.
    const Real2 high_seed = value_or_throw(Real2::create(std::move(high)));
    PayloadWriter rng;
    Record<StreamRng>::put(rng, high_seed.rng());
    const Bytes high_bytes = encoded(high_seed);
    // The offset is 19 for the senses, the size and the rates, then 10 for the seed. Finding the
    // random stream exactly there shows the length of the seed without decoding it.
    EXPECT_TRUE(contains_at(high_bytes, after_breeding(high_seed) + 19 + 10, rng.take()));

    // After a tell the extremes' crowding distance is +infinity.
    Real2 told = value_or_throw(Real2::create(real_settings<2>(6, 4, 5)));
    step(told);
    // This makes sure the state holds an infinity before its bytes are searched for one. Without
    // it a failed search could mean a different selection result instead of a fault in the
    // encoding.
    ASSERT_TRUE(std::ranges::any_of(told.crowding(), [](double d) { return std::isinf(d); }));
    const Bytes told_bytes = encoded(told);
    const Bytes inf = f64(std::numeric_limits<double>::infinity());
    EXPECT_NE(std::search(told_bytes.begin(), told_bytes.end(), inf.begin(), inf.end()), told_bytes.end());
    // The 2 is the objective count, which the payload does not hold and the reader has to be
    // given.
    Decoded<Real2> back = decoded<Real2>(told_bytes, 2);
    ASSERT_TRUE(back);
    // Comparing bit patterns is stricter than ==, which would let a zero come back with the other
    // sign.
    EXPECT_TRUE(std::ranges::equal(back->crowding(), told.crowding(), [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    }));
}

// Edits of a state's bytes and of its fields, each with the refusal it gets.
Bytes edited(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> replace, std::size_t remove = 1) {
    // The old bytes go first and the new ones take their place, so the two lengths may differ and
    // later fields move. With the default of one byte removed, putting 81 00 at offset 1 of 05 06
    // 07 gives 05 81 00 07.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + remove));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), replace);
    return bytes;
}

// Returns the state by value, so a case can change its fields while the algorithm it came from
// stays as it is for the next case.
multi::Nsga2State<Real, op::RealCrossover, op::RealMutation> state_of(const Real2& a) { return a.state(); }

TEST(MultiStateCodecs, Nsga2Refusals) {
    Real2 told = value_or_throw(Real2::create(real_settings<2>(6, 4, 5)));
    step(told);
    step(told);
    const Bytes good = encoded(told);
    // The unedited bytes have to decode, or the refusals below would prove nothing about the
    // edits.
    ASSERT_TRUE(decoded<Real2>(good, 2));
    const std::size_t senses = after_breeding(told);
    // Counting back from the end, three counters and two flags put the initialised flag at size -
    // 5 and the asked flag one byte later.
    const std::size_t flags = good.size() - 5;  // then three one-byte counters
    // The offset of the flags holds only while the counters take one byte each, that is, stay
    // below 128. More steps before the save could break it.
    ASSERT_EQ(told.generation(), 1u);

    struct ByteCase {
        const char* what;
        Bytes bytes;
        std::optional<PayloadError> error;  // nullopt: accepted
    };
    // The value 81 00 is the number 1 in a longer form than needed: the low seven bits of 81 are 1
    // and the 00 adds nothing. The counter of eleven bytes still asks for more after the tenth,
    // where a 64-bit number must have ended, and gets an error other than that of a payload cut
    // short.
    const ByteCase byte_cases[] = {
        {"a sense of 2", edited(good, senses, {0x02}), PayloadError::RecordRejected},
        {"a sense written as 81 00", edited(good, senses, {0x81, 0x00}), std::nullopt},
        {"an initialised flag of 2", edited(good, flags, {0x02}), PayloadError::InvalidBool},
        {"an asked flag of 2", edited(good, flags + 1, {0x02}), PayloadError::InvalidBool},
        {"cut inside the last counter", Bytes(good.begin(), good.end() - 1), PayloadError::EndOfPayload},
        {"cut soon after the senses", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(senses + 40)),
         PayloadError::EndOfPayload},
        {"an eleven-byte counter", edited(good, good.size() - 1, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                                  0xff, 0xff, 0x01}),
         PayloadError::UnterminatedVarint},
    };
    for (const ByteCase& c : byte_cases) {
        SCOPED_TRACE(c.what);
        Decoded<Real2> back = decoded<Real2>(c.bytes, 2);
        if (c.error) {
            ASSERT_FALSE(back);
            EXPECT_EQ(back.error(), *c.error);
        } else {
            ASSERT_TRUE(back);
            // Acceptance alone would not show how the longer form was read. It has to give the
            // same sense as a plain 01.
            EXPECT_EQ(back->objectives()[0], config::Objective::Minimize);
        }
    }

    using State = multi::Nsga2State<Real, op::RealCrossover, op::RealMutation>;
    struct FieldCase {
        const char* what;
        // A plain function pointer is enough because none of the edits captures anything.
        void (*edit)(State&);
    };
    // These states are well formed as bytes but break a rule between fields: the lists must have
    // matching lengths, genomes must fit the space, front members must be evaluated, pending
    // positions must point at a child, and the rates and sizes must lie in range. The largest
    // population size is not above 2^24, and one more is refused.
    const FieldCase field_cases[] = {
        {"population size 1", [](State& s) { s.population_size = 1; }},
        {"population size 2^24 + 1", [](State& s) { s.population_size = (std::uint64_t{1} << 24) + 1; }},
        {"population size 2^63", [](State& s) { s.population_size = std::uint64_t{1} << 63; }},
        {"a member fewer than the size", [](State& s) { s.population.pop_back(); }},
        {"a rank fewer than the members", [](State& s) { s.ranks.pop_back(); }},
        {"a distance more than the members", [](State& s) { s.crowding.push_back(0); }},
        {"ranks before the first tell", [](State& s) { s.initialised = false; }},
        {"a genome of another length", [](State& s) { s.population[2].genome.push_back(0.5); }},
        {"a front genome of another length", [](State& s) { s.front[0].genome.pop_back(); }},
        {"an unevaluated front member", [](State& s) { s.front[0].fitness.reset(); }},
        {"a pending position past the children", [](State& s) {
             // With the children cleared even position 0 points at nothing, and the asked flag
             // makes the pending list one that a later tell would use.
             s.asked = true;
             s.children.clear();
             s.pending = {0};
         }},
        {"the last improvement after the generation", [](State& s) { s.last_improvement = s.generation + 1; }},
        {"a crossover rate above 1", [](State& s) { s.crossover_rate = 1.5; }},
    };
    for (const FieldCase& c : field_cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one edit from carrying over into the next.
        State s = state_of(told);
        c.edit(s);
        // The edited state passes through from_state and the encoder, so the test needs both to
        // let it through. The refusal checked here comes from the reader.
        Decoded<Real2> back = decoded<Real2>(encoded(Real2::from_state(std::move(s))), 2);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error(), PayloadError::RecordRejected);
    }

    // A permutation genome that is no permutation, and a state asked and saved before
    // its tell, which reads back with the same pending positions.
    auto perm = value_or_throw(multi::PermutationNsga2::create(permutation_settings<2>(6, 5, 2)));
    // One full generation comes first, so the ask below is for children and not for the initial
    // population.
    step(perm);
    (void)perm.ask();
    // The positions are copied out as the values to compare with, before the state is encoded.
    const auto pending = std::vector(perm.pending().begin(), perm.pending().end());
    Decoded<multi::PermutationNsga2> asked = decoded<multi::PermutationNsga2>(encoded(perm), 2);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->asked());
    EXPECT_TRUE(std::ranges::equal(asked->pending(), pending));
}

using Real3 = multi::nsga3::RealNsga3;
using State3 = multi::nsga3::Nsga3State<Real, op::RealCrossover, op::RealMutation>;

State3 state_of(const Real3& a) { return a.state(); }

TEST(MultiStateCodecs, Nsga3LayoutAndRefusals) {
    // Straight after construction: ideal +inf and worst -inf per objective, no extremes,
    // two flags and three counters.
    const Real3 fresh = nsga3_from<Real3, 2>(real_settings<2>(6, 4, 5));
    // The fresh state shows the reference-point fields before any evaluation has touched them.
    const Bytes bytes = encoded(fresh);
    Bytes tail;
    for (int k = 0; k < 2; ++k) std::ranges::copy(f64(std::numeric_limits<double>::infinity()), std::back_inserter(tail));
    for (int k = 0; k < 2; ++k) std::ranges::copy(f64(-std::numeric_limits<double>::infinity()), std::back_inserter(tail));
    // The six zero bytes are one for the absent extremes, two for the flags and three for the
    // counters. With four doubles before them the tail is 38 bytes long.
    tail.insert(tail.end(), 6, 0);
    // Checked before the subtraction below, which would otherwise step back past the start of a
    // shorter payload.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

    Real3 told = fresh;
    step(told);
    step(told);
    // The refusals start from a state that has its extremes, so the decode on the next line also
    // covers the form in which they are present.
    ASSERT_TRUE(told.reference_points().extremes.has_value());
    ASSERT_TRUE(decoded<Real3>(encoded(told), 2));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct FieldCase {
        const char* what;
        // A std::function is needed here because one of the edits captures nan, and a capturing
        // lambda does not convert to a function pointer.
        std::function<void(State3&)> edit;
    };
    // The direction of zeros uses 0.0 and -0.0 together. Negative zero is not less than zero, so
    // this vector passes a test for negative components and has to be caught as having no
    // direction at all.
    const FieldCase cases[] = {
        {"no reference direction", [](State3& s) { s.reference_directions.clear(); }},
        {"a negative component", [](State3& s) { s.reference_directions[1][0] = -0.5; }},
        {"a NaN component", [nan](State3& s) { s.reference_directions[0][1] = nan; }},
        {"an infinite component", [](State3& s) { s.reference_directions[0][0] = std::numeric_limits<double>::infinity(); }},
        {"a direction of zeros", [](State3& s) { s.reference_directions[2] = {0.0, -0.0}; }},
        {"population size 1", [](State3& s) { s.population_size = 1; }},
        {"population size 2^24 + 1", [](State3& s) { s.population_size = (std::uint64_t{1} << 24) + 1; }},
        {"a member more than the size", [](State3& s) { s.population.push_back(s.population[0]); }},
        {"a genome of another length", [](State3& s) { s.discarded.push_back(s.population[0]); s.discarded.back().genome.pop_back(); }},
        {"an unevaluated member once told", [](State3& s) { s.population[1].fitness.reset(); }},
        {"a pending position past the population", [](State3& s) {
             // Before the first tell the pending positions refer to the population and not to the
             // children. The state is therefore turned back to that phase, its front emptied to
             // match, and the one position set to the population size, one past the last member.
             s.initialised = false;
             s.front.clear();
             s.asked = true;
             s.pending = {s.population.size()};
         }},
        {"the last improvement after the generation", [](State3& s) { s.last_improvement = s.generation + 1; }},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // State3 holds its own lists, so clearing the directions or the front in one case leaves
        // told complete for the others.
        State3 s = state_of(told);
        c.edit(s);
        Decoded<Real3> back = decoded<Real3>(encoded(Real3::from_state(std::move(s))), 2);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error(), PayloadError::RecordRejected);
    }
}

// The senses take their count from the reader (the saved-type name), write none of
// their own, and set it for the evaluations that follow.
TEST(MultiStateCodecs, ObjectiveSensesRecord) {
    struct Case {
        std::size_t objectives;
        Bytes bytes;
        std::optional<PayloadError> error;  // nullopt: read, every byte taken
        const char* why;
    };
    // The accepted counts run from 2 to 6. For 0, 1 and 7 the bytes themselves hold valid senses,
    // which shows that the count alone causes the refusal. A missing sense is reported as the end
    // of the payload and not as a bad record.
    const Case cases[] = {
        {2, {0x01, 0x00}, std::nullopt, "two senses, minimise then maximise"},
        {6, {0x00, 0x01, 0x00, 0x01, 0x00, 0x01}, std::nullopt, "the most objectives"},
        {0, {0x01, 0x00}, PayloadError::RecordRejected, "no count given"},
        {1, {0x01}, PayloadError::RecordRejected, "one objective is no multi-objective state"},
        {7, Bytes(7, 0x01), PayloadError::RecordRejected, "more objectives than a state holds"},
        {3, {0x01, 0x02, 0x00}, PayloadError::RecordRejected, "a sense of 2"},
        {3, {0x01, 0x00}, PayloadError::EndOfPayload, "a sense missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PayloadReader in(c.bytes);
        // The count has to be set before the record is read, since no byte of it says how many
        // senses follow.
        in.set_objectives(c.objectives);
        Decoded<ObjectiveSenses> read = Record<ObjectiveSenses>::take(in);
        if (c.error) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(read);
        // Nothing may be left over: a reader that took fewer senses than the count would leave
        // bytes to be misread as the next field.
        EXPECT_EQ(in.remaining(), 0u);
        ASSERT_EQ(read->size(), c.objectives);
        for (std::size_t k = 0; k < c.objectives; ++k)
            EXPECT_EQ((*read)[k], c.bytes[k] == 1 ? config::Objective::Minimize : config::Objective::Maximize);
        PayloadWriter out;
        // Writing the result back gives the input again, so the writer adds no count either.
        Record<ObjectiveSenses>::put(out, *read);
        EXPECT_EQ(out.bytes(), c.bytes);
    }
}

TEST(MultiStateCodecs, MultiFitnessRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        // A fixed array of three fits the count of 3 given to the reader below.
        std::array<double, 3> values;
        double violation;
        bool accepted;
    };
    // NaN is accepted only when it fills the whole record, which then stands for an invalid
    // evaluation. A NaN among numbers, or in the violation, is refused, and so is a violation
    // below zero.
    const Case cases[] = {
        {"plain", {1, -0.0, 3}, 0.25, true},
        {"all NaN is the invalid record", {nan, nan, nan}, 7, true},
        {"some NaN", {1, nan, 3}, 0, false},
        {"NaN violation", {1, 2, 3}, nan, false},
        {"negative violation", {1, 2, 3}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PayloadWriter out;
        // The bytes are put together by hand, since the cases that must be refused are not ones to
        // build through the fitness type.
        for (double v : c.values) out.put_f64(v);
        out.put_f64(c.violation);
        const Bytes bytes = out.take();
        // Three objectives and the violation at 8 bytes each make 32, so the record has no count
        // and no marker for the invalid form.
        ASSERT_EQ(bytes.size(), 32u);
        PayloadReader in(bytes);
        in.set_objectives(3);
        auto read = Record<MultiFitness>::take(in);
        ASSERT_EQ(read.has_value(), c.accepted);
        if (!read) {
            EXPECT_EQ(read.error(), PayloadError::RecordRejected);
            continue;
        }
        // Among the accepted cases the first value is NaN only for the invalid record. Its
        // violation was written as 7 and is read as 0, so the invalid form has a single
        // representation in memory.
        if (std::isnan(c.values[0])) {
            EXPECT_TRUE(read->is_invalid());
            EXPECT_EQ(read->violation, 0.0);
        } else {
            // The plain case writes -0.0 as its second value and reads +0.0, so the reader
            // normalises the sign of zero.
            EXPECT_FALSE(std::signbit(read->values[1]));
            EXPECT_EQ(read->violation, c.violation);
        }
    }
}

// The first offset of `part` in `bytes`, or the size when it is not there.
std::size_t find(const Bytes& bytes, const Bytes& part) {
    // std::search returns the end iterator when nothing matches, which becomes the size. A caller
    // that goes on to index with the result has to check it first.
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) - bytes.begin());
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    // The parts are joined in order with nothing between them, as the fields of a payload are.
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Each case decodes to the error given, or (nullopt) is accepted.
struct ByteRow {
    const char* what;
    Bytes bytes;
    std::optional<PayloadError> error;
};

template <class A>
void check_byte_rows(std::initializer_list<ByteRow> rows, std::size_t objectives = 0) {
    // A row with no error checks only that decoding succeeds and does not look at the values read.
    // The default objective count of 0 stands for no count given.
    for (const ByteRow& c : rows) {
        SCOPED_TRACE(c.what);
        Decoded<A> back = decoded<A>(c.bytes, objectives);
        if (!c.error) {
            EXPECT_TRUE(back);
            continue;
        }
        // This assertion leaves the whole function, so the rows after a wrongly accepted one are
        // not run.
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error(), *c.error);
    }
}

// Each edit of a told state's fields is refused as a record the algorithm could not run.
template <class A, class State>
void check_field_refusals(const State& told, std::initializer_list<std::pair<const char*, std::function<void(State&)>>> rows) {
    {
        // The state is first shown to decode without an edit. The objective count comes from the
        // algorithm itself, so the caller need not pass it.
        State s = told;
        const A a = A::from_state(std::move(s));
        ASSERT_TRUE(decoded<A>(encoded(a), saved_objectives(a))) << "the unedited state";
    }
    for (const auto& [what, edit] : rows) {
        SCOPED_TRACE(what);
        // Each row edits its own copy of told, which makes the order of the rows irrelevant.
        State s = told;
        edit(s);
        // The edited state becomes an algorithm again so that the ordinary encoder writes it. The
        // rule it breaks is then met on reading, as it would be for a saved file.
        const A a = A::from_state(std::move(s));
        Decoded<A> back = decoded<A>(encoded(a), saved_objectives(a));
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error(), PayloadError::RecordRejected);
    }
}

using Moead2 = multi::moead::RealMoead;
using MoeadDe2 = multi::moead::RealDeMoead;
// The state type depends on the genome kind, the crossover and the mutation. Reading the operator
// types off breeding() lets the plain and the differential evolution variants share one alias.
template <class A>
using MoeadStateOf = multi::moead::MoeadState<typename A::Kind, std::remove_cvref_t<decltype(std::declval<A>().breeding().crossover)>,
                                              std::remove_cvref_t<decltype(std::declval<A>().breeding().mutate)>>;

template <class A>
MoeadStateOf<A> moead_state_of(const A& a) {
    return a.state();
}

TEST(MultiStateCodecs, MoeadLayoutAndRefusals) {
    auto settings = real_settings<2>(8, 4, 3);
    settings.objectives = {config::Objective::Minimize, config::Objective::Maximize};
    // The settings are passed as a copy, because the PBI variant below is built from the same ones
    // and must differ in the decomposition alone.
    const Moead2 fresh = moead_from<Moead2>(settings);
    const Bytes bytes = encoded(fresh);
    const Bytes inf = f64(std::numeric_limits<double>::infinity());
    // Senses after the breeding record; at the end five empty lists, the ideal point at
    // +infinity, two flags and three counters.
    EXPECT_TRUE(contains_at(bytes, after_breeding(fresh), {0x01, 0x00}));
    // The tail is 5 bytes of empty lists, 16 bytes of ideal point and 5 bytes of flags and
    // counters, 26 in all.
    const Bytes tail = cat({Bytes(5, 0), inf, inf, Bytes(5, 0)});
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
    // Tchebycheff is one byte 00 after max_replacements (2); PBI with theta 5 is 01 then
    // the 8 bytes of 5.
    PayloadWriter sampler;
    Record<op::RateSampler>::put(sampler, fresh.mating_sampler());
    // The mating rate is searched for together with its sampler, as 0.9 is also the crossover rate
    // and would be a weak pattern alone.
    const Bytes mating = cat({f64(0.9), sampler.take()});
    // The added 1 steps over max_replacements, which takes one byte while it is below 128.
    const std::size_t decomposition = find(bytes, mating) + mating.size() + 1;
    ASSERT_LT(decomposition, bytes.size());
    // The byte just before has to be the 2 of max_replacements, which confirms that the search
    // stopped at the intended field.
    EXPECT_EQ(bytes[decomposition - 1], 0x02);
    EXPECT_EQ(bytes[decomposition], 0x00);
    const Moead2 with_pbi = moead_from<Moead2>(settings, multi::moead::Decomposition::pbi(5));
    const Bytes pbi_bytes = encoded(with_pbi);
    // The offset found in the Tchebycheff bytes also holds here, as the fields before the
    // decomposition are equal. The double 5 is 40 14 followed by zeros, and appears lowest byte
    // first.
    EXPECT_TRUE(contains_at(pbi_bytes, decomposition, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x40}));

    // Two flags and three one-byte counters close the state, so the initialised flag is five bytes
    // from the end.
    const std::size_t flags = bytes.size() - 5;
    // The theta row keeps decomposition + 5 bytes: the kind byte and four of the eight bytes of
    // theta.
    check_byte_rows<Moead2>({
        {"the state as written", bytes, std::nullopt},
        {"a sense of 2", edited(bytes, after_breeding(fresh), {0x02}), PayloadError::RecordRejected},
        {"a decomposition of 2", edited(bytes, decomposition, {0x02}), PayloadError::RecordRejected},
        {"an initialised flag of 2", edited(bytes, flags, {0x02}), PayloadError::InvalidBool},
        {"cut inside theta", Bytes(pbi_bytes.begin(), pbi_bytes.begin() + static_cast<std::ptrdiff_t>(decomposition + 5)),
         PayloadError::EndOfPayload},
    }, 2);

    Moead2 told = fresh;
    step(told);
    step(told);
    // Without differential evolution no mating flags are kept, and one of the rows below checks
    // that a state which has them is refused.
    EXPECT_TRUE(told.mating_scope().empty());
    using State = MoeadStateOf<Moead2>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Apart from value ranges, the rows test the rules of the neighbourhood table: one row per
    // subproblem, a row starts with its own subproblem, and its positions are distinct and within
    // the weights. Cutting three positions removes one whole row.
    check_field_refusals<Moead2>(moead_state_of(told), {
        {"a member fewer than the weights", [](State& s) { s.population.pop_back(); }},
        {"a negative weight", [](State& s) { s.weights[1][0] = -0.25; }},
        {"a NaN weight", [nan](State& s) { s.weights[1][1] = nan; }},
        {"a weight vector of zeros", [](State& s) { s.weights[0] = {0.0, 0.0}; }},
        {"one weight vector", [](State& s) {
             // The population and the neighbourhoods shrink with the weights, so the lists still
             // agree and a single subproblem is what remains to refuse. The position kept is 0,
             // the subproblem's own.
             s.weights.resize(1);
             s.population.resize(1);
             s.neighbourhoods.positions.resize(1);
             s.neighbourhoods.size = 1;
         }},
        {"a neighbourhood not led by its own subproblem", [](State& s) { std::swap(s.neighbourhoods.positions[0], s.neighbourhoods.positions[1]); }},
        {"a position twice in a neighbourhood", [](State& s) { s.neighbourhoods.positions[2] = s.neighbourhoods.positions[1]; }},
        {"a position past the subproblems", [](State& s) { s.neighbourhoods.positions[1] = s.weights.size(); }},
        {"neighbourhoods of one", [](State& s) {
             // Row i holds only i, so each row is still led by its own subproblem and the table
             // has the right number of rows. The neighbourhood size of 1 is what is left to object
             // to.
             std::vector<std::uint64_t> own(s.weights.size());
             std::iota(own.begin(), own.end(), std::uint64_t{0});
             s.neighbourhoods = {own, 1};
         }},
        {"a neighbourhood missing", [](State& s) { s.neighbourhoods.positions.resize(s.neighbourhoods.positions.size() - 3); }},
        {"neighbour mating above 1", [](State& s) { s.neighbor_mating = 1.5; }},
        {"no replacement", [](State& s) { s.max_replacements = 0; }},
        {"a negative theta", [](State& s) { s.decomposition = multi::moead::Decomposition::pbi(-1); }},
        {"mating flags without differential evolution", [](State& s) { s.mated_from_population.assign(s.weights.size(), 0); }},
        {"a genome of another length", [](State& s) { s.discarded.push_back(s.population[0]); s.discarded.back().genome.pop_back(); }},
        {"an unevaluated member once told", [](State& s) { s.population[1].fitness.reset(); }},
        {"a pending position past the children", [](State& s) {
             // One child per subproblem makes the open ask complete, and the pending position is
             // one past the last child.
             s.asked = true;
             s.children = s.population;
             s.pending = {s.children.size()};
         }},
        {"fewer children than subproblems in an open ask", [](State& s) {
             // The pending list is emptied so that no position can point at the child just
             // removed. The short list of children is then the only thing out of order.
             s.asked = true;
             s.children = s.population;
             s.children.pop_back();
             s.pending.clear();
         }},
        {"the last improvement after the generation", [](State& s) { s.last_improvement = s.generation + 1; }},
    });

    // Differential evolution: after breeding, one flag per child of the last ask.
    MoeadDe2 de = moead_with<MoeadDe2>(real_settings<2>(8, 4, 3), de_crossover());
    // A breeding generation has to happen before there are flags to save, so the state takes two
    // steps.
    step(de);
    step(de);
    // One child is bred per weight vector, so the flags match the weights in number.
    EXPECT_EQ(de.mating_scope().size(), de.weights().size());
    using DeState = MoeadStateOf<MoeadDe2>;
    // The operator's own limits are checked as part of the state: F may not exceed 2, nor CR
    // exceed 1.
    check_field_refusals<MoeadDe2>(moead_state_of(de), {
        {"a flag fewer than the children", [](DeState& s) { s.mated_from_population.pop_back(); }},
        {"an F above 2", [](DeState& s) { s.breeding.crossover.f = 3; }},
        {"a CR above 1", [](DeState& s) { s.breeding.crossover.cr = 1.5; }},
    });
}

TEST(MultiStateCodecs, DifferentialEvolutionCrossoverRecord) {
    const auto de = de_crossover();
    PayloadWriter out;
    Record<multi::moead::DifferentialEvolutionCrossover>::put(out, de);
    const Bytes bytes = out.take();
    PayloadWriter sampler;
    // The sampler is derived from CR, so one made afresh from 0.9 must give the same bytes as the
    // one inside the crossover.
    Record<op::RateSampler>::put(sampler, op::RateSampler::create(0.9));
    EXPECT_EQ(bytes, cat({f64(0.5), f64(0.9), sampler.take(), Bytes{0x01}}));
    PayloadReader in(bytes);
    auto back = Record<multi::moead::DifferentialEvolutionCrossover>::take(in);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, de);
    // The last byte is the repair. The value 2 names none, and the record is refused even though
    // the numbers before it are good.
    const Bytes two = edited(bytes, bytes.size() - 1, {0x02});
    PayloadReader bad(two);
    auto refused = Record<multi::moead::DifferentialEvolutionCrossover>::take(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), PayloadError::RecordRejected);
}

TEST(MultiStateCodecs, NeighbourhoodTableRecord) {
    using Table = multi::moead::NeighborhoodTable;
    struct Case {
        const char* what;
        Bytes bytes;
        // The table is given as its flat positions and the length of a row, the same form the
        // algorithm keeps.
        std::optional<Table> table;  // none: refused as a record
    };
    // The bytes give the number of rows, then each row with its own length. So 2, 2 0 1, 2 1 0
    // reads as two rows, (0, 1) and (1, 0), stored flat as 0 1 1 0 with size 2. The flat form has
    // one size for the whole table, which is why rows of unequal length are refused.
    const Case cases[] = {
        {"two rows of two", {2, 2, 0, 1, 2, 1, 0}, Table{{0, 1, 1, 0}, 2}},
        {"no rows", {0}, Table{{}, 0}},
        {"a second row shorter", {2, 2, 0, 1, 1, 1}, std::nullopt},
        {"a second row longer", {2, 1, 0, 2, 1, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PayloadReader in(c.bytes);
        auto back = Record<Table>::take(in);
        if (!c.table) {
            ASSERT_FALSE(back);
            EXPECT_EQ(back.error(), PayloadError::RecordRejected);
            continue;
        }
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *c.table);
        PayloadWriter out;
        // The writer has to repeat the length for each row, though the table stores it once, to
        // arrive at the same bytes.
        Record<Table>::put(out, *back);
        EXPECT_EQ(out.take(), c.bytes);
    }
}

using Spea2_2 = multi::RealSpea2;
using SmsEmoa2 = multi::RealSmsEmoa;

template <class A>
auto list_state_of(const A& a) {
    // The return type is deduced, so the tests can name the state through decltype without listing
    // its template arguments.
    return a.state();
}

TEST(MultiStateCodecs, Spea2LayoutAndRefusals) {
    auto settings = real_settings<2>(100, 4, 3);
    settings.objectives = {config::Objective::Minimize, config::Objective::Maximize};
    const Spea2_2 fresh = spea2_from<Spea2_2>(settings);
    const Bytes bytes = encoded(fresh);
    // This offset is used for the wider state too, since the population size is not part of the
    // breeding record.
    const std::size_t at = after_breeding(fresh);
    EXPECT_TRUE(contains_at(bytes, at, {0x01, 0x00, 0x64}));
    // Five empty lists, two flags, three counters.
    EXPECT_EQ(Bytes(bytes.end() - 10, bytes.end()), Bytes(10, 0));
    // The size 128 is the smallest that needs a second byte: its low seven bits are 0, so the
    // first byte is just the continuation bit, 80, and 01 follows.
    settings.population_size = 128;
    const Spea2_2 wider = spea2_from<Spea2_2>(settings);
    EXPECT_TRUE(contains_at(encoded(wider), at, {0x01, 0x00, 0x80, 0x01}));
    // The flags are the fifth and fourth bytes from the end, ahead of three one-byte counters.
    // Cutting two bytes leaves one counter whole and two missing.
    check_byte_rows<Spea2_2>({
        {"a sense of 2", edited(bytes, at, {0x02}), PayloadError::RecordRejected},
        {"a sense written as 81 00", edited(bytes, at, {0x81, 0x00}), std::nullopt},
        {"a started flag of 2", edited(bytes, bytes.size() - 5, {0x02}), PayloadError::InvalidBool},
        {"an asked flag of 2", edited(bytes, bytes.size() - 4, {0x02}), PayloadError::InvalidBool},
        {"cut in the counters", Bytes(bytes.begin(), bytes.end() - 2), PayloadError::EndOfPayload},
    }, 2);

    Spea2_2 told = spea2_from<Spea2_2>(real_settings<2>(8, 4, 5));
    step(told);
    step(told);
    using State = decltype(list_state_of(told));
    // Where an edit would upset several rules, the related lists are changed with it. For
    // population size 1 the members and their fitness shrink too, and for the state before its
    // first tell the front is emptied, which leaves the fitness values as the thing refused. Nine
    // children are one more than the population of 8.
    check_field_refusals<Spea2_2>(list_state_of(told), {
        {"a fitness fewer than the members", [](State& s) { s.spea2_fitness.pop_back(); }},
        {"fitness before the first tell", [](State& s) { s.initialised = false; s.front.clear(); }},
        {"population size 1", [](State& s) { s.population_size = 1; s.population.resize(1); s.spea2_fitness.resize(1); }},
        {"population size 2^24 + 1", [](State& s) { s.population_size = (std::uint64_t{1} << 24) + 1; }},
        {"a member more than the size", [](State& s) { s.population.push_back(s.population[0]); }},
        {"a crossover rate above 1", [](State& s) { s.crossover_rate = 1.5; }},
        {"more children than members", [](State& s) { s.children.assign(9, s.population[0]); }},
        {"a genome of another length", [](State& s) { s.front[0].genome.push_back(0.5); }},
        {"a pending position past the children", [](State& s) { s.asked = true; s.pending = {0}; }},
        {"the last improvement after the generation", [](State& s) { s.last_improvement = s.generation + 1; }},
    });
}

TEST(MultiStateCodecs, SmsEmoaLayoutAndRefusals) {
    auto settings = real_settings<2>(300, 4, 3);
    settings.objectives = {config::Objective::Minimize, config::Objective::Maximize};
    const SmsEmoa2 fresh = sms_emoa_from<SmsEmoa2>(settings, 5);
    const Bytes bytes = encoded(fresh);
    const std::size_t at = after_breeding(fresh);
    // Senses, population size 300, offspring 5.
    EXPECT_TRUE(contains_at(bytes, at, {0x01, 0x00, 0xac, 0x02, 0x05}));
    // Four empty lists, two flags, three counters.
    EXPECT_EQ(Bytes(bytes.end() - 9, bytes.end()), Bytes(9, 0));
    PayloadWriter rng;
    Record<StreamRng>::put(rng, fresh.rng());
    // The random stream follows the seed, so the offset where it starts is also where the seed
    // ends. If it were not found, the cut would keep the whole payload and the last row would fail
    // by being accepted.
    const std::size_t after_seed = find(bytes, rng.take());
    // The second sense is edited here, so the check is seen to go beyond the first.
    check_byte_rows<SmsEmoa2>({
        {"a sense of 2", edited(bytes, at + 1, {0x02}), PayloadError::RecordRejected},
        {"an initialised flag of 2", edited(bytes, bytes.size() - 5, {0x02}), PayloadError::InvalidBool},
        {"ends after the seed", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(after_seed)),
         PayloadError::EndOfPayload},
    }, 2);

    // With 3 children a generation, the four assigned in a row below are one too many.
    SmsEmoa2 told = sms_emoa_from<SmsEmoa2>(real_settings<2>(8, 4, 5), 3);
    step(told);
    step(told);
    using State = decltype(list_state_of(told));
    // The offspring count has its own range, from 1 to 2^24, apart from that of the population
    // size.
    check_field_refusals<SmsEmoa2>(list_state_of(told), {
        {"no offspring", [](State& s) { s.offspring = 0; }},
        {"offspring 2^24 + 1", [](State& s) { s.offspring = (std::uint64_t{1} << 24) + 1; }},
        {"more children than the offspring", [](State& s) { s.children.assign(4, s.population[0]); }},
        {"population size 2^24 + 1", [](State& s) { s.population_size = (std::uint64_t{1} << 24) + 1; }},
        {"a member fewer than the size", [](State& s) { s.population.pop_back(); }},
        {"an unevaluated front member", [](State& s) { s.front[0].fitness.reset(); }},
        {"the last improvement after the generation", [](State& s) { s.last_improvement = s.generation + 1; }},
    });
}

// The objective count is part of the saved type: a file of 3 objectives loads for a
// run of 3 only and is another type to every other count, and a payload read with no
// count is refused, as its senses cannot be told from the fields after them.
TEST(MultiStateCodecs, TheObjectiveCountComesFromTheSavedType) {
    using Spea2 = multi::RealSpea2;
    const Spea2 spea2 = spea2_from<Spea2>(real_settings<3>(8, 4, 11));
    PayloadWriter payload;
    encode_saved(payload, "{}", spea2);
    // The type name put into the frame is built with the count 3. This is the one place where the
    // image records the number of objectives.
    const Bytes image = frame_image(saved_name<Spea2>(3), payload.bytes());
    struct Case {
        std::size_t objectives;
        bool loads;
    };
    // The counts on both sides of 3 and the largest one are tried, so a loader that accepted a
    // smaller or a larger run would be noticed.
    for (const Case c : {Case{3, true}, Case{2, false}, Case{4, false}, Case{6, false}}) {
        SCOPED_TRACE(c.objectives);
        const Loaded<Spea2> loaded = load<Spea2>(image, c.objectives);
        ASSERT_EQ(loaded.has_value(), c.loads);
        // The loaded algorithm is compared by encoding it again, which covers the saved fields at
        // once. A refusal has to say that the type is another one, so that it can be told from a
        // damaged file.
        if (loaded) EXPECT_EQ(encoded(loaded->algorithm), encoded(spea2));
        else EXPECT_TRUE(loaded.error().other_type);
    }

    // No count is passed here, and the reader refuses at the senses instead of guessing their
    // number.
    EXPECT_EQ(refusal<Spea2>(encoded(spea2)), PayloadError::RecordRejected);
    EXPECT_EQ(refusal<multi::RealSmsEmoa>(encoded(sms_emoa_from<multi::RealSmsEmoa>(real_settings<3>(8, 4, 11)))),
              PayloadError::RecordRejected);
    EXPECT_EQ(refusal<multi::moead::RealMoead>(encoded(moead_from<multi::moead::RealMoead>(real_settings<3>(8, 4, 11)))),
              PayloadError::RecordRejected);
    // The same bytes with the count the name gives decode.
    EXPECT_EQ(refusal<Spea2>(encoded(spea2), 3), std::nullopt);
}

}  // namespace
}  // namespace quorlane::checkpoint
