// The saved state of Bayesian optimisation over real and integer genes: a whole
// record's bytes written by hand, the refusals of its broken bytes, round trips that
// re-encode to the same bytes, resumes that refit the dropped model and propose the
// same points, and the refusal of hand-broken states.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "codec_testing.hpp"
#include "checkpoint/archive.hpp"
#include "payload_bytes.hpp"
#include "checkpoint/bo_codec.hpp"

namespace quorlane::checkpoint::bo_codec_test {
namespace {

namespace bo = algorithm::bo;

// Takes the gene type alone and fills in the optimiser. The qualified call is needed because this
// function hides the helper of the same name in the enclosing namespace.
template <class G>
std::optional<PayloadError> refusal(const Bytes& bytes) {
    return checkpoint::refusal<bo::Bo<G>>(bytes);
}

// Writes a bare state without building an optimiser from it, which is what lets the tests below
// encode states that break the rules.
template <class G>
Bytes state_bytes(const bo::BoState<G>& s) {
    PayloadWriter out;
    write_fields(out, s);
    return out.take();
}

// The record of a real genome with one gene in [0, 1] up to the design, written by
// hand: upper confidence bound with beta 2, squared exponential, fixed noise 0, log
// output, 3 raw samples, 2 acquisition starts, 1 fit start, batches of 1, liar-mean,
// minimize, seed 5, the design {0.5}.
const Bytes real_head = Bytes{1} + f64(0) + f64(1) + Bytes{1, 3} + f64(2) + Bytes{1, 1} + f64(0) +
                        Bytes{1, 3, 2, 1, 1, 1, 1, 1, 5, 1, 1} + f64(0.5);
// No evaluations, two constraints, no values, no objective hyperparameters, the first
// constraint's absent and the second's {0.25}; then the run's fields, and the unused
// tail: one reserved point {0.75} and the counts 7 and 128.
const Bytes real_tail = Bytes{0, 1, 2, 0, 0, 2, 0, 1, 1} + f64(0.25) + Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1} +
                        f64(0.75) + Bytes{7, 0x80, 1};

// Reads the handwritten record, checks the decoded fields, and requires the same bytes on writing
// back. The comparison with handwritten bytes pins the format itself; a round trip alone would
// still pass if reader and writer changed together.
TEST(BoCodec, ByteExamples) {
    const Bytes whole = real_head + real_tail;
    Decoded<bo::Bo<Real>> read = decoded<bo::Bo<Real>>(whole);
    ASSERT_TRUE(read) << static_cast<int>(read.error());
    const bo::BoState<Real> s = read->state();
    EXPECT_EQ(s.acquisition.kind, bo::Acquisition::Kind::UpperConfidenceBound);
    EXPECT_EQ(s.acquisition.parameter, 2.0);
    EXPECT_EQ(s.kernel, model::Kernel::SquaredExponential);
    EXPECT_EQ(s.noise, model::NoiseConfig::fixed(0.0));
    EXPECT_EQ(s.output, bo::OutputTransform::Log);
    EXPECT_EQ(s.fantasy, bo::Liar::Mean);
    EXPECT_TRUE(s.minimize);
    EXPECT_EQ(s.constraint_count, 2u);
    ASSERT_EQ(s.constraint_hyperparameters.size(), 2u);
    EXPECT_FALSE(s.constraint_hyperparameters[0]);
    EXPECT_EQ(s.constraint_hyperparameters[1], (std::vector<double>{0.25}));
    // The unused fields come back as they were read and are written back unchanged.
    EXPECT_EQ(s.reserved_points, (std::vector<std::vector<double>>{{0.75}}));
    EXPECT_EQ(s.reserved_count_1, 7u);
    EXPECT_EQ(s.reserved_count_2, 128u);
    EXPECT_EQ(encoded(*read), whole);

    // The settings' other forms: expected improvement is its index alone, learned
    // noise is 0 then its least variance, the believer is the single byte 0.
    bo::BoState<Real> other = s;
    other.acquisition = {.kind = bo::Acquisition::Kind::ExpectedImprovement};
    other.noise = model::NoiseConfig::learned(0.125);
    other.fantasy.reset();
    other.constraint_count.reset();
    other.constraint_hyperparameters.clear();
    const Bytes other_bytes = state_bytes(other);
    // The first 17 bytes are the gene count and two bounds of 8 bytes each. The 19 compared here
    // run from the initial point count to the objective: expected improvement drops the 8 bytes of
    // its parameter, and the believer has no second byte.
    EXPECT_EQ(Bytes(other_bytes.begin() + 17, other_bytes.begin() + 36),
              (Bytes{1, 0, 1, 0} + f64(0.125) + Bytes{1, 3, 2, 1, 1, 0, 1}));
    EXPECT_EQ(refusal<Real>(other_bytes), std::nullopt);

    // Offsets into the whole record: acquisition 18, kernel 27, noise 28, output 37,
    // fantasy 42 and 43, objective 44, the constraint count's tag 57, asked 75.
    struct Row {
        std::size_t at;
        std::uint8_t value;
        PayloadError kind;
    } rows[] = {
        {18, 4, PayloadError::RecordRejected},  {27, 2, PayloadError::RecordRejected},
        {28, 2, PayloadError::RecordRejected},  {37, 2, PayloadError::RecordRejected},
        {42, 2, PayloadError::RecordRejected},  {43, 3, PayloadError::RecordRejected},
        {44, 2, PayloadError::RecordRejected},  {57, 2, PayloadError::InvalidOptionTag},
        {75, 2, PayloadError::InvalidBool},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        // A fresh copy for each row, so that only one byte is wrong at a time.
        Bytes broken = whole;
        broken[row.at] = row.value;
        EXPECT_EQ(refusal<Real>(broken), row.kind);
    }
    // Without its last byte the record ends on 0x80, which announces another byte.
    EXPECT_EQ(refusal<Real>(Bytes(whole.begin(), whole.end() - 1)), PayloadError::EndOfPayload);
    // The last count as a varint of eleven bytes.
    EXPECT_EQ(refusal<Real>(Bytes(whole.begin(), whole.end() - 2) + Bytes(10, 0x80) + Bytes{1}),
              PayloadError::UnterminatedVarint);

    // Integer genes are zigzag varints: the bounds [-1, 3], the design {-1}.
    const Bytes integer = Bytes{1, 1, 6, 1, 0, 0, 0} + f64(0.001) + Bytes{0, 1, 1, 1, 1, 0, 1, 5, 1, 1, 1} +
                          Bytes(18, 0);
    Decoded<bo::Bo<Integer>> whole_integer = decoded<bo::Bo<Integer>>(integer);
    ASSERT_TRUE(whole_integer) << static_cast<int>(whole_integer.error());
    EXPECT_EQ(whole_integer->state().design, (std::vector<std::vector<std::int64_t>>{{-1}}));
    EXPECT_EQ(whole_integer->state().noise, model::NoiseConfig::learned(0.001));
    EXPECT_EQ(encoded(*whole_integer), integer);
}

// A sum of one parabola per gene, lowest halfway between 0.3 i and 0.25, so at 0.125 for gene 0
// and 0.275 for gene 1. It depends on nothing but x, so an original and a resumed run get equal
// values for equal points.
double bowl(std::span<const double> x) {
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - 0.3 * static_cast<double>(i)) * (x[i] - 0.25);
    return sum;
}

