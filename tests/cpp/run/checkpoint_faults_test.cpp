// Engine runs of the families that save (over a built-in problem, MMA and NEAT over a
// fitness of their own; trees are left to the Python tests), whose save at one
// generation meets a failing file call: the run ends with the writer's error, the
// previous file stays byte for byte (the new one when only the directory sync failed),
// no temporary file or descriptor is left, and a resume from the file ends where the
// unbroken run ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "checkpoint/file_ops.hpp"
#include "config/run.hpp"
#include "neat/network/genome.hpp"
#include "run/problem.hpp"
#include "run/run.hpp"
#include "run/settings_text.hpp"

namespace quorlane::run::checkpoint_faults_test {
namespace {

namespace fs = std::filesystem;
using checkpoint::files::Call;
using checkpoint::files::Fault;
using checkpoint::files::Injection;

// The save before it, of generation 2, is the file that must survive. A value of 1 would leave no
// earlier file to protect.
constexpr std::uint64_t kAt = 3;     // the generation whose save fails
// Must be greater than kAt, so that a run resumed after the fault still has generations to do.
constexpr std::uint64_t kTotal = 6;  // the run's generations

// Binary mode keeps the bytes as they are on disk, which the comparisons need. A file that is
// missing reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts the entries of the process's descriptor folder. Listing it takes a descriptor too, which
// is in the count before a run as well as after it and so cancels out.
std::size_t open_descriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// A network's score: the sum of its enabled weights, bounded.
class WeightSum final : public engine::RunFitness<neat::NeatNetwork> {
public:
    // Highest, at 0, when the enabled weights add up to 1, and lower on both sides: a sum of 3
    // scores -4. This is why the family is set to maximize.
    FitnessOutcome evaluate(const neat::NeatNetwork& network) const override {
        double total = 0;
        for (const auto& gene : network.connections)
            if (gene.enabled) total += gene.weight;
        return FitnessOutcome::ready(Fitness{-(total - 1.0) * (total - 1.0), 0.0});
    }
};

// A sphere kept outside two balls of radius 3, with its gradient, constraint values and
// Jacobian: what MMA asks of the host.
class Balls final : public engine::RunFitness<std::vector<double>> {
public:
    // Goes through evaluate_with with buffers of its own, so both entries give the same value and
    // violation. The sizes are two constraints, three coordinates and 2 × 3 Jacobian entries.
    FitnessOutcome evaluate(const std::vector<double>& x) const override {
        std::vector<double> g(2), gradient(3), jacobian(6);
        return evaluate_with(x, Extras{gradient, g, jacobian});
    }
    // The two constraints stated here must match the rows written by evaluate_with, since the
    // caller's buffers are sized by them.
    Provides provides() const override { return {.constraints = 2, .gradient = true, .jacobian = true}; }
    FitnessOutcome evaluate_with(const std::vector<double>& x, const Extras& extras) const override {
        static constexpr double centres[2][3] = {{5, 2, 1}, {3, 4, 3}};
        double value = 0, violation = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            value += x[j] * x[j];
            if (extras.gradient) (*extras.gradient)[j] = 2 * x[j];
        }
        for (std::size_t i = 0; i < 2; ++i) {
            // The squared distance to the centre minus 9, so g is positive beyond radius 3. The
            // start that the MMA family gives, (4, 3, 2), is at squared distance 3 from both
            // centres, which makes both values -6.
            double g = -9;
            for (std::size_t j = 0; j < 3; ++j) {
                g += (x[j] - centres[i][j]) * (x[j] - centres[i][j]);
                // Stored row by row, one row for each constraint: the entry of constraint 1 and
                // coordinate 2 is at index 5.
                if (extras.jacobian) (*extras.jacobian)[i * 3 + j] = 2 * (x[j] - centres[i][j]);
            }
            if (extras.constraints) (*extras.constraints)[i] = g;
            // Only positive values add up, so slack in one constraint can't pay for a breach of
            // the other.
            violation += g > 0 ? g : 0;
        }
        return FitnessOutcome::ready(Fitness{value, violation});
    }
};

// Lets a staged run move on at each stage without doing anything; the continuation family needs
// such a hook.
class Quiet final : public algorithm::continuation::StageHook {
public:
    Status on_stage(std::uint64_t) override { return {}; }
};

// Hooks of a run over a built-in problem that, at generation kAt, note the file on disk
// and install the faults for the save that follows.
class FaultingHooks final : public Hooks {
public:
    FaultingHooks(fs::path file, std::vector<Fault> faults) : file_(std::move(file)), faults_(std::move(faults)) {}

