// The saved states of L-BFGS-B, the first-order methods, Nelder-Mead, local search, MMA
// and the staged runs over the gradient methods: the bytes of the records that matter, round trips that
// re-encode to the same bytes, the refusal of hand-broken states, and a state saved
// inside a line search (and with an ask out) that goes on as the saved one.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "codec_testing.hpp"
#include "checkpoint/archive.hpp"
#include "payload_bytes.hpp"
#include "checkpoint/continuation_codec.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "checkpoint/gradient_records.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "checkpoint/mma_codec.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint::local_methods_codec_test {
namespace {

namespace lb = algorithm::lbfgsb;
using Vec = std::vector<double>;

// A double of 0.0 is eight zero bytes, so zeros(8 · k) stands for k encoded doubles of 0.0. The
// byte examples use it for zero-filled vectors, as zeros(24) for three genes.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// Gives the error with which decoding refuses the bytes, or nullopt when they are accepted. The
// short name is bound to L-BFGS-B; the other methods need names of their own, because all these
// helpers take the same parameter and could not be overloads.
std::optional<PayloadError> refusal(const Bytes& bytes) { return checkpoint::refusal<lb::Lbfgsb>(bytes); }

// A curved valley with a fixed middle gene; plain arithmetic only.
double valley(std::span<const double> x) {
    // The bounds hold gene 1 at 0.25, so its term is the constant 0.125. The least value is that
    // 0.125, at x0 = 1 and x2 = 1, which lies strictly inside the bounds set in `make`.
    const double a = x[2] - x[0] * x[0], b = 1 - x[0];
    return 10 * a * a + b * b + 0.5 * x[1];
}

// Three genes, of which the middle one has equal bounds and is therefore fixed: n is 3 and the
// free genes are 0 and 2. The tests lean on this shape for byte offsets, list lengths and stencil
// genes. Seed and settings are constants, so two calls with the same arguments describe the same
// run.
lb::Lbfgsb make(Gradients gradients, std::uint64_t memory = 3) {
    lb::LbfgsbSettings s{.real = Real::create(std::vector<Bound>{{-2, 2}, {0.25, 0.25}, {-1.5, 3}}).value()};
    s.seed = 7;
    s.gradients = gradients;
    s.memory = memory;
    s.restarts = 2;
    return lb::Lbfgsb::create(std::move(s)).value();
}

// One full generation: ask, evaluate each point, tell. The values must stand in the order of the
// asked points, one for each. The test macro returns from this helper alone, so after a failed
// tell the calling test still runs on, marked as failed.
void ask_tell(lb::Lbfgsb& m) {
    const auto ask = m.ask();
    std::vector<Fitness> values;
    // The second member is 0 because nothing is violated here; `mma_step` puts the excess of its
    // constraint in the same place.
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{valley(ask.at(j).genome), 0});
    ASSERT_TRUE(m.tell(values));
}

// Steps until `done` holds of the state (at most 300 steps).
void step_until(lb::Lbfgsb& m, const std::function<bool(const lb::LbfgsbState&)>& done) {
    // The predicate is checked before each step, so a state that already satisfies it takes no
    // step at all; the "fresh" row of the round trips depends on that. The check after the loop
    // tells a met condition from a run that hit the cap of 300.
    for (int i = 0; i < 300 && !done(m.state()); ++i) ask_tell(m);
    ASSERT_TRUE(done(m.state()));
}

// The optional is tested before it is dereferenced. A state that passes holds a line search, so
// the tests that step until this predicate may use `*line_search` without a check of their own.
bool inside_line_search(const lb::LbfgsbState& s) { return s.line_search && s.line_search->trials >= 1 && s.iterations >= 1; }

// Literal bytes are pinned here because a round trip cannot notice a change of format made in the
// writer and the reader together. A saved state from before such a change would no longer load,
// and these expectations are what shows it.
TEST(LbfgsbCodec, ByteExamples) {
    PayloadWriter gradients;
    // Each choice is written as its index, then its step as an option if it has one. Forward
    // without a step gives 2, 0; central with 0.5 gives 3, 1 and eight bytes; supplied gradients
    // carry no step and give the single byte 1.
    put_gradients(gradients, Gradients::Forward{});
    put_gradients(gradients, Gradients::Central{0.5});
    put_gradients(gradients, Gradients::Supplied{});
    EXPECT_EQ(gradients.bytes(), (Bytes{2, 0, 3, 1} + f64(0.5) + Bytes{1}));

    PayloadWriter restarts;
    put_restarts(restarts, std::nullopt);
    // Integers are written seven bits at a time, low group first, with the top bit set while more
    // follow. 300 is 2 · 128 + 44, so the bytes are 44 + 128 = 0xAC and then 2. The leading 1
    // marks the option as present.
    put_restarts(restarts, 300);
    EXPECT_EQ(restarts.bytes(), (Bytes{0, 1, 0xAC, 0x02}));

    // A new memory of one pair of two genes: zero-filled lists at full size.
    PayloadWriter memory;
    // With n = 2 and m = 1 the record starts 2, 1. Two lists of m · n = 2 doubles follow, then two
    // zero integers, three lists of one double and a final 1.0. Each list has its length in front,
    // so even an unused memory is written at full size.
    write_fields(memory, lb::LbfgsbModel(2, 1).record());
    EXPECT_EQ(memory.bytes(), (Bytes{2, 1, 2} + zeros(16) + Bytes{2} + zeros(16) + Bytes{0, 0} + Bytes{1} + zeros(8) +
                               Bytes{1} + zeros(8) + Bytes{1} + zeros(8) + f64(1.0)));

    // A line search under way that never met a non-finite value ends in three 0
    // bytes; one that converged at 0.5 ends in 1, 1 and the 8 bytes of 0.5.
    lb::LineSearchState search;
    PayloadWriter open;
    put_line_search(open, search);
    // Stepping three back from end() is defined only if there are three bytes, so the length is
    // settled first.
    ASSERT_GE(open.bytes().size(), 3u);
    EXPECT_EQ(Bytes(open.bytes().end() - 3, open.bytes().end()), (Bytes{0, 0, 0}));
    // The outcome is the last field. Its absence was one 0 byte; now it is the tag 1, the kind 1
    // and the double, 10 bytes, and the two zeros in front of it stay as they were. That makes the
    // 12 bytes compared below.
    search.outcome = lb::LineSearchOutcome{lb::LineSearchOutcome::Kind::Converged, 0.5};
    PayloadWriter done;
    put_line_search(done, search);
    EXPECT_EQ(Bytes(done.bytes().end() - 12, done.bytes().end()), (Bytes{0, 0, 1, 1} + f64(0.5)));
    // A stopped search also writes why it ended, after the step: tag 1, kind 2, eight bytes of
    // 0.25 and reason 5, so 11 bytes in all.
    search.outcome = lb::LineSearchOutcome{lb::LineSearchOutcome::Kind::Stopped, 0.25, lb::LineSearchEnd::NonFinite};
    PayloadWriter stopped;
    put_line_search(stopped, search);
    EXPECT_EQ(Bytes(stopped.bytes().end() - 11, stopped.bytes().end()), (Bytes{1, 2} + f64(0.25) + Bytes{5}));

    // Supplied gradients write 0 for the stencil; forward differences 1, then it.
    lb::Lbfgsb supplied = make(Gradients::Supplied{});
    // With `Supplied` the derivatives come from the caller, who has to announce them to the
    // method. No points are then needed for differences, which is why the state holds no stencil.
    ASSERT_TRUE(supplied.set_provides({.gradient = true}));
    lb::LbfgsbState s = supplied.state();
    EXPECT_FALSE(s.stencil.has_value());
    const lb::Lbfgsb forward = make(Gradients::Forward{});
    ASSERT_TRUE(forward.state().stencil.has_value());
    PayloadWriter stencil;
    put_stencil_option(stencil, forward.state().stencil);
    // The first byte is the option's tag; the stencil itself starts at the second.
    EXPECT_EQ(stencil.bytes()[0], 1);
    EXPECT_EQ(stencil.bytes()[1], 0);  // not central

    // A state between line searches writes 0 for the line search: the field sits
    // right after the cauchy point, which a fresh state holds as three zeros.
    EXPECT_FALSE(forward.state().line_search.has_value());
    const Bytes fresh = encoded(forward);
    // A pattern of 26 bytes: the length 3, three doubles of 0 and the tag of an absent line
    // search.
    const Bytes cauchy_then_none = Bytes{3} + zeros(24) + Bytes{0};
    EXPECT_NE(std::search(fresh.begin(), fresh.end(), cauchy_then_none.begin(), cauchy_then_none.end()), fresh.end());

    // The refusals by kind: a `fixed` element of 2, a variant index out of range.
    // `fixed` starts after the bounds (1 + 3·16 bytes), `lower` and `upper` (1 + 3·8 each).
    Bytes broken = fresh;
    // The sum is 99, the place of the length byte of `fixed`; its three flags are at 100 to 102.
    // The assertion below reads that length, so if a field in front changes size the test stops
    // there and does not go on to damage some other field.
    const std::size_t fixed_at = 1 + 48 + 25 + 25;
    ASSERT_EQ(broken[fixed_at], 3);
    broken[fixed_at + 1] = 2;
    EXPECT_EQ(refusal(broken), PayloadError::InvalidBool);
    broken = fresh;
    // Just past the length and the three flags. Supplied, forward and central have the indices 1,
    // 2 and 3, so 4 is the first one without a meaning. A bad index is refused as RecordRejected,
    // while a bad flag or option tag has an error of its own.
    broken[fixed_at + 4] = 4;  // the configured gradients: index 4
    EXPECT_EQ(refusal(broken), PayloadError::RecordRejected);
    broken = fresh;
    // The configured gradients take two bytes, index 2 and tag 0, at offsets 4 and 5 from
    // `fixed_at`. The resolved ones repeat the pair at 6 and 7, so offset 7 is their option tag.
    broken[fixed_at + 7] = 2;  // the resolved gradients' step option tag
    EXPECT_EQ(refusal(broken), PayloadError::InvalidOptionTag);
    // With one byte cut off, the last field runs out of input. The decoder has to report that and
    // not fill in a default.
    EXPECT_EQ(refusal(Bytes(fresh.begin(), fresh.end() - 1)), PayloadError::EndOfPayload);
}

