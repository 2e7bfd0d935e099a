#pragma once
// One single-objective algorithm over a genome kind behind virtual calls (a few per
// generation, beside a generation's evaluations), so that the engine and the run
// driver are compiled once per genome kind (run/drive.cpp) for every algorithm
// instead of once per algorithm. What the engine would ask of an algorithm type at
// compile time (extras, stages, its own convergence and stall tests, a second list)
// becomes a question answered by the algorithm held; an algorithm without the
// feature answers as the engine would have acted without it.
//
// The operations that need the algorithm's own type (resume and save through its
// codec, the control slot of its Control<A>) are compiled where the holder is built,
// in the algorithm's route: that unit includes the algorithm's codec and control
// headers (the constructor checks that it does), and sees nothing of the engine or
// the driver.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "algorithm/continuation/stage.hpp"
#include "checkpoint/saved.hpp"
#include "core/ask.hpp"
#include "core/ask_tell.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "individual.hpp"
#include "internal_failure.hpp"
#include "run/control/running_slot.hpp"
#include "run/hooks.hpp"
#include "run/record.hpp"
#include "run/request.hpp"
#include "run/resume.hpp"
#include "run/save_entry.hpp"

namespace quorlane::run {

// G is the genome value (the engine's Genome), not its kind.
template <class G>
class AnyAlgorithm {
public:
    using Genome = G;
    using Individual = quorlane::Individual<G>;

    template <core::AskTell A>
        requires std::same_as<typename A::Genome, G> && std::same_as<typename A::Individual, Individual>
    explicit AnyAlgorithm(A algorithm) : held_(std::make_unique<Held<A>>(std::move(algorithm))) {
        // Held<A> is compiled in every unit that builds the holder; one that did not see
        // the codec or the control would compile another Held<A>, without them.
        static_assert(checkpoint::Saveable<A> && Controlled<A>,
                      "include the algorithm's codec and control headers where it is held");
    }

    // The ask/tell shape (core/ask_tell.hpp).
    core::Ask<Individual> ask() { return held_->ask(); }
    Status tell(std::span<const Fitness> values) { return held_->tell(values); }
    const Individual* best() const { return held_->best(); }
    std::uint64_t generation() const { return held_->generation(); }
    std::uint64_t evaluations() const { return held_->evaluations(); }
    std::uint64_t last_improvement() const { return held_->last_improvement(); }
    bool minimize() const { return held_->minimize(); }
    std::span<const Individual> population() const { return held_->population(); }
    // Empty for an algorithm without a second list.
    std::span<const Individual> second_list() const { return held_->second_list(); }
    // False for an algorithm without its own test.
    bool converged() const { return held_->converged(); }
    bool stalled() const { return held_->stalled(); }

    // Extras: an algorithm that takes none accepts any provision and never wants one,
    // so the engine always takes the plain tell for it.
    Status set_provides(const Provides& provides) { return held_->set_provides(provides); }
    WantedExtras wanted_extras() const { return held_->wanted_extras(); }
    Status tell_evaluations(const Evaluations& batch) { return held_->tell_evaluations(batch); }

    // Stages: an algorithm without them needs no `on_stage` and has nothing to start
    // or advance.
    bool has_on_stage() const { return held_->has_on_stage(); }
    Status start_run() { return held_->start_run(); }
    Status advance_stage() { return held_->advance_stage(); }
    // Whether the algorithm is staged; then its finished stages, in order.
    bool staged() const { return held_->staged(); }
    std::span<const algorithm::continuation::StageRecord> stages() const { return held_->stages(); }

    // Whether the algorithm has a checkpoint codec.
    bool checkpointable() const { return held_->checkpointable(); }
    // With a resume file, the algorithm it holds in place of this one, or the refusal's
    // message.
    std::optional<std::string> resume(const CheckpointPlan& plan) { return held_->resume(plan); }
    // The save entry (run/save_entry.hpp) for the algorithm held.
    Status save(const Hooks& hooks, const CheckpointPlan& plan) const { return held_->save(hooks, plan); }

    // Whether the algorithm can be controlled; then a fresh slot of its type.
    bool controlled() const { return held_->controlled(); }
    std::shared_ptr<Controllable> control_slot() const { return held_->control_slot(); }

    // Lends the algorithm held to a slot from control_slot() for the span of a
    // control call.
    class Lending final : public Lender {
    public:
        Lending(AnyAlgorithm& algorithm, Controllable& slot) : algorithm_(&algorithm), slot_(&slot) {}
        void lend() override { algorithm_->held_->place(*slot_, true); }
        void take_back() override { algorithm_->held_->place(*slot_, false); }

