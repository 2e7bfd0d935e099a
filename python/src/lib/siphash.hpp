#pragma once
// The hash of the module's value classes: SipHash-1-3 with both key halves 0 over the
// bytes each class defines, read as signed, -1 made -2 (Python reserves -1 for errors).
// Equal bytes hash alike in every process and on every platform. No Python header: the
// function is plain computation.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorlane::py {

std::int64_t siphash13(std::span<const std::byte> bytes);

}  // namespace quorlane::py