    AbortFlag abort_flag() const override { return abort_; }
    // Used when a family names no built-in problem, which among real genomes is MMA alone.
    SourcePtr<std::vector<double>> fitness(Kind<std::vector<double>>) override { return std::make_unique<Balls>(); }
    // The kinds that return null are genomes no family in the table uses. A family added with one
    // of them needs a fitness here or a problem of its own, and an observer that calls at().
    SourcePtr<std::vector<std::int64_t>> fitness(Kind<std::vector<std::int64_t>>) override { return nullptr; }
    SourcePtr<std::vector<std::uint64_t>> fitness(Kind<std::vector<std::uint64_t>>) override { return nullptr; }
    SourcePtr<BinaryGenome> fitness(Kind<BinaryGenome>) override { return nullptr; }
    SourcePtr<AdaptiveRealGenome> fitness(Kind<AdaptiveRealGenome>) override { return nullptr; }
    SourcePtr<neat::NeatNetwork> fitness(Kind<neat::NeatNetwork>) override { return std::make_unique<WeightSum>(); }
    void observe(const View<neat::NeatNetwork>& view) override { at(view.progress.generation); }
    void observe(const View<std::vector<double>>& view) override { at(view.progress.generation); }
    // Empty for the same unused kinds; without a call to at() no fault would be installed.
    void observe(const View<std::vector<std::int64_t>>&) override {}
    void observe(const View<std::vector<std::uint64_t>>&) override {}
    void observe(const View<BinaryGenome>&) override {}
    void observe(const View<AdaptiveRealGenome>&) override {}
    void observe_front(const FrontView<RealGenes>& view) override { at(view.progress.generation); }
    algorithm::continuation::StageHookPtr on_stage() override { return std::make_shared<Quiet>(); }
    // Runs the work at once, on the calling thread.
    void run_released(Released& run) override { run.run(); }

    // The bytes on disk just before the faulted save. Still empty after the run if generation kAt
    // was not observed.
    std::optional<std::string> previous;
    // The faults are in force for as long as this holds a value, from generation kAt until
    // run_family resets it.
    std::optional<Injection> injection;

private:
    void at(std::uint64_t generation) {
        // The second condition makes this happen once, so seeing the same generation again neither
        // replaces the noted bytes nor arms the faults anew.
        if (generation != kAt || previous) return;
        // Has to be read now, as the coming save may replace the file.
        previous = slurp(file_);
        injection.emplace(faults_);
    }