// Small settings that still reach the model after the 4 initial points. Maximising also switches
// from the believer to the liar with the maximum, so both forms of the fantasy are covered.
template <class G>
bo::Bo<G> make(const G& genome, bool constrained, bool maximize) {
    bo::BoSettings<G> s{.representation = genome};
    s.initial_points = 4;
    s.seed = 21;
    s.raw_samples = 40;
    s.acquisition_starts = 2;
    s.hyperparameter_starts = 2;
    s.batch = 2;
    s.minimize = !maximize;
    s.fantasy = maximize ? std::optional<bo::Liar>(bo::Liar::Max) : std::nullopt;
    bo::Bo<G> made = bo::Bo<G>::create(std::move(s)).value();
    // The number of constraints is announced before the first ask.
    EXPECT_TRUE(made.set_provides(Provides{.constraints = constrained ? 1u : 0u}));
    return made;
}

// One generation: ask, evaluate each genome, tell. Real and integer genes both become doubles
// first, so the two gene types share one objective.
template <class G>
void step(bo::Bo<G>& b, bool constrained) {
    const auto ask = b.ask();
    std::vector<Fitness> values;
    std::vector<double> rows;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        std::vector<double> x(ask.at(j).genome.begin(), ask.at(j).genome.end());
        // The constraint holds when gene 0 is at most 0.6. The row keeps the signed value while
        // the violation is cut at 0: gene 0 at 0.2 gives -0.4 and 0, at 0.9 it gives 0.3 for both.
        const double c = x[0] - 0.6;
        values.push_back(Fitness{bowl(x), constrained && c > 0 ? c : 0.0});
        rows.push_back(c);
    }
    // Without constraints no rows are passed at all and the count is 0, in line with what make
    // announced.
    ASSERT_TRUE(b.tell_with(values, constrained ? std::optional<std::span<const double>>(rows) : std::nullopt,
                            constrained ? 1 : 0));
}