// Comparing the second encoding with the first covers each field that is written, without an
// equality operator on the state.
TEST(LbfgsbCodec, RoundTripsReencodeToTheSameBytes) {
    // `when` picks the moment of saving. For the central row a count of 3 equals the default
    // memory of `make`, so the memory is full; a head other than 0 means that the oldest pair no
    // longer sits in slot 0, and the order of the pairs must survive the trip.
    struct Row {
        const char* name;
        Gradients gradients;
        std::function<bool(const lb::LbfgsbState&)> when;
    } rows[] = {
        {"fresh", Gradients::Forward{}, [](const lb::LbfgsbState&) { return true; }},
        {"forward, inside a line search", Gradients::Forward{}, inside_line_search},
        {"central, full memory turned round",
         Gradients::Central{1e-4}, [](const lb::LbfgsbState& s) { return s.model.count == 3 && s.model.head != 0; }},
        {"converged, restarted", Gradients::Forward{}, [](const lb::LbfgsbState& s) { return s.restart_count >= 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lb::Lbfgsb m = make(row.gradients);
        step_until(m, row.when);
        const Bytes bytes = encoded(m);
        Decoded<lb::Lbfgsb> back = decoded<lb::Lbfgsb>(bytes);
        // The error is printed as a number, to be looked up in PayloadError.
        ASSERT_TRUE(back) << static_cast<int>(back.error());
        EXPECT_EQ(encoded(*back), bytes);
    }
}

// Saved inside a line search, once between generations and once with an ask out:
// the resumed method asks for the same points and goes on as the saved one.
TEST(LbfgsbCodec, ResumesInsideALineSearch) {
    for (bool ask_out : {false, true}) {
        for (Gradients gradients : {Gradients(Gradients::Forward{}), Gradients(Gradients::Central{})}) {
            SCOPED_TRACE(ask_out);
            lb::Lbfgsb m = make(gradients, 2);
            step_until(m, inside_line_search);
            // The points are dropped on purpose. The call itself moves the state to "asked", and
            // that open ask is what gets saved.
            if (ask_out) (void)m.ask();
            Decoded<lb::Lbfgsb> back = decoded<lb::Lbfgsb>(encoded(m));
            ASSERT_TRUE(back);
            lb::Lbfgsb resumed = std::move(*back);
            for (int g = 0; g < 40; ++g) {
                // Asking twice without a tell must give the same points: `ask_tell` below asks
                // again, and its values are matched to that second ask. Comparing the points in
                // each generation also shows the first one in which the two runs part.
                const auto a = m.ask();
                const auto b = resumed.ask();
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t j = 0; j < a.size(); ++j) ASSERT_EQ(a.at(j).genome, b.at(j).genome);
                ask_tell(m);
                ask_tell(resumed);
            }
            // The points could agree while counters or memory differ, so the whole states are
            // compared at the end.
            EXPECT_EQ(encoded(resumed), encoded(m));
        }
    }
}

// Each cross-field inconsistency, written into an otherwise sound state, is refused.
TEST(LbfgsbCodec, RefusesInconsistentStates) {
    lb::Lbfgsb base = make(Gradients::Forward{});
    // The rows below reach through `line_search`, `best` and `stencil`, so the base state must
    // hold all three. Stopping inside a line search, after at least one iteration, provides them.
    step_until(base, inside_line_search);
    const lb::LbfgsbState sound = base.state();
    {
        PayloadWriter out;
        // The unbroken state has to be accepted first. Otherwise each row could pass because of
        // something already wrong in the base, and prove nothing about its own change.
        write_fields(out, sound);
        ASSERT_EQ(refusal(out.take()), std::nullopt);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Lambdas without captures convert to plain function pointers, so a row is a name and a
    // function. Many rows set a value that is valid alone and wrong beside another field: a lower
    // bound of -3 where the bounds say -2, gene 1 marked free although its bounds are equal, or a
    // forward stencil under central differences.
    struct Row {
        const char* name;
        void (*breaks)(lb::LbfgsbState&);
    } rows[] = {
        {"head at m", [](lb::LbfgsbState& s) { s.model.head = s.model.memory; }},
        {"count past m", [](lb::LbfgsbState& s) { s.model.count = s.model.memory + 1; }},
        {"m·n past 2^64",
         [](lb::LbfgsbState& s) {
             // With n = 3 the product is 2^64 + 2^63, which wraps to 2^63 in 64 bits, so the size
             // check must not trust a plain multiplication. Head and count are set to 0 to stay
             // within their own ranges and leave the size as the thing refused.
             s.model.memory = std::uint64_t{1} << 63;
             s.model.head = 0;
             s.model.count = 0;
         }},
        {"m of 0", [](lb::LbfgsbState& s) { s.model.memory = 0; }},
        {"steps not m·n", [](lb::LbfgsbState& s) { s.model.steps.pop_back(); }},
        {"products not m·m", [](lb::LbfgsbState& s) { s.model.step_products.push_back(0); }},
        {"model of another dimension", [](lb::LbfgsbState& s) { s.model.dimension = 2; }},
        {"gradient of n − 1", [](lb::LbfgsbState& s) { s.gradient.pop_back(); }},
        {"direction of n + 1", [](lb::LbfgsbState& s) { s.direction.push_back(0); }},
        {"trial point empty", [](lb::LbfgsbState& s) { s.best_trial_point.clear(); }},
        {"current genome short", [](lb::LbfgsbState& s) { s.current.genome.pop_back(); }},
        {"best genome long", [](lb::LbfgsbState& s) { s.best->genome.push_back(0); }},
        {"lower not the bounds", [](lb::LbfgsbState& s) { s.lower[0] = -3; }},
        {"fixed not the bounds", [](lb::LbfgsbState& s) { s.fixed[1] = 0; }},
        {"upper short", [](lb::LbfgsbState& s) { s.upper.pop_back(); }},
        {"no stencil with forward differences", [](lb::LbfgsbState& s) { s.stencil.reset(); }},
        {"a stencil with supplied gradients", [](lb::LbfgsbState& s) { s.resolved_gradients = Gradients::Supplied{}; }},
        {"a forward stencil for central differences",
         [](lb::LbfgsbState& s) { s.resolved_gradients = Gradients::Central{}; }},
        {"stencil missing a gene", [](lb::LbfgsbState& s) { s.stencil->genes.pop_back(); }},
        {"stencil over a fixed gene", [](lb::LbfgsbState& s) { s.stencil->genes[1] = 1; }},
        {"stencil gene out of range", [](lb::LbfgsbState& s) { s.stencil->genes[1] = 99; }},
        {"stencil coordinates short", [](lb::LbfgsbState& s) { s.stencil->coordinates.pop_back(); }},
        {"stencil offsets long", [](lb::LbfgsbState& s) { s.stencil->offsets.push_back({1, 1}); }},
        {"stencil center short", [](lb::LbfgsbState& s) { s.stencil->center.pop_back(); }},
        {"resolved gradients auto", [](lb::LbfgsbState& s) { s.resolved_gradients = Gradients::Auto{}; }},
        {"a step of 0", [](lb::LbfgsbState& s) { s.gradients = Gradients::Forward{0.0}; }},
        {"restarts 0", [](lb::LbfgsbState& s) { s.restarts = 0; }},
        {"no line search trials", [](lb::LbfgsbState& s) { s.max_line_search = 0; }},
        {"negative tolerance", [](lb::LbfgsbState& s) { s.function_tolerance = -1; }},
        {"line search reason 6",
         [](lb::LbfgsbState& s) {
             // An enum class has a fixed underlying type, so the cast is well defined, and the
             // writer puts out an index that no reason has. `NonFinite` is written as 5; 6 must be
             // refused on reading.
             s.line_search->outcome =
                 lb::LineSearchOutcome{lb::LineSearchOutcome::Kind::Stopped, 0.5, static_cast<lb::LineSearchEnd>(6)};
         }},
        {"line search outcome 3",
         [](lb::LbfgsbState& s) {
             // Kinds 1 and 2 are the converged and the stopped outcome, as the byte examples show;
             // 3 lies past them.
             s.line_search->outcome = lb::LineSearchOutcome{static_cast<lb::LineSearchOutcome::Kind>(3), 0.5};
         }},
        {"search state 3", [](lb::LbfgsbState& s) { s.phase = static_cast<lb::LbfgsbPhase>(3); }},
        {"converged 4", [](lb::LbfgsbState& s) { s.converged = static_cast<lb::LbfgsbStop>(4); }},
    };
    (void)nan;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from its own copy, so damage does not pile up from row to row.
        lb::LbfgsbState broken = sound;
        row.breaks(broken);
        PayloadWriter out;
        write_fields(out, broken);
        EXPECT_EQ(refusal(out.take()), PayloadError::RecordRejected);
    }
    // The line search's origin is step 0.
    PayloadWriter out;
    // This break is made in the bytes and not in the struct. The line search is encoded alone and
    // then looked up in the whole payload, which finds its place without adding up all the fields
    // in front of it.
    write_fields(out, sound);
    Bytes bytes = out.take();
    PayloadWriter search;
    put_line_search(search, *sound.line_search);
    const auto at = std::search(bytes.begin(), bytes.end(), search.bytes().begin(), search.bytes().end());
    ASSERT_NE(at, bytes.end());
    // Five settings of 8 bytes, the trial limit (20: one byte), then the origin's step.
    ASSERT_EQ(*(at + 40), 20);
    *(at + 41 + 7) = 0x3f;  // 0 becomes a tiny positive step
    // Doubles are little-endian, so the last of the eight bytes holds the sign and the top of the
    // exponent. With 0x3f there and zeros elsewhere the value is 2^-15, about 0.00003: a perfectly
    // valid double, refused because the origin has to be at step 0.
    EXPECT_EQ(refusal(bytes), PayloadError::RecordRejected);
}

// The first-order methods.

namespace fo = algorithm::first_order;

std::optional<PayloadError> first_order_refusal(const Bytes& bytes) { return checkpoint::refusal<fo::FirstOrder>(bytes); }

// The same bounds as `make`, so gene 1 is fixed here too. All kinds get the same settings, but the
// record holds those its rule uses: the gradient rule writes the learning rate alone, and Adam
// writes four doubles among which the weight decay does not appear.
fo::FirstOrder make_first_order(fo::FirstOrderStep::Kind kind, Gradients gradients) {
    fo::FirstOrderSettings s{.real = Real::create(std::vector<Bound>{{-2, 2}, {0.25, 0.25}, {-1.5, 3}}).value()};
    s.seed = 9;
    s.gradients = gradients;
    s.step = {.kind = kind, .learning_rate = 0.01, .momentum = 0.5, .weight_decay = 0.01};
    s.restarts = 1;
    s.step_tolerance = 1e-6;
    return fo::FirstOrder::create(std::move(s)).value();
}

// An invalid region past x0 > 1.6, so that steps are pulled back too.
void first_order_step(fo::FirstOrder& m) {
    const auto ask = m.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& x = ask.at(j).genome;
        // Gene 0 may go up to 2, so the strip above 1.6 can be reached, while the lowest point of
        // the valley at x0 = 1 stays outside it.
        values.push_back(x[0] > 1.6 ? Fitness::invalid() : Fitness{valley(x), 0});
    }
    ASSERT_TRUE(m.tell(values));
}

