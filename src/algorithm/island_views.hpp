#pragma once
// The merged lists an island model shows in place of a population of its own: every
// member's population, member after member, and every member's discarded
// individuals followed by those that migration displaced. Both are copies, built on
// the first read after a change of the islands and kept until the next one; a reset
// hands their individuals to a pool whose genome buffers the next build refills, so
// a run of steady genome lengths rebuilds its views without allocating genomes.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

namespace quorlane::algorithm {

template <class Individual>
class IslandViews {
public:
    IslandViews() = default;
    // The views are caches of the members: a copy starts without any.
    IslandViews(const IslandViews&) {}
    IslandViews& operator=(const IslandViews&) {
        reset();
        return *this;
    }

    // Every member's population() in island order. Needs only shared access: a
    // view is built by the first of concurrent readers while the others wait.
    template <class Member>
    std::span<const Individual> population(std::span<const Member> members) const {
        return read(population_, [&](auto&& add) {
            for (const Member& member : members) add(member.population());
        });
    }

    // Every member's second_list() (what its last tell took out of its population) in
    // island order, then `displaced`.
    template <class Member>
    std::span<const Individual> discarded(std::span<const Member> members,
                                          std::span<const Individual> displaced) const {
        return read(discarded_, [&](auto&& add) {
            for (const Member& member : members) add(member.second_list());
            add(displaced);
        });
    }

    // After every change of the islands (a tell, the start of a re-evaluation, a
    // member's setting about to change): the views are dropped into the pool.
    void reset() {
        for (View* view : {&population_, &discarded_}) {
            if (!view->set.load(std::memory_order_relaxed)) continue;
            view->set.store(false, std::memory_order_relaxed);
            pool_.reserve(pool_.size() + view->list.size());
            for (Individual& individual : view->list) pool_.push_back(std::move(individual));
            view->list = std::vector<Individual>();
        }
    }

    bool population_built() const { return population_.set.load(std::memory_order_acquire); }
    bool discarded_built() const { return discarded_.set.load(std::memory_order_acquire); }
    std::size_t spare_count() const {
        std::lock_guard<std::mutex> lock(pool_mutex_);
        return pool_.size();
    }

private:
    struct View {
        std::atomic<bool> set{false};
        std::vector<Individual> list;
    };

    template <class Walk>
    std::span<const Individual> read(View& view, Walk&& walk) const {
        if (view.set.load(std::memory_order_acquire)) return view.list;
        // The pool's mutex also serialises the builders. A copy that throws leaves the
        // view unset, so that the next read tries again.
        std::lock_guard<std::mutex> lock(pool_mutex_);
        if (view.set.load(std::memory_order_relaxed)) return view.list;
        std::size_t count = 0;
        walk([&](std::span<const Individual> source) { count += source.size(); });
        std::vector<Individual> list;
        list.reserve(count);
        walk([&](std::span<const Individual> source) {
            for (const Individual& individual : source) list.push_back(copy(individual));
        });
        view.list = std::move(list);
        view.set.store(true, std::memory_order_release);
        return view.list;
    }

    // A spare from the end of the pool, overwritten field by field: assigning the
    // genome keeps the spare's buffer when it is large enough.
    Individual copy(const Individual& source) const {
        if (pool_.empty()) return source;
        Individual spare = std::move(pool_.back());
        pool_.pop_back();
        spare.fitness = source.fitness;
        spare.age = source.age;
        spare.genome = source.genome;
        return spare;
    }

    mutable View population_;
    mutable View discarded_;
    mutable std::mutex pool_mutex_;
    mutable std::vector<Individual> pool_;
};

}  // namespace quorlane::algorithm
