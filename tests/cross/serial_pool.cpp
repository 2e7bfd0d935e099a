// The worker pool for the cross build, which has no threading library: every loop runs
// on the calling thread, in index order. Results are the same bits as on the pool,
// whose contract makes them independent of the schedule.

#include "pool.hpp"

namespace quorlane::pool {

struct ThreadLimit::State {};

ThreadLimit::ThreadLimit(std::size_t threads) : state_(nullptr) {
    QUORLANE_ENSURE(threads > 0, "pool::ThreadLimit: a limit needs at least one thread");
}

ThreadLimit::~ThreadLimit() = default;

std::size_t thread_count() { return 1; }

void keep_workers() {}

namespace detail {

void run(std::size_t n, std::size_t, ChunkBody body) {
    if (n != 0) body.call(body.object, 0, n);
}

}  // namespace detail

}  // namespace quorlane::pool
