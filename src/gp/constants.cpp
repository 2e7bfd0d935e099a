#include "gp/constants.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "overload.hpp"
#include "rng/sampling.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::gp {

namespace {

constexpr std::int64_t integer_limit = std::int64_t{1} << 53;

Error refuse_constants(std::string reason) { return Error::invalid_setting("constants", std::move(reason)); }

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

double uniform_draw(double low, double high, StreamRng& rng) {
    const double v = low + (high - low) * rng.next_f64();
    return v < high ? v : high;
}

}  // namespace

Result<Constants> Constants::uniform(double low, double high) {
    // The negated form also refuses NaN bounds.
    if (!(high >= low) || !std::isfinite(high - low))
        return fail(refuse_constants(fmt::format("the range must be non-empty and finite, got {}..={}", float_debug(low),
                                       float_debug(high))));
    return Constants(Uniform{low, high});
}

Result<Constants> Constants::integers(std::int64_t low, std::int64_t high) {
    if (high > integer_limit || low < -integer_limit || low > high)
        return fail(refuse_constants(fmt::format("the range must be non-empty and within ±2^53, got {}..={}", low, high)));
    return Constants(Integers{low, high});
}

Result<Constants> Constants::choice(std::vector<double> values) {
    bool finite = !values.empty();
    for (const double v : values) finite = finite && std::isfinite(v);
    if (!finite) {
        std::string list = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) list += ", ";
            list += float_debug(values[i]);
        }
        list += "]";
        return fail(refuse_constants(fmt::format("the values must be finite, and at least one, got {}", list)));
    }
    if (auto ok = settings::check_at_most_2_24("constants", values.size()); !ok) return fail(std::move(ok).error());
    return Constants(Choice{std::move(values)});
}

Result<Constants> Constants::normal(double mean, double deviation) {
    if (!std::isfinite(mean) || !(deviation > 0) || !std::isfinite(deviation))
        return fail(refuse_constants(fmt::format("the mean must be finite and the deviation positive and finite, got {} and {}",
                                       float_display(mean), float_display(deviation))));
    return Constants(Normal{mean, deviation});
}

double Constants::sample(StreamRng& rng) const {
    return std::visit(Overload{
                          [&](const Uniform& u) { return uniform_draw(u.low, u.high, rng); },
                          [&](const Integers& i) {
                              return static_cast<double>(rng::integer_between(rng, i.low, i.high));
                          },
                          [&](const Choice& c) { return c.values[rng.below(c.values.size())]; },
                          [&](const Normal& n) {
                              for (;;) {
                                  const double v = n.mean + n.deviation * rng.standard_normal();
                                  if (std::isfinite(v)) return v;
                              }
                          },
                      },
                      kind_);
}

double uniform_other_than(double low, double high, double x, StreamRng& rng) {
    for (int i = 0; i < 64; ++i) {
        const double r = uniform_draw(low, high, rng);
        if (r != x) return r;  // also when either is NaN
    }
    return x != low ? low : high;
}

double Constants::another(double x, StreamRng& rng) const {
    return std::visit(
        Overload{
            [&](const Uniform& u) {
                if (!(u.low < u.high)) return sample(rng);
                return uniform_other_than(u.low, u.high, x, rng);
            },
            [&](const Integers& i) {
                const bool whole = x - std::trunc(x) == 0.0;
                if (i.low < i.high && whole && x >= static_cast<double>(i.low) && x <= static_cast<double>(i.high))
                    return static_cast<double>(
                        rng::integer_other_than(rng, i.low, i.high, static_cast<std::int64_t>(x)));
                return sample(rng);
            },
            [&](const Choice& c) -> double {
                std::uint64_t k = 0;
                for (const double v : c.values) k += same_bits(v, x) ? 0 : 1;
                QUORLANE_ENSURE(k > 0, "another constant");
                std::uint64_t j = rng.below(k);
                for (const double v : c.values) {
                    if (same_bits(v, x)) continue;
                    if (j == 0) return v;
                    --j;
                }
                internal_failure("another constant");
            },
            [&](const Normal& n) {
                for (int i = 0; i < 64; ++i) {
                    const double v = sample(rng);
                    if (!same_bits(v, x)) return v;
                }
                // A deviation far below the spacing of doubles at the mean draws the mean
                // every time: the neighbour of x towards the mean, or above the mean itself
                // (below the largest double), so that a mutation of such a constant ends.
                const double towards = x < n.mean || (x == n.mean && x < std::numeric_limits<double>::max())
                                           ? std::numeric_limits<double>::infinity()
                                           : -std::numeric_limits<double>::infinity();
                return std::nextafter(x, towards);
            },
        },
        kind_);
}

bool Constants::has_another(double x) const {
    return std::visit(Overload{
                          [&](const Uniform& u) { return u.low < u.high || !same_bits(x, u.low); },
                          [&](const Integers& i) { return i.low < i.high || x != static_cast<double>(i.low); },
                          [&](const Choice& c) {
                              for (const double v : c.values)
                                  if (!same_bits(v, x)) return true;
                              return false;
                          },
                          [](const Normal&) { return true; },
                      },
                      kind_);
}

bool Constants::contains(double x) const {
    return std::visit(Overload{
                          [&](const Uniform& u) { return u.low <= x && x <= u.high; },
                          [&](const Integers& i) {
                              return std::isfinite(x) && x - std::trunc(x) == 0.0 &&
                                     static_cast<double>(i.low) <= x && x <= static_cast<double>(i.high);
                          },
                          [&](const Choice& c) {
                              for (const double v : c.values)
                                  if (same_bits(v, x)) return true;
                              return false;
                          },
                          [&](const Normal&) { return std::isfinite(x); },
                      },
                      kind_);
}

bool operator==(const Constants& a, const Constants& b) {
    using C = Constants;
    // Reals compare by their bits, so that a NaN bound equals itself and -0 differs from 0.
    return std::visit(
        Overload{
            [](const C::Uniform& x, const C::Uniform& y) {
                return same_bits(x.low, y.low) && same_bits(x.high, y.high);
            },
            [](const C::Integers& x, const C::Integers& y) { return x.low == y.low && x.high == y.high; },
            [](const C::Choice& x, const C::Choice& y) {
                if (x.values.size() != y.values.size()) return false;
                for (std::size_t i = 0; i < x.values.size(); ++i)
                    if (!same_bits(x.values[i], y.values[i])) return false;
                return true;
            },
            [](const C::Normal& x, const C::Normal& y) {
                return same_bits(x.mean, y.mean) && same_bits(x.deviation, y.deviation);
            },
            [](const auto&, const auto&) { return false; },  // different kinds
        },
        a.kind_, b.kind_);
}

}  // namespace quorlane::gp
