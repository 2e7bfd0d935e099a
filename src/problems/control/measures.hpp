#pragma once
// The measures of a policy on a control task: steps balanced in an episode, the states of
// an episode, the generalization test over 625 starts, the damping fitness, and whether
// the task is solved. Each works on a private copy of the task and resets the policy
// before every episode; no control step allocates.

#include <cstdint>
#include <vector>

#include "nn/policy.hpp"
#include "problems/control/task.hpp"

namespace quorlane::problems::control {

inline constexpr std::uint32_t SUCCESS_STEPS = 100000;
inline constexpr std::uint32_t DAMPING_STEPS = 1000;
inline constexpr std::uint32_t GENERALIZATION_THRESHOLD = 200;

// Asked now and then during a measure (every few thousand control steps) whether to give
// up; once it answers true the measure returns at once with a value that means nothing.
class Interrupt {
public:
    virtual ~Interrupt() = default;
    virtual bool requested() = 0;

protected:
    Interrupt() = default;
    Interrupt(const Interrupt&) = default;
    Interrupt& operator=(const Interrupt&) = default;
};

std::uint32_t episode_steps(const ControlTask& task, nn::Policy& policy, std::uint32_t steps,
                            Interrupt* interrupt = nullptr);

// The rows of an episode: the state after each step, the failing step's included; row
// widths 4 (cart-pole) and 6 (double pole). `grow` is asked before the rows would need
// more room and gives false when they cannot have it: the recording then stops there and
// returns false.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Room for `more` further doubles; false when none can be had.
    virtual bool reserve(std::size_t more) = 0;
    virtual void push(double value) = 0;

protected:
    RowSink() = default;
    RowSink(const RowSink&) = default;
    RowSink& operator=(const RowSink&) = default;
};
bool record_episode(const ControlTask& task, nn::Policy& policy, std::uint32_t steps, RowSink& rows,
                    Interrupt* interrupt = nullptr);
// The same into a plain list (tests and small episodes).
std::vector<double> record_episode(const ControlTask& task, nn::Policy& policy, std::uint32_t steps);

std::uint32_t generalization(const DoublePole& task, nn::Policy& policy, Interrupt* interrupt = nullptr);
// 1000 steps at most: quick enough to need no interrupt.
double damping_fitness(const DoublePole& task, nn::Policy& policy);
bool solved(const DoublePole& task, nn::Policy& policy, Interrupt* interrupt = nullptr);
// An episode of SUCCESS_STEPS steps balanced to its end (the rule of either task; the
// double pole without velocities also asks for the generalization test).
bool solved(const ControlTask& task, nn::Policy& policy, Interrupt* interrupt = nullptr);

}  // namespace quorlane::problems::control
