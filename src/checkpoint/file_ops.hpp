#pragma once
// The file operations of the checkpoint writer and reader (POSIX), and both. The
// writer's image goes to `target.tmp`, is synced, renamed over the target and the
// directory synced, so the target always holds the previous file or the complete new
// one. The reader looks at a file's head before it reads the rest (read_checkpoint).
//
// Tests reach every failure through an injection table: any call fails with any
// errno, writes come short or take nothing, or the process ends at a call. The
// table is installed by a scoped object in the test itself; nothing else (no
// environment variable) switches it on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "checkpoint/frame.hpp"
#include "checkpoint/payload.hpp"
#include "error.hpp"

namespace quorlane::checkpoint::files {

// Start: the thread that fills in the image's closing bytes beside the writes (its
// failure leaves that work to the writer's own thread). Read: the reader's reads (Open
// and Close serve it too).
enum class Call : std::uint8_t {
    Open, Lock, Truncate, Write, Sync, Rename, OpenDir, SyncDir, Close, Unlink, Writeback, Start, Read
};

struct Fault {
    Call call;
    int error = 0;                                             // the call fails with this errno
    std::size_t take = std::numeric_limits<std::size_t>::max();  // Write, Read: most bytes one call takes
    bool exit = false;                                         // the process ends before the call runs
    unsigned skip = 0;                                         // calls of this kind that pass first
    unsigned times = 1;                                        // calls it applies to; 0: all the rest
};

// Installs `faults` for the calls of this process until destroyed, and records the
// order of the calls. One at a time; tests only.
class Injection {
public:
    explicit Injection(std::vector<Fault> faults);
    ~Injection();
    Injection(const Injection&) = delete;
    Injection& operator=(const Injection&) = delete;

    const std::vector<Call>& calls() const { return calls_; }
    // The bytes the reads of this process took.
    std::size_t bytes_read() const { return bytes_read_; }

    // Used by the operations: the fault for this call, if any, after recording it.
    const Fault* enter(Call call);
    void count_read(std::size_t n) { bytes_read_ += n; }

private:
    std::vector<Fault> faults_;
    std::vector<Call> calls_;
    unsigned seen_[13] = {};
    std::size_t bytes_read_ = 0;
};

// "{system text} (os error {n})".
std::string os_error_text(int error);

// The directory a rename within `path`'s directory changes: the text before the
// last '/', "/" for a file in the root, "." for a bare name.
std::string directory_of(const std::string& path);

// Writes the image that `image` builds (called once, after the temporary file is
// open) to `target` through `target.tmp`. Every failure is a Checkpoint error whose
// message names the step; the target is then as it was and the temporary file gone
// (except where it belongs to a concurrent writer that holds it).
//
// With `close_image`, the image's last `closing` bytes are left to it: it runs on a
// thread of its own (joined on every path) while the rest is written and its writeback
// started, and the closing bytes are written after both, so that work over the other
// bytes (a checksum) runs while the kernel and the disk take them.
Status replace_file(const std::string& target, const std::function<Bytes()>& image, std::size_t closing = 0,
                    const std::function<void(std::span<std::uint8_t>)>& close_image = {});

// A checkpoint file as read_checkpoint took it: `bytes` is the whole file or, with
// `unread`, only its head (checkpoint/frame.hpp), which with the file's size and its
// checksum decides that file's refusal.
struct CheckpointFile {
    std::string bytes;
    std::optional<Unread> unread;
};

// Why a file could not be read: the system's error number, not a regular file, or the
// reading stopped by its caller.
struct ReadFailure {
    int error = 0;
    bool not_regular = false;
    bool cancelled = false;
};

// Reads the checkpoint at `path`. Only a file whose head has this version's frame
// with a payload length that fills the file is read whole; of any other the reader
// keeps the head and hashes the rest in blocks (none when the first 8 bytes are not
// the magic), so that a large foreign or damaged file is refused without being held.
// The file is opened without blocking and must be a regular file: a FIFO or a device
// such as /dev/zero would block or never end. A directory fails with EISDIR, memory
// running out with ENOMEM. The hashing of a file that is not read whole stops, between
// two blocks, once `cancel` is set: a file of many GB takes seconds.
std::expected<CheckpointFile, ReadFailure> read_checkpoint(const std::string& path,
                                                           const std::atomic<bool>* cancel = nullptr);

}  // namespace quorlane::checkpoint::files
