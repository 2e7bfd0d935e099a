/*
 * Turns raw numbers into validated fitness records, folds constraint values into one violation,
 * and cuts one genome's slices out of the flat extras buffers. A NaN constraint carries through
 * the sum, and the violation check then refuses it, so it is not mistaken for a satisfied one.
 * Both `row` overloads share one template and hand out spans into the buffers themselves, so
 * reallocating a buffer leaves earlier rows dangling.
 */
#include "fitness.hpp"

#include <fmt/format.h>

#include <cstring>
#include <limits>

#include "float_text.hpp"

namespace quorlane {

namespace fitness_detail {

Status check_violation(double violation) {
    if (violation != violation) return fail(Error::nan_fitness());
    if (violation < 0)
        return fail(Error::invalid_fitness(
            fmt::format("a constraint violation can't be negative, got {}", float_display(violation))));
    return {};
}

}  // namespace fitness_detail

Result<Fitness> Fitness::create(double value, double violation) {
    if (auto ok = fitness_detail::check_violation(violation); !ok) return fail(ok.error());
    if (value != value) return fail(Error::nan_fitness());
    // Adding +0.0 turns -0 into +0 and changes no other number; the total order behind
    // `fitness_order` would otherwise rank the two zeros apart.
    return Fitness{value + 0.0, violation + 0.0};
}

std::string Fitness::debug() const {
    if (value != value) return "Fitness(invalid)";
    if (violation > 0) return fmt::format("Fitness({}, violation {})", float_debug(value), float_debug(violation));
    return fmt::format("Fitness({})", float_debug(value));
}

namespace {

// max(0, g) with NaN passed through, so that any NaN constraint makes the sum NaN.
double positive_part(double g) { return g > 0 || g != g ? g : 0.0; }

}  // namespace

double constraint_violation(std::span<const double> values) {
    // -0.0 is the neutral start of a floating-point sum. The values -1, 2 and 0.5 contribute 0, 2
    // and 0.5, giving 2.5.
    double sum = -0.0;
    for (double g : values) sum += positive_part(g);
    return sum;
}

double constraint_violation(const void* first, std::size_t count, std::ptrdiff_t byte_stride) {
    const auto* at = static_cast<const unsigned char*>(first);
    double sum = -0.0;
    for (std::size_t i = 0; i < count; ++i, at += byte_stride) {
        double g;
        std::memcpy(&g, at, sizeof g);  // strided views need not be aligned
        sum += positive_part(g);
    }
    return sum;
}

namespace {

// The slice [i·len, i·len + len) of a buffer, or nothing when it does not fit or the
// arithmetic overflows.
template <class Vector>
auto slice(Vector& buffer, std::uint64_t i, std::uint64_t len)
    -> std::optional<std::span<std::remove_reference_t<decltype(buffer[0])>>> {
    std::uint64_t start = 0, end = 0;
    // i = 2 with len = 3 gives [6, 9), which needs at least 9 values. A len of 0 gives an empty
    // span, not an absent one.
    if (__builtin_mul_overflow(i, len, &start) || __builtin_add_overflow(start, len, &end)) return std::nullopt;
    if (end > buffer.size()) return std::nullopt;
    return std::span(buffer.data() + start, static_cast<std::size_t>(len));
}

template <class T, class Buffers>
BasicExtras<T> row_of(Buffers& b, std::uint64_t i) {
    std::uint64_t mn = 0;
    // An overflowing m·n saturates, so `slice` finds no room for it and the Jacobian row stays
    // absent.
    if (__builtin_mul_overflow(b.m, b.n, &mn)) mn = std::numeric_limits<std::uint64_t>::max();
    BasicExtras<T> out;
    if (b.gradient) out.gradient = slice(*b.gradient, i, b.n);
    if (b.constraints) out.constraints = slice(*b.constraints, i, b.m);
    if (b.jacobian) out.jacobian = slice(*b.jacobian, i, mn);
    return out;
}

}  // namespace

Extras ExtrasBuffers::row(std::uint64_t i) { return row_of<double>(*this, i); }
ExtrasView ExtrasBuffers::row(std::uint64_t i) const { return row_of<const double>(*this, i); }

}  // namespace quorlane
