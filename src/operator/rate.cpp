#include "operator/rate.hpp"

#include "math/portable.hpp"

namespace quorlane::op {

namespace {

constexpr double two_pow_64 = 18446744073709551616.0;

// rate × 2^64 truncated, saturating at the largest u64 (a rate below 1 never gets there).
std::uint64_t threshold_of(double rate) {
    const double product = rate * two_pow_64;
    if (product >= two_pow_64) return UINT64_MAX;
    return static_cast<std::uint64_t>(product);
}

}  // namespace

RateSampler RateSampler::create(double rate) {
    if (!(rate > 0.0)) return RateSampler(Form::None, 0, 0.0);
    if (rate >= 1.0) return RateSampler(Form::All, 0, 0.0);
    if (rate == 0.5) return RateSampler(Form::Half, 0, 0.0);
    const std::uint64_t threshold = threshold_of(rate);
    if (rate < 0.4) {
        // Below 1e-8 the series is exact to the last bit where the logarithm of
        // 1 - rate would already have lost the rate's low digits.
        const double log_q = rate < 1e-8 ? rate * rate * -0.5 - rate : math::log(1.0 - rate);
        return RateSampler(Form::Skip, threshold, log_q);
    }
    return RateSampler(Form::Threshold, threshold, 0.0);
}

bool RateSampler::sample(StreamRng& rng) const {
    switch (form_) {
    case Form::None: return false;
    case Form::All: return true;
    case Form::Half: return (rng.next_u64() >> 63) == 0;
    case Form::Threshold:
    case Form::Skip: return rng.next_u64() < threshold_;
    }
    return false;
}

double RateSampler::skip_gap(StreamRng& rng) const {
    const double u = static_cast<double>(rng.next_u64() >> 11) * 0x1p-53;
    return math::log(1.0 - u) / log_q_;
}

}  // namespace quorlane::op