// Saves at different moments of a run, decodes, and lets both optimisers go on side by side. The
// final comparison covers their whole saved states, so a difference in the proposed points or in
// the stored hyperparameters shows up.
template <class G>
void round_trips_and_resumes(const G& genome) {
    for (bool constrained : {false, true}) {
        // 0 saves before any evaluation, 1 after the design of 4 points, and 3 after two batches
        // that followed it.
        for (int before : {0, 1, 3}) {
            for (bool ask_out : {false, true}) {
                SCOPED_TRACE(::testing::Message() << constrained << " " << before << " " << ask_out);
                bo::Bo<G> b = make(genome, constrained, before == 3);
                for (int g = 0; g < before; ++g) step(b, constrained);
                // Leaves a batch handed out but not answered, so the saved state includes one.
                if (ask_out) (void)b.ask();
                const Bytes bytes = encoded(b);
                Decoded<bo::Bo<G>> back = decoded<bo::Bo<G>>(bytes);
                ASSERT_TRUE(back) << static_cast<int>(back.error());
                EXPECT_EQ(encoded(*back), bytes);
                // The fitted model is not part of the record, so the decoded optimiser starts
                // without one and has to fit it again.
                EXPECT_FALSE(back->surrogate());
                bo::Bo<G> resumed = std::move(*back);
                for (int g = 0; g < 2; ++g) {
                    // Both sides go through the same calls, including the ask that step makes when
                    // a batch is already out.
                    step(b, constrained);
                    step(resumed, constrained);
                }
                EXPECT_EQ(encoded(resumed), encoded(b));
            }
        }
    }
}

TEST(BoCodec, RoundTripsAndResumesOnRealGenes) {
    // The middle gene is fixed at 0.5. A gene without a range is allowed as long as another one
    // varies.
    round_trips_and_resumes(Real::create(std::vector<Bound>{{-1, 1}, {0.5, 0.5}, {0, 2}}).value());
}

TEST(BoCodec, RoundTripsAndResumesOnIntegerGenes) {
    // Only 8 * 6 = 48 different genomes exist, few compared with the 40 raw samples.
    round_trips_and_resumes(Integer::create(std::vector<IntegerBound>{{-3, 4}, {0, 5}}).value());
}

