/*
 * Tests the saving of a checkpoint, which fills a temporary file beside the target and renames it
 * over the target, so the target holds either the old image or the new one. Failures come from
 * injected faults, from real file system conditions, and from child processes killed or ended
 * partway. An Injection applies its faults to the writer's file calls while it is in scope and
 * records those calls. Expected images are built in memory by image_of and compared byte for byte
 * with what slurp reads. Forked children leave through _exit or a signal, so they don't run the
 * destructor of the parent's TempDir.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "checkpoint/file_ops.hpp"
#include "checkpoint/saved.hpp"
#include "toy.hpp"

namespace quorlane::checkpoint::writer_test {
namespace {

namespace fs = std::filesystem;
using files::Call;
using files::Fault;
using files::Injection;
using testing::Toy;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ckpt-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters of pattern, so it needs a writable
        // buffer and not a literal.
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // Owner rights come back first, because remove_all can't empty a directory it has no right
        // to read or write. The error code keeps a failed cleanup from throwing out of the
        // destructor.
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
};

// Reads the file as raw bytes. A file that can't be opened gives an empty string, so a missing
// target shows up as a mismatch with the expected image.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The Nelder-Mead frame is 111 bytes; the toy with no values adds 2 bytes to its settings.
std::string settings_for_image(std::size_t image_size) {
    // Searches for the settings length that gives the image size. The length prefix grows at 128,
    // 16384 and 2097152: for 300 the answer is s = 185, as 111 + 2 + 185 + 2 = 300. The size must
    // be one that the sum reaches. The smallest is 114, and a step of the prefix skips one size: s
    // = 127 gives 241 and s = 128 gives 243.
    for (std::size_t s = 0;; ++s) {
        const std::size_t prefix = s < 128 ? 1 : s < 16384 ? 2 : s < 2097152 ? 3 : 4;
        if (111 + prefix + s + 2 == image_size) return std::string(s, 's');
    }
}

// The file that a save of these settings and this toy should produce, made without touching the
// disk. It is returned as a string so that it compares directly with slurp.
std::string image_of(const std::string& settings, const Toy& toy) {
    PayloadWriter payload;
    encode_saved(payload, settings, toy);
    const Bytes image = frame_image(Codec<Toy>::name(), payload.bytes());
    return {image.begin(), image.end()};
}

// Expected messages take the system's text from here, so the rows hold no wording of the platform.
std::string errno_text(int e) { return files::os_error_text(e); }

TEST(CheckpointWriter, MessagesThroughTheSeam) {
    // One save under faults. The expected text may hold the marks {tmp}, {target} and {dir},
    // because the paths exist only once the row's directory has been made.
    struct Row {
        std::string why;
        std::vector<Fault> faults;
        std::size_t image_size;
        std::string expected;  // empty: success
    };
    // The sizes are chosen around 8192: when nothing is taken, an image of 8191 bytes fails with
    // the message about buffered data and one of 8192 with the message about the whole buffer.
    // Rows with an empty expected text are faults the save must get over, such as an interrupted
    // write, a refused writeback, a missing thread or a failing close.
    const std::vector<Row> rows = {
        {"open refused", {{.call = Call::Open, .error = EACCES}}, 300, "can't create {tmp}: " + errno_text(EACCES)},
        {"open out of files", {{.call = Call::Open, .error = EMFILE}}, 300, "can't create {tmp}: " + errno_text(EMFILE)},
        {"truncate fails", {{.call = Call::Truncate, .error = EIO}}, 300, "can't create {tmp}: " + errno_text(EIO)},
        {"write fails", {{.call = Call::Write, .error = ENOSPC}}, 300, "can't write: " + errno_text(ENOSPC)},
        {"write fails after a short write", {{.call = Call::Write, .take = 100}, {.call = Call::Write, .error = EIO, .skip = 1}},
         20000, "can't write: " + errno_text(EIO)},
        {"write interrupted twice", {{.call = Call::Write, .error = EINTR, .times = 2}}, 300, ""},
        {"writes of 1000 bytes", {{.call = Call::Write, .take = 1000, .times = 0}}, 20000, ""},
        {"nothing taken, 8191 bytes", {{.call = Call::Write, .take = 0}}, 8191,
         "can't write: failed to write the buffered data"},
        {"nothing taken, 8192 bytes", {{.call = Call::Write, .take = 0}}, 8192, "can't write: failed to write whole buffer"},
        {"nothing taken after a part", {{.call = Call::Write, .take = 10}, {.call = Call::Write, .take = 0, .skip = 1}},
         8191, "can't write: failed to write the buffered data"},
        {"8191 bytes", {}, 8191, ""},
        {"8192 bytes", {}, 8192, ""},
        {"checksum write fails", {{.call = Call::Write, .error = ENOSPC, .skip = 1}}, 300,
         "can't write: " + errno_text(ENOSPC)},
        {"nothing taken at the checksum", {{.call = Call::Write, .take = 0, .skip = 1}}, 20000,
         "can't write: failed to write whole buffer"},
        {"checksum written a byte at a time", {{.call = Call::Write, .take = 1, .skip = 1, .times = 0}}, 8192, ""},
        {"writeback refused", {{.call = Call::Writeback, .error = EIO}}, 20000, ""},
        {"a large image fails in its third write",
         {{.call = Call::Write, .take = 300007, .times = 2}, {.call = Call::Write, .error = EIO, .skip = 2}}, 3000000,
         "can't write: " + errno_text(EIO)},
        {"a large image written in pieces", {{.call = Call::Write, .take = 300007, .times = 0}}, 3000000, ""},
        {"no thread for the checksum", {{.call = Call::Start, .error = EAGAIN}}, 3000000, ""},
        {"sync fails", {{.call = Call::Sync, .error = EIO}}, 300, "can't sync {tmp}: " + errno_text(EIO)},
        {"rename fails", {{.call = Call::Rename, .error = EXDEV}}, 300, "can't replace {target}: " + errno_text(EXDEV)},
        {"directory can't be opened", {{.call = Call::OpenDir, .error = EACCES}}, 300,
         "can't sync {dir}: " + errno_text(EACCES)},
        {"directory sync fails", {{.call = Call::SyncDir, .error = EIO}}, 300, "can't sync {dir}: " + errno_text(EIO)},
        {"directory sync not supported", {{.call = Call::SyncDir, .error = EINVAL}}, 300, ""},
        {"closing fails", {{.call = Call::Close, .error = EIO, .times = 0}}, 300, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        const std::string target = (dir.path / "run.ckpt").string();
        const std::string tmp = target + ".tmp";
        // An old image with other contents is in place before the fault, so the check at the end
        // can tell a kept file from a replaced one.
        const std::string old_image = image_of("old", Toy{{1.0}, true});
        ASSERT_TRUE(save(target, "old", Toy{{1.0}, true}).has_value());
        ASSERT_EQ(slurp(target), old_image);

        const std::string settings = settings_for_image(row.image_size);
        const std::string new_image = image_of(settings, Toy{});
        ASSERT_EQ(new_image.size(), row.image_size);
        Status saved;
        {
            // The block ends the injection before the results are inspected; saved is declared
            // outside it to outlive it.
            Injection injection(row.faults);
            saved = save(target, settings, Toy{});
        }
        std::string expected = row.expected;
        for (auto [key, value] : {std::pair{"{tmp}", tmp}, {"{target}", target}, {"{dir}", dir.path.string()}})
            if (auto at = expected.find(key); at != std::string::npos) expected.replace(at, std::string(key).size(), value);
        // The colon tells the directory from the temporary file, whose path begins with the same
        // directory: "can't sync /tmp/d:" matches, and "can't sync /tmp/d/run.ckpt.tmp:" doesn't.
        const bool after_rename = expected.starts_with("can't sync " + dir.path.string() + ":");
        if (row.expected.empty()) {
            EXPECT_TRUE(saved.has_value()) << saved.error().message();
        } else {
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().kind(), Error::Kind::Checkpoint);
            EXPECT_EQ(saved.error().text(), expected);
        }
        // A directory that fails to sync is reported as an error, but the rename has already
        // happened, so the target holds the new image. The other failures leave the old one.
        EXPECT_EQ(slurp(target), row.expected.empty() || after_rename ? new_image : old_image);
        EXPECT_FALSE(fs::exists(tmp));
    }
}

TEST(CheckpointWriter, CallOrder) {
    TempDir dir;
    const std::string target = (dir.path / "run.ckpt").string();
    {
        // With no faults the injection only records. Start comes before the first write, even for
        // this small image, and the directory is opened and synced after the rename.
        Injection injection({});
        ASSERT_TRUE(save(target, "{}", Toy{{2.0}, false}).has_value());
        // The checksum is written last, after the writeback of the rest has started.
        EXPECT_EQ(injection.calls(), (std::vector<Call>{Call::Open, Call::Lock, Call::Truncate, Call::Start, Call::Write,
                                                        Call::Writeback, Call::Write, Call::Sync, Call::Rename,
                                                        Call::OpenDir, Call::SyncDir, Call::Close, Call::Close}));
    }
    {
        // A failure removes the temporary file while it is still locked, then closes it.
        Injection injection({{.call = Call::Sync, .error = EIO}});
        ASSERT_FALSE(save(target, "{}", Toy{{2.0}, false}).has_value());
        EXPECT_EQ(injection.calls(), (std::vector<Call>{Call::Open, Call::Lock, Call::Truncate, Call::Start, Call::Write,
                                                        Call::Writeback, Call::Write, Call::Sync, Call::Unlink,
                                                        Call::Close}));
    }
    {
        // A refused open leaves no descriptor to close, yet the temporary path is still unlinked.
        // The symbolic link case in OnTheRealFileSystem relies on this.
        Injection injection({{.call = Call::Open, .error = ENOENT}});
        ASSERT_FALSE(save(target, "{}", Toy{{2.0}, false}).has_value());
        EXPECT_EQ(injection.calls(), (std::vector<Call>{Call::Open, Call::Unlink}));
    }
}

std::size_t open_descriptors() {
    // The iterator has a descriptor of its own open on the directory while it counts. It is in
    // both counts that are compared, so it cancels out.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// The closing work runs on a thread of its own beside the writes, and that thread is
// gone when the writer returns, whether the writes fail or not; without a thread the
// caller's does the work.
TEST(CheckpointWriter, ClosingWorkOnAThreadJoinedOnEveryPath) {
    struct Row {
        const char* why;
        std::vector<Fault> faults;
        std::string expected;  // empty: success
        bool on_caller;        // the work runs on the writer's thread
    };
    // In the rows with a part, the first write takes 1 MiB of the 2.5 MiB and the second one fails
    // or takes nothing, which ends the writes while the work is still asleep.
    const std::vector<Row> rows = {
        {"success", {}, "", false},
        {"first write fails", {{.call = Call::Write, .error = ENOSPC}}, "can't write: " + errno_text(ENOSPC), false},
        {"write fails after a part",
         {{.call = Call::Write, .take = 1 << 20}, {.call = Call::Write, .error = EIO, .skip = 1}},
         "can't write: " + errno_text(EIO), false},
        {"nothing taken after a part", {{.call = Call::Write, .take = 1 << 20}, {.call = Call::Write, .take = 0, .skip = 1}},
         "can't write: failed to write whole buffer", false},
        {"closing bytes' write fails", {{.call = Call::Write, .error = EIO, .skip = 1}}, "can't write: " + errno_text(EIO),
         false},
        {"sync fails", {{.call = Call::Sync, .error = EIO}}, "can't sync {tmp}: " + errno_text(EIO), false},
        {"no thread", {{.call = Call::Start, .error = EAGAIN}}, "", true},
    };
    TempDir dir;
    const std::string target = (dir.path / "big.ckpt").string();
    // 2.5 MiB and a closing byte; the work takes long enough to outlast a failing write.
    constexpr std::size_t size = (std::size_t{5} << 19) + 1;
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        { std::ofstream(target) << "old"; }
        // The id stays 0 if the work never ran. Both values are atomic because another thread may
        // set them.
        std::atomic<pid_t> worker{0};
        std::atomic<bool> done{false};
        const std::size_t descriptors = open_descriptors();
        Status written;
        {
            Injection injection(row.faults);
            written = files::replace_file(
                target, [&] { return image; }, 1,
                [&](std::span<std::uint8_t> bytes) {
                    worker = ::gettid();
                    // The delay exposes a writer that returns without waiting: done would still be
                    // false when it is checked.
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    std::uint8_t x = 0;
                    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) x ^= bytes[i];
                    // The closing byte depends on all the others. Any 256 neighbouring bytes of
                    // the pattern hold each value once and cancel to 0, and 2621440 is a multiple
                    // of 256, so the result is 0. The image came with a 3 in that place, so work
                    // that was skipped shows in the file.
                    bytes.back() = x;
                    done = true;
                });
        }
        EXPECT_TRUE(done) << "the work was left running";
        ASSERT_NE(worker.load(), 0);
        EXPECT_EQ(worker.load() == ::gettid(), row.on_caller);
        // Linux lists a live thread under /proc/self/task. The caller's own thread is excluded, as
        // it is there in any case when it did the work.
        EXPECT_FALSE(fs::exists("/proc/self/task/" + std::to_string(worker.load())) && worker.load() != ::gettid())
            << "the work's thread is still there";
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_FALSE(fs::exists(target + ".tmp"));
        if (row.expected.empty()) {
            ASSERT_TRUE(written.has_value()) << written.error().message();
            std::uint8_t x = 0;
            for (std::size_t i = 0; i + 1 < size; ++i) x ^= image[i];
            std::string expected(image.begin(), image.end() - 1);
            expected.push_back(static_cast<char>(x));
            EXPECT_EQ(slurp(target), expected);
        } else {
            ASSERT_FALSE(written.has_value());
            std::string expected = row.expected;
            if (auto at = expected.find("{tmp}"); at != std::string::npos) expected.replace(at, 5, target + ".tmp");
            EXPECT_EQ(written.error().text(), expected);
            EXPECT_EQ(slurp(target), "old");
        }
    }
}

TEST(CheckpointWriter, OnTheRealFileSystem) {
    TempDir dir;
    const Toy toy{{3.0, 4.0}, true};
    const std::string image = image_of("{}", toy);

    // A missing directory: nothing is created.
    const std::string missing = (dir.path / "out" / "run.ckpt").string();
    auto saved = save(missing, "{}", toy);
    ASSERT_FALSE(saved.has_value());
    // message puts "checkpoint: " before the text; the checks that use text leave it out.
    EXPECT_EQ(saved.error().message(), "checkpoint: can't create " + missing + ".tmp: " + errno_text(ENOENT));
    EXPECT_FALSE(fs::exists(dir.path / "out"));

    // A path that is not text shows U+FFFD in its place.
    const std::string odd = (dir.path / "odd\xFF" / "run.ckpt").string();
    saved = save(odd, "{}", toy);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(),
              "can't create " + (dir.path / "odd\xEF\xBF\xBD" / "run.ckpt.tmp").string() + ": " + errno_text(ENOENT));

    // The target is a directory: the rename names the target and the temporary file goes.
    const fs::path as_dir = dir.path / "taken";
    fs::create_directory(as_dir);
    saved = save(as_dir.string(), "{}", toy);
    ASSERT_FALSE(saved.has_value());
    // The temporary file "taken.tmp" lies beside the directory, so the writing succeeds and the
    // rename is the first step to fail.
    EXPECT_EQ(saved.error().text(), "can't replace " + as_dir.string() + ": " + errno_text(EISDIR));
    EXPECT_FALSE(fs::exists(as_dir.string() + ".tmp"));
    EXPECT_TRUE(fs::is_directory(as_dir));

    // A leftover temporary file is truncated and reused; a bare name works in the current directory.
    const std::string target = (dir.path / "run.ckpt").string();
    { std::ofstream(target + ".tmp") << std::string(100000, 'x'); }
    // The leftover is 100000 bytes, far more than the image, so without the truncation its tail
    // would follow the new data.
    ASSERT_TRUE(save(target, "{}", toy).has_value());
    EXPECT_EQ(slurp(target), image);
    EXPECT_FALSE(fs::exists(target + ".tmp"));

    // A symbolic link at the temporary path is not followed; the link goes, its target stays.
    const fs::path victim = dir.path / "victim";
    { std::ofstream(victim) << "keep"; }
    fs::create_symlink(victim, target + ".tmp");
    saved = save(target, "{}", Toy{{5.0}, false});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(), "can't create " + target + ".tmp: " + errno_text(ELOOP));
    EXPECT_EQ(slurp(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(target + ".tmp"));
    EXPECT_EQ(slurp(target), image);

    // A second writer: the loser fails at creation and removes nothing.
    const int held = ::open((target + ".tmp").c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::write(held, "winner", 6), 6);
    // flock belongs to the open file description, so this descriptor and the one that save opens
    // conflict even within one process.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    saved = save(target, "{}", Toy{{6.0}, false});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().text(), "can't create " + target + ".tmp: " + errno_text(EWOULDBLOCK));
    // The contents survive because the writer locks before it truncates. In the opposite order the
    // loser would empty the winner's file.
    EXPECT_EQ(slurp(target + ".tmp"), "winner");
    EXPECT_EQ(slurp(target), image);
    ::close(held);
    ASSERT_TRUE(save(target, "{}", toy).has_value());

    // A file size limit: the write fails with the system's text, the old file stays.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The toy's 5000 doubles pass the limit of 4096 bytes. A child takes the limit because a
        // lowered hard limit can't be raised again without privileges. SIGXFSZ is ignored there,
        // since by default it would end the process before the write could return EFBIG.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto result = save(target, "{}", Toy{std::vector<double>(5000, 1.0), false});
        const std::string text = result ? "ok" : result.error().text();
        (void)!::write(pipe_fds[1], text.data(), text.size());
        _exit(0);
    }
    ::close(pipe_fds[1]);
    std::string reported;
    char buffer[512];
    // The read ends at 0 once no write end is open, which is why the parent closed its own copy
    // first.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, got);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(reported, "can't write: " + errno_text(EFBIG));
    EXPECT_EQ(slurp(target), image);
    EXPECT_FALSE(fs::exists(target + ".tmp"));
}

// The toys a crash test writes, one per step k: sizes up to 2 MiB, all values k.
Toy crash_toy(std::uint64_t k) {
    // The values equal k, so a file tells by itself which step wrote it. No size is 0, which lets
    // expect_complete take the first value. Neighbouring steps differ in size, so remains of one
    // image under another would show.
    static const std::size_t sizes[] = {1, 300000, 7, 262144, 90000, 20, 150000, 5};
    return Toy{std::vector<double>(sizes[k % 8], static_cast<double>(k)), k % 2 == 0};
}

// The target holds one complete image of a crash toy.
void expect_complete(const std::string& target) {
    const std::string file = slurp(target);
    auto loaded = load<Toy>(ByteSpan(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().error.message();
    // Rebuilds the whole expected file from the first value: 11 means crash_toy(11) with 262144
    // values. A file mixed from two steps can't match.
    const auto k = static_cast<std::uint64_t>(loaded->algorithm.xs.front());
    EXPECT_EQ(file, image_of("{}", crash_toy(k)));
}

TEST(CheckpointWriter, SurvivesAKilledWriter) {
    TempDir dir;
    const std::string target = (dir.path / "run.ckpt").string();
    ASSERT_TRUE(save(target, "{}", crash_toy(0)).has_value());
    // A fixed seed repeats the delays, though where a kill lands still depends on scheduling.
    std::mt19937 rng(20261217);
    const auto started = std::chrono::steady_clock::now();
    int mid_save = 0;  // kills that left a temporary file: they landed inside a save
    for (int round = 0; round < 30; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (std::uint64_t k = 1;; ++k)
                if (!save(target, "{}", crash_toy(k))) _exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 25000)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child whose save failed has left with status 1 and isn't signaled, so this also
        // catches failing saves in the child.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        // Looked at only after waitpid, when the child is gone and can neither remove the file nor
        // hold its lock. The save below has to succeed over such a leftover.
        mid_save += fs::exists(target + ".tmp") ? 1 : 0;
        expect_complete(target);
        ASSERT_TRUE(save(target, "{}", crash_toy(round)).has_value()) << "round " << round;
        expect_complete(target);
    }
    // Without one kill inside a save the rounds would have proved nothing.
    EXPECT_GT(mid_save, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(CheckpointWriter, SurvivesAnExitAtEachStep) {
    // skip passes over earlier calls of the same kind, so the last two steps are the first and the
    // second close of a successful save.
    struct Step {
        Call call;
        unsigned skip;
    } steps[] = {{Call::Open, 0},    {Call::Lock, 0},    {Call::Truncate, 0}, {Call::Write, 0}, {Call::Sync, 0},
                 {Call::Rename, 0},  {Call::OpenDir, 0}, {Call::SyncDir, 0},  {Call::Close, 0}, {Call::Close, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.call));
        TempDir dir;
        const std::string target = (dir.path / "run.ckpt").string();
        ASSERT_TRUE(save(target, "{}", crash_toy(2)).has_value());
        const pid_t child = ::fork();
        if (child == 0) {
            Injection injection({{.call = step.call, .exit = true, .skip = step.skip}});
            (void)save(target, "{}", crash_toy(3));
            _exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // 86 is the status of an exit made by the fault. A child that never reached the step would
        // finish the save and return 0, so this also proves that the step was reached.
        EXPECT_EQ(WEXITSTATUS(status), 86);
        expect_complete(target);
        ASSERT_TRUE(save(target, "{}", crash_toy(4)).has_value());
        EXPECT_EQ(slurp(target), image_of("{}", crash_toy(4)));
        EXPECT_FALSE(fs::exists(target + ".tmp"));
    }
}

}  // namespace
}  // namespace quorlane::checkpoint
