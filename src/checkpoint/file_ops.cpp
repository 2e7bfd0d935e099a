#include "checkpoint/file_ops.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "checkpoint/frame.hpp"
#include "checkpoint/payload.hpp"
#include "internal_failure.hpp"

namespace quorlane::checkpoint::files {

namespace {

Injection* injection = nullptr;

// Runs `real` unless a fault says otherwise; -1 with errno for an injected failure.
template <class F>
long through(Call call, F real) {
    if (injection != nullptr) {
        if (const Fault* fault = injection->enter(call)) {
            if (fault->exit) _exit(86);
            if (fault->error != 0) {
                errno = fault->error;
                return -1;
            }
        }
    }
    return real();
}

int do_open(const char* path, int flags, mode_t mode = 0, Call call = Call::Open) {
    return static_cast<int>(through(call, [&] { return static_cast<long>(::open(path, flags, mode)); }));
}

long do_write(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t cap = size;
    if (injection != nullptr) {
        if (const Fault* fault = injection->enter(Call::Write)) {
            if (fault->exit) _exit(86);
            if (fault->error != 0) {
                errno = fault->error;
                return -1;
            }
            cap = std::min(cap, fault->take);
            if (cap == 0) return 0;
        }
    }
    return ::write(fd, data, cap);
}

long start_writeback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
    return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    return 0;
#endif
}

// Runs the image's closing work on a thread of its own, started at construction and
// joined by finish() or the destructor, whatever happens between; where no thread can
// be started, finish() does the work itself (only the overlap is lost). Whatever the
// work throws is rethrown by finish() on the writer's thread.
class Closer {
public:
    Closer(const std::function<void(std::span<std::uint8_t>)>* work, std::span<std::uint8_t> image)
        : work_(work), image_(image) {
        if (work_ == nullptr || through(Call::Start, [] { return 0L; }) != 0) return;
        try {
            thread_ = std::thread([this] {
                try {
                    (*work_)(image_);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
        }
    }
    ~Closer() {
        if (thread_.joinable()) thread_.join();
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

    void finish() {
        if (work_ == nullptr) return;
        if (thread_.joinable())
            thread_.join();
        else
            (*work_)(image_);
        work_ = nullptr;
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    const std::function<void(std::span<std::uint8_t>)>* work_;
    std::span<std::uint8_t> image_;
    std::exception_ptr failure_;
    std::thread thread_;
};

long do_read(int fd, char* data, std::size_t size) {
    std::size_t cap = size;
    if (injection != nullptr) {
        if (const Fault* fault = injection->enter(Call::Read)) {
            if (fault->exit) _exit(86);
            if (fault->error != 0) {
                errno = fault->error;
                return -1;
            }
            cap = std::min(cap, fault->take);
        }
    }
    const long got = ::read(fd, data, cap);
    if (injection != nullptr && got > 0) injection->count_read(static_cast<std::size_t>(got));
    return got;
}

// Reads until `size` bytes or the end of the file: the count read, or -1 with errno.
long read_full(int fd, char* data, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const long got = do_read(fd, data + have, size - have);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        have += static_cast<std::size_t>(got);
    }
    return static_cast<long>(have);
}

// Appends the rest of the file, in blocks; 0, or the error number.
int append_to_end(int fd, std::string& bytes) {
    char block[65536];
    for (;;) {
        const long got = read_full(fd, block, sizeof block);
        if (got < 0) return errno;
        bytes.append(block, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof block) return 0;
    }
}

// The whole file from its start, for a file that changed while it was read.
int read_again(int fd, CheckpointFile& file) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
    file.bytes.clear();
    file.unread.reset();
    return append_to_end(fd, file.bytes);
}

// What read_rest answers when `cancel` stopped the hashing (no error number is negative).
constexpr int cancelled = -1;

// The file after its head (`file.bytes`, head_limit bytes, the file's `size` bytes as
// it was opened): read whole into the buffer the decoder reads when the head can
// open a frame of that size, else hashed in blocks for the refusal, which `cancel`
// stops between two blocks. 0, `cancelled`, or the error.
int read_rest(int fd, std::size_t size, CheckpointFile& file, const std::atomic<bool>* cancel) {
    std::string& head = file.bytes;
    const auto head_span = [&] { return ByteSpan(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()); };
    if (head_fits(head_span(), size)) {
        std::string bytes;
        int failed = 0;
        bytes.resize_and_overwrite(std::max(size, head.size()), [&](char* data, std::size_t n) {
            std::memcpy(data, head.data(), head.size());
            const long got = read_full(fd, data + head.size(), n - head.size());
            if (got < 0) {
                failed = errno;
                return head.size();
            }
            return head.size() + static_cast<std::size_t>(got);
        });
        if (failed != 0) return failed;
        // Whatever the file gained since it was opened.
        if (const int error = append_to_end(fd, bytes); error != 0) return error;
        head = std::move(bytes);
        return 0;
    }
    // The checksum is the last 8 bytes, known only at the end: each block is hashed
    // with the 8 bytes before it but its own last 8 held back.
    std::uint64_t hash = fnv1a64(head_span().subspan(8, head.size() - 16));
    std::uint8_t block[65536 + 8];
    std::memcpy(block, head.data() + head.size() - 8, 8);
    std::size_t n = head.size();
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return cancelled;
        const long got = read_full(fd, reinterpret_cast<char*>(block) + 8, sizeof block - 8);
        if (got < 0) return errno;
        const auto count = static_cast<std::size_t>(got);
        hash = fnv1a64(ByteSpan(block, count), hash);
        std::memmove(block, block + count, 8);
        n += count;
        if (count < sizeof block - 8) break;
    }
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(block[i]) << (8 * i);
    // A file that grew or shrank into a frame while it was read opens: read it whole.
    if (head_fits(head_span(), n)) return read_again(fd, file);
    file.unread = Unread{.size = n, .checksum_matches = hash == stored};
    return 0;
}

void do_close(int fd) { through(Call::Close, [&] { return static_cast<long>(::close(fd)); }); }
void do_unlink(const std::string& path) { through(Call::Unlink, [&] { return static_cast<long>(::unlink(path.c_str())); }); }

Error failure(std::string message) { return Error::checkpoint(std::move(message)); }

}  // namespace

Injection::Injection(std::vector<Fault> faults) : faults_(std::move(faults)) { injection = this; }
Injection::~Injection() { injection = nullptr; }

const Fault* Injection::enter(Call call) {
    calls_.push_back(call);
    const unsigned seen = seen_[static_cast<unsigned>(call)]++;
    for (const Fault& fault : faults_)
        if (fault.call == call && seen >= fault.skip && (fault.times == 0 || seen < fault.skip + fault.times))
            return &fault;
    return nullptr;
}

std::string os_error_text(int error) {
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return fmt::format("{} (os error {})", text, error);
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

Status replace_file(const std::string& target, const std::function<Bytes()>& image_of, std::size_t closing,
                    const std::function<void(std::span<std::uint8_t>)>& close_image) {
    const std::string tmp = target + ".tmp";
    const std::string shown_tmp = lossy_utf8(tmp);
    // Opened untruncated: a second writer on the same path must not cut the file of
    // the one that holds it; only the holder of the lock truncates.
    const int fd = do_open(tmp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        do_unlink(tmp);
        return fail(failure(fmt::format("can't create {}: {}", shown_tmp, os_error_text(error))));
    }
    // Another writer holds the file: fail and leave its file alone.
    auto lost = [&](int error) {
        do_close(fd);
        return fail(failure(fmt::format("can't create {}: {}", shown_tmp, os_error_text(error))));
    };
    if (through(Call::Lock, [&] { return static_cast<long>(::flock(fd, LOCK_EX | LOCK_NB)); }) != 0) return lost(errno);
    // The lock may be on a file that a writer has already renamed into place.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::lstat(tmp.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        return lost(EWOULDBLOCK);

    // From here the temporary file is ours: a failure removes it (while still locked).
    auto abandon = [&](std::string message) {
        do_unlink(tmp);
        do_close(fd);
        return fail(failure(std::move(message)));
    };
    if (through(Call::Truncate, [&] { return static_cast<long>(::ftruncate(fd, 0)); }) != 0)
        return abandon(fmt::format("can't create {}: {}", shown_tmp, os_error_text(errno)));

    {
        Bytes image = image_of();
        QUORLANE_ENSURE(closing <= image.size(), "the closing bytes lie within the image");
        if (!close_image) closing = 0;
        // Below the buffer size the image would pass through the writer's buffer;
        // the two paths name a write that takes nothing differently.
        const bool buffered = image.size() < 8192;
        auto write_part = [&](std::size_t from, std::size_t to) -> std::optional<std::string> {
            while (from < to) {
                const long wrote = do_write(fd, image.data() + from, to - from);
                if (wrote < 0) {
                    if (errno == EINTR) continue;
                    return fmt::format("can't write: {}", os_error_text(errno));
                }
                if (wrote == 0)
                    return buffered ? "can't write: failed to write the buffered data"
                                    : "can't write: failed to write whole buffer";
                from += static_cast<std::size_t>(wrote);
            }
            return std::nullopt;
        };
        const std::size_t body = image.size() - closing;
        std::optional<std::string> message;
        {
            // The closing work (a checksum over the body) runs beside the write, so
            // that it is done by the time the disk has the body.
            Closer closer(closing != 0 ? &close_image : nullptr, std::span<std::uint8_t>(image));
            message = write_part(0, body);
            // Only a head start for the disk: the fsync below does the real work, so
            // a failure here changes nothing. (Started in parts as the body goes out,
            // the writeback made the fsync slower on ext4, not faster.)
            if (!message && closing != 0) through(Call::Writeback, [&] { return start_writeback(fd); });
            // On a failure the destructor only joins: the closing bytes are not needed.
            if (!message) closer.finish();
        }
        if (!message && closing != 0) message = write_part(body, image.size());
        if (message) return abandon(std::move(*message));
    }
    if (through(Call::Sync, [&] { return static_cast<long>(::fsync(fd)); }) != 0)
        return abandon(fmt::format("can't sync {}: {}", shown_tmp, os_error_text(errno)));
    if (through(Call::Rename, [&] { return static_cast<long>(::rename(tmp.c_str(), target.c_str())); }) != 0)
        return abandon(fmt::format("can't replace {}: {}", lossy_utf8(target), os_error_text(errno)));

    // The rename is durable only once the directory is synced. The new file is
    // complete in place whatever happens now, and the temporary name is no longer
    // ours to remove.
    const std::string directory = directory_of(target);
    auto unsynced = [&](int error) {
        return fail(failure(fmt::format("can't sync {}: {}", lossy_utf8(directory), os_error_text(error))));
    };
    const int dir = do_open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, Call::OpenDir);
    if (dir < 0) {
        const int error = errno;
        do_close(fd);
        return unsynced(error);
    }
    if (through(Call::SyncDir, [&] { return static_cast<long>(::fsync(dir)); }) != 0 && errno != EINVAL) {
        const int error = errno;
        do_close(dir);
        do_close(fd);
        return unsynced(error);
    }
    do_close(dir);
    do_close(fd);
    return {};
}

std::expected<CheckpointFile, ReadFailure> read_checkpoint(const std::string& path, const std::atomic<bool>* cancel) {
    auto failed = [](int error) { return std::unexpected(ReadFailure{.error = error}); };
    const int fd = do_open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    // Closed on every way out.
    struct Descriptor {
        int fd;
        ~Descriptor() { do_close(fd); }
    } descriptor{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed(errno);
    if (S_ISDIR(info.st_mode)) return failed(EISDIR);
    if (!S_ISREG(info.st_mode)) return std::unexpected(ReadFailure{.not_regular = true});
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return failed(errno);
    const auto size = static_cast<std::size_t>(info.st_size);

    CheckpointFile file;
    try {
        // The magic alone first: a file that is no checkpoint is refused from it.
        file.bytes.resize(magic.size());
        long got = read_full(fd, file.bytes.data(), magic.size());
        if (got < 0) return failed(errno);
        file.bytes.resize(static_cast<std::size_t>(got));
        if (file.bytes.size() < magic.size()) return file;  // the whole file
        if (file.bytes != magic) {
            file.unread = Unread{.size = std::max(size, magic.size())};
            return file;
        }
        // A file that ends within the head limit is read whole with its head.
        file.bytes.resize(head_limit);
        got = read_full(fd, file.bytes.data() + magic.size(), head_limit - magic.size());
        if (got < 0) return failed(errno);
        file.bytes.resize(magic.size() + static_cast<std::size_t>(got));
        if (file.bytes.size() < head_limit) return file;
        const int error = read_rest(fd, size, file, cancel);
        if (error == cancelled) return std::unexpected(ReadFailure{.cancelled = true});
        if (error != 0) return failed(error);
    } catch (const std::bad_alloc&) {
        return failed(ENOMEM);
    } catch (const std::length_error&) {
        return failed(ENOMEM);
    }
    return file;
}

}  // namespace quorlane::checkpoint::files
