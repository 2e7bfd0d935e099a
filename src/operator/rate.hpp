#pragma once
// Gene-choice plans: a probability or a count prepared once, when an operator is
// built, so that choosing candidates costs little and the draws taken from the
// stream are fixed by the plan alone.

#include <algorithm>
#include <cstdint>

#include "rng/sampling.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::op {

// A probability prepared for Bernoulli decisions. The form's index is its code in
// saved state.
class RateSampler {
public:
    enum class Form : std::uint8_t { None, All, Half, Threshold, Skip };

    // Every double maps to a form; NaN and rates not above 0 choose nothing.
    static RateSampler create(double rate);
    // A plan read back from saved state.
    static RateSampler from_parts(Form form, std::uint64_t threshold, double log_q) {
        return RateSampler(form, threshold, log_q);
    }
    // Never true. Only a place that a checkpoint reader fills; a run never starts from one.
    RateSampler() : RateSampler(Form::None, 0, 0.0) {}

    Form form() const { return form_; }
    // A draw below this is a yes (Threshold and Skip).
    std::uint64_t threshold() const { return threshold_; }
    // ln(1 - rate), negative (Skip only).
    double log_q() const { return log_q_; }

    // One yes/no decision: no draw for None and All, one 64-bit draw otherwise.
    bool sample(StreamRng& rng) const;

    // Calls visit(p) for every chosen position p of 0..m-1, ascending.
    template <class Visit>
    void for_each_chosen(std::uint64_t m, StreamRng& rng, Visit&& visit) const;

    friend bool operator==(const RateSampler&, const RateSampler&) = default;

private:
    RateSampler(Form form, std::uint64_t threshold, double log_q)
        : form_(form), threshold_(threshold), log_q_(log_q) {}

    // The geometric gap before the next chosen candidate, from one draw; >= 0.
    double skip_gap(StreamRng& rng) const;

    Form form_;
    std::uint64_t threshold_;
    double log_q_;
};

// How many candidates an operator touches: each one as a RateSampler decides, or
// exactly min(count, m) distinct ones.
class MutationAmount {
public:
    enum class Kind : std::uint8_t { Rate, Count };

    static MutationAmount rate(RateSampler sampler) { return MutationAmount(Kind::Rate, sampler, 0); }
    static MutationAmount count(std::uint64_t count) {
        return MutationAmount(Kind::Count, RateSampler::create(0.0), count);
    }
    // No gene. Only a place that a checkpoint reader fills; a run never starts from one.
    MutationAmount() : MutationAmount(Kind::Count, RateSampler(), 0) {}

    Kind kind() const { return kind_; }
    const RateSampler& sampler() const { return sampler_; }
    std::uint64_t count() const { return count_; }

    template <class Visit>
    void for_each_chosen(std::uint64_t m, StreamRng& rng, Visit&& visit) const;

    friend bool operator==(const MutationAmount&, const MutationAmount&) = default;

private:
    MutationAmount(Kind kind, RateSampler sampler, std::uint64_t count)
        : kind_(kind), sampler_(sampler), count_(count) {}

    Kind kind_;
    RateSampler sampler_;
    std::uint64_t count_;
};

template <class Visit>
void RateSampler::for_each_chosen(std::uint64_t m, StreamRng& rng, Visit&& visit) const {
    if (m == 0) return;
    switch (form_) {
    case Form::None: return;
    case Form::All:
        for (std::uint64_t p = 0; p < m; ++p) visit(p);
        return;
    case Form::Half: {
        const std::uint64_t blocks = (m + 63) / 64;
        for (std::uint64_t w = 0; w < blocks; ++w) {
            std::uint64_t bits = rng.next_u64();
            while (bits != 0) {
                const std::uint64_t p = 64 * w + static_cast<std::uint64_t>(__builtin_ctzll(bits));
                if (p >= m) break;
                visit(p);
                bits &= bits - 1;
            }
        }
        return;
    }
    case Form::Threshold:
        for (std::uint64_t p = 0; p < m; ++p)
            if (rng.next_u64() < threshold_) visit(p);
        return;
    case Form::Skip: {
        std::uint64_t i = 0;
        while (i < m) {
            const double gap = skip_gap(rng);
            if (gap >= static_cast<double>(m - i)) return;
            // gap < m - i here, so the truncated gap keeps i below m.
            i += static_cast<std::uint64_t>(gap);
            visit(i);
            ++i;
        }
        return;
    }
    }
}

template <class Visit>
void MutationAmount::for_each_chosen(std::uint64_t m, StreamRng& rng, Visit&& visit) const {
    if (kind_ == Kind::Rate) {
        sampler_.for_each_chosen(m, rng, visit);
        return;
    }
    if (m == 0) return;
    for (std::uint64_t p : rng::sample_distinct(rng, std::min(count_, m), m)) visit(p);
}

}  // namespace quorlane::op
