/*
 * Checks when a run writes its checkpoint and what the file then holds. Each test drives an engine
 * over a fake algorithm whose checkpoint callback calls save_entry, and the codec defined here
 * appends the generation of each encoded state to a global list. The tests compare that list with
 * the expected saves and read the last generation back from the file's raw bytes. Hooks with a
 * settable pending flag show that a held error stops further saves, and a missing directory shows
 * that a failed save ends the run. The list is shared by the tests, so it has to be cleared before
 * a run whose saves are compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "engine/engine.hpp"
#include "engine/fake_engine.hpp"
#include "engine/fakes.hpp"
#include "run/hooks.hpp"
#include "run/request.hpp"
#include "run/save_entry.hpp"

namespace quorlane::engine::fakes {
// What each save wrote, by generation; the fake algorithm's state is its generation.
inline std::vector<std::uint64_t> saved_generations;
}  // namespace quorlane::engine::fakes

template <>
struct quorlane::checkpoint::Codec<quorlane::engine::fakes::FakeAlgorithm> {
    using A = engine::fakes::FakeAlgorithm;
    // Borrows the name of a real saved type. Its length shifts the payload within the file, which
    // is why generation_in asks for it.
    static std::string name() { return saved_type_name(SavedAlgorithm::De, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& a) {
        // Reached only when a save gets as far as encoding, so a skipped save shows up as a
        // generation absent from the list.
        engine::fakes::saved_generations.push_back(a.generation());
        out.put_varint(a.generation());
    }
    // The tests look at the written bytes themselves and never load through the codec, so there is
    // nothing to decode.
    static Decoded<A> decode(PayloadReader&) { return reject(); }
    static bool validate(const A&) { return true; }
};

namespace quorlane::run::save_entry_test {
namespace {

namespace fs = std::filesystem;
using engine::fakes::CountingFitness;
using engine::fakes::FakeAlgorithm;
using engine::fakes::saved_generations;
using E = engine::Engine<FakeAlgorithm>;
using C = engine::StopCondition;

// Hooks whose only part in a save is the pending-error flag.
class PendingHooks final : public Hooks {
public:
    AbortFlag abort_flag() const override { return abort; }
    SourcePtr<std::vector<double>> fitness(Kind<std::vector<double>>) override { return nullptr; }
    SourcePtr<std::vector<std::int64_t>> fitness(Kind<std::vector<std::int64_t>>) override { return nullptr; }
    SourcePtr<std::vector<std::uint64_t>> fitness(Kind<std::vector<std::uint64_t>>) override { return nullptr; }
    SourcePtr<BinaryGenome> fitness(Kind<BinaryGenome>) override { return nullptr; }
    SourcePtr<AdaptiveRealGenome> fitness(Kind<AdaptiveRealGenome>) override { return nullptr; }
    void observe(const View<std::vector<double>>&) override {}
    void observe(const View<std::vector<std::int64_t>>&) override {}
    void observe(const View<std::vector<std::uint64_t>>&) override {}
    void observe(const View<BinaryGenome>&) override {}
    void observe(const View<AdaptiveRealGenome>&) override {}
    void run_released(Released& run) override { run.run(); }
    bool error_pending() const override { return pending; }

    // A shared pointer, so that a store made in an observer reaches the engine that was given the
    // same flag through abort_on.
    AbortFlag abort = std::make_shared<std::atomic<bool>>(false);
    bool pending = false;
};

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer: a string
        // of our own, not a literal.
        std::string pattern = (fs::temp_directory_path() / "save-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// The generation in the file's payload: behind the settings text "{}".
std::uint64_t generation_in(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Behind the header.
    const std::size_t payload = 33 + checkpoint::Codec<engine::fakes::FakeAlgorithm>::name().size() - 8;
    // The settings text is stored behind its length, here the byte 2 for the two characters of {}.
    // The generation follows at offset 3.
    EXPECT_EQ(bytes.substr(payload, 3), "\x02{}");
    // Reads one byte, so it holds only for generations whose varint fits in one; the runs here
    // save 25 at the most.
    return static_cast<unsigned char>(bytes.at(payload + 3));
}

TEST(SaveEntry, SavesAtEveryMultipleAndAtTheStop) {
    // Generation 0 is saved too, and the stop adds a save of its own only when it is not a
    // multiple: with every 10, a stop at 25 gives 0, 10, 20, 25, while a stop at 20 gives 20 once.
    struct Row {
        std::uint64_t every, stop;
        std::vector<std::uint64_t> saves;
    } rows[] = {
        {10, 25, {0, 10, 20, 25}},
        {10, 20, {0, 10, 20}},
        {1, 3, {0, 1, 2, 3}},
        {100, 7, {0, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.every);
        TempDir dir;
        PendingHooks hooks;
        CheckpointPlan plan{.settings = "{}", .checkpoint = (dir.path / "run.ckpt").string(), .checkpoint_every = row.every, .resume = {}};
        CountingFitness fitness;
        saved_generations.clear();
        auto outcome = E(FakeAlgorithm(4), fitness)
                           .stop_when(C::generations(row.stop))
                           .checkpoint(row.every, [&](const FakeAlgorithm& a) { return save_entry(hooks, plan, a); })
                           .run();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(saved_generations, row.saves);
        // Every save goes to the same path, so the file is left with the state of the last one.
        EXPECT_EQ(generation_in(dir.path / "run.ckpt"), row.stop);
        EXPECT_FALSE(fs::exists(dir.path / "run.ckpt.tmp"));
    }
}

TEST(SaveEntry, AHeldExceptionWritesNothing) {
    TempDir dir;
    PendingHooks hooks;
    CheckpointPlan plan{.settings = "{}", .checkpoint = (dir.path / "run.ckpt").string(), .checkpoint_every = 5, .resume = {}};
    CountingFitness fitness;
    saved_generations.clear();
    // A callback fails in the pass that ends at 7: its error is held and the run aborts.
    auto outcome = E(FakeAlgorithm(4), fitness)
                       .stop_when(C::generations(50))
                       .abort_on(hooks.abort)
                       .observe([&](const E::View& view) {
                           // Generation 7 is no multiple of 5, so the save this could cause is the
                           // one at the stop. With the error pending, save_entry must skip it.
                           if (view.progress.generation == 7) {
                               hooks.pending = true;
                               hooks.abort->store(true);
                           }
                       })
                       .checkpoint(5, [&](const FakeAlgorithm& a) { return save_entry(hooks, plan, a); })
                       .run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->reason, engine::StopReason::Aborted);
    // Without the check for a pending error, 7 would follow here and the file would hold 7 in
    // place of 5.
    EXPECT_EQ(saved_generations, (std::vector<std::uint64_t>{0, 5}));
    EXPECT_EQ(generation_in(dir.path / "run.ckpt"), 5u);
    EXPECT_FALSE(fs::exists(dir.path / "run.ckpt.tmp"));

    // Held from the start: not even a temporary file is made.
    TempDir empty;
    plan.checkpoint = (empty.path / "run.ckpt").string();
    // Skipping counts as success: the held error is not reported a second time as a failed save.
    ASSERT_TRUE(save_entry(hooks, plan, FakeAlgorithm(4)).has_value());
    EXPECT_TRUE(fs::is_empty(empty.path));
}

TEST(SaveEntry, AFailedSaveEndsTheRun) {
    TempDir dir;
    PendingHooks hooks;
    // The directory "missing" is never created, so opening the temporary file beside the target
    // fails.
    const std::string target = (dir.path / "missing" / "run.ckpt").string();
    CheckpointPlan plan{.settings = "{}", .checkpoint = target, .checkpoint_every = 1, .resume = {}};
    CountingFitness fitness;
    // Kept in a variable, unlike the engines above, because the algorithm is taken out of it after
    // the failed run.
    E engine = E(FakeAlgorithm(4), fitness)
                   .stop_when(C::generations(10))
                   .checkpoint(1, [&](const FakeAlgorithm& a) { return save_entry(hooks, plan, a); });
    auto outcome = engine.run();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().message(),
              "checkpoint: can't create " + target + ".tmp: No such file or directory (os error 2)");
    // The save at generation 0 already fails, so the run ends before the algorithm has taken a
    // step.
    EXPECT_EQ(std::move(engine).into_algorithm().generation(), 0u);
}

}  // namespace
}  // namespace quorlane::run
