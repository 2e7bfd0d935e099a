#pragma once
// Building problems from their descriptions: the checks of the values that reading
// leaves open, the defaults of unset keys, and the problem constructors. Every refusal
// is a message for the user; nothing here stops on a description's content.

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "problems/binary_problem.hpp"
#include "problems/catalog/description.hpp"
#include "problems/integer_problem.hpp"
#include "problems/problem.hpp"

namespace quorlane::problems {

// A multi-objective description that passed its checks and whose problem has landed.
// The problem is made for the caller's compiled objective count: `build<M>()` with M the
// description's objective count (2 to 6).
struct CheckedMultiConfig {
    MultiConfig config;

    std::uint64_t objectives() const { return config.objective_count(); }
    MultiSummary summary() const { return config.summary(); }
    template <std::size_t M>
    BuiltMultiProblem<M> build() const {
        return config.build<M>();
    }
};

// What a description builds: a real-coded problem (the classic functions, the CEC 2006
// and engineering problems, shifted and rotated ones), the integer gear train, a
// bit-string problem, or a checked multi-objective description.
struct BuiltProblem : std::variant<BoxedProblem, BoxedIntegerProblem, BoxedBinaryProblem, CheckedMultiConfig> {
    using variant::variant;

    bool real_coded() const { return index() == 0; }
    bool integer_coded() const { return index() == 1; }
    bool bit_string() const { return index() == 2; }
    bool multi_objective() const { return index() == 3; }
};

template <class T>
using Built = std::expected<T, std::string>;

// Building stops with this message once the optional `cancel` flag below is set; the
// flag is polled during the long parts of a build (the rows of a rotation).
inline constexpr std::string_view build_cancelled = "building the problem was cancelled";

// The problem a description's text builds: read_problem_config, then build_problem;
// the message of the first failure of either.
Built<BuiltProblem> parse_problem(std::string_view text, const std::atomic<bool>* cancel = nullptr);

// The description as a problem, or the message of its first failing check.
Built<BuiltProblem> build_problem(ProblemConfig config, const std::atomic<bool>* cancel = nullptr);
Built<BuiltProblem> build_problem(Config config, const std::atomic<bool>* cancel = nullptr);
// validate, then "the problem \"{tag}\" is not available yet" for a problem not built in
// this version.
Built<BuiltProblem> build_problem(MultiConfig config, const std::atomic<bool>* cancel = nullptr);

// The problem a "shifted" or "rotated" description wraps: anything but a real-coded
// problem is refused with "{wrapper} wraps a single-objective problem on real genomes".
Built<BoxedProblem> build_inner_problem(ProblemConfig config, std::string_view wrapper,
                                        const std::atomic<bool>* cancel = nullptr);

// A "knapsack" or "knapsack_items" description as its problem; none for other kinds.
std::optional<Built<BoxedBinaryProblem>> build_knapsack(const Config& config);

// n within minimum to 2^24: "{name} needs at least {minimum} {word}, not {n}" and
// "{name} takes at most 16777216 (2^24) {word}, not {n}".
Built<std::uint64_t> check_dimensions(std::uint64_t n, std::uint64_t minimum, std::string_view name,
                                      std::string_view word = "dimensions");

// 0.0001 when unset; otherwise a finite value of at least 0 ("the equality tolerance is
// a finite number of at least 0, not {}").
Built<double> equality_tolerance(std::optional<double> value);

// A whole gene value within the 64-bit integers, for the integer problem's genomes:
// "{name} takes whole numbers as genes, not {value}" otherwise.
Built<std::int64_t> whole_number_gene(std::string_view name, double value);

}  // namespace quorlane::problems
