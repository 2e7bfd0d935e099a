#pragma once
// The interface of the built-in problems on integer genomes: minimised, unconstrained
// from the caller's point of view, immutable after construction.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "fitness.hpp"
#include "genome/integer.hpp"
#include "problems/problem_records.hpp"

namespace quorlane::problems {

class IntegerProblem {
public:
    virtual ~IntegerProblem() = default;

    virtual std::string_view name() const = 0;
    virtual Integer bounds() const = 0;
    virtual bool minimize() const { return true; }
    // Never fails: an invalid value or violation gives the invalid fitness (NaN, 0).
    virtual Fitness evaluate(std::span<const std::int64_t> genome) const = 0;
    // Built anew on each call.
    virtual std::optional<IntegerOptimum> optimum() const = 0;
    virtual std::string_view reference() const = 0;
    virtual std::optional<std::string_view> reference_url() const { return std::nullopt; }

protected:
    IntegerProblem() = default;
    IntegerProblem(const IntegerProblem&) = default;
    IntegerProblem& operator=(const IntegerProblem&) = default;
};

using BoxedIntegerProblem = std::unique_ptr<IntegerProblem>;

}  // namespace quorlane::problems
