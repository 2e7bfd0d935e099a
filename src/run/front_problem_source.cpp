/*
 * Evaluates genomes of a multi-objective run on a built-in problem. front_problem_source builds
 * the checked configuration for K objectives and wraps it in a FrontProblemSource, which the
 * engine then calls through the RunFitness interface, one genome at a time. Each evaluation looks
 * at the abort flag, finds the concrete problem in the variant and matches its kind of bounds with
 * the genome type. A mismatch yields an invalid fitness instead of an error.
 */
#include "run/front_problem_source.hpp"

#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "internal_failure.hpp"
#include "problems/catalog/build.hpp"
#include "run/problem.hpp"

namespace quorlane::run {
namespace {

template <class Genome, std::size_t K>
class FrontProblemSource final : public engine::RunFitness<Genome, MultiFitnessOutcome<K>> {
public:
    using Outcome = MultiFitnessOutcome<K>;

    FrontProblemSource(problems::BuiltMultiProblem<K> problem, std::uint64_t genes,
                       std::shared_ptr<const std::atomic<bool>> abort)
        : problem_(std::move(problem)), genes_(genes), abort_(std::move(abort)) {}

    Outcome evaluate(const Genome& genome) const override {
        // A null flag means that the run cannot be aborted this way. Relaxed order is enough
        // because the flag announces no other data; a raised flag merely skips the remaining
        // evaluations, each giving an invalid outcome.
        if (abort_ && abort_->load(std::memory_order_relaxed)) return Outcome::invalid();
        return Outcome::ready(std::visit([&](const auto& boxed) { return evaluate_with(*boxed, genome); }, problem_));
    }

private:
    template <class P>
    MultiFitness<K> evaluate_with(const P& problem, const Genome& genome) const {
        using Kind = std::remove_cvref_t<decltype(problem.bounds())>;
        // The type pairs are settled at compile time, and only the length is tested at run time.
        // With 10 genes, a genome of 9 falls through to the invalid result at the end, as does any
        // pair without a branch, so the problem is never handed a wrong length.
        if constexpr (std::is_same_v<Kind, Real> && std::is_same_v<Genome, std::vector<double>>) {
            if (genome.size() == genes_) return problem.evaluate(std::span<const double>(genome));
        } else if constexpr (std::is_same_v<Kind, Real> && std::is_same_v<Genome, AdaptiveRealGenome>) {
            if (genome.genes.size() == genes_) return problem.evaluate(std::span<const double>(genome.genes));
        } else if constexpr (std::is_same_v<Kind, Binary> && std::is_same_v<Genome, BinaryGenome>) {
            if (genome.len == genes_) return problem.evaluate(genome);
        }
        return MultiFitness<K>::invalid();
    }

    problems::BuiltMultiProblem<K> problem_;
    std::uint64_t genes_;
    // Shared ownership keeps the flag alive for as long as this source may read it.
    std::shared_ptr<const std::atomic<bool>> abort_;
};

}  // namespace

template <class Genome, std::size_t K>
std::unique_ptr<engine::RunFitness<Genome, MultiFitnessOutcome<K>>> front_problem_source(
    const Problem& problem, std::shared_ptr<const std::atomic<bool>> abort) {
    // K is fixed at compile time while the configuration's objective count is known only at run
    // time, so the two must be compared before build<K>. A single-objective configuration leaves
    // the pointer null and fails the same check.
    const auto* checked = std::get_if<problems::CheckedMultiConfig>(&problem.built);
    QUORLANE_ENSURE(checked != nullptr && checked->objectives() == K,
                    "a multi-objective run's problem has the run's objective count");
    return std::make_unique<FrontProblemSource<Genome, K>>(checked->build<K>(), checked->summary().genes,
                                                           std::move(abort));
}

// The template's body is visible in this file alone, so each genome kind that a run may ask for
// has to be instantiated here.
QUORLANE_FRONT_PROBLEM_SOURCES(, FrontRealGenes)
QUORLANE_FRONT_PROBLEM_SOURCES(, FrontIntegerGenes)
QUORLANE_FRONT_PROBLEM_SOURCES(, FrontPermutationGenes)
QUORLANE_FRONT_PROBLEM_SOURCES(, BinaryGenome)
QUORLANE_FRONT_PROBLEM_SOURCES(, AdaptiveRealGenome)

}  // namespace quorlane::run
