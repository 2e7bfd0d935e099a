// The validating constructor of the genetic algorithm: the order of its checks and
// their messages, the seed, the first population and the rate samplers.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "ga_fixtures.hpp"

namespace quorlane::algorithm::ga::ga_create_test {
namespace {

using namespace fixtures;

// NaN is neither below 0 nor above 1, so a range check written as two rejections would let it
// pass. The tests feed it as a crossover rate, a gene and a step size to pin that each is refused
// by name.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Infinity is greater than 0, so only a test for finiteness stops it as a step size.
constexpr double inf = std::numeric_limits<double>::infinity();

// The expected wording with four placeholders, in order: survivors, the scheme's text, parents,
// neighbors. The comparison is on whole strings, so a change of wording in the constructor has to
// be made here as well.
const std::string memetic_text =
    "invalid setting `memetic`: parents must be between 1 and the number of parents that survive a generation, {} "
    "with {} (the elitism of a generational scheme, the population size minus the replacements of a steady-state "
    "one, the population size with (μ+λ), none with (μ,λ)), neighbors at least 1, and parents * neighbors at most "
    "16777216; got {} and {}";

// Fills the placeholders from left to right. The search runs over the template and not over the
// text built so far, so braces inside an inserted scheme such as "Generational { elitism: 1 }"
// can't be taken for a placeholder.
std::string memetic_message(std::uint64_t survivors, const std::string& scheme, std::uint64_t parents,
                            std::uint64_t neighbors) {
    std::string out;
    std::size_t from = 0;
    const std::string fields[] = {std::to_string(survivors), scheme, std::to_string(parents),
                                  std::to_string(neighbors)};
    for (const std::string& field : fields) {
        // Needs one placeholder for each field. With fewer, find would return npos, and `at + 2`
        // would wrap round to 1 and restart near the beginning of the template.
        const std::size_t at = memetic_text.find("{}", from);
        out += memetic_text.substr(from, at - from) + field;
        from = at + 2;
    }
    // The last placeholder ends the template, so `from` equals its length here and substr gives an
    // empty tail, which is allowed at exactly that position.
    return out + memetic_text.substr(from);
}

// A permutation of length 8, shifted by one place.
Permutation::Genome rotated(std::uint64_t length = 8) {
    Permutation::Genome genome;
    // The modulus brings the last gene back to 0: length 8 gives 1, 2, 3, 4, 5, 6, 7, 0. Each
    // value appears once, so the genome passes the permutation check, yet it differs from the
    // identity.
    for (std::uint64_t i = 0; i < length; ++i) genome.push_back((i + 1) % length);
    return genome;
}

// Each case spoils valid settings and pins the complete message. Cases with two wrong settings fix
// the order of the checks: the population size comes before the rates, the crossover rate before
// the mutation rate, the number of initial genomes before their contents, and those contents
// before the scheme. Reordering checks in the constructor shows up here even if every message
// stays the same.
TEST(GaCreate, ChecksInOrderWithTheirMessages) {
    using Edit = std::function<void(PermutationGa::Settings&)>;
    struct Case {
        // Printed when an expectation fails, since the loop would otherwise not tell which row was
        // at fault.
        const char* why;
        std::uint64_t n;
        Edit edit;
        std::string message;  // empty: accepted
    };
    // A default-constructed OrderCrossovers is the one that doesn't recombine, which the expected
    // message calls NoCrossover. Two edits hold this lambda by reference, so it has to stay in
    // scope until the loop has run them.
    const auto no_crossover = [](PermutationGa::Settings& s) { s.crossover = op::OrderCrossovers(); };
    // The memetic rows rest on arithmetic. A steady state replacing 4 of 10 leaves 6 survivors, so
    // 6 parents pass and 7 fail. 4096 * 4097 is 16781312, above 16777216, although 4096 parents
    // fit into 5000 survivors. 2 * 2^63 is 2^64, which wraps to 0 in 64 bits, so a check that
    // simply multiplied would accept it.
    const std::vector<Case> cases = {
        {"no population size, whatever else is wrong", 10,
         [](auto& s) { s.population_size.reset(); s.crossover_rate = nan; s.scheme = Scheme::generational(99); },
         "missing setting `population_size`"},
        {"an empty population", 0, [](auto& s) { s.crossover_rate = 2; }, "invalid setting `population_size`: must be at least 1"},
        {"one member above 2^24", 16777217, [](auto& s) { s.crossover_rate = 2; },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {"2^24 members pass the size check and meet the rate check", 16777216, [](auto& s) { s.crossover_rate = 2; },
         "invalid setting `crossover_rate`: must be between 0 and 1, got 2"},
        {"a NaN crossover rate before a bad mutation rate", 10, [](auto& s) { s.crossover_rate = nan; s.mutation_rate = -1; },
         "invalid setting `crossover_rate`: must be between 0 and 1, got NaN"},
        {"a mutation rate above 1", 10, [](auto& s) { s.mutation_rate = 1.5; },
         "invalid setting `mutation_rate`: must be between 0 and 1, got 1.5"},
        {"both rates 0 with a recombining crossover", 10, [](auto& s) { s.crossover_rate = 0; s.mutation_rate = 0; },
         "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a copy "
         "of a parent"},
        {"no mutation and no recombination", 10, [&](auto& s) { no_crossover(s); s.mutation_rate = 0; },
         "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
         "every child would be a copy of a parent"},
        {"no recombination is fine with mutation", 10, [&](auto& s) { no_crossover(s); s.crossover_rate = 0.5; }, ""},
        {"more initial genomes than members, before their contents", 10,
         [](auto& s) { s.initial_genomes.assign(11, Permutation::Genome{0}); },
         "invalid setting `initial_genomes`: at most the population size 10, got 11"},
        {"a wrong initial genome before a wrong scheme", 10,
         [](auto& s) { s.initial_genomes = {rotated(), {1, 0}}; s.scheme = Scheme::generational(10); },
         "invalid genome: expected 8 genes, got 2"},
        {"an initial genome that is no permutation", 10, [](auto& s) { s.initial_genomes = {{0, 1, 2, 3, 4, 5, 6, 6}}; },
         "invalid genome: not a permutation of 0..8: 6 is out of range or repeated"},
        {"elitism below the population size", 10, [](auto& s) { s.scheme = Scheme::generational(9); }, ""},
        {"elitism 0", 10, [](auto& s) { s.scheme = Scheme::generational(0); }, ""},
        {"elitism equal to the population size", 10, [](auto& s) { s.scheme = Scheme::generational(10); },
         "invalid setting `scheme`: elitism must be less than the population size 10, got 10"},
        {"a steady state replacing everyone", 10, [](auto& s) { s.scheme = Scheme::steady_state(10); }, ""},
        {"a steady state replacing no one", 10, [](auto& s) { s.scheme = Scheme::steady_state(0); },
         "invalid setting `scheme`: replacements must be between 1 and the population size 10, got 0"},
        {"a steady state replacing more than everyone", 10, [](auto& s) { s.scheme = Scheme::steady_state(11); },
         "invalid setting `scheme`: replacements must be between 1 and the population size 10, got 11"},
        {"(mu+lambda) without children", 10, [](auto& s) { s.scheme = Scheme::mu_plus_lambda(0); },
         "invalid setting `scheme`: lambda must be at least 1"},
        {"(mu+lambda) with 2^24 children", 10, [](auto& s) { s.scheme = Scheme::mu_plus_lambda(16777216); }, ""},
        {"(mu+lambda) with more than 2^24 children", 10, [](auto& s) { s.scheme = Scheme::mu_plus_lambda(16777217); },
         "invalid setting `scheme`: lambda must be at most 16777216, got 16777217"},
        {"(mu,lambda) with fewer children than members", 10, [](auto& s) { s.scheme = Scheme::mu_comma_lambda(9); },
         "invalid setting `scheme`: lambda must be at least the population size 10, got 9"},
        {"(mu,lambda): the upper bound is tested first", 10, [](auto& s) { s.scheme = Scheme::mu_comma_lambda(16777217); },
         "invalid setting `scheme`: lambda must be at most 16777216, got 16777217"},
        {"(mu,lambda) with as many children as members", 10, [](auto& s) { s.scheme = Scheme::mu_comma_lambda(10); }, ""},
        {"memetic parents among the elites", 10, [](auto& s) { s.memetic = Memetic{1, 5}; }, ""},
        {"more memetic parents than elites", 10, [](auto& s) { s.memetic = Memetic{2, 5}; },
         memetic_message(1, "Generational { elitism: 1 }", 2, 5)},
        {"no memetic neighbours", 10, [](auto& s) { s.memetic = Memetic{1, 0}; },
         memetic_message(1, "Generational { elitism: 1 }", 1, 0)},
        {"no memetic parents", 10, [](auto& s) { s.memetic = Memetic{0, 1}; },
         memetic_message(1, "Generational { elitism: 1 }", 0, 1)},
        {"memetic parents of a steady state", 10, [](auto& s) { s.scheme = Scheme::steady_state(4); s.memetic = Memetic{6, 2}; },
         ""},
        {"memetic parents beyond a steady state's survivors", 10,
         [](auto& s) { s.scheme = Scheme::steady_state(4); s.memetic = Memetic{7, 2}; },
         memetic_message(6, "SteadyState { replacements: 4 }", 7, 2)},
        {"too many neighbours even with enough survivors", 5000,
         [](auto& s) { s.scheme = Scheme::mu_plus_lambda(20); s.memetic = Memetic{4096, 4097}; },
         memetic_message(5000, "MuPlusLambda { lambda: 20 }", 4096, 4097)},
        {"neighbours whose count overflows 64 bits", 10,
         [](auto& s) { s.scheme = Scheme::mu_plus_lambda(20); s.memetic = Memetic{2, std::uint64_t{1} << 63}; },
         memetic_message(10, "MuPlusLambda { lambda: 20 }", 2, std::uint64_t{1} << 63)},
        {"no memetic setting fits (mu,lambda)", 10, [](auto& s) { s.scheme = Scheme::mu_comma_lambda(20); s.memetic = Memetic{1, 1}; },
         memetic_message(0, "MuCommaLambda { lambda: 20 }", 1, 1)},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh settings, so no edit reaches the next one. The edit runs
        // after the size is set, which lets the first case take the size away again.
        PermutationGa::Settings settings = permutation_settings(c.n);
        c.edit(settings);
        auto made = PermutationGa::create(std::move(settings));
        if (c.message.empty()) {
            // The streamed text is evaluated only when the expectation fails, so error() isn't
            // asked of a successful result.
            EXPECT_TRUE(made.has_value()) << c.why << ": " << made.error().message();
        } else {
            // ASSERT leaves the test here, because the next line reads error(), which only a
            // refused construction has.
            ASSERT_FALSE(made.has_value()) << c.why;
            EXPECT_EQ(made.error().message(), c.message) << c.why;
        }
    }
}

// Population, children and memetic neighbours are each refused before anything is
// allocated when their table would pass 2^27 values of 8 bytes (bit strings: 2^27
// words of 64 bits); each size on its own is within 2^24.
TEST(GaCreate, TablesAboveTheStorageCapAreRefusedAtOnce) {
    // 2^10 and 2^20. Their product is 2^30 values, eight times the cap of 2^27. As bits, 2^20 fill
    // 2^14 words, so 2^20 such strings need 2^34 words.
    const std::uint64_t k = 1024, m = 1048576;
    // Returns the error message, or an empty string on success, so that accepted and refused
    // settings go through the same comparison. The edit is applied last and can override what the
    // base settings chose.
    auto real = [](std::uint64_t n, std::uint64_t genes, auto edit) {
        RealGa::Settings settings = real_settings(n, genes);
        edit(settings);
        auto made = RealGa::create(std::move(settings));
        return made ? std::string() : made.error().message();
    };
    auto binary = [](std::uint64_t n, std::uint64_t bits, auto edit) {
        BinaryGa::Settings settings = binary_settings(n, bits);
        edit(settings);
        auto made = BinaryGa::create(std::move(settings));
        return made ? std::string() : made.error().message();
    };
    // For the rows in which the sizes alone decide.
    const auto as_is = [](auto&) {};
    struct Case {
        const char* why;
        // `got` is filled while the array is being built, so every construction has already run
        // before the loop compares the first row.
        std::string got, expected;
    };
    // The sizes stay within 2^24 so that only the table check can refuse them. 2^18 children of
    // 2^10 genes make 2^28 values, twice the cap. 8193 children of 2^14 words are one row too
    // many. 1024 * 16384 neighbours are exactly the 2^24 that the memetic rule allows, and
    // (mu+lambda) keeps all 1024 parents. The last row is really built: 2^14 strings of 256 words,
    // 32 MiB.
    const Case cases[] = {
        {"2^20 real genomes of 2^10 genes", real(m, k, as_is),
         "invalid setting `population_size`: 1048576 individuals of 1024 genes need 1073741824 values, above the "
         "limit of 134217728"},
        {"2^20 bit strings of 2^20 bits: 2^34 words", binary(m, m, as_is),
         "invalid setting `population_size`: 1048576 individuals of 1048576 bits need 17179869184 words, above the "
         "limit of 134217728"},
        {"the population before a bad rate", real(m, k, [](auto& s) { s.crossover_rate = 2; }),
         "invalid setting `population_size`: 1048576 individuals of 1024 genes need 1073741824 values, above the "
         "limit of 134217728"},
        {"(mu,lambda) children beyond the population", real(10, k, [](auto& s) { s.scheme = Scheme::mu_comma_lambda(262144); }),
         "invalid setting `scheme`: 262144 children of 1024 genes need 268435456 values, above the limit of "
         "134217728"},
        {"(mu+lambda) children of bit strings", binary(10, m, [](auto& s) { s.scheme = Scheme::mu_plus_lambda(8193); }),
         "invalid setting `scheme`: 8193 children of 1048576 bits need 134234112 words, above the limit of "
         "134217728"},
        {"memetic neighbours", real(k, k, [](auto& s) { s.scheme = Scheme::mu_plus_lambda(1); s.memetic = Memetic{1024, 16384}; }),
         "invalid setting `memetic`: 16777216 neighbours of 1024 genes need 17179869184 values, above the limit of "
         "134217728"},
        {"bits are packed: 2^14 strings of 2^14 bits (2^28 bits) fit", binary(16384, 16384, as_is), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.why;

    // The boundary of the cap, by genome kind.
    const Binary bits = *Binary::create(m);
    // 65 is the shortest length that needs a second word. Dividing by 64 without rounding up would
    // count one word per row and accept 67108865 rows as well.
    const Binary odd = *Binary::create(65);
    EXPECT_TRUE(check_genome_table_size("s", 8192, "rows", bits));  // 2^13 × 2^14 words
    EXPECT_FALSE(check_genome_table_size("s", 8193, "rows", bits));
    EXPECT_TRUE(check_genome_table_size("s", 67108864, "rows", odd));  // 65 bits take 2 words
    EXPECT_FALSE(check_genome_table_size("s", 67108865, "rows", odd));
    const Real genes = *Real::create(Bound{0.0, 1.0}, 8);
    // 2^24 rows of 8 genes are exactly 2^27 values: reaching the cap is allowed. One more row adds
    // 8 values, hence the 134217736 in the message below.
    EXPECT_TRUE(check_genome_table_size("s", 16777216, "rows", genes));
    EXPECT_EQ(check_genome_table_size("s", 16777217, "rows", genes).error().message(),
              "invalid setting `s`: 16777217 rows of 8 genes need 134217736 values, above the limit of 134217728");
}

// Each genome kind checks an initial genome with its own rule and messages.
TEST(GaCreate, InitialGenomesAreCheckedByTheirKind) {
    // The smallest double above 0. It must be accepted, so the step check has to compare with 0
    // itself and not with some small threshold.
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* why;
        std::function<Result<std::uint64_t>()> build;  // the population size made, or the error
        std::string message;
    };
    // The engines are different types, so their results are reduced to one: the error is passed
    // on, and a success becomes its population size. This lets a single table hold all genome
    // kinds.
    const auto size_of = [](auto made) -> Result<std::uint64_t> {
        if (!made) return fail(made.error());
        return made->population().size();
    };
    // Plants one genome in a population of 4 and leaves the others to be drawn. The expected
    // messages show the base settings: 3 genes, each from -1 to 1.
    const auto real = [&](Real::Genome genome) {
        auto s = real_settings(4);
        s.initial_genomes = {std::move(genome)};
        return size_of(RealGa::create(std::move(s)));
    };
    // The genes 0.5 lie inside their bounds, so the step is the only thing that can be refused.
    const auto adaptive = [&](double step) {
        auto s = adaptive_settings(4);
        s.initial_genomes = {AdaptiveRealGenome{{0.5, 0.5, 0.5}, step}};
        return size_of(AdaptiveRealGa::create(std::move(s)));
    };
    // The builders capture the helpers above by reference and run only when the loop calls them.
    // Bounds are inclusive: a genome holding both -1.0 and 1.0 is accepted. The bad gene isn't the
    // first one in the range cases, so the index in the message is tested too.
    const std::vector<Case> cases = {
        {"a real genome of the wrong length", [&] { return real({0.0}); }, "invalid genome: expected 3 genes, got 1"},
        {"a real gene outside its bound", [&] { return real({0.0, 1.5, 0.0}); },
         "invalid genome: gene 1 is 1.5, outside -1.0..=1.0"},
        {"a NaN real gene", [&] { return real({0.0, 0.0, nan}); }, "invalid genome: gene 2 is NaN, outside -1.0..=1.0"},
        {"a real genome within its bounds", [&] { return real({-1.0, 1.0, 0.0}); }, ""},
        {"an integer gene outside its bound",
         [&] {
             auto s = integer_settings(4);
             s.initial_genomes = {{0, -6, 0}};
             return size_of(IntegerGa::create(std::move(s)));
         },
         "invalid genome: gene 1 is -6, outside -5..=5"},
        {"a bit string of another length",
         [&] {
             auto s = binary_settings(4);
             // 15 and 16 bits both fit into one 64-bit word, so comparing word counts would miss
             // the difference; the length has to be compared in bits.
             s.initial_genomes = {Binary::zeros(15)};
             return size_of(BinaryGa::create(std::move(s)));
         },
         "invalid genome: expected 16 bits, got 15"},
        {"an adaptive genome with step 0", [&] { return adaptive(0.0); },
         "invalid genome: the step size must be positive and finite, got 0"},
        {"an adaptive genome with a negative step", [&] { return adaptive(-0.5); },
         "invalid genome: the step size must be positive and finite, got -0.5"},
        {"an adaptive genome with an infinite step", [&] { return adaptive(inf); },
         "invalid genome: the step size must be positive and finite, got inf"},
        {"an adaptive genome with a NaN step", [&] { return adaptive(nan); },
         "invalid genome: the step size must be positive and finite, got NaN"},
        {"an adaptive genome with the smallest positive step", [&] { return adaptive(tiny); }, ""},
        {"adaptive genes are checked before the step",
         [&] {
             auto s = adaptive_settings(4);
             // Wrong twice, in gene 1 and in the step of 0, so the message tells which check comes
             // first.
             s.initial_genomes = {AdaptiveRealGenome{{0.5, 2.0, 0.5}, 0.0}};
             return size_of(AdaptiveRealGa::create(std::move(s)));
         },
         "invalid genome: gene 1 is 2, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // Built once and kept, since each call to build would construct another engine.
        const Result<std::uint64_t> made = c.build();
        if (c.message.empty()) {
            ASSERT_TRUE(made.has_value()) << c.why << ": " << made.error().message();
            // One genome was given and 4 members are expected, so the missing three were filled
            // in.
            EXPECT_EQ(*made, 4u) << c.why;
        } else {
            ASSERT_FALSE(made.has_value()) << c.why;
            EXPECT_EQ(made.error().message(), c.message) << c.why;
        }
    }
}

TEST(GaCreate, InitialGenomesComeFirstAndRandomOnesAreTheFirstDraws) {
    // A full set of initial genomes draws nothing.
    auto full = permutation_settings(3);
    // The first two are equal on purpose: duplicates are accepted and keep their places.
    full.initial_genomes = {rotated(), rotated(), {7, 6, 5, 4, 3, 2, 1, 0}};
    const PermutationGa all_given = make(full);
    ASSERT_EQ(all_given.population().size(), 3u);
    EXPECT_EQ(all_given.population()[0].genome, rotated());
    EXPECT_EQ(all_given.population()[2].genome, (Permutation::Genome{7, 6, 5, 4, 3, 2, 1, 0}));
    // The stream still equals a freshly seeded one, so nothing was drawn. The 7 has to match the
    // seed in permutation_settings.
    EXPECT_TRUE(all_given.rng() == StreamRng::seed_from_u64(7));

    // Two given, three drawn from the seeded stream one after another.
    auto some = permutation_settings(5);
    some.initial_genomes = {rotated(), rotated()};
    const PermutationGa mixed = make(some);
    // The replay works only if creation draws the random members in index order, with nothing
    // drawn before or between them.
    StreamRng replay = StreamRng::seed_from_u64(7);
    // The length must equal that of the settings, or the replay would draw different genomes.
    const Permutation kind = *Permutation::create(8);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& member = mixed.population()[i];
        EXPECT_FALSE(member.fitness.has_value());
        EXPECT_EQ(member.age, 0u);
        // The conditional evaluates only the branch it takes, so the replay stream stays put for
        // members 0 and 1 and advances for 2, 3 and 4.
        EXPECT_EQ(member.genome, i < 2 ? rotated() : kind.random_genome(replay)) << i;
    }
    // Equal states after the last member show that creation makes no further draws.
    EXPECT_TRUE(mixed.rng() == replay);
    EXPECT_FALSE(mixed.evaluated());
    EXPECT_FALSE(mixed.ask_pending());
    // Without a fitness there is no best member, so callers have to expect a null pointer before
    // the first tell.
    EXPECT_EQ(mixed.best(), nullptr);
}

TEST(GaCreate, ADrawnSeedIsKeptAndRepeatsTheRun) {
    auto unseeded = permutation_settings(6);
    // With no seed set, the constructor picks one itself and reports it through seed().
    unseeded.seed.reset();
    const PermutationGa first = make(unseeded);
    auto reseeded = permutation_settings(6);
    reseeded.seed = first.seed();
    const PermutationGa second = make(reseeded);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(first.population()[i].genome, second.population()[i].genome);
    // Equal members alone would leave the future open. Equal streams mean that later draws agree
    // too, as long as the same fitness values are told.
    EXPECT_TRUE(first.rng() == second.rng());
    // Another draw of the operating system's randomness gives another seed.
    EXPECT_NE(make(unseeded).seed(), first.seed());
}

// Crossover gets the rate and mutation its complement. The two add up to 1, so they can't both be
// 0, which the constructor would refuse.
TEST(GaCreate, RatesBecomeSamplers) {
    using Form = op::RateSampler::Form;
    struct Case {
        double rate;
        Form form;
    };
    // One rate for each form listed. 0.3 and 0.45 fall on different sides of the choice between
    // Skip and Threshold, so moving that limit past either of them fails here.
    const Case cases[] = {{0.0, Form::None}, {1.0, Form::All}, {0.5, Form::Half}, {0.45, Form::Threshold},
                          {0.3, Form::Skip}};
    for (const Case& c : cases) {
        auto s = permutation_settings(4);
        s.crossover_rate = c.rate;
        s.mutation_rate = 1.0 - c.rate;
        const PermutationGa ga = make(s);
        EXPECT_EQ(ga.crossover_sampler().form(), c.form) << c.rate;
        EXPECT_EQ(ga.crossover_sampler(), op::RateSampler::create(c.rate)) << c.rate;
        // Repeats the subtraction used for the setting instead of writing 0.55 or 0.7, so both
        // sides carry the same rounding.
        EXPECT_EQ(ga.mutation_sampler(), op::RateSampler::create(1.0 - c.rate)) << c.rate;
        EXPECT_EQ(ga.crossover_rate(), c.rate);
    }
}

// children() is how many offspring a generation makes, survivors() how many parents are certain to
// outlive it and may therefore be memetic parents.
TEST(GaCreate, SchemeCountsAndRendering) {
    struct Case {
        Scheme scheme;
        std::uint64_t children, survivors;
        const char* debug;
    };
    // For 10 members: elitism 1 leaves 9 children and 1 survivor, while a steady state replacing 5
    // leaves 5 of each. With (mu+lambda) all 10 count as survivors, with (mu,lambda) none,
    // whatever lambda is.
    const Case cases[] = {
        {Scheme::generational(1), 9, 1, "Generational { elitism: 1 }"},
        {Scheme::steady_state(5), 5, 5, "SteadyState { replacements: 5 }"},
        {Scheme::mu_plus_lambda(20), 20, 10, "MuPlusLambda { lambda: 20 }"},
        {Scheme::mu_comma_lambda(20), 20, 0, "MuCommaLambda { lambda: 20 }"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scheme.children(10), c.children) << c.debug;
        EXPECT_EQ(c.scheme.survivors(10), c.survivors) << c.debug;
        // The constructor puts this text into its memetic message, so a change of format also
        // breaks the expected messages of the first test.
        EXPECT_EQ(c.scheme.debug(), c.debug);
    }
    // The list capacity caps lambda below 2^24: the children of (mu+lambda) share a
    // list with the parents.
    EXPECT_EQ(Scheme::mu_plus_lambda(91).check(10, 100).error().message(),
              "invalid setting `scheme`: lambda must be at most 90, got 91");
    // 10 parents and 90 children fill the capacity of 100 exactly, which is allowed.
    EXPECT_TRUE(Scheme::mu_plus_lambda(90).check(10, 100).has_value());
    // With 10 parents and a capacity of 5, the unsigned difference 5 - 10 would wrap to a huge
    // limit. The expected limit is 0, so even a single child is refused.
    EXPECT_EQ(Scheme::mu_plus_lambda(1).check(10, 5).error().message(),
              "invalid setting `scheme`: lambda must be at most 0, got 1");
    // Here the parents take no room in the list, so the whole capacity of 100 is open to the
    // children, not 90.
    EXPECT_EQ(Scheme::mu_comma_lambda(101).check(10, 100).error().message(),
              "invalid setting `scheme`: lambda must be at most 100, got 101");
}

}  // namespace
}  // namespace quorlane::algorithm::ga
