#pragma once
// Differential evolution over real genomes: each generation every population slot
// gets one trial vector (a mutant of other members crossed with the slot's own
// genome), and the trial replaces its target when it is at least as good. The scale
// factor and crossover rate are fixed, dithered, or adapted from the successful
// trials (JADE's means, SHADE's memory); the population may shrink linearly
// (L-SHADE) and restart when it stagnates. A De is also an island of the island
// model, which hands it migrants between a tell and the next ask.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algorithm/de_settings.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::de {

// F and CR of one trial.
struct TrialParameters {
    double f = 0;
    double cr = 0;
    friend bool operator==(const TrialParameters&, const TrialParameters&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(f, cr);
    }
};

// A SHADE memory slot; a NaN crossover rate is terminal (CR 0 from then on).
struct MemorySlot {
    double f = 0.5;
    double cr = 0.5;

    template <class Archive>
    void fields(Archive& ar) {
        ar(f, cr);
    }
};

// JADE's adapted means of F and CR.
struct Means {
    double f = 0.5;
    double cr = 0.5;

    template <class Archive>
    void fields(Archive& ar) {
        ar(f, cr);
    }
};

// The linear reduction with the population size at construction.
struct Reduction {
    std::uint64_t initial = 0;
    std::uint64_t min_size = 0;
    std::uint64_t evaluations = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(initial, min_size, evaluations);
    }
};

// The best (value, violation) since the last restart; saved as a fitness is, a NaN
// value read back as the invalid one.
using RestartBest = Fitness;

// The whole state of a De, field by field in the order it is saved in; what a
// checkpoint restores (De::from_state). The spare genome storage is not part of it.
struct DeState {
    using Individual = quorlane::Individual<std::vector<double>>;

    Real representation{};
    Strategy strategy{};
    Control control{};
    bool minimize = false;
    std::uint64_t seed = 0;
    StreamRng rng{};
    bool parallel_breeding = false;
    std::vector<Individual> population{};
    std::vector<Individual> trials{};
    std::vector<TrialParameters> trial_parameters{};
    std::vector<std::vector<double>> archive{};
    Means means{};
    std::vector<MemorySlot> memory{};
    std::uint64_t memory_index = 0;
    std::optional<Reduction> reduction{};
    std::optional<OnStagnation> restarts{};
    std::vector<std::uint64_t> reinitialized{};
    std::uint64_t restart_count = 0;
    std::optional<RestartBest> restart_best{};
    std::uint64_t restart_improvement = 0;
    bool restart_pending = false;
    std::vector<std::uint64_t> migrant_slots{};
    std::vector<Individual> rejected{};
    bool started = false;
    bool asked = false;
    std::vector<std::uint64_t> pending{};
    std::uint64_t generation = 0;
    std::uint64_t evaluation_count = 0;
    std::optional<Individual> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(representation, strategy, control, core::sense(minimize), seed, rng, parallel_breeding, population, trials,
           trial_parameters, archive, means, memory, memory_index, reduction, core::indexed(restarts), reinitialized,
           restart_count, restart_best, restart_improvement, restart_pending, migrant_slots, rejected, started, asked,
           pending, generation, evaluation_count, best, last_improvement);
    }
};

class De {
public:
    using Genome = std::vector<double>;
    using Individual = quorlane::Individual<Genome>;

    // Checks the settings in a fixed order and returns the first failure; otherwise
    // seeds the stream and makes the first population, unevaluated.
    static Result<De> create(DeSettings settings);
    // A state as saved; the caller has checked that it holds together.
    static De from_state(DeState state);

    // The whole population before the first tell (and after a re-evaluation starts),
    // the slots a restart refilled, or else one new trial per slot. While a tell is
    // outstanding, the same answer again, drawing nothing.
    core::Ask<Individual> ask();
    // One fitness per asked position, in order: selection, archive, adaptation,
    // reduction and the restart decision. TellWithoutAsk and FitnessCount leave the
    // state unchanged.
    Status tell(std::span<const Fitness> values);
    // Migrants replace the worst members, worst first, each keeping its fitness and
    // age; only after a tell and before the next ask, and only when every genome fits.
    Status receive_migrants(std::vector<Individual> migrants);

