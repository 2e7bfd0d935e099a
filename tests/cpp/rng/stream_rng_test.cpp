/*
 * Checks StreamRng, a random stream over ChaCha8 blocks, against tables of known draws and against
 * itself after saving and restoring. A stream is described by its key, stream number, word
 * position and an optional spare normal deviate; state() and from_state() carry exactly these, and
 * the tests compare them often. A 64-bit draw takes two 32-bit words, low word first, so draws can
 * start at odd positions and straddle blocks or refills. Child streams, draw recipes and the edges
 * of each range are covered as well.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "internal_failure.hpp"
#include "math/fma_paths.hpp"
#include "rng/chacha8_paths.hpp"
#include "rng/sampling.hpp"
#include "rng/stream_rng.hpp"
#include "vectors.hpp"

namespace quorlane::stream_rng_test {
namespace {

using namespace quorlane::test_vectors;

// Sixteen digits with leading zeros plus the terminator make 17 characters. The fixed width lets
// results be compared with the table entries as text.
std::string hex64(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}
// Comparing bit patterns catches a difference in the last bit and tells -0.0 from 0.0.
std::string bits(double x) { return hex64(std::bit_cast<std::uint64_t>(x)); }

// Jumps to a word position without drawing: only the position of a freshly seeded state is
// replaced, so key and stream number stay those of the seed.
StreamRng at_position(std::uint64_t seed, u128 position) {
    StreamState state = StreamRng::seed_from_u64(seed).state();
    state.word_position = position;
    return StreamRng::from_state(state);
}

TEST(StreamRng, SeedingAndDrawsAcrossRefills) {
    auto rows = read_table("rng/seed-u64.tsv");
    ASSERT_GE(rows.size(), 5u);
    for (const Row& row : rows) {
        StreamRng rng = StreamRng::seed_from_u64(dec(row[0]));
        auto key = split(row[2]);
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(rng.key()[i], hex(key[i])) << row[0];
        auto draws = split(row[4]);
        // 200 draws are 400 words, or 25 blocks of 16, so the sequence passes through many
        // refills.
        ASSERT_EQ(draws.size(), 200u);
        for (std::size_t i = 0; i < draws.size(); ++i) ASSERT_EQ(hex64(rng.next_u64()), draws[i]) << row[0] << " draw " << i;
        EXPECT_EQ(rng.word_position(), dec(row[3]));
    }
}

// The known keystreams read through the buffer with every refill implementation the
// processor runs: restored at every word position of the first buffers (with a pending
// spare that must come back first), and saved mid-buffer after single word draws.
TEST(StreamRng, KnownStreamsFromEveryPositionWithEveryRefill) {
    auto rows = read_table("rng/seed-u64.tsv");
    ASSERT_GE(rows.size(), 5u);
    std::vector<rng::Blocks4Routine> routines = {&rng::chacha8_blocks4_lanes};
    if (math::cpu_features() & math::feature_avx2) routines.push_back(&rng::chacha8_blocks4_avx2);
    // The routine set below applies to the streams used afterwards, so the current one is
    // remembered and put back at the end for the tests that follow.
    const rng::Blocks4Routine chosen = rng::chacha8_blocks4_routine();
    for (rng::Blocks4Routine routine : routines) {
        rng::use_chacha8_blocks4(routine);
        for (const Row& row : rows) {
            std::vector<std::uint32_t> words;
            for (const std::string& draw : split(row[4])) {
                const std::uint64_t v = hex(draw);
                // Splits each known draw into the two words it was made from, low half first, so
                // that the keystream can also be checked from odd positions.
                words.push_back(static_cast<std::uint32_t>(v));
                words.push_back(static_cast<std::uint32_t>(v >> 32));
            }
            ASSERT_EQ(words.size(), 400u);
            const std::uint64_t seed = dec(row[0]);
            for (std::size_t p = 0; p + 1 < 200; ++p) {
                StreamState state = StreamRng::seed_from_u64(seed).state();
                state.word_position = p;
                state.spare = -0.5;
                StreamRng restored = StreamRng::from_state(state);
                // The spare must be handed out without touching the keystream; otherwise the word
                // comparisons that follow would start past p.
                ASSERT_EQ(restored.standard_normal(), -0.5);
                // Steps by two words from p, so an odd p makes every draw combine the end of one
                // aligned pair with the start of the next. The largest index read is 198 + 139 =
                // 337, within the 400 known words.
                for (std::size_t w = p; w + 1 < p + 140; w += 2)
                    ASSERT_EQ(restored.next_u64(), words[w] | static_cast<std::uint64_t>(words[w + 1]) << 32)
                        << "seed " << seed << " from " << p << " word " << w;

                StreamRng read = StreamRng::seed_from_u64(seed);
                for (std::size_t w = 0; w < p; ++w) ASSERT_EQ(read.next_u32(), words[w]);
                const StreamState saved = read.state();
                ASSERT_EQ(saved.word_position, static_cast<u128>(p));
                StreamRng again = StreamRng::from_state(saved);
                for (std::size_t w = p; w < 200; ++w) {
                    ASSERT_EQ(again.next_u32(), words[w]) << "seed " << seed << " saved at " << p;
                    ASSERT_EQ(read.next_u32(), words[w]);
                }
                // Both streams have now read up to word 200, one straight through and one from the
                // saved state, so nothing in their states may differ.
                ASSERT_EQ(again.state(), read.state());
            }
        }
    }
    rng::use_chacha8_blocks4(chosen);
}

// Unit draws in bulk are the same values as one draw at a time, from every position of
// a buffer (odd ones included, where a draw straddles a refill), and leave the same state.
TEST(StreamRng, BulkUnitDrawsEqualSingleDraws) {
    for (u128 position = 0; position < 130; ++position) {
        // One four-block refill holds 64 words, or 32 unit draws. The counts therefore include
        // none at all, one on either side of a refill, and several refills in one call.
        for (std::size_t n : {0, 1, 2, 31, 32, 33, 60, 200}) {
            StreamRng bulk = at_position(17, position), single = at_position(17, position);
            std::vector<double> got(n);
            bulk.fill_f64(got.data(), n);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(single.next_f64()))
                    << "from " << static_cast<std::uint64_t>(position) << ", draw " << i << " of " << n;
            ASSERT_EQ(bulk.state(), single.state());
        }
    }
}

TEST(StreamRng, ChildStreams) {
    auto rows = read_table("rng/child-stream.tsv");
    ASSERT_GE(rows.size(), 50u);
    for (const Row& row : rows) {
        StreamRng parent = StreamRng::seed_from_u64(dec(row[0]));
        // Reading the parent first must not change its children.
        for (int i = 0; i < 37; ++i) parent.next_u64();
        const StreamRng before = parent;
        StreamRng child = parent;
        // The ids form a path: "3/7" means child 7 of child 3. Each step replaces the local copy,
        // while the parent is compared with its earlier self below.
        for (const std::string& id : split(row[1], '/')) child = child.child_stream(dec(id));
        EXPECT_EQ(parent, before);
        auto key = split(row[2]);
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(child.key()[i], hex(key[i])) << row[0] << " " << row[1];
        // A child starts at the beginning of its own keystream with stream number 0. What
        // separates it from its parent and siblings is the key.
        EXPECT_EQ(child.word_position(), 0u);
        EXPECT_EQ(child.stream(), 0u);
        for (const std::string& expected : split(row[3])) ASSERT_EQ(hex64(child.next_u64()), expected) << row[1];
    }
}

// One call of a draw recipe, its result written as the tables write it.
std::string call(StreamRng& rng, const std::string& op, const std::vector<std::string>& args) {
    auto num = [&](std::size_t i) { return dec(args.at(i)); };
    if (op == "next_u64") return hex64(rng.next_u64());
    if (op == "next_f64") return bits(rng.next_f64());
    if (op == "standard_normal") return bits(rng.standard_normal());
    if (op == "below") return std::to_string(rng.below(num(0)));
    if (op == "uniform_in") return bits(rng.uniform_in(std::strtod(args.at(0).c_str(), nullptr),
                                                       std::strtod(args.at(1).c_str(), nullptr)));
    if (op == "distinct_pair") {
        auto [i, j] = rng::distinct_pair(rng, num(0));
        return std::to_string(i) + "," + std::to_string(j);
    }
    if (op == "sample_distinct") {
        auto sample = rng::sample_distinct(rng, num(0), num(1));
        // An empty sample needs a visible mark, because an empty string would vanish when a table
        // row is split.
        if (sample.empty()) return "-";
        std::string out;
        for (std::uint64_t index : sample) out += (out.empty() ? "" : ",") + std::to_string(index);
        return out;
    }
    // Records the failure and lets the caller go on; the empty result then fails its comparison as
    // well.
    ADD_FAILURE() << "unknown op " << op;
    return {};
}

// "n=10", "k=3 n=10", "low=-5.0(c014000000000000) high=..." (the bit pattern in parentheses).
std::vector<std::string> named_args(const std::string& text) {
    std::vector<std::string> out;
    if (text == "-") return out;
    for (const std::string& part : split(text)) {
        std::string value = part.substr(part.find('=') + 1);
        // When a bit pattern is given it replaces the decimal text, which may be rounded. In
        // "-5.0(c014000000000000)" the parenthesis is at 4 and the length is 22, so 22 - 4 - 2 =
        // 16 digits are taken.
        if (auto open = value.find('('); open != std::string::npos) {
            const double x = std::bit_cast<double>(hex(value.substr(open + 1, value.size() - open - 2)));
            char text[32];
            // Seventeen significant digits are enough for strtod in call to get back exactly the
            // same double.
            std::snprintf(text, sizeof text, "%.17g", x);
            value = text;
        }
        out.push_back(value);
    }
    return out;
}

// "below(10)", "sample_distinct(3,20)", "next_u64".
std::pair<std::string, std::vector<std::string>> call_of(const std::string& text) {
    const auto open = text.find('(');
    if (open == std::string::npos) return {text, {}};
    // Drops the name and both parentheses: for "below(10)" the opening one is at 5 and the length
    // is 9, leaving 9 - 5 - 2 = 2 characters, "10".
    return {text.substr(0, open), split(text.substr(open + 1, text.size() - open - 2), ',')};
}

TEST(StreamRng, DrawRecipes) {
    auto rows = read_table("rng/draws.tsv");
    ASSERT_GE(rows.size(), 250u);
    std::map<std::string, int> checked;
    int exact_normals = 0, last_bit_normals = 0;
    for (const Row& row : rows) {
        const std::string& op = row[2];
        // A row starts either at the beginning of the seed's stream or at the word position
        // written after the equals sign.
        StreamRng rng = row[1] == "fresh" ? StreamRng::seed_from_u64(dec(row[0]))
                                          : at_position(dec(row[0]), dec(row[1].substr(row[1].find('=') + 1)));
        auto expected = split(row[5]);
        ASSERT_EQ(expected.size(), dec(row[4])) << row[2] << " " << row[3];
        std::vector<std::pair<std::string, std::vector<std::string>>> calls;
        // A sequence row lists different calls that share one generator, which shows how the
        // recipes follow each other. Other rows repeat a single operation once per expected value.
        if (op == "sequence") {
            for (const std::string& c : split(row[3])) calls.push_back(call_of(c));
        } else {
            calls.assign(expected.size(), {op, named_args(row[3])});
        }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const std::string got = call(rng, calls[i].first, calls[i].second);
            // The table's normal deviates were made with a correctly rounded logarithm;
            // the stream uses the portable one, whose last bit differs for a few s.
            if (calls[i].first == "standard_normal" && got != expected[i]) {
                // Read as integers, the bit patterns of neighbouring doubles of the same sign
                // differ by one. The difference is thus the distance in representable values, and
                // at most 2 is accepted.
                const auto a = static_cast<std::int64_t>(hex(got)), b = static_cast<std::int64_t>(hex(expected[i]));
                EXPECT_LE(std::abs(a - b), 2) << "seed " << row[0] << " call " << i;
                ++last_bit_normals;
                continue;
            }
            if (calls[i].first == "standard_normal") ++exact_normals;
            ASSERT_EQ(got, expected[i]) << "seed " << row[0] << " " << row[1] << " " << op << " " << row[3]
                                        << " call " << i;
        }
        // Checks the total consumption too, so a recipe that returns the right values but draws
        // too much is caught.
        EXPECT_EQ(rng.word_position(), dec(row[7])) << op << " " << row[3];
        ++checked[op];
    }
    // Guards against a table that has lost all rows of an operation, which would otherwise pass
    // unnoticed.
    for (const char* op : {"next_u64", "next_f64", "below", "uniform_in", "distinct_pair", "sample_distinct",
                           "standard_normal", "sequence"})
        EXPECT_GT(checked[op], 0) << op;
    // Keeps the allowance above an exception: more than ten exact normal deviates are required for
    // each one that is off.
    EXPECT_GT(exact_normals, 10 * last_bit_normals);
}

TEST(StreamRng, StateRestoresTheNextDraw) {
    StreamRng rng = StreamRng::seed_from_u64(99);
    EXPECT_EQ(rng.state().word_position, 0u);
    EXPECT_FALSE(rng.state().spare);
    // Positions on both sides of block and refill boundaries, reached with word draws.
    for (int words : {1, 15, 16, 17, 63, 64, 65, 127, 200}) {
        StreamRng original = StreamRng::seed_from_u64(99);
        for (int i = 0; i < words; ++i) original.next_u32();
        const StreamState saved = original.state();
        EXPECT_EQ(saved.word_position, static_cast<u128>(words));
        EXPECT_EQ(original.state(), saved) << "saving must not change the stream";
        StreamRng restored = StreamRng::from_state(saved);
        for (int i = 0; i < 70; ++i) ASSERT_EQ(restored.next_u64(), original.next_u64()) << words << " draw " << i;
        EXPECT_EQ(restored.state(), original.state());
    }
}

// The first 20 deviates of seed 0 and of seed 42, computed apart from the library with
// fdlibm's logarithm (the stream's portable logarithm): calls 16 and 17 of seed 0 end
// one unit lower than a correctly rounded logarithm would give.
TEST(StreamRng, NormalDeviatesWithThePortableLogarithm) {
    struct Case {
        std::uint64_t seed;
        const char* deviates;
    };
    const Case cases[] = {
        {0, "3ffd44c7695c1bfb bfd3152578d0624a 3fc3bfb5189ea371 bfd5cf08004007b7 3ff06fa4019ec449 3fc12dddc40337cb "
            "3fd8543eefc3bd25 bfdbafd9c98f25eb 3fdb3d5faf635d04 3fd35ba535e09ae6 3fd6486cfd1798db c00147185674015d "
            "3ff4182e69e8583c 3fe5abd7f95bf237 bff5033edf21a479 bfd2bc0856c0bb20 3fce8f788e85e474 3fecff70e250e362 "
            "3fe4225bade0dbff 3fdfa0571de580e9"},
        {42, "3fc0602b354a5a63 3fd444c1f34d3028 bff188ebdd9006a1 3ffecf755eb5aaf0 bfddac347f16466a bfe890ce5c27024b "
             "bfe3a3634b7c4486 3fef1661674a2866 3fe88524ea2be281 bfe7a19173b64ece 3f905bb7dbabe742 3fede96956211f52 "
             "3fe08d9a2b88ed2f 3fbaf16924016d48 3fe22103c7895b04 bfe96c7d70b66937 3fd2033cba920776 bff39af6c5efe16b "
             "bfba93754c493900 bfe9271124789937"},
    };
    for (const Case& c : cases) {
        StreamRng rng = StreamRng::seed_from_u64(c.seed);
        for (const std::string& expected : split(c.deviates)) ASSERT_EQ(bits(rng.standard_normal()), expected) << c.seed;
    }
}

TEST(StreamRng, NormalPairsAndTheSpareAcrossARestore) {
    StreamRng rng = StreamRng::seed_from_u64(21), twin = rng;
    const double first = rng.standard_normal();
    const u128 after_first = rng.word_position();
    // An accepted pair takes at least two unit draws of two words each; each rejected pair adds
    // four more words.
    EXPECT_GE(after_first, 4u);
    ASSERT_TRUE(rng.spare());
    // Saved between the two halves of a pair, the stream hands out the same second
    // value without drawing, then continues alike.
    StreamRng restored = StreamRng::from_state(rng.state());
    const double second = rng.standard_normal();
    EXPECT_EQ(rng.word_position(), after_first);
    EXPECT_FALSE(rng.spare());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(restored.standard_normal()), std::bit_cast<std::uint64_t>(second));
    for (int i = 0; i < 9; ++i) ASSERT_EQ(restored.standard_normal(), rng.standard_normal());
    // The pair is (u f, v f) of the first accepted (u, v).
    double u, v, s;
    do {
        u = 2 * twin.next_f64() - 1;
        v = 2 * twin.next_f64() - 1;
        s = u * u + v * v;
    } while (!(s > 0 && s < 1));
    // Equal positions show that the stream rejected exactly the same candidates as this loop.
    // Candidates with s = 0 must be refused because the formula takes the logarithm of s and
    // divides by it.
    EXPECT_EQ(twin.word_position(), after_first);
    // The common factor f cancels in the quotient. As f squared is -2 ln(s) / s, the sum of
    // squares is s times that, or -2 ln(s).
    EXPECT_NEAR(first / second, u / v, 1e-12);
    EXPECT_NEAR(first * first + second * second, -2 * std::log(s), 1e-12);
}

TEST(StreamRng, StateKeepsKeyStreamAndSpare) {
    StreamRng child = StreamRng::seed_from_u64(5).child_stream(8);
    StreamState state = child.state();
    for (std::size_t i = 0; i < 8; ++i) {
        // The saved key is a byte array with the lowest byte of each word first. The top byte is
        // widened to 32 unsigned bits before the shift so that it cannot land in the sign bit of
        // an int.
        const std::uint32_t word = state.key[4 * i] | state.key[4 * i + 1] << 8 | state.key[4 * i + 2] << 16 |
                                   static_cast<std::uint32_t>(state.key[4 * i + 3]) << 24;
        EXPECT_EQ(word, child.key()[i]);
    }
    // Values a fresh child does not have, so a restore that drops either field is noticed.
    state.stream = 3;
    state.spare = -0.75;
    const StreamRng restored = StreamRng::from_state(state);
    EXPECT_EQ(restored.stream(), 3u);
    EXPECT_EQ(restored.spare(), std::optional<double>(-0.75));
    EXPECT_EQ(restored.state(), state);
}

TEST(StreamRng, PositionsBeyondTheCounterWrap) {
    // The block counter is kept modulo 2^64: position 2^68 + 5 continues as position 5.
    const u128 wrap = static_cast<u128>(1) << 68;
    // A block has 2^4 words and the counter 2^64 values, which makes a cycle of 2^68 words.
    StreamRng far = at_position(7, wrap + 5);
    StreamRng near = at_position(7, 5);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(far.next_u64(), near.next_u64());
    // The last words before the wrap: a draw straddles into block 0 of the next cycle.
    StreamRng last = at_position(7, wrap - 1);
    StreamRng first = StreamRng::seed_from_u64(7);
    const std::uint64_t straddling = last.next_u64();
    // The low half is the last word of the cycle and the high half is word 0 of block 0, which is
    // the first word of a fresh stream.
    EXPECT_EQ(straddling >> 32, first.next_u32());
}

TEST(StreamRng, BelowOneDrawsOnceAndEmptyRangesFail) {
    StreamRng rng = StreamRng::seed_from_u64(3);
    EXPECT_EQ(rng.below(1), 0u);
    // The result is certain, yet a draw of two words is still used.
    EXPECT_EQ(rng.word_position(), 2u);
    EXPECT_THROW(rng.below(0), InternalFailure);
    // Each of these asks for something that cannot exist: six distinct values out of five, a pair
    // from no indices, and a value other than 4 between 4 and 4.
    EXPECT_THROW(rng::sample_distinct(rng, 6, 5), InternalFailure);
    EXPECT_THROW(rng::distinct_pair(rng, 0), InternalFailure);
    EXPECT_THROW(rng::integer_other_than(rng, 4, 4, 4), InternalFailure);
}

TEST(StreamRng, UniformInStaysWithinItsBound) {
    StreamRng rng = StreamRng::seed_from_u64(11);
    for (int i = 0; i < 2000; ++i) {
        // The two bounds are neighbouring doubles, so rounding must land on one of them and must
        // not step past the upper one.
        const double x = rng.uniform_in(1.0, std::nextafter(1.0, 2.0));
        ASSERT_TRUE(x == 1.0 || x == std::nextafter(1.0, 2.0));
        // The width is 1.7e308, just below the largest finite double of about 1.8e308, so the span
        // itself does not overflow.
        const double wide = rng.uniform_in(-1e308, 7e307);
        ASSERT_TRUE(wide >= -1e308 && wide <= 7e307);
    }
    const u128 before = rng.word_position();
    // A range of zero width returns its bound and still uses one draw of two words.
    EXPECT_EQ(rng.uniform_in(2.5, 2.5), 2.5);
    EXPECT_EQ(rng.word_position(), before + 2);
}

TEST(StreamRng, ThreadSeededStreamsDiffer) {
    const StreamRng a = StreamRng::from_thread_rng();
    const StreamRng b = StreamRng::from_thread_rng();
    // The streams are made one after the other on the same thread, so the source of their keys has
    // to move on between the calls.
    EXPECT_NE(a.key(), b.key());
    EXPECT_EQ(a.word_position(), 0u);
}

}  // namespace
}  // namespace quorlane
