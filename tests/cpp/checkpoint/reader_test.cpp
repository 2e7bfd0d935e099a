/*
 * Checks what load<Toy> makes of good and malformed checkpoints, and pins the type names and frame
 * bytes the writing side produces. Frame and seal() build files by hand as magic, body and 8-byte
 * checksum, and outcome() turns a load into one string, so a table can compare successes and
 * refusals alike. Rows with two defects pin the order of the checks: magic, room for a checksum,
 * checksum, version, type name, payload length, then decoding. The last test compares
 * frame_image() with the same hand-built body, which holds reader and writer to one layout.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "checkpoint/frame.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "frame_bytes.hpp"
#include "toy.hpp"

namespace quorlane::checkpoint::reader_test {
namespace {

using testing::Toy;
using Text = std::string;

// Another saved type than the toy's.
Text es_name() { return saved_type_name(SavedAlgorithm::Es, GenomeKind::Real); }

using frame_bytes::fnv;
using frame_bytes::le;
// The sum covers the body but not the magic, so a changed magic byte has to be found by
// comparison. An empty body still gives 16 bytes, 8 of magic and 8 of sum.
Text seal(const Text& body) { return "quorlane" + body + le(fnv(body), 8); }

// Given a good payload, the defaults make a file that loads as Toy. A row overrides just the
// fields it wants wrong, and file() still seals them with a matching checksum, so the load gets as
// far as the wrong field.
struct Frame {
    Text version = "0.13.1";
    Text name{Codec<Toy>::name()};
    Text payload;
    std::int64_t length_delta = 0;  // added to the stored payload length
    Text body() const {
        // The name length takes two bytes and the payload length eight. The latter is added up as
        // signed and then cast, so an empty payload with length_delta -1 stores 2^64 - 1.
        return Text(1, static_cast<char>(version.size())) + version + le(name.size(), 2) + name +
               le(static_cast<std::uint64_t>(static_cast<std::int64_t>(payload.size()) + length_delta), 8) + payload;
    }
    Text file() const { return seal(body()); }
};

// A toy payload: settings "{}", xs = [1.5], flag true.
Text toy_payload() { return Text("\x02{}\x01", 4) + le(0x3FF8000000000000ULL, 8) + Text("\x01", 1); }

// The "[other] " prefix carries the error's other_type flag into the string, so a row that expects
// a plain message also fails if the flag is set.
std::string outcome(const Text& file) {
    const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    Loaded<Toy> loaded = load<Toy>(bytes);
    if (loaded) return "ok";
    return (loaded.error().other_type ? "[other] " : "") + loaded.error().error.message();
}

const std::string kNot = "checkpoint: not a quorlane checkpoint";
const std::string kTruncated = "checkpoint: truncated";
const std::string kChecksum = "checkpoint: corrupted or truncated: the checksum doesn't match";
std::string version_message(const std::string& stored) {
    return fmt::format("checkpoint: saved by quorlane {}, but this is quorlane 0.13.1: a checkpoint resumes with the "
                       "version that saved it",
                       stored);
}
std::string other_message(const std::string& stored) {
    return fmt::format("[other] checkpoint: holds a {}, not a {}", stored, Codec<Toy>::name());
}
// Only a prefix: each row appends the reason that the payload decoder gives.
const std::string kUndecodable = "checkpoint: doesn't hold an algorithm of this type: ";

TEST(CheckpointReader, EdgeCases) {
    const Frame good{.payload = toy_payload()};
    // FNV-1a over no bytes gives its start value, so the magic plus this passes the checksum with
    // an empty body and then fails for want of a version length.
    const Text basis = le(0xcbf29ce484222325ULL, 8);
    Text long_name{Codec<Toy>::name()};
    struct Row {
        std::string why;
        Text file;
        std::string expected;
    };
    // Rows that break the body's structure call seal() themselves, because a stale sum would stop
    // the load at the checksum. One claims 7 version bytes where 6 remain, and the seventh must
    // not come out of the checksum. Payload literals that contain NUL pass their length, since
    // Text would otherwise end at the first NUL. The state cut short keeps 8 of the toy payload's
    // 13 bytes, so it ends halfway through the 1.5.
    std::vector<Row> rows = {
        {"a good file", good.file(), "ok"},
        {"empty", "", kNot},
        {"8 bytes, not the magic", "quorlanE", kNot},
        {"16 bytes with the basis as checksum", "quorlane" + basis, kTruncated},
        {"16 bytes with another checksum", "quorlane" + le(1, 8), kChecksum},
        {"not the magic, whatever follows", "Quorlane" + good.file().substr(8), kNot},
        {"a version length into the checksum", seal(Text(1, '\x07') + "0.13.1"), kTruncated},
        {"version 0.13.0", Frame{.version = "0.13.0", .payload = toy_payload()}.file(), version_message("0.13.0")},
        {"version 0.13", Frame{.version = "0.13", .payload = toy_payload()}.file(), version_message("0.13")},
        {"version 0.13.10", Frame{.version = "0.13.10", .payload = toy_payload()}.file(), version_message("0.13.10")},
        {"an empty version", Frame{.version = "", .payload = toy_payload()}.file(), version_message("")},
        {"a version of invalid UTF-8", Frame{.version = "0.\xFF", .payload = toy_payload()}.file(),
         version_message("0.\xEF\xBF\xBD")},
        {"another version ending at its text", seal(Text("\x06", 1) + "0.13.0"), version_message("0.13.0")},
        {"one byte for the name length", seal(Text("\x06", 1) + "0.13.1" + "\x01"), kTruncated},
        {"a name longer than what follows", seal(Text("\x06", 1) + "0.13.1" + le(5, 2) + "abcd"), kTruncated},
        {"another type", Frame{.name = es_name(), .payload = toy_payload()}.file(), other_message(es_name())},
        {"the name shortened by one byte", Frame{.name = long_name.substr(0, long_name.size() - 1), .payload = toy_payload()}.file(),
         other_message(long_name.substr(0, long_name.size() - 1))},
        {"the name with another last byte",
         Frame{.name = long_name.substr(0, long_name.size() - 1) + "]", .payload = toy_payload()}.file(),
         other_message(long_name.substr(0, long_name.size() - 1) + "]")},
        {"an empty name", Frame{.name = "", .payload = toy_payload()}.file(), other_message("")},
        {"another type with a wrong payload length",
         Frame{.name = es_name(), .payload = toy_payload(), .length_delta = 3}.file(),
         other_message(es_name())},
        {"a payload length one more", Frame{.payload = toy_payload(), .length_delta = 1}.file(), kTruncated},
        {"a payload length one less", Frame{.payload = toy_payload(), .length_delta = -1}.file(), kTruncated},
        {"a payload length of 2^64 - 1", Frame{.payload = "", .length_delta = -1}.file(), kTruncated},
        {"fewer than 8 bytes for the payload length",
         seal(Text("\x06", 1) + "0.13.1" + le(Codec<Toy>::name().size(), 2) + Codec<Toy>::name() + "1234567"),
         kTruncated},
        {"an empty payload", Frame{.payload = ""}.file(), kUndecodable + "Hit the end of buffer, expected more data"},
        {"bytes left over", Frame{.payload = toy_payload() + "x"}.file(), kUndecodable + "bytes left over"},
        {"the state's own check", Frame{.payload = Text("\x00\x00\x01", 3)}.file(),
         kUndecodable + std::string(payload_error_text(PayloadError::RecordRejected))},
        {"a bad bool in the state", Frame{.payload = Text("\x00\x00\x02", 3)}.file(),
         kUndecodable + "Found a bool that wasn't 0 or 1"},
        {"settings of invalid UTF-8", Frame{.payload = Text("\x01\xFF\x00\x01", 4)}.file(),
         kUndecodable + "Tried to parse invalid utf-8"},
        {"a state cut short", Frame{.payload = toy_payload().substr(0, 8)}.file(),
         kUndecodable + "Hit the end of buffer, expected more data"},
    };
    for (std::size_t n = 1; n < 8; ++n) rows.push_back({fmt::format("{} bytes of the magic", n), Text("quorlane", n), kNot});
    // With 8 to 15 bytes the magic can be whole, but the 8-byte sum doesn't fit behind it. Without
    // the magic the same sizes must not be reported as truncated.
    for (std::size_t n = 8; n < 16; ++n) {
        rows.push_back({fmt::format("{} bytes after the magic", n), good.file().substr(0, n), kTruncated});
        rows.push_back({fmt::format("{} bytes, no magic", n), Text(n, 'q'), kNot});
    }
    // Every single-byte change: the magic's make it no checkpoint, all others fail the checksum.
    const Text file = good.file();
    // Each FNV-1a step is reversible, so one changed body byte is certain to change the sum. That
    // also covers the length and version bytes, which must not be acted on before the sum is
    // checked.
    for (std::size_t at = 0; at < file.size(); ++at)
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            Text changed = file;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            rows.push_back({fmt::format("byte {} ^ {:#x}", at, flip), changed, at < 8 ? kNot : kChecksum});
        }
    // Appended or cut bytes shift the checksum.
    rows.push_back({"a byte appended", file + Text(1, '\0'), kChecksum});
    // The final 8 bytes count as the sum, so here the body's last byte is read as the sum's first.
    rows.push_back({"a byte cut", file.substr(0, file.size() - 1), kChecksum});

    for (const Row& row : rows) EXPECT_EQ(outcome(row.file), row.expected) << row.why;
}

TEST(CheckpointReader, ReadsBackWhatTheFrameHolds) {
    const Text file = Frame{.payload = toy_payload()}.file();
    // The span doesn't own its bytes, so the file is kept in a named local rather than passed as a
    // temporary.
    auto loaded = load<Toy>(ByteSpan(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->settings, "{}");
    EXPECT_EQ(loaded->algorithm, (Toy{{1.5}, true}));
}

TEST(CheckpointFrame, NamesChecksumAndTheSmallestEsFrame) {
    std::vector<std::string> all;
    for (const SavedType& t : saved_types()) all.push_back(saved_type_name(t.algorithm, t.genome, t.objectives));
    // Two types sharing a name would shrink the set, and a frame of one could then pass the name
    // check of the other.
    std::set<std::string> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 164u);
    std::size_t shortest = 1000, longest = 0;
    for (std::string_view name : all) {
        shortest = std::min(shortest, name.size());
        longest = std::max(longest, name.size());
        EXPECT_TRUE(name.starts_with("_quorlane::checkpoint::Saved<'_, ")) << name;
        EXPECT_TRUE(name.ends_with(">")) << name;
    }
    EXPECT_EQ(shortest, 54u);
    // 262 is more than one byte can count, which is why the frame's name length needs two. The
    // shortest, 54, is the Neat name below: 33 characters of prefix, 20 of type and the closing
    // bracket.
    EXPECT_EQ(longest, 262u);
    EXPECT_EQ(saved_type_name(SavedAlgorithm::Nsga2, GenomeKind::Binary, 3),
              "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, "
              "_quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>");
    EXPECT_EQ(saved_type_name(SavedAlgorithm::Neat, GenomeKind::Network),
              "_quorlane::checkpoint::Saved<'_, quorlane::neat::Neat>");

    EXPECT_EQ(le(fnv1a64({}), 8), Text("\x25\x23\x22\x84\xE4\x9C\xF2\xCB", 8));

    const Bytes image = frame_image(es_name(), {});
    // 8 of magic, 1 + 6 of version, 2 + 61 of name, 8 of payload length, no payload, 8 of
    // checksum.
    ASSERT_EQ(image.size(), 94u);
    const Bytes tail(image.end() - 8, image.end());
    // Written out as constants, so this doesn't depend on the test's own checksum helper.
    EXPECT_EQ(tail, (Bytes{0x00, 0x70, 0x6F, 0xA4, 0x90, 0x3D, 0x63, 0x8B}));
    const Text expected_body = Frame{.name = es_name(), .payload = {}}.body();
    EXPECT_EQ(Text(image.begin() + 8, image.end() - 8), expected_body);
    // The literal is split because a hex escape takes every hex digit that follows it, and would
    // swallow the version's 0.
    EXPECT_EQ(Text(image.begin() + 8, image.begin() + 15), Text("\x06" "0.13.1"));
}

}  // namespace
}  // namespace quorlane::checkpoint
