#pragma once
// Validated fitness records, the raw outcomes they are made from, the extras an
// evaluation may carry (gradient, constraint values, Jacobian) and the fitness order.
//
// Every record built here keeps three facts the algorithms rely on: a value is a
// number or NaN (NaN marks an invalid solution), the violation is a non-negative
// number (0 means feasible), and no field holds -0.

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "error.hpp"
#include "internal_failure.hpp"
#include "objective.hpp"

namespace quorlane {

namespace fitness_detail {
// The violation tests shared by every record kind: NaN first, then a negative value.
Status check_violation(double violation);
// The position of x in the IEEE-754 total order (-NaN < -inf < ... < -0 < +0 < ... < NaN).
inline std::int64_t total_order_key(double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}
}  // namespace fitness_detail

// The result of evaluating one genome for one objective.
struct Fitness {
    using Values = double;

    double value = 0;
    double violation = 0;

    // Violation NaN, violation negative, value NaN: refused in that order; -0 becomes +0.
    static Result<Fitness> create(double value, double violation);
    // NaN value, violation 0.
    static Fitness invalid() { return {std::numeric_limits<double>::quiet_NaN(), 0.0}; }

    bool is_invalid() const { return value != value; }
    // "Fitness(0.5)", "Fitness(2.0, violation 0.25)", "Fitness(invalid)".
    std::string debug() const;
};

// The values of the objectives (NaN past the count in an invalid record).
class ObjectiveValues : public PerObjective<double> {
public:
    using PerObjective::PerObjective;

    // `count` zeros, to be written in place.
    static ObjectiveValues zeros(std::size_t count) {
        ObjectiveValues out;
        out.resize(count);
        return out;
    }

    void fill(double v) { fill_slots(v); }
    // The first K values as an array, for the kernels compiled for K.
    template <std::size_t K>
    std::array<double, K> head() const {
        std::array<double, K> out;
        for (std::size_t k = 0; k < K; ++k) out[k] = (*this)[k];
        return out;
    }

    // The same, where a kernel's point type is wanted.
    template <std::size_t K>
    operator std::array<double, K>() const {  // NOLINT: a record converts to its kernel's point
        return head<K>();
    }
};

// The same for 2 to 6 objectives; a count outside that range is a caller's fault.
struct MultiFitness {
    static constexpr std::size_t capacity = ObjectiveValues::capacity;
    using Values = ObjectiveValues;

    Values values{};
    double violation = 0;

    std::size_t objectives() const { return values.size(); }

    static Result<MultiFitness> create(const Values& values, double violation) {
        check_count(values.size());
        if (auto ok = fitness_detail::check_violation(violation); !ok) return fail(ok.error());
        MultiFitness out;
        out.values.resize(values.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (values[k] != values[k]) return fail(Error::nan_fitness());
            out.values[k] = values[k] + 0.0;
        }
        out.violation = violation + 0.0;
        return out;
    }
    static MultiFitness invalid(std::size_t count) {
        check_count(count);
        MultiFitness out;
        out.values.fill(std::numeric_limits<double>::quiet_NaN());
        out.values.resize(count);
        return out;
    }
    // Any refusal becomes the invalid record; the multi-objective problems report
    // every evaluation this way.
    static MultiFitness new_or_invalid(const Values& values, double violation) {
        auto made = create(values, violation);
        return made ? *made : invalid(values.size());
    }

    bool is_invalid() const { return values[0] != values[0]; }

private:
    static void check_count(std::size_t count) {
        QUORLANE_ENSURE(count >= 2 && count <= capacity, "a multi-objective record holds 2 to 6 objectives");
    }
};

// Calls `f.template operator()<K>()` for the objective count `count` (2 to 6): the one
// place where a run-time count picks the code compiled for it (the Pareto, crowding
// and hypervolume kernels). Another count is a caller's fault.
template <class F>
decltype(auto) with_objective_count(std::size_t count, F&& f) {
    switch (count) {
    case 2: return std::forward<F>(f).template operator()<2>();
    case 3: return std::forward<F>(f).template operator()<3>();
    case 4: return std::forward<F>(f).template operator()<4>();
    case 5: return std::forward<F>(f).template operator()<5>();
    case 6: return std::forward<F>(f).template operator()<6>();
    default: internal_failure("an objective count outside 2 to 6");
    }
}

// The raw outcome of one evaluation, before validation.
template <class Record>
class BasicFitnessOutcome {
public:
    using Values = typename Record::Values;
    enum class Kind : std::uint8_t { Score, Constrained, Invalid, Ready };

    static BasicFitnessOutcome score(const Values& values) { return {Kind::Score, values, 0.0, {}}; }
    static BasicFitnessOutcome constrained(const Values& values, double violation) {
        return {Kind::Constrained, values, violation, {}};
    }
    // The fitness function reported no usable result: a valid, invalid record.
    static BasicFitnessOutcome invalid()
        requires std::is_same_v<Values, double>
    {
        return {Kind::Invalid, {}, 0.0, {}};
    }
    // The same for `count` objectives.
    static BasicFitnessOutcome invalid(std::size_t count)
        requires(!std::is_same_v<Values, double>)
    {
        return {Kind::Invalid, Values::zeros(count), 0.0, {}};
    }
    // A record already validated inside the library: taken as it is.
    static BasicFitnessOutcome ready(const Record& record) { return {Kind::Ready, {}, 0.0, record}; }