// Encodes a bare state without a method around it. That lets a test write states which it has
// edited by hand and no method object holds.
Bytes first_order_bytes(const fo::FirstOrderState& s) {
    PayloadWriter out;
    write_fields(out, s);
    return out.take();
}

// The round trip test walks this list, so a new rule is covered once it is added here.
constexpr fo::FirstOrderStep::Kind kinds[] = {fo::FirstOrderStep::Kind::Gradient, fo::FirstOrderStep::Kind::Momentum,
                                              fo::FirstOrderStep::Kind::Nesterov, fo::FirstOrderStep::Kind::Adam,
                                              fo::FirstOrderStep::Kind::Adamw};

TEST(FirstOrderCodec, ByteExamples) {
    fo::FirstOrder m = make_first_order(fo::FirstOrderStep::Kind::Adam, Gradients::Forward{});
    fo::FirstOrderState s = m.state();
    // The bounds (1 + 3·16 bytes), then the rule: index 3, four settings.
    const Bytes fresh = first_order_bytes(s);
    // One length byte and three pairs of doubles: 1 + 48. The rule takes 33 bytes from there, its
    // index and four doubles; the last three, 0.9, 0.999 and 1e-8, are defaults that
    // `make_first_order` leaves alone.
    const std::size_t rule = 49;
    EXPECT_EQ(Bytes(fresh.begin() + rule, fresh.begin() + rule + 33),
              Bytes{3} + f64(0.01) + f64(0.9) + f64(0.999) + f64(1e-8));
    // Then the multiplier 1.0, forward differences without a step twice, and a stencil.
    EXPECT_EQ(Bytes(fresh.begin() + rule + 33, fresh.begin() + rule + 46), (f64(1.0) + Bytes{2, 0, 2, 0, 1}));
    // "converged" absent is the one byte 0, "step" the bytes 1, 1: the lengths differ by one.
    s.converged = fo::FirstOrderStop::Step;
    const Bytes stepped = first_order_bytes(s);
    EXPECT_EQ(stepped.size(), fresh.size() + 1);
    const Bytes converged_step = Bytes{1, 1} + Bytes{0, 0};  // then restart_count and iterations 0
    EXPECT_NE(std::search(stepped.begin(), stepped.end(), converged_step.begin(), converged_step.end()), stepped.end());
    // A rule index of 5, before any later field is read.
    Bytes broken = fresh;
    // Index 3 is Adam and the list of rules has five entries; 5 is refused at once, since without
    // a known rule the reader cannot tell how many settings follow.
    broken[rule] = 5;
    EXPECT_EQ(first_order_refusal(broken), PayloadError::RecordRejected);
    // The stencil's `central` bool.
    broken = fresh;
    // From the rule's start, 33 bytes of rule, 8 of multiplier, two pairs for the gradients and
    // the stencil's tag make 46. This is therefore the first byte inside the stencil.
    broken[rule + 46] = 2;
    EXPECT_EQ(first_order_refusal(broken), PayloadError::InvalidBool);
    // Supplied gradients write 0 for the stencil.
    fo::FirstOrder supplied = make_first_order(fo::FirstOrderStep::Kind::Gradient, Gradients::Supplied{});
    const Bytes none = first_order_bytes(supplied.state());
    // Twenty bytes: rule 0, the learning rate, the multiplier 1.0, index 1 for the configured and
    // again for the resolved gradients, and 0 for no stencil. The rule is 24 bytes shorter than
    // Adam's, so the offsets used above do not carry over.
    EXPECT_EQ(Bytes(none.begin() + 49, none.begin() + 49 + 20), (Bytes{0} + f64(0.01) + f64(1.0) + Bytes{1, 1, 0}));
    EXPECT_EQ(first_order_refusal(Bytes(fresh.begin(), fresh.end() - 1)), PayloadError::EndOfPayload);
}

// Every step rule with forward and central differences, saved between generations and
// with an ask out: round trips give the same bytes, and the resumed method goes on as
// the saved one through restarts and pulled-back steps.
TEST(FirstOrderCodec, RoundTripsAndResumes) {
    for (fo::FirstOrderStep::Kind kind : kinds) {
        for (Gradients gradients : {Gradients(Gradients::Forward{}), Gradients(Gradients::Central{1e-5})}) {
            for (bool ask_out : {false, true}) {
                SCOPED_TRACE(static_cast<int>(kind));
                fo::FirstOrder m = make_first_order(kind, gradients);
                for (int g = 0; g < 7; ++g) first_order_step(m);
                if (ask_out) (void)m.ask();
                const Bytes bytes = encoded(m);
                Decoded<fo::FirstOrder> back = decoded<fo::FirstOrder>(bytes);
                ASSERT_TRUE(back) << static_cast<int>(back.error());
                EXPECT_EQ(encoded(*back), bytes);
                fo::FirstOrder resumed = std::move(*back);
                // Each run evaluates its own asks and hands its own values back, so nothing passes
                // from the original to the resumed one that could hide a lost field.
                for (int g = 0; g < 60; ++g) {
                    first_order_step(m);
                    first_order_step(resumed);
                }
                EXPECT_EQ(encoded(resumed), encoded(m));
            }
        }
    }
}

