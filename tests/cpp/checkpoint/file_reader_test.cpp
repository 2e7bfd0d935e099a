/*
 * Checks how files::read_checkpoint reads a checkpoint from disk and what load then makes of the
 * result. Each test builds file bytes by hand with Frame, writes them into a TempDir, reads them
 * back and turns the loaded value or refusal into one string to compare. Where reads, closes or
 * faults matter, an Injection is set up before the read; it supplies the faults and records the
 * calls and bytes. The reader either holds a file whole or keeps its head and describes the rest
 * in `unread`, and outcome_of loads both forms.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "checkpoint/file_ops.hpp"
#include "checkpoint/frame.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "frame_bytes.hpp"
#include "toy.hpp"

namespace quorlane::checkpoint::file_reader_test {
namespace {

namespace fs = std::filesystem;
using files::Call;
using files::CheckpointFile;
using files::Injection;
using testing::Toy;
using Text = std::string;

// Another saved type than the toy's.
Text es_name() { return saved_type_name(SavedAlgorithm::Es, GenomeKind::Real); }

// Owns a fresh directory for one test. mkdtemp writes the chosen name over the X's in place, so
// the pattern has to be a writable string, and `path` takes its own copy.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ckpt-read-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    // The error_code overload keeps a failed removal from throwing a filesystem error out of a
    // destructor, which would end the test program.
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Opening for output truncates, so loops can rewrite one path with a shorter file and leave no old
// tail. The stream closes on return, so the bytes are written before the reader opens the file.
void put(const fs::path& p, const Text& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using frame_bytes::fnv;
using frame_bytes::le;

// The fields of one frame, which file() lays out as magic (8 bytes), version length (1), version,
// name length (2), name, payload length (8), payload and checksum (8). The default version has to
// be the one the library under test accepts, or the "a good file" row can't give "ok".
struct Frame {
    Text version = "0.13.1";
    Text name{Codec<Toy>::name()};
    Text payload;
    std::uint64_t length_delta = 0;  // added (modulo 2^64) to the stored payload length
    Text file() const {
        // The checksum is taken over this body, without the magic and after length_delta is
        // applied. A frame with a wrong length is therefore still sealed correctly, and its
        // refusal comes from the length, not the checksum.
        const Text body = Text(1, static_cast<char>(version.size())) + version + le(name.size(), 2) + name +
                          le(payload.size() + length_delta, 8) + payload;
        return "quorlane" + body + le(fnv(body), 8);
    }
};

// A toy state of `count` values: far more bytes than any frame's head.
Text toy_payload(std::size_t count) {
    PayloadWriter out;
    encode_saved(out, "{}", Toy{std::vector<double>(count, 0.25), true});
    return {out.bytes().begin(), out.bytes().end()};
}

// XOR with a nonzero mask changes the byte whatever it held. The text is taken by value, so the
// caller's file stays intact; `at` must be below its size.
Text flipped(Text file, std::size_t at) {
    file[at] = static_cast<char>(file[at] ^ 0x40);
    return file;
}

// A view, not a copy: the text has to outlive the load that reads it.
ByteSpan span_of(const Text& t) { return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}; }

// The "[other] " prefix puts the other_type flag into the string, so one comparison checks both
// the flag and the message.
std::string outcome(const Loaded<Toy>& loaded) {
    if (loaded) return "ok";
    return (loaded.error().other_type ? "[other] " : "") + loaded.error().error.message();
}
// A file held only by its head is loaded together with the record of its unread rest; a whole one
// goes through the plain overload.
std::string outcome_of(const CheckpointFile& file) {
    return outcome(file.unread ? load<Toy>(span_of(file.bytes), *file.unread) : load<Toy>(span_of(file.bytes)));
}

const std::string kNot = "checkpoint: not a quorlane checkpoint";
const std::string kTruncated = "checkpoint: truncated";
const std::string kChecksum = "checkpoint: corrupted or truncated: the checksum doesn't match";
const std::string kOldVersion =
    "checkpoint: saved by quorlane 0.13.0, but this is quorlane 0.13.1: a checkpoint resumes with the version that "
    "saved it";
std::string other(const Text& stored) {
    return fmt::format("[other] checkpoint: holds a {}, not a {}", stored, Codec<Toy>::name());
}

// Every file here is larger than any head: only one whose head has this version's
// frame of the file's size is held whole; every other gives the refusal the whole
// file gives, from its head, its size and its checksum.
TEST(CheckpointFileReader, HoldsWholeOnlyAFrameThatCanOpen) {
    const Text payload = toy_payload(30000);
    const Frame good{.payload = payload};
    // 65535 is the largest length the 2-byte name field can hold.
    const Text long_name(65535, 'n');
    struct Row {
        std::string why;
        Text file;
        bool whole;
        std::string expected;
    };
    // The rows also fix which refusal wins: a bad checksum comes before another version or a bad
    // length, and another type before a bad length. length_delta wraps modulo 2^64: adding 2^64 -
    // 1 stores the size less one, and adding 2^64 - 1 - size stores exactly 2^64 - 1.
    const std::vector<Row> rows = {
        {"a good file", good.file(), true, "ok"},
        {"not the magic", "Quorlane" + good.file().substr(8), false, kNot},
        {"a changed byte in the payload", flipped(good.file(), 150000), true, kChecksum},
        {"a changed checksum", flipped(good.file(), good.file().size() - 1), true, kChecksum},
        {"another version", Frame{.version = "0.13.0", .payload = payload}.file(), false, kOldVersion},
        {"another version, a changed byte", flipped(Frame{.version = "0.13.0", .payload = payload}.file(), 150000),
         false, kChecksum},
        {"a payload length one more", Frame{.payload = payload, .length_delta = 1}.file(), false, kTruncated},
        {"a payload length one less", Frame{.payload = payload, .length_delta = ~std::uint64_t{0}}.file(), false,
         kTruncated},
        {"a payload length of 2^64 - 1", Frame{.payload = payload, .length_delta = ~std::uint64_t{0} - payload.size()}.file(),
         false, kTruncated},
        {"a payload length past the file, a changed byte",
         flipped(Frame{.payload = payload, .length_delta = 1u << 30}.file(), 150000), false, kChecksum},
        {"another type", Frame{.name = es_name(), .payload = payload}.file(), true, other(es_name())},
        {"another type, a payload length past the file",
         Frame{.name = es_name(), .payload = payload, .length_delta = 5}.file(),
         false, other(es_name())},
        {"the longest name, a payload length past the file",
         Frame{.name = long_name, .payload = payload, .length_delta = 1}.file(), false, other(long_name)},
        {"the longest name", Frame{.name = long_name, .payload = payload}.file(), true, other(long_name)},
    };
    TempDir dir;
    const fs::path path = dir.path / "resume.ckpt";
    for (const Row& row : rows) {
        put(path, row.file);
        Injection injection({});
        auto file = files::read_checkpoint(path.string());
        ASSERT_TRUE(file.has_value()) << row.why;
        EXPECT_EQ(outcome_of(*file), row.expected) << row.why;
        // The same refusal as the whole file's.
        EXPECT_EQ(outcome(load<Toy>(span_of(row.file))), row.expected) << row.why;
        EXPECT_EQ(!file->unread.has_value(), row.whole) << row.why;
        if (row.whole) {
            EXPECT_EQ(file->bytes, row.file) << row.why;
        } else {
            EXPECT_LE(file->bytes.size(), head_limit) << row.why;
            EXPECT_EQ(file->unread->size, row.file.size()) << row.why;
        }
        // A wrong magic stops the reader after 8 bytes. In the other rows the count equals the
        // file size, so hashing the rest doesn't read the head a second time.
        EXPECT_EQ(injection.bytes_read(), row.expected == kNot ? 8 : row.file.size()) << row.why;
    }
}

// The checksum of a file hashed in blocks is its last 8 bytes wherever they fall
// against the blocks, and a file within the head limit is read whole at once.
TEST(CheckpointFileReader, ChecksumAtEveryEndAgainstTheBlocks) {
    TempDir dir;
    const fs::path path = dir.path / "resume.ckpt";
    const std::size_t base = Frame{.version = "0.13.0", .payload = toy_payload(0)}.file().size();
    std::vector<std::size_t> sizes = {16, 17, 100, head_limit - 1, head_limit, head_limit + 1};
    // Past the last multiple of 65536 counted from head_limit, an extra of 7 leaves 7 bytes, so
    // the 8-byte checksum straddles that point; 8 puts it just after, and 9 leaves one payload
    // byte before it.
    for (std::size_t blocks : {0, 1, 3})
        for (std::size_t extra : {0, 1, 7, 8, 9, 65535})
            sizes.push_back(head_limit + blocks * 65536 + extra);
    for (std::size_t size : sizes) {
        // A size below the base can't hold this frame, and size - base would wrap around to a huge
        // unsigned count.
        if (size < base) continue;
        // The payload grown to the size: a frame of another version, sealed, then changed.
        const Frame sealed{.version = "0.13.0", .payload = toy_payload(0) + Text(size - base, 'p')};
        ASSERT_EQ(sealed.file().size(), size);
        // size - 9 is the last payload byte and size - 8 the first checksum byte, so the two flips
        // sit on either side of the place where hashing has to stop.
        const std::vector<std::pair<Text, std::string>> cases = {
            {sealed.file(), kOldVersion}, {flipped(sealed.file(), size - 9), kChecksum}, {flipped(sealed.file(), size - 8), kChecksum}};
        for (const auto& [file, expected] : cases) {
            put(path, file);
            auto read = files::read_checkpoint(path.string());
            ASSERT_TRUE(read.has_value()) << size;
            EXPECT_EQ(outcome_of(*read), expected) << size;
            // The limit itself counts as not whole: at exactly head_limit bytes `unread` is set,
            // at one less it isn't.
            EXPECT_EQ(read->unread.has_value(), size >= head_limit) << size;
        }
    }
}

// A file of gigabytes whose first bytes are not the magic is refused from those 8
// bytes: the rest is never read or held.
TEST(CheckpointFileReader, ALargeFileThatIsNoCheckpointIsReadForItsMagic) {
    TempDir dir;
    const fs::path path = dir.path / "large.bin";
    put(path, "PK\x03\x04 not ours");
    // The shift is done in size_t because 6 * 2^30 doesn't fit in a 32-bit int. truncate then
    // extends the short file with zeros up to that size.
    const std::size_t size = std::size_t{6} << 30;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);  // sparse: no disk needed
    Injection injection({});
    auto file = files::read_checkpoint(path.string());
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->unread.has_value());
    EXPECT_EQ(file->unread->size, size);
    EXPECT_EQ(file->bytes, Text("PK\x03\x04 not", 8));
    EXPECT_EQ(injection.bytes_read(), 8u);
    EXPECT_EQ(outcome_of(*file), kNot);
}

// The hashing of a large file that is no frame of this version stops once asked to:
// after its head, nothing more is read, and the file is closed.
TEST(CheckpointFileReader, ACancelledHashingReadsNoFurther) {
    TempDir dir;
    const fs::path path = dir.path / "large.ckpt";
    // The right magic gets the reader past the 8-byte refusal, and the zeros after it give a
    // version length of 0, so this is no frame of this version.
    put(path, "quorlane");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(std::size_t{6} << 30)), 0);  // sparse
    // Set before the call, so the place where the reader stops doesn't depend on timing.
    const std::atomic<bool> cancel{true};
    Injection injection({});
    auto file = files::read_checkpoint(path.string(), &cancel);
    ASSERT_FALSE(file.has_value());
    EXPECT_TRUE(file.error().cancelled);
    // A cancelled read carries no errno; only the flag tells it from a system failure.
    EXPECT_EQ(file.error().error, 0);
    EXPECT_EQ(injection.bytes_read(), head_limit);
    const auto& calls = injection.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call::Close), 1);
}

TEST(CheckpointFileReader, Failures) {
    TempDir dir;
    const fs::path path = dir.path / "resume.ckpt";
    const Text big = Frame{.version = "0.13.0", .payload = toy_payload(30000)}.file();
    put(path, big);
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever; the row
    // ends only if the reader doesn't wait for a writer.
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string why;
        fs::path path;
        std::vector<files::Fault> faults;
        int error;
        bool not_regular = false;
    };
    // `error` is the expected errno, and 0 goes with not_regular. `skip` lets that many reads
    // through first, so the same EIO can strike in the head or later.
    const std::vector<Row> rows = {
        {"missing", dir.path / "missing", {}, ENOENT},
        {"a directory", dir.path, {}, EISDIR},
        {"a FIFO", fifo, {}, 0, true},
        {"a device", "/dev/zero", {}, 0, true},
        {"open refused", path, {{.call = Call::Open, .error = EACCES}}, EACCES},
        {"the first read", path, {{.call = Call::Read, .error = EIO}}, EIO},
        {"a read of the head", path, {{.call = Call::Read, .error = EIO, .skip = 1}}, EIO},
        {"a read of the rest", path, {{.call = Call::Read, .error = EIO, .skip = 4}}, EIO},
    };
    for (const Row& row : rows) {
        Injection injection(row.faults);
        auto file = files::read_checkpoint(row.path.string());
        ASSERT_FALSE(file.has_value()) << row.why;
        EXPECT_EQ(file.error().error, row.error) << row.why;
        EXPECT_EQ(file.error().not_regular, row.not_regular) << row.why;
        // Every way out closes what was opened.
        const auto& calls = injection.calls();
        // Only the missing file and the refused open yield no descriptor. A new row that fails in
        // open with another errno has to be added to this condition.
        const bool opened = row.error != ENOENT && row.error != EACCES;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), Call::Close), opened ? 1 : 0) << row.why;
    }
    // Reads interrupted or cut short change nothing.
    for (const files::Fault& fault : {files::Fault{.call = Call::Read, .error = EINTR, .times = 3},
                                      files::Fault{.call = Call::Read, .take = 4099, .times = 0}}) {
        Injection injection({fault});
        auto file = files::read_checkpoint(path.string());
        ASSERT_TRUE(file.has_value());
        // This message needs a matching checksum as well, since a bad one would be reported first.
        // It shows that the pieces of short reads were hashed in order, with none lost or
        // repeated.
        EXPECT_EQ(outcome_of(*file), kOldVersion);
        EXPECT_EQ(injection.bytes_read(), big.size());
    }
}

}  // namespace
}  // namespace quorlane::checkpoint::file_reader_test
