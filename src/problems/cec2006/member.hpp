#pragma once
// The shape shared by the 24 CEC 2006 constrained problems G01 to G24. A formula type F
// supplies the name, the gene ranges, the constraint counts, one evaluation that gives
// the objective and writes the constraint values, and the optimum record; Member<F>
// turns it into a Problem. The members with equality constraints carry the equality
// tolerance; the others carry nothing.
//
// F provides:
//   static constexpr std::string_view name;
//   static constexpr std::size_t genes, inequalities, equalities;
//   static std::span<const Bound> ranges();               // `genes` pairs
//   static double evaluate(const double* x, double* g, double* h);
//   static std::optional<Optimum> optimum(double tolerance);  // tolerance 0 without equalities

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "problems/problem.hpp"

namespace quorlane::problems::cec2006 {

// The tolerance of every member that the registry builds, and of a description that
// names none.
inline constexpr double default_tolerance = 0.0001;

// A tolerance is a finite number of at least 0; -0 counts as 0.
bool valid_tolerance(double tolerance);
// "the equality tolerance is a finite number of at least 0, not {}".
std::string tolerance_message(double tolerance);

// The violation at the two lists of constraint values: positive parts of the
// inequalities, then the excess of each |h| over the tolerance; NaN stays NaN.
double violation(std::span<const double> inequalities, std::span<const double> equalities, double tolerance);

// The one citation and link of the whole set.
std::string_view reference_text();
std::string_view reference_link();

// Declares a formula type with the members listed above.
#define QUORLANE_CEC2006_FORMULA(NAME, GENES, INEQUALITIES, EQUALITIES)          \
    struct NAME {                                                                \
        static constexpr std::string_view name = #NAME;                          \
        static constexpr std::size_t genes = GENES;                              \
        static constexpr std::size_t inequalities = INEQUALITIES;                \
        static constexpr std::size_t equalities = EQUALITIES;                    \
        static std::span<const Bound> ranges();                                  \
        static double evaluate(const double* x, double* g, double* h);           \
        static std::optional<Optimum> optimum(double tolerance);                 \
    }

template <class F>
class Member final : public Problem {
public:
    static constexpr bool has_tolerance = F::equalities > 0;

    Member() requires(!has_tolerance) = default;
    // The tolerance must be valid (a broken invariant otherwise): descriptions are
    // checked before a member is built.
    explicit Member(double tolerance) requires(has_tolerance);

    double tolerance() const { return tolerance_; }

    std::string_view name() const override { return F::name; }
    Real bounds() const override;
    // Reads the first `genes` genes; a shorter genome is a broken invariant.
    Fitness evaluate(std::span<const double> x) const override;
    std::optional<Optimum> optimum() const override { return F::optimum(tolerance_); }
    std::string_view reference() const override { return reference_text(); }
    std::optional<std::string_view> reference_url() const override { return reference_link(); }
    ConstraintValues constraints(std::span<const double> x) const override;
    // Members with equality constraints announce no values: an algorithm that handles
    // inequalities itself would otherwise ignore their equalities.
    Provides provides() const override { return Provides{has_tolerance ? 0 : F::inequalities, false}; }
    Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const override;

private:
    double tolerance_ = 0.0;
};

}  // namespace quorlane::problems::cec2006
