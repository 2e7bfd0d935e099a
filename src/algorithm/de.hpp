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
};

// A SHADE memory slot; a NaN crossover rate is terminal (CR 0 from then on).
struct MemorySlot {
    double f = 0.5;
    double cr = 0.5;
};

// JADE's adapted means of F and CR.
struct Means {
    double f = 0.5;
    double cr = 0.5;
};

// The linear reduction with the population size at construction.
struct Reduction {
    std::uint64_t initial = 0;
    std::uint64_t min_size = 0;
    std::uint64_t evaluations = 0;
};

// The best (value, violation) since the last restart.
struct RestartBest {
    double value = 0;
    double violation = 0;
};

// The whole state of a De, field by field in the order it is saved in; what a
// checkpoint restores (De::from_state). The spare genome storage is not part of it.
struct DeState {
    using Individual = quorlane::Individual<std::vector<double>>;

    Real representation;
    Strategy strategy;
    Control control;
    bool minimize;
    std::uint64_t seed;
    StreamRng rng;
    bool parallel_breeding;
    std::vector<Individual> population;
    std::vector<Individual> trials;
    std::vector<TrialParameters> trial_parameters;
    std::vector<std::vector<double>> archive;
    Means means;
    std::vector<MemorySlot> memory;
    std::uint64_t memory_index;
    std::optional<Reduction> reduction;
    std::optional<OnStagnation> restarts;
    std::vector<std::uint64_t> reinitialized;
    std::uint64_t restart_count;
    std::optional<RestartBest> restart_best;
    std::uint64_t restart_improvement;
    bool restart_pending;
    std::vector<std::uint64_t> migrant_slots;
    std::vector<Individual> rejected;
    bool started;
    bool asked;
    std::vector<std::uint64_t> pending;
    std::uint64_t generation;
    std::uint64_t evaluation_count;
    std::optional<Individual> best;
    std::uint64_t last_improvement;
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
    const Individual* best() const { return best_ ? &*best_ : nullptr; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t evaluations() const { return evaluation_count_; }
    std::uint64_t last_improvement() const { return last_improvement_; }
    bool minimize() const { return minimize_; }
    std::span<const Individual> population() const { return population_; }
    // The individuals valued by the last tell that are not in the population.
    std::span<const Individual> second_list() const { return rejected_; }

    // The state, field by field.
    const Real& representation() const { return representation_; }
    const Strategy& strategy() const { return strategy_; }
    const Control& control() const { return control_; }
    std::uint64_t seed() const { return seed_; }
    const StreamRng& rng() const { return rng_; }
    bool parallel_breeding() const { return parallel_breeding_; }
    std::span<const Individual> trials() const { return trials_; }
    std::span<const TrialParameters> trial_parameters() const { return trial_parameters_; }
    std::span<const Genome> archive() const { return archive_; }
    const Means& means() const { return means_; }
    std::span<const MemorySlot> memory() const { return memory_; }
    std::uint64_t memory_index() const { return memory_index_; }
    const std::optional<Reduction>& reduction() const { return reduction_; }
    const std::optional<OnStagnation>& restarts() const { return restarts_; }
    std::span<const std::uint64_t> reinitialized() const { return reinitialized_; }
    std::uint64_t restart_count() const { return restart_count_; }
    const std::optional<RestartBest>& restart_best() const { return restart_best_; }
    std::uint64_t restart_improvement() const { return restart_improvement_; }
    bool restart_pending() const { return restart_pending_; }
    std::span<const std::uint64_t> migrant_slots() const { return migrant_slots_; }
    std::span<const Individual> rejected() const { return rejected_; }
    bool started() const { return started_; }
    bool ask_pending() const { return asked_; }
    std::span<const std::uint64_t> pending() const { return pending_; }
    std::uint64_t evaluation_count() const { return evaluation_count_; }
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

    // In the order of the saved state.
    Real representation_;
    Strategy strategy_;
    Control control_;
    bool minimize_;
    std::uint64_t seed_;
    StreamRng rng_;
    bool parallel_breeding_;
    std::vector<Individual> population_;
    std::vector<Individual> trials_;
    std::vector<TrialParameters> trial_parameters_;
    std::vector<Genome> archive_;
    Means means_;
    std::vector<MemorySlot> memory_;
    std::uint64_t memory_index_ = 0;
    std::optional<Reduction> reduction_;
    std::optional<OnStagnation> restarts_;
    std::vector<std::uint64_t> reinitialized_;
    std::uint64_t restart_count_ = 0;
    std::optional<RestartBest> restart_best_;
    std::uint64_t restart_improvement_ = 0;
    bool restart_pending_ = false;
    std::vector<std::uint64_t> migrant_slots_;
    std::vector<Individual> rejected_;
    bool started_ = false;
    bool asked_ = false;
    std::vector<std::uint64_t> pending_;
    std::uint64_t generation_ = 0;
    std::uint64_t evaluation_count_ = 0;
    std::optional<Individual> best_;
    std::uint64_t last_improvement_ = 0;

    // Not saved; changes no result.
    std::vector<Genome> spares_;
};

}  // namespace quorlane::algorithm::de