    Kind kind() const { return kind_; }

    Result<Record> check() const {
        switch (kind_) {
        case Kind::Score: {
            for (double v : std::span<const double>(value_list())) if (v != v) return fail(Error::nan_fitness());
            return Record::create(values_, 0.0);
        }
        case Kind::Constrained: return Record::create(values_, violation_);
        case Kind::Invalid: return invalid_record();
        case Kind::Ready: return ready_;
        }
        return invalid_record();
    }

private:
    BasicFitnessOutcome(Kind kind, const Values& values, double violation, const Record& ready)
        : kind_(kind), values_(values), violation_(violation), ready_(ready) {}

    Record invalid_record() const {
        if constexpr (std::is_same_v<Values, double>) return Record::invalid();
        else return Record::invalid(values_.size());
    }

    std::span<const double> value_list() const {
        if constexpr (std::is_same_v<Values, double>) return {&values_, 1};
        else return {values_.data(), values_.size()};
    }

    Kind kind_;
    Values values_{};
    double violation_ = 0;
    Record ready_{};
};

using FitnessOutcome = BasicFitnessOutcome<Fitness>;
using MultiFitnessOutcome = BasicFitnessOutcome<MultiFitness>;

// Validates each outcome of a batch and appends its record or its error to `results`,
// in order, so that entry i of the appended part belongs to outcome i.
template <class Record>
void evaluations_from_batch(std::span<const BasicFitnessOutcome<Record>> outcomes, std::vector<Result<Record>>& results) {
    results.reserve(results.size() + outcomes.size());
    for (const auto& outcome : outcomes) results.push_back(outcome.check());
}

// The violation from inequality-constraint values (a value at most 0 is satisfied):
// the sum of the positive parts, NaN when any value is NaN, -0 for no values.
double constraint_violation(std::span<const double> values);
// The same over `count` values `byte_stride` bytes apart (a strided array view).
double constraint_violation(const void* first, std::size_t count, std::ptrdiff_t byte_stride);

// One genome's rows of the extras buffers; a row is absent when it was not asked
// for or does not fit its buffer.
template <class T>
struct BasicExtras {
    std::optional<std::span<T>> gradient;     // n values
    std::optional<std::span<T>> constraints;  // m values
    std::optional<std::span<T>> jacobian;     // m·n values, row-major (m, n)
};
using Extras = BasicExtras<double>;
using ExtrasView = BasicExtras<const double>;

// The extras of the genomes of one ask, genome after genome in flat buffers.
struct ExtrasBuffers {
    std::optional<std::vector<double>> gradient;
    std::optional<std::vector<double>> constraints;
    std::optional<std::vector<double>> jacobian;
    std::uint64_t n = 0;  // gradient values per genome (the number of genes)
    std::uint64_t m = 0;  // constraint values per genome

    Extras row(std::uint64_t i);
    ExtrasView row(std::uint64_t i) const;
};

// What a fitness source can supply besides the fitness: m inequality-constraint values
// per genome (0 for none), the gradient of the score, the constraints' Jacobian.
struct Provides {
    std::uint64_t constraints = 0;
    bool gradient = false;
    bool jacobian = false;
    friend bool operator==(const Provides&, const Provides&) = default;
};

// The extras one ask wants evaluated with the fitness.
struct WantedExtras {
    bool gradient = false;
    bool constraint_values = false;
    bool jacobian = false;
    bool any() const { return gradient || constraint_values || jacobian; }
};

// One genome's fitness with its extras.
struct Evaluation {
    Fitness fitness;
    ExtrasView extras;
};

// The evaluations of one ask: the records in ask order and the shared buffers.
struct Evaluations {
    std::vector<Fitness> fitness;
    ExtrasBuffers extras;

    std::size_t size() const { return fitness.size(); }
    Evaluation operator[](std::size_t i) const { return {fitness[i], extras.row(i)}; }
};

// The one comparison of fitness values: a number before NaN (two NaN are equal), then
// the smaller violation, then the value (smaller first when minimising, larger
// otherwise), both in the IEEE total order. `less` means a comes first.
inline std::weak_ordering fitness_order(const Fitness& a, const Fitness& b, bool minimize) {
    const bool a_nan = a.value != a.value, b_nan = b.value != b.value;
    if (a_nan || b_nan) {
        if (a_nan && b_nan) return std::weak_ordering::equivalent;
        return a_nan ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    using fitness_detail::total_order_key;
    if (auto c = total_order_key(a.violation) <=> total_order_key(b.violation); c != 0) return c;
    const auto c = total_order_key(a.value) <=> total_order_key(b.value);
    return minimize ? std::weak_ordering(c) : std::weak_ordering(0 <=> c);
}

inline bool fitness_before(const Fitness& a, const Fitness& b, bool minimize) {
    return fitness_order(a, b, minimize) < 0;
}

}  // namespace quorlane
