#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "checkpoint/payload.hpp"

namespace quorlane::checkpoint::payload_test {
namespace {

using E = PayloadError;

// What one read gives, printed: a value as text, or the error kind.
using Read = std::function<std::string(PayloadReader&)>;

template <class T>
std::string shown(const Decoded<T>& d) {
    if (!d) return "error " + std::to_string(static_cast<int>(d.error()));
    if constexpr (std::is_same_v<T, std::string>) return "'" + *d + "'";
    else if constexpr (std::is_same_v<T, unsigned __int128>) return *d == ~static_cast<unsigned __int128>(0) ? "u128max" : "u128";
    else return std::to_string(*d);
}
std::string err(E e) { return "error " + std::to_string(static_cast<int>(e)); }

Read varint(Width w) { return [w](PayloadReader& r) { return shown(r.take_varint(w)); }; }
const Read u128 = [](PayloadReader& r) { return shown(r.take_u128()); };
const Read zigzag = [](PayloadReader& r) { return shown(r.take_zigzag()); };
const Read text = [](PayloadReader& r) { return shown(r.take_string()); };
const Read option = [](PayloadReader& r) { return shown(r.take_option()); };
const Read boolean = [](PayloadReader& r) { return shown(r.take_bool()); };
const Read variant = [](PayloadReader& r) { return shown(r.take_variant()); };
// A two-valued choice: any index beyond 1 is the decoder's own refusal.
const Read choice = [](PayloadReader& r) -> std::string {
    auto i = r.take_variant();
    if (!i) return err(i.error());
    if (*i > 1) return err(E::RecordRejected);
    return std::to_string(*i);
};

std::vector<std::uint8_t> ff(int n, std::uint8_t last) {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n), 0xFF);
    v.push_back(last);
    return v;
}

