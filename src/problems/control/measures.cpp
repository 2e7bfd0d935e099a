/*
 * Runs a policy against a control task and measures the result. Steps balanced, recorded rows and
 * the generalization count all go through episode_loop, which observes, acts and steps until
 * failure, interruption or the step limit; damping_fitness has its own loop because it keeps a
 * window of recent states. The solved functions combine these measures. A policy is changed by
 * running it, so one policy object must not serve two measures at the same time.
 */
#include "problems/control/measures.hpp"

#include <array>
#include <cmath>
#include <optional>

namespace quorlane::problems::control {
namespace {

// Control steps between two questions to the interrupt: well under a millisecond.
constexpr std::uint32_t interrupt_period = 2048;

// Steps count from 0, so the first question comes after step 2047, when 2048 steps are done;
// shorter episodes never ask. The virtual call stands last so that it is reached once a period.
bool asked_to_stop(Interrupt* interrupt, std::uint32_t step) {
    return interrupt != nullptr && step % interrupt_period == interrupt_period - 1 && interrupt->requested();
}

// The normal force's sign is carried from step to step in the task, so it has to be put back along
// with the state, or an earlier episode would influence this one.
template <class Task>
Task fresh_copy(const Task& task) {
    Task copy = task;
    copy.state = copy.start;
    copy.normal_sign = 1.0;
    return copy;
}

template <class Task>
std::size_t observation_count(const Task& task) {
    if constexpr (std::is_same_v<Task, CartPole>) return CartPole::observations;
    else return task.observations();
}

// One episode's loop. `before(i)` runs ahead of step i and may end the episode early
// (nothing returned); `after(task)` runs after every step, the failing one included.
// Gives the steps balanced: the failing step is not counted, the one after which the
// interrupt was asked is.
template <class Task, class Before, class After>
std::optional<std::uint32_t> episode_loop(Task& copy, nn::Policy& policy, std::uint32_t steps, Interrupt* interrupt,
                                          Before before, After after) {
    // Six doubles hold the largest observation; the spans below are cut to the n values in use.
    std::array<double, 6> observation{};
    std::array<double, 1> action{0.0};
    const std::size_t n = observation_count(copy);
    policy.reset();
    for (std::uint32_t i = 0; i < steps; ++i) {
        // Asked before the step, so that a refusal leaves no step taken without room for its row.
        if (!before(i)) return std::nullopt;
        copy.observe({observation.data(), n});
        policy.act({observation.data(), n}, action);
        const bool kept = copy.step(action[0]);
        // Runs before the test of kept, so the failing state is passed on too.
        after(copy);
        // Step i failed after i good ones, so a failure on the first step gives 0. This comes
        // before the interrupt, whose return counts step i as balanced.
        if (!kept) return i;
        if (asked_to_stop(interrupt, i)) return i + 1;
    }
    return steps;
}

template <class Task>
std::uint32_t run_episode(Task& copy, nn::Policy& policy, std::uint32_t steps, Interrupt* interrupt) {
    // This before always agrees, so the optional always holds a value.
    return *episode_loop(
        copy, policy, steps, interrupt, [](std::uint32_t) { return true; }, [](const Task&) {});
}

// Appends to a vector it does not own, which must outlive the sink.
class ListSink final : public RowSink {
public:
    explicit ListSink(std::vector<double>& out) : out_(out) {}
    bool reserve(std::size_t more) override {
        out_.reserve(out_.size() + more);
        return true;
    }
    void push(double value) override { out_.push_back(value); }

private:
    std::vector<double>& out_;
};

// Rows are asked room for in chunks of this many steps, so that a long episode grows
// its storage a bounded amount at a time.
constexpr std::uint32_t rows_per_chunk = 4096;

template <class Task>
bool record(Task copy, nn::Policy& policy, std::uint32_t steps, RowSink& rows, Interrupt* interrupt) {
    std::array<double, 6> row{};
    const auto reserve_chunk = [&](std::uint32_t i) {
        if (i % rows_per_chunk != 0) return true;
        // The last chunk is cut to what remains: for 5000 steps, room is asked for 4096 rows at
        // step 0 and for 904 at step 4096.
        const std::uint32_t chunk = std::min(rows_per_chunk, steps - i);
        return rows.reserve(std::size_t{chunk} * Task::row_width);
    };
    const auto push_row = [&](const Task& task) {
        task.row(row);
        for (std::size_t j = 0; j < Task::row_width; ++j) rows.push(row[j]);
    };
    // Tells only whether room was refused: an episode that fails or is interrupted still gives
    // true.
    return episode_loop(copy, policy, steps, interrupt, reserve_chunk, push_row).has_value();
}

// The five values of a start variable over its range r: (2f) r - r for the fractions.
std::array<double, 5> grid(double range) {
    constexpr std::array<double, 5> fractions{0.05, 0.25, 0.5, 0.75, 0.95};
    std::array<double, 5> values{};
    // The values lie evenly about zero: a range of 2.16 gives -1.944, -1.08, 0, 1.08 and 1.944, up
    // to rounding.
    for (std::size_t i = 0; i < 5; ++i) values[i] = (2.0 * fractions[i]) * range - range;
    return values;
}

}  // namespace

std::uint32_t episode_steps(const ControlTask& task, nn::Policy& policy, std::uint32_t steps, Interrupt* interrupt) {
    // The task's type is resolved once here, so the loop inside needs no dispatch at each step.
    return std::visit(
        [&](const auto& t) {
            auto copy = fresh_copy(t);
            return run_episode(copy, policy, steps, interrupt);
        },
        task);
}

bool record_episode(const ControlTask& task, nn::Policy& policy, std::uint32_t steps, RowSink& rows,
                    Interrupt* interrupt) {
    return std::visit([&](const auto& t) { return record(t, policy, steps, rows, interrupt); }, task);
}

std::vector<double> record_episode(const ControlTask& task, nn::Policy& policy, std::uint32_t steps) {
    std::vector<double> out;
    ListSink sink(out);
    // The result can be dropped because ListSink never refuses room.
    record_episode(task, policy, steps, sink);
    return out;
}

// Counts the starts balanced for all DAMPING_STEPS steps, over 5 x 5 x 5 x 5 = 625 combinations.
// When interrupted it returns the count so far.
std::uint32_t generalization(const DoublePole& task, nn::Policy& policy, Interrupt* interrupt) {
    const std::array<double, 5> xs = grid(2.16), xds = grid(1.35), ths = grid(0.06283185307179587),
                                thds = grid(0.15009831567151233);
    std::uint32_t balanced = 0;
    for (double x : xs) {
        for (double xd : xds) {
            for (double th : ths) {
                for (double thd : thds) {
                    DoublePole copy = task;
                    // State order is both angles, both angular velocities, then x and x': the
                    // second pole starts at angle 0 and at rest.
                    copy.start = {th, 0.0, thd, 0.0, x, xd};
                    copy.state = copy.start;
                    copy.normal_sign = 1.0;
                    if (run_episode(copy, policy, DAMPING_STEPS, nullptr) == DAMPING_STEPS) ++balanced;
                    // A start is 1000 steps: ask after each.
                    if (interrupt != nullptr && interrupt->requested()) return balanced;
                }
            }
        }
    }
    return balanced;
}

// Adds a tenth of the share of 1000 steps balanced to a term that grows as the last 100 states get
// calmer. Balancing all 1000 steps with a window sum of 7.5 gives 0.1 + (0.75 / 7.5) * 0.9 = 0.19;
// failing after 60 good steps gives 0.006.
double damping_fitness(const DoublePole& task, nn::Policy& policy) {
    DoublePole copy = fresh_copy(task);
    std::array<double, 6> observation{};
    std::array<double, 1> action{0.0};
    std::array<double, 100> ring{};
    const std::size_t n = copy.observations();
    policy.reset();
    std::uint32_t t = 0;
    for (std::uint32_t i = 0; i < DAMPING_STEPS; ++i) {
        copy.observe({observation.data(), n});
        policy.act({observation.data(), n}, action);
        if (!copy.step(action[0])) break;
        const std::array<double, 6>& y = copy.state;
        // Sums the sizes of x', x and the first pole's angle and angular velocity; the second pole
        // is left out. The slot of the step 100 earlier is overwritten.
        ring[i % 100] = ((std::fabs(y[5]) + std::fabs(y[4])) + std::fabs(y[0])) + std::fabs(y[2]);
        ++t;
    }
    const double f1 = t / 1000.0;
    double f2 = 0.0;
    if (t >= 100) {
        double sum = 0.0;
        // Starts at the oldest entry: with t = 250 that is slot 50, written at step 150. The order
        // matters for the exact bits of the sum.
        for (std::uint32_t k = 0; k < 100; ++k) sum = sum + ring[(t + k) % 100];
        f2 = (0.75 / sum) * 0.9;
    }
    return f1 * 0.1 + f2;
}

bool solved(const DoublePole& task, nn::Policy& policy, Interrupt* interrupt) {
    // An interrupted episode ends here as not solved: the last question comes after 98304 steps,
    // below SUCCESS_STEPS.
    if (episode_steps(ControlTask(task), policy, SUCCESS_STEPS, interrupt) < SUCCESS_STEPS) return false;
    if (task.velocities) return true;
    return generalization(task, policy, interrupt) >= GENERALIZATION_THRESHOLD;
}

bool solved(const ControlTask& task, nn::Policy& policy, Interrupt* interrupt) {
    // The exact type selects the DoublePole overload, so this does not call itself.
    if (const auto* d = std::get_if<DoublePole>(&task)) return solved(*d, policy, interrupt);
    return episode_steps(task, policy, SUCCESS_STEPS, interrupt) == SUCCESS_STEPS;
}

}  // namespace quorlane::problems::control
