#pragma once
// Small stand-ins for an algorithm and fitness sources, enough to drive the
// engine through every path of its loop.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <stdexcept>
#include <vector>

#include "core/ask.hpp"
#include "core/genome_hasher.hpp"
#include "core/genome_keys.hpp"
#include "engine/run_fitness.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "individual.hpp"

namespace quorlane::engine::fakes {

struct TestGenome {
    std::vector<double> genes;
};

using TestIndividual = Individual<TestGenome>;

// What of a test genome reaches a built-in problem: its genes.
inline std::span<const double> problem_view(const TestGenome& genome) { return genome.genes; }

}  // namespace quorlane::engine::fakes

// Keyed as a real genome.
template <>
struct quorlane::core::GenomeKey<quorlane::engine::fakes::TestGenome> {
    using Genes = GenomeKey<std::vector<double>>;
    static void hash(GenomeHasher& hasher, const engine::fakes::TestGenome& genome) { Genes::hash(hasher, genome.genes); }
    static bool equal(const engine::fakes::TestGenome& a, const engine::fakes::TestGenome& b) {
        return Genes::equal(a.genes, b.genes);
    }
};

namespace quorlane::engine::fakes {

// A steady-state toy: a population of `population` one-gene individuals.
// The first ask (and an ask after a re-evaluation request) lists the whole
// population; later asks list the positions `plan(ask_number)` gives (all by
// default) after giving those individuals fresh genomes from a counter. Tell
// behaves as every algorithm's: TellWithoutAsk, FitnessCount, evaluations
// grow by the values told, the first tell and re-evaluation tells keep the
// generation counter, every other tell advances it.
class FakeAlgorithm {
public:
    using Genome = TestGenome;
    using Individual = TestIndividual;

    using Plan = std::function<std::vector<std::uint64_t>(std::uint64_t ask_number)>;

    // `refuse_tell`: the tell number (from 1) at which tell refuses with an
    // error of its own; 0 for never.
    explicit FakeAlgorithm(std::size_t population, Plan plan = nullptr, std::uint64_t refuse_tell = 0,
                           bool minimize = true)
        : plan_(std::move(plan)), refuse_tell_(refuse_tell), minimize_(minimize) {
        for (std::size_t i = 0; i < population; ++i)
            population_.push_back(Individual(Genome{{static_cast<double>(i)}}));
    }

    core::Ask<Individual> ask() {
        if (!outstanding_) {
            ++asks_;
            positions_.clear();
            if (!told_once_ || reevaluate_) {
                for (std::size_t i = 0; i < population_.size(); ++i) positions_.push_back(i);
            } else {
                positions_ = plan_ ? plan_(asks_) : all_positions();
                for (std::uint64_t p : positions_)
                    if (p < population_.size()) population_[p] = Individual(Genome{{next_gene_()}});
            }
            outstanding_ = true;
        }
        return {population_, positions_};
    }

    Status tell(std::span<const Fitness> values) {
        if (!outstanding_) return fail(Error::tell_without_ask());
        if (values.size() != positions_.size()) return fail(Error::fitness_count(positions_.size(), values.size()));
        ++tells_;
        if (refuse_tell_ == tells_) return fail(Error::invalid_genome("refused by the test"));
        outstanding_ = false;
        told.push_back(std::vector<Fitness>(values.begin(), values.end()));
        evaluations_ += values.size();
        if (told_once_ && !reevaluate_) ++generation_;
        reevaluate_ = false;
        told_once_ = true;
        for (std::size_t j = 0; j < values.size(); ++j) {
            Individual& individual = population_[positions_[j]];
            individual.fitness = values[j];
            if (!best_ || fitness_before(values[j], *best_->fitness, minimize_)) {
                best_ = individual;
                last_improvement_ = generation_;
            }
        }
        return {};
    }

    // What a control hook asks for: the next ask lists the population again
    // and its tell keeps the generation counter.
    void request_reevaluation() { reevaluate_ = true; }

