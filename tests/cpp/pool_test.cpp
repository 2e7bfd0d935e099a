/*
 * Exercises the thread pool's parallel loops: coverage of the index range, thread limits, choice
 * of the reported failure, and behaviour once the pool is closed. Loop bodies may run on several
 * threads, so they record what they saw in atomics or under a mutex, and the test thread judges
 * those records after the loop call has returned. A ThreadLimit acts by scope, so it has to stay
 * alive around the loops it is meant to bound. The Gate tests work one level lower, calling enter,
 * leave and close from threads of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "error.hpp"
#include "internal_failure.hpp"
#include "pool.hpp"

namespace quorlane::pool_test {
namespace {

// Thrown by the bodies below, carrying the index that threw.
struct IndexError : std::runtime_error {
    explicit IndexError(std::size_t i) : std::runtime_error("index " + std::to_string(i)), index(i) {}
    // Kept as a number beside the text so that a catch block can compare it with the expected
    // index.
    std::size_t index;
};

TEST(Pool, EveryIndexRunsOnceWhateverTheThreadCount) {
    for (std::size_t threads : {1, 2, 3, 8, 20}) {
        pool::ThreadLimit limit(threads);
        EXPECT_EQ(pool::thread_count(), threads);
        for (std::size_t n : {0, 1, 7, 1000}) {
            // Sized once at construction, because atomics can't be copied or moved and the vector
            // could not grow later. With n = 0 it is empty, so a single stray call would index out
            // of range.
            std::vector<std::atomic<int>> calls(n);
            pool::parallel_for(n, [&](std::size_t i) { calls[i].fetch_add(1); });
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(calls[i].load(), 1) << "n = " << n << ", i = " << i;
        }
    }
}

TEST(Pool, ChunksCoverTheRangeInOrderOfTheirBounds) {
    struct Case {
        std::size_t n, chunk;
    };
    for (Case c : {Case{0, 8}, Case{5, 8}, Case{8, 8}, Case{33, 8}, Case{1000, 32}, Case{3, 1}}) {
        std::mutex m;
        // Ordered by begin, so the walk below sees the chunks in range order whatever order the
        // threads finished in. For n = 33 and chunk 8 it expects 0-8, 8-16, 16-24, 24-32 and the
        // short 32-33.
        std::set<std::pair<std::size_t, std::size_t>> seen;
        pool::parallel_for_chunks(c.n, c.chunk, [&](std::size_t begin, std::size_t end) {
            std::lock_guard<std::mutex> lock(m);
            seen.emplace(begin, end);
        });
        // The end of the previous chunk. Each begin must equal it, which rules out gaps and
        // overlaps, and it must finish at n; for n = 0 it stays 0 when no chunk is reported.
        std::size_t next = 0;
        for (auto [begin, end] : seen) {
            EXPECT_EQ(begin, next);
            EXPECT_EQ(end, std::min(c.n, begin + c.chunk));
            next = end;
        }
        EXPECT_EQ(next, c.n);
    }
    EXPECT_THROW(pool::parallel_for_chunks(10, 0, [](std::size_t, std::size_t) {}), InternalFailure);
}

TEST(Pool, ALimitBoundsTheThreadsThatRunBodies) {
    for (std::size_t threads : {1, 3}) {
        pool::ThreadLimit limit(threads);
        std::mutex m;
        std::set<std::thread::id> ids;
        pool::parallel_for(200, [&](std::size_t) {
            // Keeps each body busy long enough for other threads to join the loop, so a pool that
            // ignores the limit would show extra ids. It sleeps before taking the lock, or the
            // bodies would queue behind one another.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard<std::mutex> lock(m);
            ids.insert(std::this_thread::get_id());
        });
        // An upper bound only: the pool may finish the loop with fewer threads than the limit
        // allows.
        EXPECT_LE(ids.size(), threads);
        if (threads == 1) {
            EXPECT_EQ(*ids.begin(), std::this_thread::get_id()) << "serial runs on the caller";
        }
    }
}

// A pool that ran its bodies one at a time would pass the tests above. Here each body
// waits until two bodies have been inside at once; the wait has a deadline, so a pool
// that never overlaps them fails in seconds instead of hanging, and a working one
// passes as soon as a second thread picks up work.
TEST(Pool, BodiesRunAtTheSameTime) {
    // Read before any ThreadLimit is in force, since a limit set by the test would hide the pool's
    // own count.
    if (pool::thread_count() < 2) GTEST_SKIP() << "one logical processor: nothing can overlap";
    for (std::size_t threads : {2, 4}) {
        pool::ThreadLimit limit(threads);
        std::atomic<int> inside{0}, most{0};
        // One deadline shared by all 64 bodies. If each body had its own, a pool that ran them one
        // after another could wait 64 times 20 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pool::parallel_for(64, [&](std::size_t) {
            const int now = inside.fetch_add(1) + 1;
            int seen = most.load();
            // Raises most to now unless another thread has already stored something higher. A
            // failed exchange reloads seen, so the condition is tested again against the fresh
            // value.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            while (most.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            // Comes after the wait, so a body still counts as inside while it waits for a second
            // one to arrive.
            inside.fetch_sub(1);
        });
        EXPECT_GE(most.load(), 2) << "threads = " << threads;
        EXPECT_LE(most.load(), static_cast<int>(threads)) << "the limit bounds the bodies inside at once";
    }
}

TEST(Pool, LimitsNestAndReachNestedLoops) {
    // Taken before the first limit so that the last count can show that leaving both scopes
    // restores it.
    std::size_t unlimited = pool::thread_count();
    EXPECT_GE(unlimited, 1u);
    {
        pool::ThreadLimit outer(4);
        EXPECT_EQ(pool::thread_count(), 4u);
        {
            pool::ThreadLimit inner(2);
            EXPECT_EQ(pool::thread_count(), 2u);
            std::atomic<std::size_t> inside{0};
            std::atomic<int> total{0};
            pool::parallel_for(8, [&](std::size_t) {
                // The bodies may store at the same time, hence the atomic; the last store is the
                // one checked.
                inside = pool::thread_count();
                pool::parallel_for(10, [&](std::size_t) { total.fetch_add(1); });
            });
            EXPECT_EQ(inside.load(), 2u) << "a body sees the limit of its loop";
            // 8 outer bodies with 10 inner calls each.
            EXPECT_EQ(total.load(), 80);
        }
        EXPECT_EQ(pool::thread_count(), 4u);
    }
    EXPECT_EQ(pool::thread_count(), unlimited);
    EXPECT_THROW(pool::ThreadLimit(0), InternalFailure);
}

TEST(Pool, TheLowestFailingIndexIsReported) {
    struct Case {
        std::vector<std::size_t> throwing;
        std::size_t reported;
    };
    // The throwing indices are listed out of order in the second row, so the answer 5 can't come
    // from list order. Indices 0 and 999 are the two ends of the range.
    const Case cases[] = {
        {{5}, 5},
        {{900, 17, 5}, 5},
        {{0, 999}, 0},
        {{999}, 999},
    };
    for (std::size_t threads : {1, 4, 8}) {
        pool::ThreadLimit limit(threads);
        for (const Case& c : cases) {
            std::vector<std::atomic<int>> ran(1000);
            try {
                pool::parallel_for(1000, [&](std::size_t i) {
                    // Marked before the throw, so a failing index counts as having run.
                    ran[i] = 1;
                    for (std::size_t t : c.throwing)
                        if (t == i) throw IndexError(i);
                });
                ADD_FAILURE() << "nothing was rethrown";
            } catch (const IndexError& e) {
                EXPECT_EQ(e.index, c.reported) << "threads = " << threads;
            }
            // Nothing is asserted about indices above the reported one, since the loop may skip
            // them after a failure. Those below must all have run, otherwise a lower failure could
            // have gone unnoticed.
            for (std::size_t i = 0; i < c.reported; ++i) ASSERT_EQ(ran[i].load(), 1) << "index " << i << " below the failure";
        }
    }
}

TEST(Pool, InternalFailuresComeBackToTheCaller) {
    pool::ThreadLimit limit(4);
    EXPECT_THROW(pool::parallel_for(100,
                                    [](std::size_t i) {
                                        if (i == 42) internal_failure("broken");
                                    }),
                 InternalFailure);
    EXPECT_THROW(pool::parallel_for_chunks(100, 8,
                                           [](std::size_t begin, std::size_t) {
                                               // 16 is the start of the third chunk of 8 (0, 8,
                                               // 16), so exactly one chunk throws. A begin that is
                                               // no multiple of 8 would never match.
                                               if (begin == 16) throw std::bad_alloc();
                                           }),
                 std::bad_alloc);
    // The pool still works afterwards.
    std::atomic<int> total{0};
    pool::parallel_for(100, [&](std::size_t) { total.fetch_add(1); });
    EXPECT_EQ(total.load(), 100);
}

TEST(Pool, TryParallelForReturnsTheErrorOfTheLowestIndex) {
    pool::ThreadLimit limit(8);
    Status ok = pool::try_parallel_for(50, [](std::size_t) -> Status { return {}; });
    EXPECT_TRUE(ok.has_value());

    // Both failing indices carry their own number in the error, so the comparison below tells 123
    // from 321.
    Status failed = pool::try_parallel_for(500, [](std::size_t i) -> Status {
        if (i == 123 || i == 321) return fail(Error::fitness_count(i, 0));
        return {};
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), Error::fitness_count(123, 0));

    // An error value below an exception wins, and the other way round.
    Status error_first = pool::try_parallel_for(500, [](std::size_t i) -> Status {
        if (i == 10) return fail(Error::nan_fitness());
        if (i == 20) throw IndexError(i);
        return {};
    });
    ASSERT_FALSE(error_first.has_value());
    EXPECT_EQ(error_first.error(), Error::nan_fitness());
    // The mirror image of the case above: the exception is now at 10 and the error value at 20, so
    // the call must throw instead of returning.
    EXPECT_THROW((void)pool::try_parallel_for(500,
                                              [](std::size_t i) -> Status {
                                                  if (i == 20) return fail(Error::nan_fitness());
                                                  if (i == 10) throw IndexError(i);
                                                  return {};
                                              }),
                 IndexError);
}

TEST(PoolGate, ClosingStopsEntriesAndWaitsForThoseInside) {
    pool::detail::Gate gate;
    ASSERT_TRUE(gate.enter());
    std::atomic<bool> left{false};
    // Plain bools are enough: the closer thread writes them and this thread reads them only after
    // join, which orders the two.
    bool waited = false, returned = false;
    std::thread closer([&] {
        returned = gate.close(60000);
        waited = left.load();
    });
    // Gives the closer time to reach close, since enter is expected to fail from the moment
    // closing begins, not from when it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(gate.enter()) << "closed while the first entrant is still inside";
    // Must be set before leave. The closer reads it right after close returns, so true there shows
    // that close waited for this thread to go.
    left = true;
    gate.leave();
    closer.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(waited) << "close returned while a thread was inside";
    EXPECT_TRUE(gate.closed());
    EXPECT_TRUE(gate.close(0)) << "closing again finds nobody inside";

    // The wait is bounded: an entrant that stays makes close give up, not hang.
    pool::detail::Gate held;
    ASSERT_TRUE(held.enter());
    // Giving up on the wait doesn't reopen the gate: the next enter still fails, and after leave a
    // second close succeeds.
    EXPECT_FALSE(held.close(20));
    EXPECT_FALSE(held.enter());
    held.leave();
    EXPECT_TRUE(held.close(0));
}

TEST(PoolGate, NobodyIsInsideOnceCloseReturns) {
    // Entrants race with the close: none may be inside after it returned true, and none
    // may get in later.
    pool::detail::Gate gate;
    std::atomic<bool> closed_returned{false}, stop{false};
    std::atomic<int> late{0}, entered{0};
    std::vector<std::thread> entrants;
    for (int t = 0; t < 4; ++t)
        entrants.emplace_back([&] {
            while (!stop.load()) {
                // Once the gate is closed this fails on every pass, and the thread keeps trying
                // until stop is set. Those repeated tries are what would expose a late entry.
                if (!gate.enter()) continue;
                entered.fetch_add(1);
                // Read while inside the gate. The flag is set only after close has returned, so
                // seeing it true here means that this thread was inside too late.
                if (closed_returned.load()) late.fetch_add(1);
                gate.leave();
            }
        });
    while (entered.load() < 1000) std::this_thread::yield();
    const bool all_out = gate.close(60000);
    closed_returned = true;
    // Leaves the entrants some time to keep trying the closed gate before they are told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    for (std::thread& t : entrants) t.join();
    EXPECT_TRUE(all_out);
    EXPECT_EQ(late.load(), 0);
}

// Closing is for good, so the closed pool is checked in a process of its own (the test
// binary run again for this test alone). The child reports a failed check on stderr and
// by its exit status.
[[noreturn]] void closed_pool_checks() {
    auto check = [](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            std::exit(1);
        }
    };
    constexpr std::size_t n = 2000;
    auto value = [](std::size_t i) { return static_cast<double>(i * i % 977) * 0.5; };
    std::vector<double> before(n);
    // Filled while the pool is still open, as the reference for the loops after the close.
    pool::parallel_for(n, [&](std::size_t i) { before[i] = value(i); });
    pool::keep_workers();

    check(pool::close(5000), "close waits for no loop when none is under way");
    check(pool::closed(), "closed() after close");
    check(pool::thread_count() == 1, "thread_count() is 1 once closed");

    // Every loop now runs on its calling thread, with the same results; nested loops,
    // limits, chunks and failures behave as before. A thread that starts its first loop
    // only now (the case of a late helper at exit) stays out of the pool too.
    auto walk = [&](const char* who) {
        // Taken anew on each call of walk, because the second call runs on another thread and must
        // compare against that one.
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<double> after(n);
        std::atomic<int> elsewhere{0}, nested{0};
        pool::parallel_for(n, [&](std::size_t i) {
            after[i] = value(i);
            if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
            // Hits i = 0, 500, 1000 and 1500, so four nested loops of 10 give the 40 checked
            // below.
            if (i % 500 == 0) pool::parallel_for(10, [&](std::size_t) { nested.fetch_add(1); });
        });
        check(after == before, who);
        check(elsewhere.load() == 0, who);
        check(nested.load() == 40, who);
        {
            pool::ThreadLimit limit(4);
            std::atomic<int> limited_elsewhere{0};
            pool::parallel_for_chunks(n, 16, [&](std::size_t, std::size_t) {
                if (std::this_thread::get_id() != caller) limited_elsewhere.fetch_add(1);
            });
            check(limited_elsewhere.load() == 0, who);
        }
        Status failed = pool::try_parallel_for(n, [](std::size_t i) -> Status {
            if (i == 700 || i == 1500) return fail(Error::fitness_count(i, 0));
            return {};
        });
        check(!failed.has_value() && failed.error() == Error::fitness_count(700, 0), who);
    };
    walk("loops on the thread that closed the pool");
    // Joined at once, so walk has finished and its captured locals are still alive when the
    // process exits.
    std::thread([&] {
        pool::keep_workers();
        walk("loops on a thread started after the close");
    }).join();
    // Reached only if no check has exited with 1 before, and it keeps the promise of noreturn.
    std::exit(0);
}

TEST(PoolClosedDeathTest, LoopsRunOnTheirCallingThreadWithTheSameResults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit status 0 is what the child gives after its last check, so any failed check makes this
    // fail.
    EXPECT_EXIT(closed_pool_checks(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorlane
