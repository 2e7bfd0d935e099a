/*
 * Puts and takes the parts of a saved state that gradient methods share, and checks the values
 * once decoded. Each take reads in the order its put wrote, with a leading choice number or
 * presence flag deciding what follows. The takes settle form only, so a step of -1 decodes and is
 * refused by the separate checks. stencil_fits goes further and compares the stencil with the
 * gradient source and genome kind it has to serve.
 */
#include "checkpoint/gradient_records.hpp"

#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

// The lines after a TAKE dereference its result untested, so they rely on a failed read having
// left the function, or the lambda, already.
#define TAKE QUORLANE_TAKE

namespace {

void put_step(PayloadWriter& out, const std::optional<double>& step) {
    out.put_option(step.has_value());
    if (step) out.put_f64(*step);
}

// An absent step is a successful read that holds an empty optional; a failed read is a rejection.
// The two layers must stay apart.
Decoded<std::optional<double>> take_step(PayloadReader& in) {
    TAKE(present, in.take_option());
    if (!*present) return std::optional<double>{};
    TAKE(step, in.take_f64());
    return std::optional<double>(*step);
}

void put_pairs(PayloadWriter& out, const std::vector<StencilState::Pair>& pairs) {
    out.put_seq(pairs.size());
    for (const auto& p : pairs) {
        out.put_f64(p.first);
        out.put_f64(p.second);
    }
}

// The reader runs once per pair, taking first before second as put_pairs wrote them.
DecodeStatus take_pairs(PayloadReader& in, std::vector<StencilState::Pair>& pairs) {
    return in.take_seq_into(pairs, [](PayloadReader& r) -> Decoded<StencilState::Pair> {
        TAKE(first, r.take_f64());
        TAKE(second, r.take_f64());
        return StencilState::Pair{*first, *second};
    });
}

}  // namespace

// The saved number is the position of the alternative in Gradients::Variant, while take_gradients
// spells the numbers out by hand. Reordering the alternatives would therefore break the match. A
// Forward step of 0.001 is saved as 2, a presence flag and 0.001; Supplied is just 1.
void put_gradients(PayloadWriter& out, const Gradients& gradients) {
    const Gradients::Variant& v = gradients.variant();
    out.put_variant(static_cast<std::uint32_t>(v.index()));
    if (const auto* f = std::get_if<Gradients::Forward>(&v)) put_step(out, f->step);
    if (const auto* c = std::get_if<Gradients::Central>(&v)) put_step(out, c->step);
}

Decoded<Gradients> take_gradients(PayloadReader& in) {
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: return Gradients(Gradients::Auto{});
    case 1: return Gradients(Gradients::Supplied{});
    case 2: {
        TAKE(step, take_step(in));
        return Gradients(Gradients::Forward{*step});
    }
    case 3: {
        TAKE(step, take_step(in));
        return Gradients(Gradients::Central{*step});
    }
    // A number above 3 names no gradient source, and nothing after it is read.
    default: return reject();
    }
}

void put_restarts(PayloadWriter& out, const std::optional<std::uint64_t>& restarts) {
    out.put_variant(restarts ? 1 : 0);
    if (restarts) out.put_varint(*restarts);
}

// The number is read as a two-way choice, not with the option flag that steps use. A count of 0
// still decodes here and is left to restarts_valid.
Decoded<std::optional<std::uint64_t>> take_restarts(PayloadReader& in) {
    TAKE(times, take_choice(in));
    if (!*times) return std::optional<std::uint64_t>{};
    TAKE(count, in.take_varint(Width::U64));
    return std::optional<std::uint64_t>(*count);
}

void put_stencil(PayloadWriter& out, const StencilState& s) {
    out.put_bool(s.central);
    out.put_f64(s.step);
    out.put_seq(s.bounds.size());
    for (const Bound& b : s.bounds) {
        out.put_f64(b.low);
        out.put_f64(b.high);
    }
    put_counts(out, s.genes);
    out.put_seq(s.center.size());
    for (double x : s.center) out.put_f64(x);
    put_pairs(out, s.coordinates);
    put_pairs(out, s.offsets);
}

Decoded<StencilState> take_stencil(PayloadReader& in) {
    StencilState s;
    TAKE(central, in.take_bool());
    TAKE(step, in.take_f64());
    s.central = *central;
    s.step = *step;
    auto bounds = in.take_seq_into(s.bounds, [](PayloadReader& r) -> Decoded<Bound> {
        TAKE(low, r.take_f64());
        TAKE(high, r.take_f64());
        return Bound{*low, *high};
    });
    if (!bounds) return reject(bounds.error());
    // The genes are read as 64-bit counts and then copied into the state's own list, whose element
    // type may differ.
    std::vector<std::uint64_t> genes;
    if (auto ok = take_counts(in, genes); !ok) return reject(ok.error());
    s.genes.assign(genes.begin(), genes.end());
    TAKE(center, in.take_f64_seq());
    s.center = std::move(*center);
    if (auto ok = take_pairs(in, s.coordinates); !ok) return reject(ok.error());
    if (auto ok = take_pairs(in, s.offsets); !ok) return reject(ok.error());
    return s;
}

void put_stencil_option(PayloadWriter& out, const std::optional<StencilState>& stencil) {
    out.put_option(stencil.has_value());
    if (stencil) put_stencil(out, *stencil);
}

Decoded<std::optional<StencilState>> take_stencil_option(PayloadReader& in) {
    TAKE(present, in.take_option());
    if (!*present) return std::optional<StencilState>{};
    TAKE(stencil, take_stencil(in));
    return std::optional<StencilState>(std::move(*stencil));
}

// Auto, Supplied and a difference without a step leave step empty and pass. A given step of 0, a
// negative one, an infinity or NaN is refused.
bool gradients_valid(const Gradients& gradients) {
    std::optional<double> step;
    if (const auto* f = std::get_if<Gradients::Forward>(&gradients.variant())) step = f->step;
    if (const auto* c = std::get_if<Gradients::Central>(&gradients.variant())) step = c->step;
    return !step || (std::isfinite(*step) && *step > 0.0);
}

bool restarts_valid(const std::optional<std::uint64_t>& restarts) { return !restarts || *restarts >= 1; }

// With free genes 0 and 2 of a three-gene kind, the stencil needs genes {0, 2} in that order, two
// coordinate pairs, two offset pairs, and a center of three values or none.
bool stencil_fits(const std::optional<StencilState>& stencil, const Gradients& resolved, const Real& kind) {
    const bool forward = std::holds_alternative<Gradients::Forward>(resolved.variant());
    const bool central = std::holds_alternative<Gradients::Central>(resolved.variant());
    if (!forward && !central) return !stencil.has_value();
    // Presence is tested before the stencil is read. A forward source leaves central false, so
    // this one comparison refuses a mismatch either way.
    if (!stencil || stencil->central != central) return false;
    const StencilState& s = *stencil;
    if (!(std::isfinite(s.step) && s.step > 0.0)) return false;
    if (s.bounds != kind.bounds()) return false;
    const auto& free = kind.free_genes();
    // Equal sizes are settled first because the loop indexes both lists up to free.size().
    if (s.genes.size() != free.size()) return false;
    for (std::size_t k = 0; k < free.size(); ++k)
        if (s.genes[k] != free[k]) return false;
    if (!s.center.empty() && s.center.size() != kind.len()) return false;
    return s.coordinates.size() == free.size() && s.offsets.size() == free.size();
}

}  // namespace quorlane::checkpoint
