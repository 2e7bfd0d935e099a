#pragma once
// A built-in problem as the fitness source of a run. Problems are immutable
// and evaluated from many worker threads at once; each evaluation is a ready
// Fitness. A genome the problem cannot evaluate (another kind, another length)
// gets the invalid fitness instead of reaching the problem, and once the run's
// abort flag is set no problem is evaluated any more.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/run_fitness.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "problems/binary_problem.hpp"
#include "problems/integer_problem.hpp"
#include "problems/problem.hpp"

namespace quorlane::engine {

namespace problem_fitness_detail {

// What of a genome reaches a problem: the genes (never the step size of a
// self-adaptive genome), or the bit string.
inline std::span<const double> problem_view(const std::vector<double>& genome) { return genome; }
inline std::span<const double> problem_view(const AdaptiveRealGenome& genome) { return genome.genes; }
inline std::span<const std::int64_t> problem_view(const std::vector<std::int64_t>& genome) { return genome; }
inline std::span<const std::uint64_t> problem_view(const std::vector<std::uint64_t>& genome) { return genome; }
inline const BinaryGenome& problem_view(const BinaryGenome& genome) { return genome; }

inline std::uint64_t view_length(std::span<const double> genes) { return genes.size(); }
inline std::uint64_t view_length(std::span<const std::int64_t> genes) { return genes.size(); }
inline std::uint64_t view_length(std::span<const std::uint64_t> genes) { return genes.size(); }
inline std::uint64_t view_length(const BinaryGenome& genome) { return genome.len; }

inline std::uint64_t problem_length(const problems::Problem& problem) { return problem.bounds().len(); }
inline std::uint64_t problem_length(const problems::IntegerProblem& problem) { return problem.bounds().len(); }
inline std::uint64_t problem_length(const problems::BinaryProblem& problem) { return problem.bits(); }

// Genomes whose genes a real-valued problem takes.
template <class Genome>
concept RealView = requires(const Genome& genome) {
    { problem_view(genome) } -> std::same_as<std::span<const double>>;
};

}  // namespace problem_fitness_detail

template <class Genome, class P>
class ProblemFitness final : public RunFitness<Genome> {
public:
    using AbortFlag = std::shared_ptr<const std::atomic<bool>>;

    // The problem is borrowed for the life of the source.
    explicit ProblemFitness(const P& problem, AbortFlag abort = nullptr)
        : problem_(&problem), length_(problem_fitness_detail::problem_length(problem)), abort_(std::move(abort)) {}

    FitnessOutcome evaluate(const Genome& genome) const override {
        using problem_fitness_detail::problem_view;
        if (abort_ && abort_->load(std::memory_order_relaxed)) return FitnessOutcome::invalid();
        if constexpr (requires { problem_->evaluate(problem_view(genome)); }) {
            const auto view = problem_view(genome);
            if (problem_fitness_detail::view_length(view) == length_)
                return FitnessOutcome::ready(problem_->evaluate(view));
        }
        return FitnessOutcome::ready(Fitness::invalid());
    }

    // A real-valued problem evaluates its genomes as one batch, in vector lanes across
    // them where its formula has a batch form.
    bool evaluates_chunks() const override { return batched; }

    void evaluate_chunk(std::span<const Genome* const> genomes, std::span<FitnessOutcome> outcomes) const override {
        if constexpr (batched) {
            using problem_fitness_detail::problem_view;
            if (abort_ && abort_->load(std::memory_order_relaxed)) {
                for (FitnessOutcome& outcome : outcomes) outcome = FitnessOutcome::invalid();
                return;
            }
            // Genomes of another length get the invalid fitness, the others join the batch.
            std::vector<std::size_t> members;
            members.reserve(genomes.size());
            for (std::size_t i = 0; i < genomes.size(); ++i) {
                if (problem_view(*genomes[i]).size() == length_) members.push_back(i);
                else outcomes[i] = FitnessOutcome::ready(Fitness::invalid());
            }
            const std::size_t count = members.size();
            if (count == 0) return;
            std::vector<double> genes(count * length_);
            for (std::size_t k = 0; k < count; ++k) {
                const std::span<const double> x = problem_view(*genomes[members[k]]);
                for (std::size_t j = 0; j < x.size(); ++j) genes[j * count + k] = x[j];
            }
            std::vector<Fitness> fitnesses(count);
            problem_->evaluate_batch(genes, fitnesses);
            for (std::size_t k = 0; k < count; ++k) outcomes[members[k]] = FitnessOutcome::ready(fitnesses[k]);
        } else {
            RunFitness<Genome>::evaluate_chunk(genomes, outcomes);
        }
    }

    // A real-valued problem's gradient and inequality values; never a Jacobian.
    Provides provides() const override {
        if constexpr (std::is_same_v<P, problems::Problem>) {
            const problems::Provides p = problem_->provides();
            return Provides{.constraints = p.inequalities, .gradient = p.gradient, .jacobian = false};
        } else {
            return {};
        }
    }

    FitnessOutcome evaluate_with(const Genome& genome, const Extras& extras) const override {
        if constexpr (std::is_same_v<P, problems::Problem> && std::is_same_v<Genome, std::vector<double>>) {
            if (abort_ && abort_->load(std::memory_order_relaxed)) return FitnessOutcome::invalid();
            if (genome.size() != length_) return FitnessOutcome::ready(Fitness::invalid());
            const problems::Provides p = problem_->provides();
            // Only what the problem fills reaches it; the rest of the slot keeps its zeros.
            problems::ExtrasSlices slices;
            if (p.gradient && extras.gradient && extras.gradient->size() == genome.size()) slices.gradient = extras.gradient;
            if (p.inequalities > 0 && extras.constraints && extras.constraints->size() == p.inequalities)
                slices.inequalities = extras.constraints;
            return FitnessOutcome::ready(problem_->evaluate_with(genome, slices));
        } else {
            (void)extras;
            return evaluate(genome);
        }
    }

private:
    static constexpr bool batched =
        std::is_base_of_v<problems::Problem, P> && problem_fitness_detail::RealView<Genome>;

    const P* problem_;
    std::uint64_t length_;
    AbortFlag abort_;
};

}  // namespace quorlane::engine
