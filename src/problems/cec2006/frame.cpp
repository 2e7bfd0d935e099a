/*
 * Holds what the CEC 2006 problems share: the check and error text for the equality tolerance, the
 * violation measure, which is passed on to the general constraint code, and the citation of the
 * source.
 */
#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "problems/cec2006/member.hpp"
#include "problems/violation.hpp"

namespace quorlane::problems::cec2006 {

// isfinite turns away NaN and both infinities; zero passes, which asks for exact equalities.
bool valid_tolerance(double tolerance) { return std::isfinite(tolerance) && tolerance >= 0.0; }

std::string tolerance_message(double tolerance) {
    return fmt::format("the equality tolerance is a finite number of at least 0, not {}", float_display(tolerance));
}

double violation(std::span<const double> inequalities, std::span<const double> equalities, double tolerance) {
    return constraint_violation(inequalities, equalities, tolerance);
}

std::string_view reference_text() {
    return "J. J. Liang, T. P. Runarsson, E. Mezura-Montes, M. Clerc, P. N. Suganthan, C. A. Coello Coello and "
           "K. Deb (2006). Problem Definitions and Evaluation Criteria for the CEC 2006 Special Session on "
           "Constrained Real-Parameter Optimization. Technical report, Nanyang Technological University, "
           "Singapore.";
}

std::string_view reference_link() { return "https://github.com/P-N-Suganthan/CEC2006"; }

}  // namespace quorlane::problems::cec2006
