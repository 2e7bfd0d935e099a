// The pieces of the engine's step with extras that need no template.

#include <string>

#include "engine/engine.hpp"

namespace quorlane::engine {
namespace {

// Takes the next `length` values of `buffer` as a span and moves `offset` past them; an unwanted
// or absent buffer gives nothing and leaves `offset` alone.
template <class T>
std::optional<std::span<T>> cut(std::optional<std::vector<T>>& buffer, bool wanted, std::uint64_t& offset,
                                std::uint64_t length) {
    if (!wanted || !buffer) return std::nullopt;
    // Comparing `length` with what is left after `offset`, rather than adding the two, keeps the
    // unsigned sum from wrapping.
    QUORLANE_ENSURE(offset <= buffer->size() && length <= buffer->size() - offset,
                    "an extras range lies within its buffer");
    std::span<T> out(buffer->data() + offset, static_cast<std::size_t>(length));
    offset += length;
    return out;
}

bool holds_nan(const std::optional<std::span<const double>>& range) {
    if (!range) return false;
    // Only a NaN compares unequal to itself, so infinities pass.
    for (double v : *range)
        if (v != v) return true;
    return false;
}

Error not_provided(const char* what, const char* hint) {
    return Error::invalid_setting("fitness", std::string("the algorithm wants the ") + what +
                                                 ", which the fitness function doesn't provide: " + hint);
}

}  // namespace

// Each buffer keeps its own offset, so slot i starts at i times that buffer's stride: with g = 3,
// genome 2 gets gradient values 6 to 8. The spans point into `buffers`, whose vectors must not be
// resized while the slots are in use.
std::vector<Extras> split_extras(const WantedExtras& wanted, std::uint64_t g, std::uint64_t c, std::uint64_t j,
                                 ExtrasBuffers& buffers, std::uint64_t k) {
    std::vector<Extras> slots;
    slots.reserve(static_cast<std::size_t>(k));
    std::uint64_t at_g = 0, at_c = 0, at_j = 0;
    for (std::uint64_t i = 0; i < k; ++i) {
        Extras slot;
        slot.gradient = cut(buffers.gradient, wanted.gradient, at_g, g);
        slot.constraints = cut(buffers.constraints, wanted.constraint_values, at_c, c);
        slot.jacobian = cut(buffers.jacobian, wanted.jacobian, at_j, j);
        slots.push_back(slot);
    }
    return slots;
}

std::optional<Error> unprovided_extra(const WantedExtras& wanted, const Provides& provides) {
    if (wanted.gradient && !provides.gradient)
        return not_provided("gradient",
                            "supply it, e.g. with `Differentiable`, or let the algorithm compute it by finite differences");
    if (wanted.constraint_values && provides.constraints == 0)
        return not_provided("inequality constraint values", "supply them, e.g. with `Constrained`");
    // Zero constraints refuse a Jacobian even when `provides.jacobian` is set, since m * n would
    // leave it no values.
    if (wanted.jacobian && (provides.constraints == 0 || !provides.jacobian))
        return not_provided("constraint Jacobian", "supply them, e.g. with `Constrained`");
    return std::nullopt;
}

bool extras_hold_nan(const ExtrasBuffers& buffers, std::uint64_t i) {
    const ExtrasView row = buffers.row(i);
    // Without this check a missing row would count as free of NaN, because `holds_nan` returns
    // false for an absent range.
    QUORLANE_ENSURE((!buffers.gradient || row.gradient) && (!buffers.constraints || row.constraints) &&
                        (!buffers.jacobian || row.jacobian),
                    "each genome's extras lie within their buffers");
    return holds_nan(row.gradient) || holds_nan(row.constraints) || holds_nan(row.jacobian);
}

}  // namespace quorlane::engine
