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
    explicit InternalFailure(const std::string& message);
    // Out of line: the key function, so the vtable and type information are emitted in
    // internal_failure.cpp alone instead of in every object that throws or catches.
    ~InternalFailure() override;
};

// Out of line so that call sites carry a call, not the construction of an exception.
[[noreturn]] void internal_failure(const std::string& message);

// Checks an invariant in every build type, unlike assert.
#define QUORLANE_ENSURE(condition, message)                                                        \
    do {                                                                                           \
        if (!(condition)) ::quorlane::internal_failure(message);                                   \
    } while (0)

}  // namespace quorlane
