#pragma once
// A broken internal invariant. Thrown only for conditions that correct code never
// reaches; the Python entry layer turns it into the module's internal-failure
// exception, so it never ends the process and never escapes a worker thread
// (the worker pool carries it back to the caller).

#include <stdexcept>
#include <string>

namespace quorlane {

class InternalFailure : public std::runtime_error {
public:
    explicit InternalFailure(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void internal_failure(const std::string& message) { throw InternalFailure(message); }

// Checks an invariant in every build type, unlike assert.
#define QUORLANE_ENSURE(condition, message)                                                        \
    do {                                                                                           \
        if (!(condition)) ::quorlane::internal_failure(message);                                   \
    } while (0)

}  // namespace quorlane
