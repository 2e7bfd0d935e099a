#pragma once
// One multi-objective algorithm over a genome and its objectives behind virtual calls
// (one per generation, next to an evaluation's worth of work), so that the engine and
// the run driver (run/front_drive.hpp) are compiled once per genome kind for every
// multi-objective algorithm and objective count, in run/any_front.cpp; a route sees only this header
// and the algorithm's. The checkpoint's resume and save go through it as well, compiled
// with the algorithm (whose codec the route's unit sees).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "run/hooks.hpp"
#include "run/record.hpp"
#include "run/request.hpp"
#include "run/resume.hpp"
#include "run/save_entry.hpp"

namespace quorlane::run {

// G is the genome value (the engine's Genome), not its kind.
template <class G>
class AnyFront {
public:
    using Genome = G;
    using Individual = quorlane::Individual<G, MultiFitness>;

    // `objectives`: the algorithm's objective count, 2 to 6.
    template <class A>
    AnyFront(A algorithm, std::size_t objectives)
        : held_(std::make_unique<Held<A>>(std::move(algorithm))), objectives_(objectives) {}

    std::size_t objective_count() const { return objectives_; }
    core::Ask<Individual> ask() { return held_->ask(); }
    Status tell(std::span<const MultiFitness> values) { return held_->tell(values); }
    std::uint64_t generation() const { return held_->generation(); }
    std::uint64_t evaluations() const { return held_->evaluations(); }
    std::uint64_t last_improvement() const { return held_->last_improvement(); }
    std::span<const Individual> population() const { return held_->population(); }
    std::span<const Individual> front() const { return held_->front(); }
    std::span<const Individual> discarded() const { return held_->discarded(); }

    // Whether the algorithm has a checkpoint codec.
    bool checkpointable() const { return held_->checkpointable(); }
    // With a resume file, the algorithm it holds in place of this one, or the refusal's
    // message.
    std::optional<std::string> resume(const CheckpointPlan& plan) { return held_->resume(plan); }
    // The save entry (run/save_entry.hpp) for the algorithm held.
    Status save(const Hooks& hooks, const CheckpointPlan& plan) const { return held_->save(hooks, plan); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual core::Ask<Individual> ask() = 0;
        virtual Status tell(std::span<const MultiFitness> values) = 0;
        virtual std::uint64_t generation() const = 0;
        virtual std::uint64_t evaluations() const = 0;
        virtual std::uint64_t last_improvement() const = 0;
        virtual std::span<const Individual> population() const = 0;
        virtual std::span<const Individual> front() const = 0;
        virtual std::span<const Individual> discarded() const = 0;
        virtual bool checkpointable() const = 0;
        virtual std::optional<std::string> resume(const CheckpointPlan& plan) = 0;
        virtual Status save(const Hooks& hooks, const CheckpointPlan& plan) const = 0;
    };
    template <class A>
    struct Held final : Base {
        A a;
        explicit Held(A algorithm) : a(std::move(algorithm)) {}
        core::Ask<Individual> ask() override { return a.ask(); }
        Status tell(std::span<const MultiFitness> values) override { return a.tell(values); }
        std::uint64_t generation() const override { return a.generation(); }
        std::uint64_t evaluations() const override { return a.evaluations(); }
        std::uint64_t last_improvement() const override { return a.last_improvement(); }
        std::span<const Individual> population() const override { return a.population(); }
        std::span<const Individual> front() const override { return a.front(); }
        std::span<const Individual> discarded() const override { return a.discarded(); }
        bool checkpointable() const override { return checkpoint::Saveable<A>; }
        std::optional<std::string> resume(const CheckpointPlan& plan) override { return resume_held(a, plan); }
        Status save(const Hooks& hooks, const CheckpointPlan& plan) const override {
            return save_held(hooks, plan, a);
        }
    };
    std::unique_ptr<Base> held_;
    std::size_t objectives_;
};

// The multi-objective run driver (run/front_drive.hpp): from a freshly built algorithm to
// what the run gives back.
template <class G>
Finished run_any_front(AnyFront<G> algorithm, const Request& request, Hooks& hooks);

extern template Finished run_any_front<Real::Genome>(AnyFront<Real::Genome>, const Request&, Hooks&);
extern template Finished run_any_front<Integer::Genome>(AnyFront<Integer::Genome>, const Request&, Hooks&);
extern template Finished run_any_front<Binary::Genome>(AnyFront<Binary::Genome>, const Request&, Hooks&);
extern template Finished run_any_front<Permutation::Genome>(AnyFront<Permutation::Genome>, const Request&, Hooks&);
extern template Finished run_any_front<AdaptiveReal::Genome>(AnyFront<AdaptiveReal::Genome>, const Request&, Hooks&);
extern template Finished run_any_front<gp::Tree>(AnyFront<gp::Tree>, const Request&, Hooks&);

}  // namespace quorlane::run