    // Changes of the running settings; a refused value changes nothing.
    Status set_control(Control control);
    Status set_strategy(Strategy strategy);
    // The next ask hands out the whole population again and the next tell rebuilds
    // the best from the new values; not while an ask is pending.
    Status reevaluate();

    // What the engine reads after each tell.
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluation_count; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.population; }
    // The individuals valued by the last tell that are not in the population.
    std::span<const Individual> second_list() const { return state_.rejected; }

    const DeState& state() const { return state_; }
    // The state, field by field.
    const Real& representation() const { return state_.representation; }
    const Strategy& strategy() const { return state_.strategy; }
    const Control& control() const { return state_.control; }
    std::uint64_t seed() const { return state_.seed; }
    const StreamRng& rng() const { return state_.rng; }
    bool parallel_breeding() const { return state_.parallel_breeding; }
    std::span<const Individual> trials() const { return state_.trials; }
    std::span<const TrialParameters> trial_parameters() const { return state_.trial_parameters; }
    std::span<const Genome> archive() const { return state_.archive; }
    const Means& means() const { return state_.means; }
    std::span<const MemorySlot> memory() const { return state_.memory; }
    std::uint64_t memory_index() const { return state_.memory_index; }
    const std::optional<Reduction>& reduction() const { return state_.reduction; }
    const std::optional<OnStagnation>& restarts() const { return state_.restarts; }
    std::span<const std::uint64_t> reinitialized() const { return state_.reinitialized; }
    std::uint64_t restart_count() const { return state_.restart_count; }
    const std::optional<RestartBest>& restart_best() const { return state_.restart_best; }
    std::uint64_t restart_improvement() const { return state_.restart_improvement; }
    bool restart_pending() const { return state_.restart_pending; }
    std::span<const std::uint64_t> migrant_slots() const { return state_.migrant_slots; }
    std::span<const Individual> rejected() const { return state_.rejected; }
    bool started() const { return state_.started; }
    bool ask_pending() const { return state_.asked; }
    std::span<const std::uint64_t> pending() const { return state_.pending; }
    std::uint64_t evaluation_count() const { return state_.evaluation_count; }
    std::size_t spare_count() const { return spares_.size(); }

    // The size of the p-best pool for a population of n (0 for Rand1, 1 for Best1).
    static std::uint64_t pool_size(const Strategy& strategy, std::uint64_t n);
    // The scale factor: a Cauchy deviate of scale 0.1 around `location` (a ratio of
    // two normals), drawn again until positive, and at most 1.
    static double sample_scale(double location, StreamRng& rng);
    // The crossover rate: a normal deviate of deviation 0.1 around `location`, in [0, 1].
    static double sample_crossover(double location, StreamRng& rng);

private:
    De(DeSettings&& settings, std::uint64_t seed);
    explicit De(DeState&& state);

    // What building a trial reads; nothing writes it while trials are built.
    struct TrialContext;

    core::Ask<Individual> answer() const;
    void restart();
    // Appends the trials of slots [from, to) in slot order, drawing from `rng`, their
    // genomes in buffers taken from the end of `spares`.
    void build_trials(const TrialContext& context, std::size_t from, std::size_t to, StreamRng& rng,
                      std::vector<Genome>& spares, std::vector<Individual>& trials,
                      std::vector<TrialParameters>& parameters) const;
    // Every slot from a stream of its own, on the worker pool.
    void build_parallel(const TrialContext& context);
    // The trial of slot i into `genome` (resized to the genome length).
    void breed_one(const TrialContext& context, std::size_t i, StreamRng& rng, Genome& genome,
                   TrialParameters& parameters) const;
    // The first pool_size slots in rank order, ties to the lower slot.
    std::vector<std::uint64_t> pbest_pool() const;
    // Whether best tracking takes `candidate`; updates the best when it does.
    bool offer_best(const Individual& candidate);
    void adapt(std::span<const double> f, std::span<const double> cr, std::span<const double> weight);
    void reduce();
    std::size_t best_index() const;
    void note_restart_best();
    // The restart decision: stagnation or a population shrunk within the tolerance.
    bool converged() const;
    // Removes archive members at random while more than `capacity` are kept.
    void cut_archive(std::uint64_t capacity);
    void recycle(Genome&& genome);

    DeState state_;
    // Not saved; changes no result.
    std::vector<Genome> spares_;
};

}  // namespace quorlane::algorithm::de