    private:
        AnyAlgorithm* algorithm_;
        Controllable* slot_;
    };

private:
    struct Base {
        virtual ~Base() = default;
        virtual core::Ask<Individual> ask() = 0;
        virtual Status tell(std::span<const Fitness> values) = 0;
        virtual const Individual* best() const = 0;
        virtual std::uint64_t generation() const = 0;
        virtual std::uint64_t evaluations() const = 0;
        virtual std::uint64_t last_improvement() const = 0;
        virtual bool minimize() const = 0;
        virtual std::span<const Individual> population() const = 0;
        virtual std::span<const Individual> second_list() const = 0;
        virtual bool converged() const = 0;
        virtual bool stalled() const = 0;
        virtual Status set_provides(const Provides& provides) = 0;
        virtual WantedExtras wanted_extras() const = 0;
        virtual Status tell_evaluations(const Evaluations& batch) = 0;
        virtual bool has_on_stage() const = 0;
        virtual Status start_run() = 0;
        virtual Status advance_stage() = 0;
        virtual bool staged() const = 0;
        virtual std::span<const algorithm::continuation::StageRecord> stages() const = 0;
        virtual bool checkpointable() const = 0;
        virtual std::optional<std::string> resume(const CheckpointPlan& plan) = 0;
        virtual Status save(const Hooks& hooks, const CheckpointPlan& plan) const = 0;
        virtual bool controlled() const = 0;
        virtual std::shared_ptr<Controllable> control_slot() const = 0;
        virtual void place(Controllable& slot, bool lent) = 0;
    };

    template <class A>
    struct Held final : Base {
        A a;
        explicit Held(A algorithm) : a(std::move(algorithm)) {}
        core::Ask<Individual> ask() override { return a.ask(); }
        Status tell(std::span<const Fitness> values) override { return a.tell(values); }
        const Individual* best() const override { return a.best(); }
        std::uint64_t generation() const override { return a.generation(); }
        std::uint64_t evaluations() const override { return a.evaluations(); }
        std::uint64_t last_improvement() const override { return a.last_improvement(); }
        bool minimize() const override { return a.minimize(); }
        std::span<const Individual> population() const override { return a.population(); }
        std::span<const Individual> second_list() const override {
            if constexpr (core::HasSecondList<A>) return a.second_list();
            else return {};
        }
        bool converged() const override {
            if constexpr (core::Converging<A>) return a.converged();
            else return false;
        }
        bool stalled() const override {
            if constexpr (requires { a.stalled(); }) return a.stalled();
            else return false;
        }
        Status set_provides(const Provides& provides) override {
            if constexpr (core::WantsExtras<A>) return a.set_provides(provides);
            else return {};
        }
        WantedExtras wanted_extras() const override {
            if constexpr (core::WantsExtras<A>) return a.wanted_extras();
            else return {};
        }
        Status tell_evaluations(const Evaluations& batch) override {
            if constexpr (core::WantsExtras<A>) {
                return a.tell_evaluations(batch);
            } else {
                (void)batch;
                QUORLANE_ENSURE(false, "extras are told only to an algorithm that wants them");
                return {};
            }
        }
        bool has_on_stage() const override {
            if constexpr (core::Staged<A>) return a.has_on_stage();
            else return true;
        }
        Status start_run() override {
            if constexpr (core::Staged<A>) return a.start_run();
            else return {};
        }
        Status advance_stage() override {
            if constexpr (core::Staged<A>) return a.advance_stage();
            else return {};
        }
        bool staged() const override { return core::Staged<A>; }
        std::span<const algorithm::continuation::StageRecord> stages() const override {
            if constexpr (core::Staged<A>) return a.stages();
            else return {};
        }
        bool checkpointable() const override { return checkpoint::Saveable<A>; }
        std::optional<std::string> resume(const CheckpointPlan& plan) override { return resume_held(a, plan); }
        Status save(const Hooks& hooks, const CheckpointPlan& plan) const override {
            return save_held(hooks, plan, a);
        }
        bool controlled() const override { return Controlled<A>; }
        std::shared_ptr<Controllable> control_slot() const override {
            if constexpr (Controlled<A>) return std::make_shared<RunningSlot<A>>();
            return nullptr;
        }
        void place(Controllable& slot, bool lent) override {
            if constexpr (Controlled<A>) {
                // The slot came from control_slot() of this algorithm type.
                typename RunningSlot<A>::Lending lending(static_cast<RunningSlot<A>&>(slot), a);
                if (lent) lending.lend();
                else lending.take_back();
            }
        }
    };

    std::unique_ptr<Base> held_;
};

// The single-objective run driver (run/drive.hpp) for an algorithm held so, compiled
// once per genome kind in run/drive.cpp.
template <class G>
Finished run_any_algorithm(AnyAlgorithm<G> algorithm, const Request& request, Hooks& hooks);

extern template Finished run_any_algorithm(AnyAlgorithm<std::vector<double>>, const Request&, Hooks&);
extern template Finished run_any_algorithm(AnyAlgorithm<std::vector<std::int64_t>>, const Request&, Hooks&);
extern template Finished run_any_algorithm(AnyAlgorithm<std::vector<std::uint64_t>>, const Request&, Hooks&);
extern template Finished run_any_algorithm(AnyAlgorithm<BinaryGenome>, const Request&, Hooks&);
extern template Finished run_any_algorithm(AnyAlgorithm<AdaptiveRealGenome>, const Request&, Hooks&);
extern template Finished run_any_algorithm(AnyAlgorithm<neat::NeatNetwork>, const Request&, Hooks&);
extern template Finished run_any_algorithm(AnyAlgorithm<gp::Tree>, const Request&, Hooks&);

// A freshly built algorithm, held and driven: resume, stop condition, engine, result
// record. The algorithm's codec and control headers must be in view here.
template <core::AskTell A>
Finished run_single(A algorithm, const Request& request, Hooks& hooks) {
    return run_any_algorithm(AnyAlgorithm<typename A::Genome>(std::move(algorithm)), request, hooks);
}

}  // namespace quorlane::run
