#include "pool.hpp"

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

namespace quorlane::pool {

// A limit is an arena of its own size entered by every loop this thread starts; loops
// started inside a body run in the arena of the worker running it, so they inherit the
// limit without any bookkeeping of ours.
struct ThreadLimit::State {
    tbb::task_arena arena;
    // The scheduler caps its workers at one per processor unless told otherwise; a
    // larger limit raises that cap while it lives.
    std::unique_ptr<tbb::global_control> above_processors;
    ThreadLimit::State* outer;
    // The body depth of the thread when the limit was made: it applies to the loops
    // started at that depth, not to those that bodies of its loops start (those run in
    // the arena of their worker anyway).
    std::size_t depth;
};

namespace {

// Never destroyed (trivially destructible): threads left running at the process's exit
// still find it closed.
constinit detail::Gate gate;
static_assert(std::is_trivially_destructible_v<detail::Gate>);

thread_local ThreadLimit::State* innermost_limit = nullptr;
// How many bodies of loops this thread is inside.
thread_local std::size_t body_depth = 0;

ThreadLimit::State* applying_limit() {
    return innermost_limit && innermost_limit->depth == body_depth ? innermost_limit : nullptr;
}

// The pass of a loop through the gate. A loop started inside a body rides on the pass
// of the outermost loop, which close waits for; it only looks whether the gate is closed.
class Pass {
public:
    Pass() : counted_(body_depth == 0) { open_ = counted_ ? gate.enter() : !gate.closed(); }
    ~Pass() {
        if (counted_ && open_) gate.leave();
    }
    explicit operator bool() const { return open_; }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    bool counted_;
    bool open_;
};

void call_body(const detail::ChunkBody& body, std::size_t begin, std::size_t end) {
    ++body_depth;
    struct Leave {
        ~Leave() { --body_depth; }
    } leave;
    body.call(body.object, begin, end);
}

}  // namespace

ThreadLimit::ThreadLimit(std::size_t threads) : state_(nullptr) {
    QUORLANE_ENSURE(threads > 0, "pool::ThreadLimit: a limit needs at least one thread");
    int capped = threads > 4096 ? 4096 : static_cast<int>(threads);
    state_ = new State{tbb::task_arena(capped, 1), nullptr, innermost_limit, body_depth};
    if (capped > tbb::info::default_concurrency())
        state_->above_processors = std::make_unique<tbb::global_control>(
            tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(capped));
    innermost_limit = state_;
}

ThreadLimit::~ThreadLimit() {
    innermost_limit = state_->outer;
    delete state_;
}

bool close(std::size_t wait_ms) { return gate.close(wait_ms); }

bool closed() { return gate.closed(); }

namespace detail {

bool Gate::close(std::size_t wait_ms) {
    closed_.store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (inside_.load() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace detail

std::size_t thread_count() {
    Pass pass;
    if (!pass) return 1;
    // Inside a body the arena of the running loop decides; outside, a limit of this thread
    // or the default arena (one thread per available processor).
    if (ThreadLimit::State* limit = applying_limit()) return static_cast<std::size_t>(limit->arena.max_concurrency());
    return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
}

void keep_workers() {
    // Taking part in one loop registers this thread with the scheduler, which then
    // holds on to its workers until the thread ends.
    thread_local bool registered = false;
    if (registered) return;
    Pass pass;
    if (!pass) return;
    tbb::parallel_for(0, 2, [](int) {});
    registered = true;
}

namespace detail {

void run(std::size_t n, std::size_t grain, ChunkBody body) {
    if (n == 0) return;
    if (n > grain) {
        if (Pass pass; pass) {
            auto chunk = [&](const tbb::blocked_range<std::size_t>& range) {
                call_body(body, range.begin(), range.end());
            };
            auto loop = [&] { tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain), chunk); };
            if (ThreadLimit::State* limit = applying_limit())
                limit->arena.execute(loop);
            else
                loop();
            return;
        }
    }
    // One chunk, or a closed pool: the calling thread runs every index.
    call_body(body, 0, n);
}

}  // namespace detail

}  // namespace quorlane::pool
