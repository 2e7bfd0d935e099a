// The running slot: reachable only while lent, one operation at a time, and usable
// again after an operation failed.

#include <gtest/gtest.h>

#include <thread>

#include "run/control/running_slot.hpp"
#include "run/control/values.hpp"

namespace quorlane::run {

namespace running_slot_test {
struct Counter {
    long long count = 0;
};
}  // namespace running_slot_test

// The operations RunningSlot carries out on a Counter. The model, the acquisition function and the
// constraint model are not defined here and come from the NoModel base, whose answers the first
// test checks.
template <>
struct Control<running_slot_test::Counter> : NoModel {
    using Counter = running_slot_test::Counter;
    static ControlResult<std::string> get(Counter& c, std::string_view name) {
        if (name != "count") return no_setting(name);
        return std::to_string(c.count);
    }
    // A read-modify-write that a missing lock would lose updates of.
    static ControlStatus set(Counter& c, std::string_view name, std::string_view) {
        if (name != "add") return no_setting(name);
        const long long seen = c.count;
        // Gives other threads a turn between the read and the write. Two unserialised calls that
        // both saw 5 would both write 6, and one addition would be gone.
        std::this_thread::yield();
        c.count = seen + 1;
        return {};
    }
    // Refuses every time, which gives the test an operation that fails while the algorithm is
    // lent.
    static ControlStatus reevaluate(Counter&) { return refuse("not now"); }
};

namespace {

using running_slot_test::Counter;

TEST(RunningSlot, ReachesTheAlgorithmOnlyWhileLent) {
    RunningSlot<Counter> slot;
    Counter counter{41};
    const auto outside = slot.get("count");
    ASSERT_FALSE(outside);
    EXPECT_TRUE(outside.error().outside_call);
    EXPECT_EQ(outside.error().message, "the running algorithm can be changed only during its control call");
    RunningSlot<Counter>::Lending lending(slot, counter);
    {
        // Access depends on this scope and not on the Lending: lending is still alive at the last
        // check of the test, yet set is an outside call again there.
        LentScope lent(lending);
        EXPECT_EQ(*slot.get("count"), "41");
        ASSERT_TRUE(slot.set("add", ""));
        // A refusal leaves the lock free for the next operation.
        EXPECT_FALSE(slot.reevaluate().error().outside_call);
        EXPECT_EQ(slot.get("size").error().message, "the algorithm has no setting `size` to control");
        // Having no model is a success that holds a null pointer, unlike the two calls below,
        // which return errors.
        EXPECT_EQ(*slot.model(), nullptr);
        EXPECT_EQ(slot.acquisition(PointRows{}).error().message, "the algorithm has no acquisition function");
        EXPECT_EQ(slot.feasibility(PointRows{}).error().message, "the algorithm has no model of the constraints");
    }
    // 41 plus the one add, read from the caller's own object: the slot works on it and not on a
    // copy.
    EXPECT_EQ(counter.count, 42);
    EXPECT_TRUE(slot.set("add", "").error().outside_call);
}

TEST(RunningSlot, SerialisesOperationsOfSeveralThreads) {
    RunningSlot<Counter> slot;
    Counter counter;
    RunningSlot<Counter>::Lending lending(slot, counter);
    LentScope lent(lending);
    constexpr int threads = 4, each = 5000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < each; ++i) ASSERT_TRUE(slot.set("add", ""));
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(counter.count, threads * each);
}

TEST(RunningSlot, SplitsIslandSettingNames) {
    struct Case {
        std::string_view name;
        std::size_t island;
        std::string_view rest;
        std::string_view refusal;  // empty: accepted
    };
    // Checked against four islands, so indexes 0 to 3 pass and 4 does not. A plus sign or a
    // leading zero is accepted, and only the first slash splits: 03/a/b gives island 3 and a/b.
    // The number 18446744073709551616 is 2^64, which must be refused and not wrap round to 0.
    const Case cases[] = {
        {"0/mutation_rate", 0, "mutation_rate", ""},
        {"+1/select", 1, "select", ""},
        {"03/a/b", 3, "a/b", ""},
        {"4/x", 0, "", "no island 4 of the 4"},
        {"/x", 0, "", "no island  of the 4"},
        {"+/x", 0, "", "no island + of the 4"},
        {"-1/x", 0, "", "no island -1 of the 4"},
        {"1 /x", 0, "", "no island 1  of the 4"},
        {"18446744073709551616/x", 0, "", "no island 18446744073709551616 of the 4"},
        {"mutation_rate", 0, "", "the algorithm has no setting `mutation_rate` to control"},
    };
    for (const Case& c : cases) {
        const auto split = control::split_island_setting(c.name, 4);
        if (c.refusal.empty()) {
            ASSERT_TRUE(split) << c.name;
            EXPECT_EQ(split->island, c.island) << c.name;
            EXPECT_EQ(split->rest, c.rest) << c.name;
        } else {
            ASSERT_FALSE(split) << c.name;
            EXPECT_EQ(split.error().message, c.refusal) << c.name;
        }
    }
}

}  // namespace
}  // namespace quorlane::run