TEST(FirstOrderCodec, RefusesInconsistentStates) {
    // Adamw keeps both moment lists and central differences need a stencil, so this base has
    // something in the lists that the rows shorten. The ask made after the five steps leaves
    // points and positions in the state, and rows index as far as `points[2]` and `indices[1]`.
    fo::FirstOrder base = make_first_order(fo::FirstOrderStep::Kind::Adamw, Gradients::Central{});
    for (int g = 0; g < 5; ++g) first_order_step(base);
    (void)base.ask();
    const fo::FirstOrderState sound = base.state();
    ASSERT_EQ(first_order_refusal(first_order_bytes(sound)), std::nullopt);
    // Two rows alter a choice and leave its data behind: the gradient rule with Adamw's moments
    // still filled, and forward differences with a central stencil. The bytes read without
    // trouble, and the refusal must come from comparing the fields.
    struct Row {
        const char* name;
        void (*breaks)(fo::FirstOrderState&);
    } rows[] = {
        {"learning rate 0", [](fo::FirstOrderState& s) { s.step.learning_rate = 0; }},
        {"beta1 of 1", [](fo::FirstOrderState& s) { s.step.beta1 = 1; }},
        {"multiplier 0", [](fo::FirstOrderState& s) { s.multiplier = 0; }},
        {"restarts 0", [](fo::FirstOrderState& s) { s.restarts = 0; }},
        {"tolerance NaN", [](fo::FirstOrderState& s) { s.step_tolerance = std::nan(""); }},
        {"point short", [](fo::FirstOrderState& s) { s.point.pop_back(); }},
        {"gradient long", [](fo::FirstOrderState& s) { s.gradient.push_back(0); }},
        {"velocity empty", [](fo::FirstOrderState& s) { s.velocity.clear(); }},
        {"second moment short", [](fo::FirstOrderState& s) { s.second_moment.pop_back(); }},
        {"moments of another rule", [](fo::FirstOrderState& s) { s.step.kind = fo::FirstOrderStep::Kind::Gradient; }},
        {"no accepted point", [](fo::FirstOrderState& s) { s.previous.clear(); }},
        {"two accepted points", [](fo::FirstOrderState& s) { s.previous.push_back(s.previous[0]); }},
        {"accepted genome short", [](fo::FirstOrderState& s) { s.previous[0].genome.pop_back(); }},
        {"best genome long", [](fo::FirstOrderState& s) { s.best.genome.push_back(0); }},
        {"an ask out with a point missing", [](fo::FirstOrderState& s) { s.points.pop_back(); }},
        {"no points", [](fo::FirstOrderState& s) { s.points.clear(); }},
        {"a point genome short", [](fo::FirstOrderState& s) { s.points[2].genome.pop_back(); }},
        {"positions short", [](fo::FirstOrderState& s) { s.indices.pop_back(); }},
        {"a position out of its list", [](fo::FirstOrderState& s) { s.indices[1] = 99; }},
        {"values of another count", [](fo::FirstOrderState& s) { s.values.push_back(0); }},
        {"no stencil with finite differences", [](fo::FirstOrderState& s) { s.stencil.reset(); }},
        {"a stencil with supplied gradients", [](fo::FirstOrderState& s) { s.resolved_gradients = Gradients::Supplied{}; }},
        {"a central stencil for forward differences",
         [](fo::FirstOrderState& s) { s.resolved_gradients = Gradients::Forward{}; }},
        {"stencil gene out of range", [](fo::FirstOrderState& s) { s.stencil->genes[0] = 7; }},
        {"stencil coordinates long", [](fo::FirstOrderState& s) { s.stencil->coordinates.push_back({0, 0}); }},
        {"resolved gradients auto", [](fo::FirstOrderState& s) { s.resolved_gradients = Gradients::Auto{}; }},
        {"best in 3", [](fo::FirstOrderState& s) { s.best_in = 3; }},
        {"converged 3", [](fo::FirstOrderState& s) { s.converged = static_cast<fo::FirstOrderStop>(3); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fo::FirstOrderState broken = sound;
        row.breaks(broken);
        // The edits go through the regular writer, so tags, flags and lengths are well formed.
        // What is left to refuse is the content, hence the same RecordRejected for all rows and
        // not one of the errors of form.
        EXPECT_EQ(first_order_refusal(first_order_bytes(broken)), PayloadError::RecordRejected);
    }
}

// Nelder-Mead.

namespace nm = algorithm::nelder_mead;

std::optional<PayloadError> nelder_mead_refusal(const Bytes& bytes) { return checkpoint::refusal<nm::NelderMead>(bytes); }

// A tolerance as loose as 1e-3 lets the simplex count as collapsed early, and three restarts are
// allowed. The round trips need that: they check that a restart comes within 400 generations.
nm::NelderMead make_nelder_mead(bool speculative, nm::NelderMeadCoefficients coefficients = {}) {
    nm::NelderMeadSettings s{.real = Real::create(std::vector<Bound>{{-2, 2}, {0.25, 0.25}, {-1.5, 3}}).value()};
    s.seed = 11;
    s.speculative = speculative;
    s.coefficients = coefficients;
    s.restarts = 3;
    s.tolerance = 1e-3;
    return nm::NelderMead::create(std::move(s)).value();
}

// The number of points depends on the operation under way and on `speculative`, so the loop
// follows the size of the ask.
void nelder_mead_step(nm::NelderMead& m) {
    const auto ask = m.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{valley(ask.at(j).genome), 0});
    ASSERT_TRUE(m.tell(values));
}

Bytes nelder_mead_bytes(const nm::NelderMeadState& s) {
    PayloadWriter out;
    write_fields(out, s);
    return out.take();
}

TEST(NelderMeadCodec, ByteExamples) {
    // Four values different from one another, so that two swapped fields would change the bytes.
    const nm::NelderMeadCoefficients custom{.kind = nm::NelderMeadCoefficients::Kind::Custom,
                                            .reflection = 1,
                                            .expansion = 2.5,
                                            .contraction = 0.25,
                                            .shrink = 0.75};
    const Bytes fresh = encoded(make_nelder_mead(true, custom));
    // The bounds (1 + 3·16 bytes), the free genes 0 and 2, then the custom setting and
    // the four coefficients in use.
    const std::size_t at = 49;
    // The length 2, the free genes 0 and 2, and the index 2 of the custom setting.
    EXPECT_EQ(Bytes(fresh.begin() + at, fresh.begin() + at + 4), (Bytes{2, 0, 2, 2}));
    const Bytes four = f64(1) + f64(2.5) + f64(0.25) + f64(0.75);
    // Eight doubles: the custom setting carries its own four, and the coefficients in use follow
    // as four more. They are equal here. A standard setting has no numbers of its own, so its four
    // follow the index directly.
    EXPECT_EQ(Bytes(fresh.begin() + at + 4, fresh.begin() + at + 68), four + four);
    // The standard setting: its index alone, then its coefficients.
    const Bytes standard = encoded(make_nelder_mead(false, {.kind = nm::NelderMeadCoefficients::Kind::Standard}));
    EXPECT_EQ(Bytes(standard.begin() + at + 3, standard.begin() + at + 36),
              (Bytes{1} + f64(1) + f64(2) + f64(0.5) + f64(0.5)));
    // A fresh state ends: no best, last improvement 0, after asked false, no
    // positions, counters 0.
    EXPECT_EQ(Bytes(fresh.end() - 6, fresh.end()), (Bytes{0, 0, 0, 0, 0, 0}));
    Bytes broken = fresh;
    broken[at + 2] = 3;  // the coefficients' index
    EXPECT_EQ(nelder_mead_refusal(broken), PayloadError::RecordRejected);
    broken = fresh;
    broken[fresh.size() - 6] = 2;  // asked
    EXPECT_EQ(nelder_mead_refusal(broken), PayloadError::InvalidBool);
    broken = fresh;
    broken[fresh.size() - 2] = 2;  // the best's tag
    EXPECT_EQ(nelder_mead_refusal(broken), PayloadError::InvalidOptionTag);
    EXPECT_EQ(nelder_mead_refusal(Bytes(fresh.begin(), fresh.end() - 1)), PayloadError::EndOfPayload);
}

// Speculative or not, saved before and after restarts and with an ask out: round
// trips give the same bytes and the resumed method goes on as the saved one.
TEST(NelderMeadCodec, RoundTripsAndResumes) {
    for (bool speculative : {false, true}) {
        // The four save points run from an untouched method to 150 generations in. Together with
        // the two switches they make 16 runs.
        for (int before : {0, 3, 40, 150}) {
            for (bool ask_out : {false, true}) {
                SCOPED_TRACE(::testing::Message() << speculative << " " << before << " " << ask_out);
                nm::NelderMead m = make_nelder_mead(speculative);
                for (int g = 0; g < before; ++g) nelder_mead_step(m);
                if (ask_out) (void)m.ask();
                const Bytes bytes = encoded(m);
                Decoded<nm::NelderMead> back = decoded<nm::NelderMead>(bytes);
                ASSERT_TRUE(back) << static_cast<int>(back.error());
                EXPECT_EQ(encoded(*back), bytes);
                nm::NelderMead resumed = std::move(*back);
                for (int g = 0; g < 80; ++g) {
                    nelder_mead_step(m);
                    nelder_mead_step(resumed);
                }
                EXPECT_EQ(encoded(resumed), encoded(m));
            }
        }
    }
    // The loops above would pass even if no run ever restarted. This one shows that the settings
    // do lead to a restart, with a cap so that a failure ends the test and does not hang it.
    nm::NelderMead restarted = make_nelder_mead(true);
    for (int g = 0; g < 400 && restarted.restart_count() == 0; ++g) nelder_mead_step(restarted);
    EXPECT_GE(restarted.restart_count(), 1u);
}

TEST(NelderMeadCodec, RefusesInconsistentStates) {
    nm::NelderMead base = make_nelder_mead(true);
    for (int g = 0; g < 4; ++g) nelder_mead_step(base);
    (void)base.ask();
    const nm::NelderMeadState sound = base.state();
    // Rows below change the operation or empty the trials and count on an open reflection as their
    // start. If four steps ever led elsewhere, those rows would test something else, so it is
    // checked here.
    ASSERT_EQ(sound.operation, nm::NelderMeadOperation::Reflect);
    ASSERT_EQ(nelder_mead_refusal(nelder_mead_bytes(sound)), std::nullopt);
    // Two free genes make a simplex of three vertices, so one fewer and one more are both wrong.
    // Swapping the free genes gives 2, 0, which breaks their increasing order; 1 is the fixed
    // gene, and 3 lies past the last gene.
    struct Row {
        const char* name;
        void (*breaks)(nm::NelderMeadState&);
    } rows[] = {
        {"free genes decreasing", [](nm::NelderMeadState& s) { std::swap(s.free_genes[0], s.free_genes[1]); }},
        {"a fixed gene free", [](nm::NelderMeadState& s) { s.free_genes[1] = 1; }},
        {"a free gene outside the bounds", [](nm::NelderMeadState& s) { s.free_genes[1] = 3; }},
        {"a free gene missing", [](nm::NelderMeadState& s) { s.free_genes.pop_back(); }},
        {"an initial step missing", [](nm::NelderMeadState& s) { s.step_sizes.pop_back(); }},
        {"a vertex missing", [](nm::NelderMeadState& s) { s.simplex.pop_back(); }},
        {"a vertex too many", [](nm::NelderMeadState& s) { s.simplex.push_back(s.simplex[0]); }},
        {"a vertex genome short", [](nm::NelderMeadState& s) { s.simplex[1].genome.pop_back(); }},
        {"a trial genome long", [](nm::NelderMeadState& s) { s.trials[0].genome.push_back(0); }},
        {"best genome short", [](nm::NelderMeadState& s) { s.best->genome.pop_back(); }},
        {"a position past the trials", [](nm::NelderMeadState& s) { s.pending.push_back(4); }},
        {"an open reflection without trials",
         [](nm::NelderMeadState& s) {
             // The positions are emptied along with the trials, so none is left pointing at a
             // trial that is gone. What stays wrong is an open reflection with nothing to
             // evaluate.
             s.trials.clear();
             s.pending.clear();
         }},
        {"an expansion without the reflection point",
         [](nm::NelderMeadState& s) {
             // With no ask open the state lies between generations. An expansion is worked out
             // from the reflected point kept in `trials`, so without it the next ask would have
             // nothing to start from.
             s.asked = false;
             s.operation = nm::NelderMeadOperation::Expand;
             s.trials.clear();
         }},
        {"an open shrink of too few points", [](nm::NelderMeadState& s) { s.operation = nm::NelderMeadOperation::Shrink; }},
        {"tolerance 1", [](nm::NelderMeadState& s) { s.tolerance = 1; }},
        {"restarts 0", [](nm::NelderMeadState& s) { s.restarts = 0; }},
        {"custom contraction 1",
         [](nm::NelderMeadState& s) {
             // The other three values are ordinary ones, which leaves the contraction as the
             // cause: it has to stay below 1, or the contracted point would be no nearer than
             // before.
             s.coefficients = {.kind = nm::NelderMeadCoefficients::Kind::Custom,
                               .reflection = 1, .expansion = 2, .contraction = 1, .shrink = 0.5};
         }},
        {"operation 6", [](nm::NelderMeadState& s) { s.operation = static_cast<nm::NelderMeadOperation>(6); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nm::NelderMeadState broken = sound;
        row.breaks(broken);
        EXPECT_EQ(nelder_mead_refusal(nelder_mead_bytes(broken)), PayloadError::RecordRejected);
    }
    // A position past the simplex while it is evaluated again.
    nm::NelderMead again = make_nelder_mead(false);
    (void)again.ask();
    // The first ask of a new method is for the simplex itself, so the positions point at its three
    // vertices, 0 to 2, and not at trials. 3 is the first one past the end, and the reader has to
    // pick the right list to check against.
    nm::NelderMeadState open = again.state();
    open.pending.back() = 3;
    EXPECT_EQ(nelder_mead_refusal(nelder_mead_bytes(open)), PayloadError::RecordRejected);
}

// Local search.

namespace ls = algorithm::local_search;
using IntegerSearch = ls::LocalSearch<Integer, op::UniformMutation>;
using PermutationSearch = ls::LocalSearch<Permutation, op::OrderMutation>;

// A template, since two kinds of search over different genomes are tested, and neither can be told
// from the bytes.
template <class A>
std::optional<PayloadError> search_refusal(const Bytes& bytes) { return checkpoint::refusal<A>(bytes); }

template <class A>
Bytes search_bytes(const typename Codec<A>::State& s) {
    PayloadWriter out;
    Codec<A>::put_state(out, s);
    return out.take();
}

// Five genes, with gene 3 fixed at 2; a row of the refusals puts 3 there to leave the bounds. Four
// neighbors make the candidate positions 0 to 3. The small default restart rule brings a kick
// within a few steps.
IntegerSearch make_integer_search(ls::Acceptance acceptance, std::optional<ls::RestartRule> restart = ls::RestartRule{3, 2}) {
    ls::LocalSearchSettings<Integer, op::UniformMutation> s{
        .neighbor = op::UniformMutation(op::MutationAmount::count(1)),
        .acceptance = acceptance,
        .kind = Integer::create(std::vector<IntegerBound>{{0, 9}, {-3, 3}, {0, 9}, {2, 2}, {-5, 5}}).value(),
        .neighbors = 4};
    s.seed = 13;
    s.restart = restart;
    return IntegerSearch::create(std::move(s)).value();
}

// The rule is always tabu here, so each saved list holds whole permutations of seven. The tenure
// is the caller's choice and sets how soon the list is full.
PermutationSearch make_permutation_search(std::uint64_t tenure) {
    ls::LocalSearchSettings<Permutation, op::OrderMutation> s{
        .neighbor = op::OrderMutation::swap(1),
        .acceptance = {.kind = ls::Acceptance::Kind::Tabu, .tenure = tenure},
        .kind = Permutation::create(7).value(),
        .neighbors = 3};
    s.seed = 17;
    s.restart = ls::RestartRule{4, 3};
    return PermutationSearch::create(std::move(s)).value();
}

// Plateaus and a ridge, so that every rule both moves and stays.
template <class A>
void search_step(A& a) {
    const auto ask = a.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& g = ask.at(j).genome;
        double v = 0;
        for (std::size_t i = 0; i < g.size(); ++i) {
            // Both sides become doubles before the subtraction. `i % 3` is unsigned, and
            // subtracting it from a negative gene directly would wrap to a huge number.
            const double d = static_cast<double>(g[i]) - static_cast<double>(i % 3);
            // The halving is done on integers. A gene one away from its target costs 1 / 2 = 0,
            // the same as a hit, which makes the plateaus; two away costs 2. Gene 0 at 4 costs 16
            // / 2 - 3 = 5, between 4 at the value 3 and 12 at the value 5.
            v += static_cast<double>(static_cast<long>(d * d) / 2) + (i == 0 && g[i] == 4 ? -3.0 : 0.0);
        }
        values.push_back(Fitness{v, 0});
    }
    ASSERT_TRUE(a.tell(values));
}

TEST(LocalSearchCodec, ByteExamples) {
    const ls::Acceptance tabu{.kind = ls::Acceptance::Kind::Tabu, .tenure = 10};
    IntegerSearch with_restart = make_integer_search(tabu, ls::RestartRule{200, 3});
    const Bytes fresh = encoded(with_restart);
    // No tabu entry yet, the restart 200 and 3, no kick, counters 0.
    EXPECT_EQ(Bytes(fresh.end() - 8, fresh.end()), (Bytes{0, 1, 0xC8, 0x01, 0x03, 0, 0, 0}));
    const Bytes without = encoded(make_integer_search(tabu, std::nullopt));
    // Without a restart rule its part shrinks from four bytes to the tag 0, which leaves five.
    EXPECT_EQ(Bytes(without.end() - 5, without.end()), (Bytes{0, 0, 0, 0, 0}));
    // The rule follows the genome kind, the move, `neighbors` and the objective.
    PayloadWriter head;
    const auto state = with_restart.state();
    // The genome kind and the move are encoded alone to learn their length, so the offset needs no
    // count by hand. The 2 stands for `neighbors` and the objective, one byte each; then comes
    // rule 3 with its tenure of 10.
    Record<Integer>::put(head, state.kind);
    Record<op::UniformMutation>::put(head, state.neighbor);
    const std::size_t rule = head.bytes().size() + 2;
    EXPECT_EQ(Bytes(fresh.begin() + rule - 2, fresh.begin() + rule + 2), (Bytes{4, 1, 3, 10}));
    const Bytes annealing =
        encoded(make_integer_search({.kind = ls::Acceptance::Kind::Annealing, .initial_temperature = 2, .cooling = 0.5}));
    // The genome kind and the move are the same as before, so the offset still holds. Index 2 and
    // three doubles make 25 bytes; the running temperature equals the initial one, as nothing has
    // cooled yet.
    EXPECT_EQ(Bytes(annealing.begin() + rule, annealing.begin() + rule + 25),
              (Bytes{2} + f64(2) + f64(0.5) + f64(2)));  // then the temperature
    Bytes broken = fresh;
    broken[rule] = 4;
    EXPECT_EQ(search_refusal<IntegerSearch>(broken), PayloadError::RecordRejected);
    broken = fresh;
    broken[fresh.size() - 7] = 2;  // the restart's tag
    EXPECT_EQ(search_refusal<IntegerSearch>(broken), PayloadError::InvalidOptionTag);
    broken = fresh;
    broken[fresh.size() - 3] = 2;  // kick_pending
    EXPECT_EQ(search_refusal<IntegerSearch>(broken), PayloadError::InvalidBool);
    EXPECT_EQ(search_refusal<IntegerSearch>(Bytes(fresh.begin(), fresh.end() - 1)), PayloadError::EndOfPayload);
    // A tabu entry that is not a permutation.
    PermutationSearch small = make_permutation_search(5);
    auto s = small.state();
    // The length of 7 is right and each value lies in range, but 0 appears twice and 2 is absent.
    // A check of length and range alone would let this pass.
    s.tabu_list = {Permutation::Genome{0, 0, 1, 3, 4, 5, 6}};
    EXPECT_EQ(search_refusal<PermutationSearch>(search_bytes<PermutationSearch>(s)), PayloadError::RecordRejected);
}

// Under each rule, saved between generations, with an ask out, and with a restart kick
// pending: round trips give the same bytes and the resumed search goes on as the saved
// one; under tabu the first tell rebuilds the membership set from the saved list.
TEST(LocalSearchCodec, RoundTripsAndResumes) {
    const ls::Acceptance rules[] = {{.kind = ls::Acceptance::Kind::Improving},
                                    {.kind = ls::Acceptance::Kind::NotWorse},
                                    {.kind = ls::Acceptance::Kind::Annealing, .initial_temperature = 3, .cooling = 0.9},
                                    {.kind = ls::Acceptance::Kind::Tabu, .tenure = 4}};
    // The maker is passed in and not a finished search, so each check starts from a new one.
    // `before` is the number of generations before saving; if `kick` is set it decides the state
    // to save and `ask_out` has no effect.
    const auto check = [](auto make, int before, bool ask_out, bool kick) {
        auto a = make();
        using A = decltype(a);
        for (int g = 0; g < before; ++g) search_step(a);
        if (kick) {
            for (int g = 0; g < 200; ++g) {
                (void)a.ask();
                // A restart kick shows up when the next points are asked for, so the flag is read
                // after an ask. Leaving the loop here keeps that ask open, which is the state to
                // be saved; otherwise `search_step` asks for the same points again and tells them.
                if (a.state().kick_pending) break;
                search_step(a);
            }
            // After 200 steps without a kick the check stops, as it would otherwise save an
            // ordinary state under the wrong label.
            ASSERT_TRUE(a.state().kick_pending);
        } else if (ask_out) {
            (void)a.ask();
        }
        const Bytes bytes = encoded(a);
        Decoded<A> back = decoded<A>(bytes);
        ASSERT_TRUE(back) << static_cast<int>(back.error());
        EXPECT_EQ(encoded(*back), bytes);
        A resumed = std::move(*back);
        for (int g = 0; g < 60; ++g) {
            search_step(a);
            search_step(resumed);
        }
        EXPECT_EQ(encoded(resumed), encoded(a));
        EXPECT_EQ(resumed.restart_count(), a.restart_count());
    };
    for (const ls::Acceptance& rule : rules) {
        SCOPED_TRACE(static_cast<int>(rule.kind));
        for (int before : {0, 1, 9}) {
            check([&] { return make_integer_search(rule); }, before, false, false);
            check([&] { return make_integer_search(rule); }, before, true, false);
        }
        check([&] { return make_integer_search(rule); }, 2, false, true);
    }
    // The genome is a permutation here, and with a tenure of 6 the save after 25 generations comes
    // late enough for old entries to be dropped from the list.
    for (int before : {1, 6, 25}) {
        check([] { return make_permutation_search(6); }, before, false, false);
        check([] { return make_permutation_search(6); }, before, false, true);
    }
    // The permutation runs above save and resume a full tabu list.
    PermutationSearch full = make_permutation_search(6);
    for (int g = 0; g < 30; ++g) search_step(full);
    // After 30 steps the list holds exactly the tenure, so it has filled up and stopped growing
    // there.
    EXPECT_EQ(full.tabu_queue().size(), 6u);
}

TEST(LocalSearchCodec, RefusesInconsistentStates) {
    IntegerSearch base = make_integer_search({.kind = ls::Acceptance::Kind::Tabu, .tenure = 4});
    for (int g = 0; g < 5; ++g) search_step(base);
    (void)base.ask();
    const auto sound = base.state();
    // With four candidates the position 4 used below is the first one past the end. The count also
    // shows that the open ask is an ordinary one and not a kick.
    ASSERT_EQ(sound.candidates.size(), 4u);
    ASSERT_EQ(search_refusal<IntegerSearch>(search_bytes<IntegerSearch>(sound)), std::nullopt);
    using State = ls::LocalSearchState<Integer, op::UniformMutation>;
    // Limits are tested one step beyond: 2^24 + 1 for `neighbors` and for `kicks`, and 0 for the
    // counts that must be positive. `current` is a list that must hold exactly one member, so both
    // an empty one and a pair are refused.
    struct Row {
        const char* name;
        void (*breaks)(State&);
    } rows[] = {
        {"neighbors 0", [](State& s) { s.neighbors = 0; }},
        {"neighbors past 2^24", [](State& s) { s.neighbors = (std::uint64_t{1} << 24) + 1; }},
        {"tenure 0", [](State& s) { s.acceptance.tenure = 0; }},
        {"patience 0", [](State& s) { s.restart->patience = 0; }},
        {"kicks 0", [](State& s) { s.restart->kicks = 0; }},
        {"kicks past 2^24", [](State& s) { s.restart->kicks = (std::uint64_t{1} << 24) + 1; }},
        {"no current member", [](State& s) { s.current.clear(); }},
        {"two current members", [](State& s) { s.current.push_back(s.current[0]); }},
        {"a current genome short", [](State& s) { s.current[0].genome.pop_back(); }},
        {"a candidate outside its bounds", [](State& s) { s.candidates[1].genome[3] = 3; }},
        {"a best genome long", [](State& s) { s.best->genome.push_back(0); }},
        {"a tabu entry short", [](State& s) { s.tabu_list.back().pop_back(); }},
        {"tabu entries under another rule", [](State& s) { s.acceptance = {.kind = ls::Acceptance::Kind::Improving}; }},
        {"a position past the candidates", [](State& s) { s.asked_indices.push_back(4); }},
        {"positions out of order", [](State& s) { std::swap(s.asked_indices[0], s.asked_indices[1]); }},
        {"an open ask of nothing", [](State& s) { s.asked_indices.clear(); }},
        {"no best after the first tell", [](State& s) { s.best.reset(); }},
        {"a re-evaluation before the first tell",
         [](State& s) {
             // Evaluating the current member again assumes that it already has a value, which the
             // second flag denies.
             s.reevaluation_pending = true;
             s.current_evaluated = false;
         }},
        {"a kick without its candidate",
         [](State& s) {
             // A kick is asked for as a candidate. With the list emptied, the coming fitness would
             // have no genome to belong to.
             s.kick_pending = true;
             s.candidates.clear();
         }},
        {"a kick without an open ask",
         [](State& s) {
             // The flag says that a kicked point is out for evaluation, so it cannot go together
             // with a state in which nothing is asked.
             s.kick_pending = true;
             s.asked = false;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        State broken = sound;
        row.breaks(broken);
        EXPECT_EQ(search_refusal<IntegerSearch>(search_bytes<IntegerSearch>(broken)), PayloadError::RecordRejected);
    }
}

// MMA and GCMMA.

namespace mm = algorithm::mma;

std::optional<PayloadError> mma_refusal(const Bytes& bytes) { return checkpoint::refusal<mm::Mma>(bytes); }

// The method is told after its creation what the caller will supply: the gradient in both cases,
// one constraint with its jacobian if wanted.
mm::Mma make_mma(mm::MmaMethod method, bool constrained) {
    mm::MmaSettings s{.real = Real::create(std::vector<Bound>{{-2, 2}, {0.25, 0.25}, {-1.5, 3}}).value()};
    s.method = method;
    s.seed = 19;
    mm::Mma made = mm::Mma::create(std::move(s)).value();
    // An ASSERT contains a plain `return;` and does not compile in a function that returns a
    // value, hence EXPECT.
    EXPECT_TRUE(made.set_provides({.constraints = constrained ? 1u : 0u, .gradient = true, .jacobian = constrained}));
    return made;
}

// A bowl cut by the constraint x0 + x2 ≤ 0.5; with what the method wants of it.
void mma_step(mm::Mma& m, bool constrained) {
    // One point is asked at a time. What the method wants with it is read after the ask and before
    // the tell, and the extras are filled to match.
    const auto ask = m.ask();
    const auto& x = ask.at(0).genome;
    const WantedExtras wanted = m.wanted_extras();
    // Without the constraint the minimum is at x0 = 4/7 and x2 = 6/7. Their sum, 10/7, is above
    // 0.5, so the constraint does cut it off and the constrained runs take another path than the
    // free ones.
    const double f = (x[0] - 1) * (x[0] - 1) + 2 * (x[2] - 1) * (x[2] - 1) + x[0] * x[2];
    const double g = x[0] + x[2] - 0.5;
    Evaluations e;
    // The violation is the amount by which the constraint is exceeded, and 0 inside the allowed
    // region or when there is no constraint.
    e.fitness.push_back(Fitness{f, constrained && g > 0 ? g : 0.0});
    e.extras.n = 3;
    // The derivatives of `f` written out by hand; they must be changed along with it. Gene 1 does
    // not enter `f`, so its entry is 0.
    if (wanted.gradient) e.extras.gradient = Vec{2 * (x[0] - 1) + x[2], 0, 4 * (x[2] - 1) + x[0]};
    if (constrained && wanted.constraint_values) {
        e.extras.m = 1;
        e.extras.constraints = Vec{g};
    }
    // One row for the single constraint, with an entry per gene. The constraint is linear, so the
    // row is the same at each point.
    if (constrained && wanted.jacobian) e.extras.jacobian = Vec{1, 0, 1};
    ASSERT_TRUE(m.tell_evaluations(e));
}

Bytes mma_bytes(const mm::MmaState& s) {
    PayloadWriter out;
    write_fields(out, s);
    return out.take();
}

TEST(MmaCodec, ByteExamples) {
    mm::MmaSettings settings{.real = Real::create(Bound{-1, 1}, 2).value()};
    settings.seed = 3;
    const mm::Mma fresh = mm::Mma::create(std::move(settings)).value();
    const Bytes bytes = encoded(fresh);
    // The bounds (1 + 2·16), the method, seven settings, three bools, the seed 3, and
    // no constraint count before the first tell.
    const std::size_t count_at = 33 + 1 + 56 + 3 + 1;
    EXPECT_EQ(bytes[33], 0);
    EXPECT_EQ(bytes[count_at], 0);
    // Phase start, no convergence, the KKT residual NaN ... and no best.
    const Bytes start = Bytes{0, 0} + f64(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), start.begin(), start.end()), bytes.end());
    // The final two bytes are the best's tag and one counter, so an absent best is the second byte
    // from the end.
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    // A restoration with 3 attempts is written 2, 3.
    mm::MmaState s = fresh.state();
    // The start phase above was followed directly by the convergence option. Restoring, index 2,
    // puts its number of attempts in between, so the phase decides whether the reader expects one
    // more field.
    s.phase = mm::MmaPhase::Restoring;
    s.restoration_attempts = 3;
    const Bytes restoring = mma_bytes(s);
    const Bytes two_three = Bytes{2, 3, 0} + f64(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(std::search(restoring.begin(), restoring.end(), two_three.begin(), two_three.end()), restoring.end());
    // A "gcmma" state without constraints: per-function lists of 1, no multipliers.
    mm::Mma gcmma = make_mma(mm::MmaMethod::Gcmma, false);
    mma_step(gcmma, false);
    const mm::MmaState g = gcmma.state();
    // The lists per function have m + 1 entries, the objective and then each constraint. Without
    // constraints one is left, while the multipliers and the jacobian, which belong to constraints
    // alone, are empty.
    EXPECT_EQ(g.values.size(), 1u);
    EXPECT_EQ(g.rho.size(), 1u);
    EXPECT_TRUE(g.multipliers.empty() && g.jacobian.empty());
    EXPECT_EQ(mma_refusal(encoded(gcmma)), std::nullopt);
    Bytes broken = bytes;
    broken[33] = 2;  // the method
    EXPECT_EQ(mma_refusal(broken), PayloadError::RecordRejected);
    broken = bytes;
    // Although it sits beside the flags, the objective is read as an index and refused with
    // RecordRejected; a 2 in a true flag, as in the next case, gives InvalidBool.
    broken[count_at - 2] = 2;  // the objective
    EXPECT_EQ(mma_refusal(broken), PayloadError::RecordRejected);
    broken = bytes;
    broken[count_at - 4] = 2;  // restoration
    EXPECT_EQ(mma_refusal(broken), PayloadError::InvalidBool);
    broken = bytes;
    broken[count_at] = 2;
    EXPECT_EQ(mma_refusal(broken), PayloadError::InvalidOptionTag);
    EXPECT_EQ(mma_refusal(Bytes(bytes.begin(), bytes.end() - 1)), PayloadError::EndOfPayload);
}

// MMA and GCMMA, with and without a constraint, saved between generations and with
// an ask out: round trips give the same bytes, the resumed method asks for the same
// points (its subproblem solved again from the saved state) and goes on as the saved one.
TEST(MmaCodec, RoundTripsAndResumes) {
    // Two methods, with and without the constraint, three save points and both ask states make 24
    // runs.
    for (mm::MmaMethod method : {mm::MmaMethod::Mma, mm::MmaMethod::Gcmma}) {
        for (bool constrained : {false, true}) {
            for (int before : {0, 1, 6}) {
                for (bool ask_out : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << static_cast<int>(method) << constrained << before << ask_out);
                    mm::Mma m = make_mma(method, constrained);
                    for (int g = 0; g < before; ++g) mma_step(m, constrained);
                    if (ask_out) (void)m.ask();
                    const Bytes bytes = encoded(m);
                    Decoded<mm::Mma> back = decoded<mm::Mma>(bytes);
                    ASSERT_TRUE(back) << static_cast<int>(back.error());
                    EXPECT_EQ(encoded(*back), bytes);
                    mm::Mma resumed = std::move(*back);
                    for (int g = 0; g < 25; ++g) {
                        // The points are compared before the step, and `mma_step` then asks for
                        // them again. This relies on a repeated ask giving the same point until it
                        // is told.
                        ASSERT_EQ(m.ask().at(0).genome, resumed.ask().at(0).genome);
                        mma_step(m, constrained);
                        mma_step(resumed, constrained);
                    }
                    EXPECT_EQ(encoded(resumed), encoded(m));
                }
            }
        }
    }
}

TEST(MmaCodec, RefusesInconsistentStates) {
    // One constraint over three genes gives lists of two per function, one multiplier and a
    // jacobian of three. All of them are filled after four steps, so a row can shorten any of
    // them.
    mm::Mma base = make_mma(mm::MmaMethod::Gcmma, true);
    for (int g = 0; g < 4; ++g) mma_step(base, true);
    const mm::MmaState sound = base.state();
    ASSERT_EQ(sound.constraint_count, 1u);
    ASSERT_EQ(mma_refusal(mma_bytes(sound)), std::nullopt);
    struct Row {
        const char* name;
        void (*breaks)(mm::MmaState&);
    } rows[] = {
        {"values of m", [](mm::MmaState& s) { s.values.pop_back(); }},
        {"rho of m + 2", [](mm::MmaState& s) { s.rho.push_back(1); }},
        {"magnitudes short", [](mm::MmaState& s) { s.magnitudes.pop_back(); }},
        {"approximations short", [](mm::MmaState& s) { s.approximations.pop_back(); }},
        {"trial magnitudes long", [](mm::MmaState& s) { s.trial_magnitudes.push_back(0); }},
        {"no multipliers", [](mm::MmaState& s) { s.multipliers.clear(); }},
        {"jacobian short", [](mm::MmaState& s) { s.jacobian.pop_back(); }},
        {"gradient short", [](mm::MmaState& s) { s.gradient.pop_back(); }},
        {"an asymptote missing", [](mm::MmaState& s) { s.asymptotes.upper.pop_back(); }},
        {"another constraint count", [](mm::MmaState& s) { s.constraint_count = 2; }},
        {"m × n past 2^64", [](mm::MmaState& s) { s.constraint_count = std::uint64_t{1} << 62; }},
        {"lists without a count", [](mm::MmaState& s) { s.constraint_count.reset(); }},
        {"a trial genome short", [](mm::MmaState& s) { s.trial.genome.pop_back(); }},
        {"a current genome long", [](mm::MmaState& s) { s.current.genome.push_back(0); }},
        {"a best genome short", [](mm::MmaState& s) { s.best->genome.pop_back(); }},
        {"restoration past its steps",
         [](mm::MmaState& s) {
             // The attempts are written together with the restoring phase, so the phase is set as
             // well for the 8 to reach the reader. The byte examples show 3 attempts in the same
             // form.
             s.phase = mm::MmaPhase::Restoring;
             s.restoration_attempts = 8;
         }},
        {"move limit 0", [](mm::MmaState& s) { s.move_limit = 0; }},
        {"asymptote decrease above 1", [](mm::MmaState& s) { s.asymptote_decrease = 1.5; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mm::MmaState broken = sound;
        row.breaks(broken);
        EXPECT_EQ(mma_refusal(mma_bytes(broken)), PayloadError::RecordRejected);
    }
}

// Staged runs.

namespace staged = algorithm::continuation;

// Keeps the stage indices in the order of the calls. One object serves both hooks, so a test can
// hold on to it and compare what the original and the resumed run reported.
struct StageLog final : staged::StageHook, staged::StageFinishedHook {
    std::vector<std::uint64_t> started;
    std::vector<std::uint64_t> finished;
    Status on_stage(std::uint64_t index) override {
        // The returned empty status is a success and lets the stage begin.
        started.push_back(index);
        return {};
    }
    void on_stage_finished(const staged::StageRecord& record, std::span<const double>) override {
        finished.push_back(record.index);
    }
};

using StagedLbfgsb = staged::Continuation<lb::Lbfgsb>;
using StagedFirstOrder = staged::Continuation<fo::FirstOrder>;

template <class Inner>
staged::Continuation<Inner> make_staged(Inner inner, std::shared_ptr<StageLog> log, std::uint64_t stages,
                                        std::optional<std::uint64_t> budget, staged::Keep keep) {
    // The inner method is moved into the builder, and the builder is used up by `build`. Both
    // hooks share ownership of the log, which the test can still read afterwards. An absent budget
    // is not passed on and is then saved as an absent option.
    staged::ContinuationBuilder<Inner> builder(std::move(inner));
    builder.stages(stages).keep(keep).on_stage(log).on_stage_finished(log);
    if (budget) builder.generations(*budget);
    return std::move(builder).build().value();
}

template <class Step, class Inner>
void staged_step(staged::Continuation<Inner>& c, Step step) {
    // The order matters: the values are told first, and only then may the stage be advanced, since
    // its end is judged on the generation just told. `step` turns an ask into its values, so the
    // same helper serves inner methods with different individuals.
    ASSERT_TRUE(c.tell(step(c.ask())));
    ASSERT_TRUE(c.advance_stage());
}

// The same values as in `ask_tell`, but returned, because the tell has to go through the staged
// run and not to the inner method.
std::vector<Fitness> valley_values(const core::Ask<lb::LbfgsbIndividual>& ask) {
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{valley(ask.at(j).genome), 0});
    return values;
}

TEST(ContinuationCodec, ByteExamples) {
    auto log = std::make_shared<StageLog>();
    const StagedLbfgsb fresh = make_staged(make(Gradients::Forward{}), log, 3, std::nullopt, staged::Keep::State);
    const Bytes inner = encoded(fresh.inner());
    const Bytes bytes = encoded(fresh);
    // The inner method's bytes come first and unchanged. That is what lets the cases below join
    // sound inner bytes with staging bytes written by hand.
    ASSERT_EQ(Bytes(bytes.begin(), bytes.begin() + inner.size()), inner);
    // Three stages, no budget, keep 0, stage 0, two counters, no records, not finished. The
    // hand-written cases below follow this order.
    EXPECT_EQ(Bytes(bytes.begin() + inner.size(), bytes.end()), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
    PayloadWriter budget;
    staged::ContinuationStaging s{.stages = 3, .generations = 200, .keep = staged::Keep::Point};
    s.records.push_back({.index = 0, .generations = 25, .evaluations = 60, .by_budget = true});
    put_staging(budget, s);
    // Reading on from the budget 200 as 0xC8, 1: keep 1, stage 0, two counters and one record with
    // index 0, 25 generations and 60 evaluations. Its missing best is a NaN, low byte first, and
    // 0.0; then come ended by budget and not finished.
    EXPECT_EQ(budget.bytes(), (Bytes{3, 1, 0xC8, 1, 1, 0, 0, 0, 1, 0, 0x19, 0x3C} +
                               Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x7F} + zeros(8) + Bytes{1, 0}));
    // Gives nullopt when the staging is accepted, like the free function of the same name, which
    // it hides inside this test.
    const auto refusal = [&](const Bytes& staging) -> std::optional<PayloadError> {
        Decoded<StagedLbfgsb> read = decoded<StagedLbfgsb>(inner + staging);
        if (read) return std::nullopt;
        return read.error();
    };
    // Read back, the record has no best: (NaN, 0).
    Decoded<StagedLbfgsb> back = decoded<StagedLbfgsb>(inner + budget.bytes());
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::isnan(back->stages()[0].best_fitness));
    // Hooks are objects of the caller and are not in the bytes. A resumed run has none until they
    // are given again.
    EXPECT_FALSE(back->has_on_stage());
    // The three checks after reading, each a RecordRejected; the last stage, finished,
    // with every record is taken.
    EXPECT_EQ(refusal(Bytes{3, 0, 0, 3, 0, 0, 0, 0}), PayloadError::RecordRejected);   // stage = stages
    EXPECT_EQ(refusal(Bytes{0, 0, 0, 0, 0, 0, 0, 0}), PayloadError::RecordRejected);   // stages 0
    EXPECT_EQ(refusal(Bytes{3, 1, 0, 0, 0, 0, 0, 0, 0}), PayloadError::RecordRejected);  // a budget of 0
    // Stage 2 is the last of three, so the stage itself is in range and the fourth record is what
    // is wrong. Each record is its index, 1 generation, 1 evaluation, 16 zero bytes and 0.
    Bytes four{3, 0, 0, 2, 0, 0, 4};
    for (int i = 0; i < 4; ++i) four = four + Bytes{static_cast<std::uint8_t>(i), 1, 1} + zeros(16) + Bytes{0};
    EXPECT_EQ(refusal(four + Bytes{1}), PayloadError::RecordRejected);  // four records of 3 stages
    Bytes three{3, 0, 0, 2, 0, 0, 3};
    for (int i = 0; i < 3; ++i) three = three + Bytes{static_cast<std::uint8_t>(i), 1, 1} + zeros(16) + Bytes{0};
    // One record for each stage is allowed when the run is finished. Together with the refusal
    // above this fixes the limit at exactly the number of stages.
    EXPECT_EQ(refusal(three + Bytes{1}), std::nullopt);
    // The forms: tag, keep, finished, end, truncation.
    EXPECT_EQ(refusal(Bytes{3, 2, 0, 0, 0, 0, 0, 0}), PayloadError::InvalidOptionTag);
    // `keep` is read as an index, so 2 is RecordRejected, as is the 2 at the end of a record two
    // cases below. `finished` is a plain flag, and a 2 there gives InvalidBool.
    EXPECT_EQ(refusal(Bytes{3, 0, 2, 0, 0, 0, 0, 0}), PayloadError::RecordRejected);
    EXPECT_EQ(refusal(Bytes{3, 0, 0, 0, 0, 0, 0, 2}), PayloadError::InvalidBool);
    EXPECT_EQ(refusal(Bytes{3, 0, 0, 1, 0, 0, 1, 0, 1, 1} + zeros(16) + Bytes{2, 0}), PayloadError::RecordRejected);
    // The inner method decodes completely and the input ends where the staging should start.
    EXPECT_EQ(refusal(Bytes{}), PayloadError::EndOfPayload);
}

// Over L-BFGS-B and the first-order method, with `keep` "state" and "point", saved in
// mid-stage and with an ask out: the resumed run, given the hooks again, calls them
// as the saved one and ends the same.
TEST(ContinuationCodec, ResumesInMidStage) {
    const auto lbfgsb_values = [](const core::Ask<lb::LbfgsbIndividual>& ask) { return valley_values(ask); };
    for (staged::Keep keep : {staged::Keep::State, staged::Keep::Point}) {
        // With a budget of 5 generations a stage, 3 falls inside the first stage and 11 comes
        // after the budgets of two have run out, when records of finished stages are saved too.
        for (int before : {3, 11}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(keep) << " " << before);
            auto log = std::make_shared<StageLog>();
            StagedLbfgsb a = make_staged(make(Gradients::Forward{}), log, 4, 5, keep);
            ASSERT_TRUE(a.start_run());
            for (int g = 0; g < before; ++g) staged_step(a, lbfgsb_values);
            Decoded<StagedLbfgsb> back = decoded<StagedLbfgsb>(encoded(a));
            ASSERT_TRUE(back);
            EXPECT_EQ(encoded(*back), encoded(a));
            StagedLbfgsb resumed = std::move(*back);
            auto again = std::make_shared<StageLog>();
            // The staged run built here is there to lend its hooks, and they write to a new log.
            // With the log of `a` the calls of the two runs would be mixed and could not be
            // compared.
            resumed.copy_stage_hooks(make_staged(make(Gradients::Forward{}), again, 4, 5, keep));
            // Marks how much had been reported when the state was saved. What the original adds
            // after these places is what the resumed run has to report as well.
            const std::size_t seen = log->started.size(), seen_finished = log->finished.size();
            ASSERT_TRUE(resumed.start_run());
            // Four stages of at most 5 generations are over after 20, and 3 + 30 is past that, so
            // both runs reach the end. They are stepped beyond it and must still agree.
            for (int g = 0; g < 30; ++g) {
                staged_step(a, lbfgsb_values);
                staged_step(resumed, lbfgsb_values);
            }
            EXPECT_EQ(encoded(resumed), encoded(a));
            EXPECT_TRUE(resumed.finished());
            // The resumed run starts with the stage it was saved in, then hears the same stage changes.
            ASSERT_GE(again->started.size(), 2u);
            // `start_run` reported the current stage to the new log once more, so its first entry
            // has no partner in the old one and is skipped.
            EXPECT_EQ(std::vector<std::uint64_t>(again->started.begin() + 1, again->started.end()),
                      std::vector<std::uint64_t>(log->started.begin() + static_cast<std::ptrdiff_t>(seen),
                                                 log->started.end()));
            // Starting again reports no finished stage, so this log is compared from its first
            // entry.
            EXPECT_EQ(again->finished, std::vector<std::uint64_t>(log->finished.begin() + static_cast<std::ptrdiff_t>(seen_finished),
                                                                  log->finished.end()));
        }
    }
    // The first-order method, with an ask out.
    auto log = std::make_shared<StageLog>();
    // Three stages of at most 4 generations: saved after 6 and run for 10 more, both copies are
    // past the 12 at which the last stage must have ended.
    StagedFirstOrder a = make_staged(make_first_order(fo::FirstOrderStep::Kind::Adam, Gradients::Central{}), log, 3,
                                     4, staged::Keep::Point);
    ASSERT_TRUE(a.start_run());
    const auto first_order_values = [](const core::Ask<fo::FirstOrderIndividual>& ask) {
        std::vector<Fitness> values;
        for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(Fitness{valley(ask.at(j).genome), 0});
        return values;
    };
    for (int g = 0; g < 6; ++g) staged_step(a, first_order_values);
    (void)a.ask();
    Decoded<StagedFirstOrder> back = decoded<StagedFirstOrder>(encoded(a));
    ASSERT_TRUE(back);
    StagedFirstOrder resumed = std::move(*back);
    // Here the hooks come from `a` itself, so both runs write to one log. That does no harm, as
    // this part compares the states and not the calls.
    resumed.copy_stage_hooks(a);
    for (int g = 0; g < 10; ++g) {
        staged_step(a, first_order_values);
        staged_step(resumed, first_order_values);
    }
    EXPECT_EQ(encoded(resumed), encoded(a));
    EXPECT_TRUE(resumed.finished());
}

}  // namespace
}  // namespace quorlane::checkpoint::local_methods_codec_test
