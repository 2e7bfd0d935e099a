/*
 * Saves and restores a first-order method's state, and decides whether a decoded state may become
 * a method again. Decoding reads the fields, checks the state as a whole and only then moves it
 * into a method, so a state that fails never reaches from_state. The order of the checks matters:
 * the stencil must fit before its genes are counted.
 */
#include "checkpoint/first_order_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

namespace fo = algorithm::first_order;

namespace {

using Kind = fo::FirstOrderStep::Kind;

}  // namespace

bool first_order_state_valid(const fo::FirstOrderState& s) {
    const Real& kind = s.real;
    const std::size_t n = kind.len();
    // The constructor's ranges.
    if (!fo::FirstOrderStep::check(s.step)) return false;
    if (!(std::isfinite(s.multiplier) && s.multiplier > 0.0)) return false;
    if (!gradients_valid(s.gradients) || !gradients_valid(s.resolved_gradients)) return false;
    if (std::holds_alternative<Gradients::Auto>(s.resolved_gradients.variant())) return false;
    for (double tolerance : {s.gradient_tolerance, s.step_tolerance})
        if (!(std::isfinite(tolerance) && tolerance >= 0.0)) return false;
    if (!restarts_valid(s.restarts)) return false;
    if (!stencil_fits(s.stencil, s.resolved_gradients, kind)) return false;
    // One trial point plus the stencil's own, two per gene when central and one otherwise: 3 genes
    // give 7 or 4, no stencil gives 1. The lists of points, indices and values are measured
    // against this count.
    const std::uint64_t count = 1 + (s.stencil ? (s.stencil->central ? 2 : 1) * s.stencil->genes.size() : 0);
    if (n * count > fo::max_round_values) return false;
    // The moments the step rule reads, and every per-gene list.
    const bool moving = s.step.kind != Kind::Gradient;
    const bool adam = s.step.kind == Kind::Adam || s.step.kind == Kind::Adamw;
    // A moment the step rule has no use for must be empty: plain gradient steps carry neither, and
    // only the Adam kinds carry the second.
    if (s.velocity.size() != (moving ? n : 0) || s.second_moment.size() != (adam ? n : 0)) return false;
    if (s.point.size() != n || s.gradient.size() != n) return false;
    if (s.previous.size() != 1 || !fits(kind, s.previous[0].genome) || !fits(kind, s.best.genome)) return false;
    // The ask's points: the trial point first, all of the stencil's count while an ask is out.
    if (s.points.empty() || s.points.size() > count || (s.pending && s.points.size() != count)) return false;
    for (const auto& point : s.points)
        if (!fits(kind, point.genome)) return false;
    if (s.indices.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (s.indices[i] != i) return false;
    // Values are absent or complete, one for each point but the trial point: a count of 7 needs 6.
    return s.values.empty() || s.values.size() == count - 1;
}

void Codec<fo::FirstOrder>::encode(PayloadWriter& out, const A& method) { write_fields(out, method.state()); }

auto Codec<fo::FirstOrder>::decode(PayloadReader& in) -> Decoded<A> {
    fo::FirstOrderState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    if (!first_order_state_valid(s)) return reject();
    return A::from_state(std::move(s));
}

}  // namespace quorlane::checkpoint
