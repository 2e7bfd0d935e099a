#pragma once
// The stop condition of a run: a tree of leaves (target, generations,
// evaluations, time, stagnation, a predicate) joined by any-of and all-of.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "engine/progress.hpp"
#include "engine/stop_reason.hpp"
#include "error.hpp"

namespace quorlane::engine {

class StopCondition {
public:
    using Predicate = std::function<bool(const Progress&)>;

    enum class Kind : std::uint8_t { Target, Generations, Evaluations, Time, Stagnation, Custom, Any, All };

    static StopCondition target(double value) { return StopCondition(TargetLeaf{value}); }
    static StopCondition generations(std::uint64_t count) { return StopCondition(GenerationsLeaf{count}); }
    static StopCondition evaluations(std::uint64_t count) { return StopCondition(EvaluationsLeaf{count}); }
    static StopCondition time(Duration limit) { return StopCondition(TimeLeaf{limit}); }
    static StopCondition stagnation(std::uint64_t generations) { return StopCondition(StagnationLeaf{generations}); }
    // The predicate is shared: copies of the condition call the same object.
    static StopCondition custom(Predicate predicate) {
        return StopCondition(CustomLeaf{std::make_shared<Predicate>(std::move(predicate))});
    }
    static StopCondition any(std::vector<StopCondition> members) { return StopCondition(AnyOf{std::move(members)}); }
    static StopCondition all(std::vector<StopCondition> members) { return StopCondition(AllOf{std::move(members)}); }

    // Holds when either holds. An any-of first takes second as its last member
    // (second is never flattened), so conditions joined one after the other
    // stay in the order they were added.
    static StopCondition or_(StopCondition first, StopCondition second);

    Kind kind() const { return static_cast<Kind>(node_.index()); }
    // The members of an any-of or all-of; empty for a leaf.
    std::span<const StopCondition> members() const;

    // Refuses a NaN target and a stagnation of 0 generations, depth first.
    Status validate() const;
    // The reason reached by `progress`, or none. Changes nothing but what a
    // predicate does.
    std::optional<StopReason> check(const Progress& progress) const;
    bool has_target() const;
    // Whether the condition can only come to hold through new evaluations.
    bool needs_evaluations() const;

private:
    struct TargetLeaf { double value; };
    struct GenerationsLeaf { std::uint64_t count; };
    struct EvaluationsLeaf { std::uint64_t count; };
    struct TimeLeaf { Duration limit; };
    struct StagnationLeaf { std::uint64_t generations; };
    struct CustomLeaf { std::shared_ptr<Predicate> predicate; };
    struct AnyOf { std::vector<StopCondition> members; };
    struct AllOf { std::vector<StopCondition> members; };

    // The alternatives follow the order of Kind.
    using Node = std::variant<TargetLeaf, GenerationsLeaf, EvaluationsLeaf, TimeLeaf, StagnationLeaf, CustomLeaf,
                              AnyOf, AllOf>;

    template <class Leaf>
    explicit StopCondition(Leaf leaf) : node_(std::move(leaf)) {}

    Node node_;
};

// A run stalls once more than 9,999 consecutive steps asked for no genome and
// its condition can only come to hold through evaluations; never without one.
std::optional<StopReason> stall_check(const StopCondition* condition, std::uint64_t idle_steps);

inline constexpr std::uint64_t stall_after_idle_steps = 10000;

}  // namespace quorlane::engine
