#pragma once
// The interface of the built-in problems on bit-string genomes. Every binary problem is
// maximised; problems are immutable after construction and may be evaluated from many
// threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "fitness.hpp"
#include "genome/binary.hpp"
#include "problems/problem_records.hpp"

namespace quorlane::problems {

class BinaryProblem {
public:
    virtual ~BinaryProblem() = default;

    virtual std::string_view name() const = 0;
    // The genome length, 1 to 2^24.
    virtual std::uint64_t bits() const = 0;
    virtual bool minimize() const { return false; }
    // The genome's length must equal `bits`; never fails otherwise.
    virtual Fitness evaluate(const BinaryGenome& genome) const = 0;
    // Built anew on each call; none when it cannot be computed exactly within limits.
    virtual std::optional<BinaryOptimum> optimum() const = 0;
    virtual std::string_view reference() const = 0;
    virtual std::optional<std::string_view> reference_url() const { return std::nullopt; }
    virtual ConstraintValues constraints(const BinaryGenome& genome) const;

protected:
    BinaryProblem() = default;
    BinaryProblem(const BinaryProblem&) = default;
    BinaryProblem& operator=(const BinaryProblem&) = default;
};

using BoxedBinaryProblem = std::unique_ptr<BinaryProblem>;

}  // namespace quorlane::problems
