/*
 * Turns a failed QUORLANE_ENSURE into a thrown InternalFailure whose what() is the given message.
 */
#include "internal_failure.hpp"

namespace quorlane {

InternalFailure::InternalFailure(const std::string& message) : std::runtime_error(message) {}

InternalFailure::~InternalFailure() = default;

void internal_failure(const std::string& message) { throw InternalFailure(message); }

}  // namespace quorlane