// Starts from a state that is accepted and breaks one rule per row, so a refusal can be put down
// to that rule.
TEST(BoCodec, RefusesInconsistentStates) {
    bo::Bo<Real> base = make(Real::create(std::vector<Bound>{{-1, 1}, {0, 2}}).value(), true, false);
    // The first step answers the whole design of 4 and the second a batch of 2, which makes the 6
    // evaluations asserted below. The open ask after them supplies the 2 candidates that some rows
    // damage.
    for (int g = 0; g < 2; ++g) step(base, true);
    (void)base.ask();
    const bo::BoState<Real> sound = base.state();
    // If the untouched state were refused, the rows below would prove nothing.
    ASSERT_EQ(refusal<Real>(state_bytes(sound)), std::nullopt);
    ASSERT_EQ(sound.evaluated.size(), 6u);
    // One above the limit of 2^24. It has to be a constant, because the lambdas use it without
    // capturing it.
    constexpr std::uint64_t past = (std::uint64_t{1} << 24) + 1;
    // Several rows sit just past a limit: 41 starts for 40 raw samples, and position 2 where the
    // candidates are 0 and 1. The huge constraint count times 6 points is about 2^65, so comparing
    // it with the number of stored values must not rely on a product that wraps.
    struct Row {
        const char* name;
        void (*breaks)(bo::BoState<Real>&);
    } rows[] = {
        {"a constraint value missing", [](bo::BoState<Real>& s) { s.constraint_values.pop_back(); }},
        {"a constraint value too many", [](bo::BoState<Real>& s) { s.constraint_values.push_back(0); }},
        {"values without a count",
         [](bo::BoState<Real>& s) {
             // The hyperparameter entries go as well, which leaves the stored constraint values as
             // the only thing without a count.
             s.constraint_count.reset();
             s.constraint_hyperparameters.clear();
         }},
        {"a hyperparameter entry missing", [](bo::BoState<Real>& s) { s.constraint_hyperparameters.clear(); }},
        {"a hyperparameter entry too many", [](bo::BoState<Real>& s) { s.constraint_hyperparameters.emplace_back(); }},
        {"count times points past 2^64",
         [](bo::BoState<Real>& s) { s.constraint_count = std::numeric_limits<std::uint64_t>::max() / 3; }},
        {"a position past the candidates", [](bo::BoState<Real>& s) { s.asked_indices.push_back(2); }},
        {"a design genome short", [](bo::BoState<Real>& s) { s.design[1].pop_back(); }},
        {"a design point missing", [](bo::BoState<Real>& s) { s.design.pop_back(); }},
        {"an evaluated genome long", [](bo::BoState<Real>& s) { s.evaluated[3].genome.push_back(0); }},
        {"a candidate genome short", [](bo::BoState<Real>& s) { s.candidates[0].genome.pop_back(); }},
        {"best genome short", [](bo::BoState<Real>& s) { s.best->genome.pop_back(); }},
        {"a pending point short", [](bo::BoState<Real>& s) { s.pending_points.push_back({0.5}); }},
        {"no gene varies",
         [](bo::BoState<Real>& s) { s.representation = Real::create(std::vector<Bound>{{1, 1}, {0, 0}}).value(); }},
        {"initial points 0", [](bo::BoState<Real>& s) { s.initial_points = 0; }},
        {"raw samples 0", [](bo::BoState<Real>& s) { s.raw_samples = 0; }},
        {"raw samples past 2^24", [](bo::BoState<Real>& s) { s.raw_samples = past; }},
        {"acquisition starts past the raw samples", [](bo::BoState<Real>& s) { s.acquisition_starts = 41; }},
        {"acquisition starts 0", [](bo::BoState<Real>& s) { s.acquisition_starts = 0; }},
        {"fit starts 0", [](bo::BoState<Real>& s) { s.hyperparameter_starts = 0; }},
        {"batch 0", [](bo::BoState<Real>& s) { s.batch = 0; }},
        {"batch past 2^24", [](bo::BoState<Real>& s) { s.batch = past; }},
        {"xi below 0",
         [](bo::BoState<Real>& s) {
             s.acquisition = {.kind = bo::Acquisition::Kind::ProbabilityOfImprovement, .parameter = -1};
         }},
        {"learned noise 0", [](bo::BoState<Real>& s) { s.noise = model::NoiseConfig::learned(0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bo::BoState<Real> broken = sound;
        row.breaks(broken);
        // The bytes come from the regular writer and can be read field by field, so it is the
        // checks on the state that must refuse them.
        EXPECT_EQ(refusal<Real>(state_bytes(broken)), PayloadError::RecordRejected);
    }
    // An integer gene outside its bounds.
    bo::Bo<Integer> integer = make(Integer::create(std::vector<IntegerBound>{{-3, 4}, {0, 5}}).value(), false, false);
    step(integer, false);
    bo::BoState<Integer> s = integer.state();
    ASSERT_EQ(refusal<Integer>(state_bytes(s)), std::nullopt);
    // Gene 1 has the bounds 0 to 5, so 6 is the first value above them. The genome keeps its
    // length and only the range check can catch it.
    s.evaluated[0].genome[1] = 6;
    EXPECT_EQ(refusal<Integer>(state_bytes(s)), PayloadError::RecordRejected);
}

}  // namespace
}  // namespace quorlane::checkpoint::bo_codec_test