    fs::path file_;
    std::vector<Fault> faults_;
    AbortFlag abort_ = std::make_shared<std::atomic<bool>>(false);
};

// Pieces of JSON that run_family pastes into one configuration. An empty problem means the fitness
// comes from the hooks.
struct Family {
    const char* name;
    std::string genome, algorithm, problem, objectives = R"(["minimize"])";
};

// These strings have to stay above kFamilies: objects at namespace scope in one file are
// initialized from top to bottom, and the table is built from their contents.
const std::string kReal = R"({"type": "real", "bounds": [[-3, 3], [-3, 3], [-3, 3]]})";
// Six bounds, to match the six variables of the two multi-objective problems below, as the three
// bounds of kReal match the three dimensions of the others.
const std::string kUnit = R"({"type": "real", "bounds": [[0, 1], [0, 1], [0, 1], [0, 1], [0, 1], [0, 1]]})";
const std::string kSphere = R"({"type": "sphere", "dimensions": 3})";
const std::string kValley = R"({"type": "rosenbrock", "dimensions": 3})";
const std::string kZdt1 = R"({"type": "zdt1", "variables": 6})";
const std::string kDtlz2 = R"({"type": "dtlz2", "objectives": 3, "variables": 6})";
const std::string kTwo = R"(["minimize", "minimize"])";
// Ends right after the seed's colon, so the user adds the number and the closing brace, as in kGa
// + "1}". This lets the islands share the settings but not the seed.
const std::string kGa =
    R"({"type": "ga", "population_size": 8, "select": {"type": "tournament", "size": 2}, "crossover": {"type": "simulated_binary", "eta": 15}, "mutate": {"type": "polynomial", "eta": 20, "rate": 0.3}, "seed": )";
// A member without the braces around it; the row that uses it closes the object.
const std::string kVariation =
    R"("variation": {"crossover": {"type": "simulated_binary", "eta": 15}, "mutate": {"type": "polynomial", "eta": 20, "rate": 0.3}})";
// Five directions for two objectives, each adding up to 1.
const std::string kWeights = R"([[0, 1], [0.25, 0.75], [0.5, 0.5], [0.75, 0.25], [1, 0]])";

// Each row has to bring its run past generation kAt, or the test fails for want of the earlier
// file. The fixed seeds make a repeated run write the same bytes, on which the comparisons rest.
const std::vector<Family> kFamilies = {
    {"ga", kReal, kGa + "1}", kSphere},
    {"islands", kReal,
     R"({"type": "islands", "islands": [)" + kGa + "2}, " + kGa +
         R"(3}], "interval": 2, "migrants": 1, "topology": "ring", "seed": 4})",
     kSphere},
    {"de", kReal, R"({"type": "de", "population_size": 8, "seed": 5})", kSphere},
    {"es", kReal, R"({"type": "es", "parents": 3, "offspring": 6, "seed": 6})", kSphere},
    {"pso", kReal, R"({"type": "pso", "population_size": 8, "seed": 7})", kSphere},
    {"cmaes", kReal, R"({"type": "cmaes", "restarts": "ipop", "seed": 8})", kSphere},
    {"open_es", kReal, R"({"type": "open_es", "population_size": 6, "seed": 9})", kSphere},
    {"local_search", kReal,
     R"({"type": "local_search", "neighbor": {"type": "gaussian", "sigma": 0.3, "rate": 0.5}, "neighbors": 3, "acceptance": {"type": "annealing", "initial_temperature": 1.0, "cooling": 0.9}, "seed": 10})",
     kSphere},
    {"nelder_mead", kReal, R"({"type": "nelder_mead", "restarts": 3, "tolerance": 0.05, "seed": 11})", kSphere},
    {"first_order", kReal,
     R"({"type": "first_order", "step": {"type": "adam", "learning_rate": 0.05}, "gradients": "forward", "seed": 12})",
     kSphere},
    {"mma", R"({"type": "real", "bounds": [[0, 5], [0, 5], [0, 5]]})",
     R"({"type": "mma", "method": "gcmma", "initial_genome": [4, 3, 2], "seed": 13})", ""},
    {"lbfgsb", kReal, R"({"type": "lbfgsb", "gradients": "forward", "memory": 3, "restarts": 3, "seed": 14})", kValley},
    {"continuation", kReal,
     R"({"type": "continuation", "stages": 5, "generations": 4, "keep": "state", "algorithm": {"type": "lbfgsb", "gradients": "forward", "memory": 3, "seed": 15}})",
     kValley},
    {"bo", kReal,
     R"({"type": "bo", "initial_points": 3, "raw_samples": 32, "acquisition_starts": 1, "hyperparameter_starts": 1, "seed": 16})",
     kSphere},
    {"neat", R"({"type": "network", "inputs": 2, "outputs": 1})",
     R"({"type": "neat", "population_size": 12, "seed": 17})", "", R"(["maximize"])"},
    {"nsga2", kUnit, R"({"type": "nsga2", "population_size": 8, "seed": 19, )" + kVariation + "}", kZdt1, kTwo},
    {"nsga3", kUnit,
     R"({"type": "nsga3", "population_size": 8, "seed": 20, "reference_directions": [[1, 0, 0], [0, 1, 0], [0, 0, 1], [0.5, 0.5, 0], [0, 0.5, 0.5], [0.5, 0, 0.5]], )" +
         kVariation + "}",
     kDtlz2, R"(["minimize", "minimize", "minimize"])"},
    {"moead", kUnit, R"({"type": "moead", "weights": )" + kWeights + R"(, "neighbors": 3, "seed": 21, )" + kVariation + "}",
     kZdt1, kTwo},
    {"moead_de", kUnit,
     R"({"type": "moead", "weights": )" + kWeights +
         R"(, "neighbors": 3, "seed": 22, "variation": {"crossover": {"type": "differential_evolution", "f": 0.5, "cr": 0.9, "repair": "random"}, "mutate": {"type": "polynomial", "eta": 20, "rate": 0.3}}})",
     kZdt1, kTwo},
    {"spea2", kUnit, R"({"type": "spea2", "population_size": 8, "seed": 23, )" + kVariation + "}", kZdt1, kTwo},
    {"sms_emoa", kUnit, R"({"type": "sms_emoa", "population_size": 8, "offspring": 2, "seed": 24, )" + kVariation + "}",
     kZdt1, kTwo},
};

// A run of `family` to `generations`, saving every generation to `file`, resumed from
// `resume` when given; the finished run and the hooks it ran with.
struct Ran {
    Finished finished;
    std::optional<std::string> previous;
};

// Pastes the family into a configuration, reads it, and executes it with hooks that arm `faults`
// at generation kAt. With no faults given the hooks still note the file, but the saves go through
// untouched.
Ran run_family(const Family& family, std::uint64_t generations, const fs::path& file, std::vector<Fault> faults = {},
               const fs::path* resume = nullptr) {
    const std::string text = R"({"genome": )" + family.genome + R"(, "algorithm": )" + family.algorithm +
                             R"(, "objectives": )" + family.objectives + R"(, "stop": {"generations": )" +
                             std::to_string(generations) + "}}";
    auto configuration = config::read_configuration(text);
    if (!configuration) ADD_FAILURE() << configuration.error();
    const config::Run& run = configuration->run;
    Request request;
    request.stop = run.stop;
    request.objectives = run.objectives;
    // Without a problem the request leaves it unset, and the run takes its fitness from the hooks.
    if (!family.problem.empty()) {
        auto problem = read_problem(family.problem, run);
        if (!problem) ADD_FAILURE() << problem.error();
        request.problem = std::make_shared<const Problem>(std::move(*problem));
    }
    request.checkpointing.settings = settings_text(text);
    request.checkpointing.checkpoint = file.string();
    // Saving at each generation is what puts the file of generation 2 on disk before the save of
    // generation 3 is made to fail.
    request.checkpointing.checkpoint_every = 1;
    // The bytes are read here, before the run starts, and passed on beside the path.
    if (resume != nullptr) request.checkpointing.resume = ResumeFile{resume->string(), slurp(*resume), {}};
    request.given.on_stage = true;
    FaultingHooks hooks(file, std::move(faults));
    Finished finished = execute(run, request, hooks);
    // Takes the faults down before the result is returned, so none can reach the saves of the next
    // run.
    hooks.injection.reset();
    return {std::move(finished), hooks.previous};
}

// What two finished runs must share beside their last file.
std::string summary(const Finished& finished) {
    if (const auto* record = std::get_if<RunRecord>(&finished))
        return "run " + std::to_string(record->generations) + " " + std::to_string(record->evaluations) + " " +
               (record->best ? std::to_string(record->best->value) : "-");
    if (const auto* front = std::get_if<FrontRecord>(&finished)) {
        std::string text = "front " + std::to_string(front->generations) + " " + std::to_string(front->evaluations);
        for (double v : front->values) text += " " + std::to_string(v);
        return text;
    }
    if (const auto* error = std::get_if<Error>(&finished)) return "error " + error->message();
    return "refused " + std::get<Refusal>(finished).message;
}

// Takes the wording from the checkpoint layer, so the expected messages hold on platforms that
// phrase their errors differently.
std::string system_text(int e) { return checkpoint::files::os_error_text(e); }

TEST(CheckpointFaults, AFailingSaveOfAnyFamilyLosesNothing) {
    struct Case {
        const char* why;
        std::vector<Fault> faults;
        std::string expected;  // {tmp}, {target}, {dir} stand for the paths; empty: the save succeeds
    };
    // Three rows expect success: short writes must be continued, interrupted ones retried, and a
    // failed early writeback doesn't end the save. In the checksum row `skip` lets the first write
    // through, so the error meets the second.
    const std::vector<Case> cases = {
        {"write ENOSPC", {{.call = Call::Write, .error = ENOSPC}}, "can't write: " + system_text(ENOSPC)},
        {"write EIO", {{.call = Call::Write, .error = EIO}}, "can't write: " + system_text(EIO)},
        {"one-byte writes", {{.call = Call::Write, .take = 1, .times = 0}}, ""},
        {"EINTR storm", {{.call = Call::Write, .error = EINTR, .times = 300}}, ""},
        {"checksum write EIO", {{.call = Call::Write, .error = EIO, .skip = 1}}, "can't write: " + system_text(EIO)},
        {"writeback EIO", {{.call = Call::Writeback, .error = EIO}}, ""},
        {"file sync EIO", {{.call = Call::Sync, .error = EIO}}, "can't sync {tmp}: " + system_text(EIO)},
        {"rename EXDEV", {{.call = Call::Rename, .error = EXDEV}}, "can't replace {target}: " + system_text(EXDEV)},
        {"rename EACCES", {{.call = Call::Rename, .error = EACCES}}, "can't replace {target}: " + system_text(EACCES)},
        {"directory sync EIO", {{.call = Call::SyncDir, .error = EIO}}, "can't sync {dir}: " + system_text(EIO)},
    };
    // The faults come through the seam, not the disk: memory-backed files spare the
    // two thousand syncs their wait.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path(::testing::TempDir());
    // Removes the folder on each way out of the test, including the early return of a failed
    // ASSERT. The process id in its name keeps test processes that run side by side apart.
    const struct Root {
        fs::path path;
        ~Root() { fs::remove_all(path); }
    } owned{base / ("checkpoint-faults-" + std::to_string(::getpid()))};
    const fs::path& root = owned.path;
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(root);
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const fs::path folder = root / family.name;
        fs::create_directories(folder);
        const fs::path whole = folder / "whole.ckpt", at = folder / "at.ckpt";
        // The reference for the family: its summary and final file are what the later runs must
        // reproduce.
        const Ran unbroken = run_family(family, kTotal, whole);
        const std::string last = slurp(whole);
        // Guards the comparisons below, as two runs that fail with the same message would
        // otherwise look like a match.
        ASSERT_TRUE(summary(unbroken.finished).starts_with("run ") || summary(unbroken.finished).starts_with("front "))
            << summary(unbroken.finished);
        (void)run_family(family, kAt, at);  // the file of generation kAt, for the directory sync
        // Serves as the expected file when the directory sync fails: by then the rename has put
        // generation 3 in place. Comparing it with a run that stops at 3 requires that the saved
        // bytes don't depend on the stop bound.
        const std::string file_at = slurp(at);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.why);
            const fs::path file = folder / "faulted.ckpt", resumed = folder / "resumed.ckpt";
            // Each case starts without a file, so the bytes noted at kAt come from its own run and
            // not from the case before.
            fs::remove(file);
            // Counted after the two clean runs, so a descriptor they opened for good is already
            // included and isn't taken for a leak.
            const std::size_t descriptors = open_descriptors();
            const Ran faulted = run_family(family, kTotal, file, c.faults);
            EXPECT_EQ(open_descriptors(), descriptors);
            // Must hold after a failed save as well as after a successful one.
            EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
            // If this is empty the fault was not installed, and the checks that follow would prove
            // nothing.
            ASSERT_TRUE(faulted.previous.has_value());
            std::string expected = c.expected;
            // Puts the real paths into the expected message. Replacing the first match is enough,
            // as no case uses a placeholder twice.
            for (auto [key, value] : {std::pair<std::string, std::string>{"{tmp}", file.string() + ".tmp"},
                                      {"{target}", file.string()},
                                      {"{dir}", folder.string()}})
                if (auto p = expected.find(key); p != std::string::npos) expected.replace(p, key.size(), value);
            if (expected.empty()) {
                EXPECT_EQ(summary(faulted.finished), summary(unbroken.finished));
                // The same bytes as the unbroken run, so writing in small or interrupted pieces
                // changed nothing in the content.
                EXPECT_EQ(slurp(file), last);
            } else {
                EXPECT_EQ(summary(faulted.finished), "error checkpoint: " + expected);
                // After a failed directory sync the new file is already in place, so generation 3
                // is expected; after the other failures it is the file of generation 2. Looking at
                // the first fault suffices because each case has one.
                EXPECT_EQ(slurp(file), c.faults.front().call == Call::SyncDir ? file_at : *faulted.previous);
            }
            // Continues from whatever the faulted run left: generation 2, generation 3 after the
            // directory sync, or the finished run where the save succeeded. From each of these it
            // must arrive at the same totals and the same final bytes.
            const Ran again = run_family(family, kTotal, resumed, {}, &file);
            EXPECT_EQ(summary(again.finished), summary(unbroken.finished));
            EXPECT_EQ(slurp(resumed), last);
        }
    }
}

}  // namespace
}  // namespace quorlane::run::checkpoint_faults_test