TEST(PayloadWords, ReadTable) {
    struct Row {
        const char* why;
        std::vector<std::uint8_t> bytes;
        Read read;
        std::string expected;
        std::size_t consumed;
    } rows[] = {
        {"u16 largest", {0xFF, 0xFF, 0x03}, varint(Width::U16), "65535", 3},
        {"u16 first refusal", {0xFF, 0xFF, 0x04}, varint(Width::U16), err(E::UnterminatedVarint), 3},
        {"u16 bit 7 in the last byte", {0xFF, 0xFF, 0x80}, varint(Width::U16), err(E::UnterminatedVarint), 3},
        {"u32 largest", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, varint(Width::U32), "4294967295", 5},
        {"u32 first refusal", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, varint(Width::U32), err(E::UnterminatedVarint), 5},
        {"u64 largest", ff(9, 0x01), varint(Width::U64), "18446744073709551615", 10},
        {"u64 first refusal", ff(9, 0x02), varint(Width::U64), err(E::UnterminatedVarint), 10},
        {"u64 bit 7 in the tenth byte", ff(9, 0x81), varint(Width::U64), err(E::UnterminatedVarint), 10},
        {"u128 largest", ff(18, 0x03), u128, "u128max", 19},
        {"u128 first refusal", ff(18, 0x04), u128, err(E::UnterminatedVarint), 19},
        {"overlong zero", {0x80, 0x00}, varint(Width::U64), "0", 2},
        {"end of payload before unterminated", {0xFF, 0xFF}, varint(Width::U16), err(E::EndOfPayload), 2},
        {"end of payload after a continuation", ff(8, 0xFF), varint(Width::U64), err(E::EndOfPayload), 9},
        {"empty", {}, varint(Width::U64), err(E::EndOfPayload), 0},
        {"zigzag 0", {0x00}, zigzag, "0", 1},
        {"zigzag -1", {0x01}, zigzag, "-1", 1},
        {"zigzag 1", {0x02}, zigzag, "1", 1},
        {"zigzag -2", {0x03}, zigzag, "-2", 1},
        {"zigzag largest", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, zigzag,
         "9223372036854775807", 10},
        {"zigzag smallest", ff(9, 0x01), zigzag, "-9223372036854775808", 10},
        {"empty string", {0x00}, text, "''", 1},
        {"string", {0x02, 'o', 'k'}, text, "'ok'", 3},
        {"string length beyond the end, before any UTF-8 check", {0x05, 0xC3, 0x28, 0xC3, 0x28}, text,
         err(E::EndOfPayload), 1},
        {"string of invalid UTF-8", {0x02, 0xC3, 0x28}, text, err(E::InvalidUtf8), 3},
        {"string with a surrogate", {0x03, 0xED, 0xA0, 0x80}, text, err(E::InvalidUtf8), 4},
        {"string with an overlong form", {0x02, 0xC0, 0xAF}, text, err(E::InvalidUtf8), 3},
        {"option absent", {0x00}, option, "0", 1},
        {"option present", {0x01}, option, "1", 1},
        {"option tag 2", {0x02}, option, err(E::InvalidOptionTag), 1},
        {"option at the end", {}, option, err(E::EndOfPayload), 0},
        {"bool false", {0x00}, boolean, "0", 1},
        {"bool true", {0x01}, boolean, "1", 1},
        {"bool 2", {0x02}, boolean, err(E::InvalidBool), 1},
        {"bool at the end", {}, boolean, err(E::EndOfPayload), 0},
        {"variant of one byte", {0x01}, choice, "1", 1},
        {"variant the type lacks", {0x02}, choice, err(E::RecordRejected), 1},
        {"variant the type lacks, at the u32 limit", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, choice, err(E::RecordRejected), 5},
        {"variant beyond u32", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, variant, err(E::UnterminatedVarint), 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        PayloadReader reader(row.bytes);
        EXPECT_EQ(row.read(reader), row.expected);
        EXPECT_EQ(reader.position(), row.consumed);
    }
}

TEST(PayloadWords, WritingGivesTheShortestForms) {
    struct Row {
        const char* why;
        std::function<void(PayloadWriter&)> write;
        std::vector<std::uint8_t> expected;
    } rows[] = {
        {"0", [](PayloadWriter& w) { w.put_varint(0); }, {0x00}},
        {"127", [](PayloadWriter& w) { w.put_varint(127); }, {0x7F}},
        {"128", [](PayloadWriter& w) { w.put_varint(128); }, {0x80, 0x01}},
        {"u64 largest", [](PayloadWriter& w) { w.put_varint(~std::uint64_t{0}); }, ff(9, 0x01)},
        {"u128 largest", [](PayloadWriter& w) { w.put_u128(~static_cast<unsigned __int128>(0)); }, ff(18, 0x03)},
        {"zigzag -2", [](PayloadWriter& w) { w.put_zigzag(-2); }, {0x03}},
        {"zigzag smallest",
         [](PayloadWriter& w) { w.put_zigzag(std::numeric_limits<std::int64_t>::min()); }, ff(9, 0x01)},
        {"string of 128 bytes has a two-byte length",
         [](PayloadWriter& w) { w.put_string(std::string(128, 'a')); },
         [] {
             std::vector<std::uint8_t> v{0x80, 0x01};
             v.insert(v.end(), 128, 'a');
             return v;
         }()},
        {"f64 1.0", [](PayloadWriter& w) { w.put_f64(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"f64 sequence: a count, then the values' words",
         [](PayloadWriter& w) { w.put_f64_seq(std::vector<double>{1.0, -2.0}); },
         {0x02, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"option and bool", [](PayloadWriter& w) { w.put_option(true), w.put_bool(false); }, {0x01, 0x00}},
        {"variant 3", [](PayloadWriter& w) { w.put_variant(3); }, {0x03}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        PayloadWriter w;
        row.write(w);
        EXPECT_EQ(w.bytes(), row.expected);
    }
}

TEST(PayloadWords, F64KeepsEveryBitPattern) {
    const std::uint64_t patterns[] = {0x7FF8000000000001ULL, 0xFFF0000000000000ULL, 0x8000000000000000ULL,
                                      0x0000000000000001ULL, 0x7FF4000000000000ULL};
    PayloadWriter w;
    for (std::uint64_t p : patterns) w.put_f64(std::bit_cast<double>(p));
    const Bytes bytes = w.bytes();
    PayloadReader r(bytes);
    for (std::uint64_t p : patterns) EXPECT_EQ(std::bit_cast<std::uint64_t>(*r.take_f64()), p);
    EXPECT_EQ(r.remaining(), 0u);
}

// The sequence read takes every bit pattern, and a count beyond the bytes left fails
// after the whole values that are there, as reading them one by one does.
TEST(PayloadWords, F64SequenceReadsWholeOrFails) {
    const std::uint64_t patterns[] = {0x7FF8000000000001ULL, 0x8000000000000000ULL, 0x0000000000000001ULL};
    PayloadWriter w;
    w.put_seq(std::size(patterns));
    for (std::uint64_t p : patterns) w.put_f64(std::bit_cast<double>(p));
    w.put_seq(0);
    w.put_seq(std::uint64_t{1} << 40);  // a six-byte count
    w.put_f64(1.5);
    w.put_f64(2.5);
    w.put_u8(7), w.put_u8(7), w.put_u8(7);
    const Bytes bytes = w.bytes();
    PayloadReader r(bytes);
    const auto values = r.take_f64_seq();
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->size(), std::size(patterns));
    for (std::size_t i = 0; i < values->size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*values)[i]), patterns[i]);
    const auto none = r.take_f64_seq();
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    const std::size_t before = r.position();
    const auto cut = r.take_f64_seq();
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error(), E::EndOfPayload);
    EXPECT_EQ(r.position(), before + 6 + 16);
}

TEST(PayloadWords, AHugeSequenceCountReservesNothing) {
    // A count of 2^40 with 16 bytes (two f64) behind it.
    PayloadWriter w;
    w.put_seq(std::uint64_t{1} << 40);
    w.put_f64(1.5);
    w.put_f64(2.5);
    const Bytes bytes = w.bytes();
    PayloadReader r(bytes);
    std::vector<double> out;
    auto read = r.take_seq_into(out, [](PayloadReader& in) { return in.take_f64(); });
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), E::EndOfPayload);
    EXPECT_EQ(out, (std::vector<double>{1.5, 2.5}));
    EXPECT_LT(out.capacity(), 16u);  // grown element by element, never reserved up front

    EXPECT_EQ(seq_reservation(std::uint64_t{1} << 40, 16, 8), 0u);
    EXPECT_EQ(seq_reservation(std::uint64_t{1} << 40, std::size_t{1} << 41, 8), 131072u);
    EXPECT_EQ(seq_reservation(3, 100, 8), 3u);
}

TEST(PayloadWords, KindTextsAreFixed) {
    EXPECT_EQ(payload_error_text(E::EndOfPayload), "Hit the end of buffer, expected more data");
    EXPECT_EQ(payload_error_text(E::InvalidBool), "Found a bool that wasn't 0 or 1");
    EXPECT_EQ(payload_error_text(E::InvalidUtf8), "Tried to parse invalid utf-8");
    EXPECT_EQ(payload_error_text(E::InvalidOptionTag), "Found an Option discriminant that wasn't 0 or 1");
    EXPECT_FALSE(payload_error_text(E::UnterminatedVarint).empty());
    EXPECT_FALSE(payload_error_text(E::RecordRejected).empty());
}

TEST(PayloadWords, LossyUtf8ReplacesEachInvalidSequence) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"0.13.0", "0.13.0"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a lone surrogate: three maximal subparts
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // a cut sequence is one subpart
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const Row& row : rows) EXPECT_EQ(lossy_utf8(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace quorlane::checkpoint
