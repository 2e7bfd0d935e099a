#pragma once
// The records the gradient methods share: the gradient source (`Gradients`), the
// restart allowance, and the finite-difference stencil, with the checks that make a
// decoded stencil one its method can use.

#include <cstdint>
#include <optional>

#include "checkpoint/payload.hpp"
#include "checkpoint/records.hpp"
#include "genome/real.hpp"
#include "gradient.hpp"

namespace quorlane::checkpoint {

// 0 Auto, 1 Supplied, 2 Forward {option step}, 3 Central {option step}.
void put_gradients(PayloadWriter& out, const Gradients& gradients);
Decoded<Gradients> take_gradients(PayloadReader& in);

// 0 Never, 1 Times {count}.
void put_restarts(PayloadWriter& out, const std::optional<std::uint64_t>& restarts);
Decoded<std::optional<std::uint64_t>> take_restarts(PayloadReader& in);

void put_stencil(PayloadWriter& out, const StencilState& stencil);
Decoded<StencilState> take_stencil(PayloadReader& in);
void put_stencil_option(PayloadWriter& out, const std::optional<StencilState>& stencil);
Decoded<std::optional<StencilState>> take_stencil_option(PayloadReader& in);

// The forms above as the records a field list names.
template <>
struct Record<Gradients> {
    static void put(PayloadWriter& out, const Gradients& gradients) { put_gradients(out, gradients); }
    static Decoded<Gradients> take(PayloadReader& in) { return take_gradients(in); }
};

template <>
struct Record<StencilState> {
    static void put(PayloadWriter& out, const StencilState& stencil) { put_stencil(out, stencil); }
    static Decoded<StencilState> take(PayloadReader& in) { return take_stencil(in); }
};

// A finite-difference step, when given, is finite and above 0; a restart count is at
// least 1.
bool gradients_valid(const Gradients& gradients);
bool restarts_valid(const std::optional<std::uint64_t>& restarts);

// A stencil exactly when `resolved` is a finite difference (central for Central),
// over the genes of `kind`: its bounds, its free genes, one coordinate and offset
// pair per free gene, and a center of one value per gene or none.
bool stencil_fits(const std::optional<StencilState>& stencil, const Gradients& resolved, const Real& kind);

}  // namespace quorlane::checkpoint
