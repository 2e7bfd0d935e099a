/*
 * Answers whether a run should stop by walking a tree of conditions against its progress. Leaves
 * compare one figure each, while any-of and all-of nodes combine their members' answers by
 * recursion. The other walks go through members(), which is empty for a leaf, so their loops end
 * there.
 */
#include "engine/stop_condition.hpp"

#include <cmath>

#include "overload.hpp"

namespace quorlane::engine {

// Both arguments are taken by value, so extending first in place leaves the caller's condition
// alone. Joining any(a, b) with c gives any(a, b, c), but joining a with any(b, c) gives any(a,
// any(b, c)).
StopCondition StopCondition::or_(StopCondition first, StopCondition second) {
    if (auto* any = std::get_if<AnyOf>(&first.node_)) {
        any->members.push_back(std::move(second));
        return first;
    }
    std::vector<StopCondition> members;
    members.reserve(2);
    members.push_back(std::move(first));
    members.push_back(std::move(second));
    return any(std::move(members));
}

// The span borrows the node's own vector, so it must not outlive this condition or a change to it.
std::span<const StopCondition> StopCondition::members() const {
    if (const auto* any = std::get_if<AnyOf>(&node_)) return any->members;
    if (const auto* all = std::get_if<AllOf>(&node_)) return all->members;
    return {};
}

Status StopCondition::validate() const {
    // Every comparison with NaN is false, so such a target could never be reached.
    if (const auto* target = std::get_if<TargetLeaf>(&node_); target && std::isnan(target->value))
        return fail(Error::invalid_setting("stop_when", "the target is NaN"));
    // Zero generations would hold at the first check, since an idle count of 0 already meets it.
    if (const auto* stagnation = std::get_if<StagnationLeaf>(&node_); stagnation && stagnation->generations == 0)
        return fail(Error::invalid_setting("stop_when", "stagnation must be at least 1 generation"));
    for (const StopCondition& member : members())
        if (Status status = member.validate(); !status) return status;
    return {};
}

std::optional<StopReason> StopCondition::check(const Progress& p) const {
    using Reason = std::optional<StopReason>;
    return std::visit(
        Overload{
            [&](const TargetLeaf& leaf) -> Reason {
                if (!p.best) return std::nullopt;
                // An invalid or infeasible best never reaches a target.
                if (std::isnan(p.best->value) || p.best->violation != 0.0) return std::nullopt;
                const double target = leaf.value + 0.0;
                // Equality counts as reached: with a target of 0.5, a best of 0.5 stops the run in
                // either direction.
                const bool reached = p.minimize ? p.best->value <= target : p.best->value >= target;
                return reached ? Reason(StopReason::Target) : std::nullopt;
            },
            [&](const GenerationsLeaf& leaf) -> Reason {
                return p.generation >= leaf.count ? Reason(StopReason::Generations) : std::nullopt;
            },
            [&](const EvaluationsLeaf& leaf) -> Reason {
                return p.evaluations >= leaf.count ? Reason(StopReason::Evaluations) : std::nullopt;
            },
            [&](const TimeLeaf& leaf) -> Reason {
                return p.elapsed >= leaf.limit ? Reason(StopReason::Time) : std::nullopt;
            },
            [&](const StagnationLeaf& leaf) -> Reason {
                // The subtraction is unsigned, so an improvement later than the generation would
                // wrap to a huge count and stop the run; it counts as 0 instead. Generation 120
                // with the last improvement at 100 gives 20.
                const std::uint64_t idle =
                    p.generation > p.last_improvement ? p.generation - p.last_improvement : 0;
                return idle >= leaf.generations ? Reason(StopReason::Stagnation) : std::nullopt;
            },
            [&](const CustomLeaf& leaf) -> Reason {
                return (*leaf.predicate)(p) ? Reason(StopReason::Other) : std::nullopt;
            },
            [&](const AnyOf& any) -> Reason {
                // Member order picks the reason when several hold, and later members, predicates
                // included, are not run. An empty any-of never holds.
                for (const StopCondition& member : any.members)
                    if (Reason reason = member.check(p)) return reason;
                return std::nullopt;
            },
            [&](const AllOf& all) -> Reason {
                // The last member's reason is reported, so generations followed by time gives
                // Time. An empty all-of leaves this unset and never holds.
                Reason last;
                for (const StopCondition& member : all.members) {
                    last = member.check(p);
                    if (!last) return std::nullopt;
                }
                return last;
            },
        },
        node_);
}

bool StopCondition::has_target() const {
    if (kind() == Kind::Target) return true;
    for (const StopCondition& member : members())
        if (member.has_target()) return true;
    return false;
}

// An any-of needs evaluations only if all its members do, an all-of if one does: target or time
// can still end by the clock, target and time cannot.
bool StopCondition::needs_evaluations() const {
    switch (kind()) {
    case Kind::Target:
    case Kind::Evaluations: return true;
    case Kind::Generations:
    case Kind::Time:
    case Kind::Stagnation:
    case Kind::Custom: return false;
    case Kind::Any:
        for (const StopCondition& member : members())
            if (!member.needs_evaluations()) return false;
        return true;
    case Kind::All:
        for (const StopCondition& member : members())
            if (member.needs_evaluations()) return true;
        return false;
    }
    return false;
}

std::optional<StopReason> stall_check(const StopCondition* condition, std::uint64_t idle_steps) {
    // 9,999 idle steps give none, 10,000 go on to the next test.
    if (condition == nullptr || idle_steps < stall_after_idle_steps) return std::nullopt;
    if (!condition->needs_evaluations()) return std::nullopt;
    return StopReason::Stalled;
}

}  // namespace quorlane::engine