    const Individual* best() const { return best_ ? &*best_ : nullptr; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t evaluations() const { return evaluations_; }
    std::uint64_t last_improvement() const { return last_improvement_; }
    bool minimize() const { return minimize_; }
    std::span<const Individual> population() const { return population_; }

    std::uint64_t asks() const { return asks_; }
    std::vector<std::vector<Fitness>> told;  // every told list, in order

private:
    std::vector<std::uint64_t> all_positions() const {
        std::vector<std::uint64_t> all;
        for (std::size_t i = 0; i < population_.size(); ++i) all.push_back(i);
        return all;
    }
    // New genes wander over a fixed cycle so that fitness values repeat and the
    // best improves now and then.
    double next_gene_() {
        counter_ = (counter_ * 37 + 11) % 101;
        return static_cast<double>(counter_) - 50.0;
    }

    Plan plan_;
    std::uint64_t refuse_tell_;
    bool minimize_;
    std::vector<Individual> population_;
    std::vector<std::uint64_t> positions_;
    std::optional<Individual> best_;
    bool outstanding_ = false;
    bool told_once_ = false;
    bool reevaluate_ = false;
    std::uint64_t generation_ = 0, evaluations_ = 0, last_improvement_ = 0, asks_ = 0, tells_ = 0;
    std::uint64_t counter_ = 7;
};

// The same algorithm with a convergence test and a second list.
class ConvergingAlgorithm : public FakeAlgorithm {
public:
    ConvergingAlgorithm(FakeAlgorithm algorithm, std::uint64_t converge_at)
        : FakeAlgorithm(std::move(algorithm)), converge_at_(converge_at) {}
    bool converged() const { return generation() >= converge_at_; }
    std::span<const Individual> second_list() const { return second_; }
    std::vector<Individual> second_;

private:
    std::uint64_t converge_at_;
};

// Counts its calls; by default scores a genome by its first gene. `rule` may
// replace the outcome, by genome or by call number (from 1).
class CountingFitness : public RunFitness<TestGenome> {
public:
    using Rule = std::function<FitnessOutcome(const TestGenome&, std::uint64_t call)>;

    CountingFitness() = default;
    explicit CountingFitness(Rule rule) : rule_(std::move(rule)) {}

    FitnessOutcome evaluate(const TestGenome& genome) const override {
        const std::uint64_t call = ++calls_;
        return rule_ ? rule_(genome, call) : FitnessOutcome::score(genome.genes.at(0));
    }

    std::uint64_t calls() const { return calls_.load(); }

private:
    Rule rule_;
    mutable std::atomic<std::uint64_t> calls_{0};
};

// A source that evaluates whole asks itself, as the Python fitness does;
// `drop` outcomes are left out of every answer.
class PopulationSource : public CountingFitness {
public:
    using CountingFitness::CountingFitness;
    std::size_t drop = 0;
    mutable std::uint64_t population_calls = 0;

    bool evaluates_population() const override { return true; }
    std::vector<FitnessOutcome> evaluate_population(std::span<const TestGenome* const> genomes) const override {
        ++population_calls;
        std::vector<FitnessOutcome> outcomes = CountingFitness::evaluate_population(genomes);
        outcomes.resize(outcomes.size() > drop ? outcomes.size() - drop : 0, FitnessOutcome::invalid());
        return outcomes;
    }
};

// Individual i has the one gene i; a TableSource maps the gene to a row of
// its table.
inline std::vector<TestIndividual> individuals(std::size_t n) {
    std::vector<TestIndividual> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(TestIndividual(TestGenome{{static_cast<double>(i)}}));
    return out;
}

template <class Outcome>
class TableSource {
public:
    explicit TableSource(std::vector<Outcome> rows) : rows_(std::move(rows)) {}
    Outcome evaluate(const TestGenome& genome) const {
        ++calls_;
        return rows_.at(static_cast<std::size_t>(genome.genes[0]));
    }
    std::vector<Outcome> evaluate_population(std::span<const TestGenome* const> genomes) const {
        std::vector<Outcome> out;
        for (const TestGenome* genome : genomes) out.push_back(evaluate(*genome));
        if constexpr (std::is_same_v<Outcome, FitnessOutcome>) out.resize(out.size() > drop ? out.size() - drop : 0, Outcome::invalid());
        else out.resize(out.size() > drop ? out.size() - drop : 0, Outcome::invalid(2));
        return out;
    }
    std::uint64_t calls() const { return calls_.load(); }
    std::size_t drop = 0;

private:
    std::vector<Outcome> rows_;
    mutable std::atomic<std::uint64_t> calls_{0};
};

// What an entry holds, as text, so that NaN and the sign of zero show.
inline std::string describe(const Fitness& f) { return fmt::format("{}/{}", f.value, f.violation); }
inline std::string describe(const MultiFitness& f) {
    return fmt::format("{}/{}", fmt::join(f.values, ","), f.violation);
}
template <class Record>
std::string describe(const Result<Record>& entry) {
    return entry ? describe(*entry) : entry.error().message();
}

}  // namespace quorlane::engine::fakes
