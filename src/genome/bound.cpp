/*
 * Spells a gene's bound as low..=high for error messages, float ends through float_debug and
 * integer ends in decimal.
 */
#include "genome/bound.hpp"

#include <fmt/format.h>

#include "float_text.hpp"

namespace quorlane {

std::string bound_text(const Bound& bound) { return float_debug(bound.low) + "..=" + float_debug(bound.high); }

std::string bound_text(const IntegerBound& bound) { return fmt::format("{}..={}", bound.low, bound.high); }

}  // namespace quorlane
