/*
 * Defines the sources that a tree's numeric constants are drawn from: a float range, an integer
 * range, a list of choices or a normal distribution. The factories refuse parameters that would
 * break sampling, and the other methods branch on which alternative kind_ holds. sample draws a
 * value, another draws one meant to differ from a given x, and has_another tells whether that is
 * possible. Callers should ask has_another first, because another stops with an internal failure
 * on a choice list that offers nothing but x.
 */
#include "gp/constants.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "rng/sampling.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp {

namespace {

// Up to this magnitude a double holds each integer exactly, so the casts between the two types
// here lose nothing.
constexpr std::int64_t integer_limit = std::int64_t{1} << 53;
constexpr std::size_t choice_limit = std::size_t{1} << 24;

Error refuse_constants(std::string reason) { return Error::invalid_setting("constants", std::move(reason)); }

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN equal itself when the bits agree.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

double uniform_draw(double low, double high, StreamRng& rng) {
    const double v = low + (high - low) * rng.next_f64();
    // Rounding can carry the sum to high or past it; the comparison then returns high itself.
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
    // Together the three tests hold both ends within the limit, since low <= high <= 2^53 caps low
    // as well.
    if (high > integer_limit || low < -integer_limit || low > high)
        return fail(refuse_constants(fmt::format("the range must be non-empty and within ±2^53, got {}..={}", low, high)));
    return Constants(Integers{low, high});
}

Result<Constants> Constants::choice(std::vector<double> values) {
    // Starting from false for an empty list lets one refusal cover both an empty list and a value
    // that is not finite.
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
    if (values.size() > choice_limit)
        return fail(refuse_constants(fmt::format("must be at most {} (2^24), got {}", choice_limit, values.size())));
    return Constants(Choice{std::move(values)});
}

Result<Constants> Constants::normal(double mean, double deviation) {
    // The negated comparison refuses a NaN deviation along with zero and negative ones.
    if (!std::isfinite(mean) || !(deviation > 0) || !std::isfinite(deviation))
        return fail(refuse_constants(fmt::format("the mean must be finite and the deviation positive and finite, got {} and {}",
                                       float_display(mean), float_display(deviation))));
    return Constants(Normal{mean, deviation});
}

double Constants::sample(StreamRng& rng) const {
    // Case numbers are positions in the variant: 0 Uniform, 1 Integers, 2 Choice, 3 Normal. The
    // other methods and operator== use the same order, so reordering the alternatives means
    // changing each switch.
    switch (kind_.index()) {
        case 0: {
            const auto& u = std::get<Uniform>(kind_);
            return uniform_draw(u.low, u.high, rng);
        }
        case 1: {
            const auto& i = std::get<Integers>(kind_);
            return static_cast<double>(rng::integer_between(rng, i.low, i.high));
        }
        case 2: {
            const auto& c = std::get<Choice>(kind_);
            return c.values[rng.below(c.values.size())];
        }
        default: {
            const auto& n = std::get<Normal>(kind_);
            // A large mean or deviation can overflow to infinity, so such draws are repeated;
            // contains accepts finite values alone.
            for (;;) {
                const double v = n.mean + n.deviation * rng.standard_normal();
                if (std::isfinite(v)) return v;
            }
        }
    }
}

// Needs low < high. A very narrow range may hold so few doubles that draws keep hitting x, so
// after 64 tries it returns an end that differs from x.
double uniform_other_than(double low, double high, double x, StreamRng& rng) {
    for (int i = 0; i < 64; ++i) {
        const double r = uniform_draw(low, high, rng);
        if (r != x) return r;  // also when either is NaN
    }
    return x != low ? low : high;
}

double Constants::another(double x, StreamRng& rng) const {
    switch (kind_.index()) {
        case 0: {
            const auto& u = std::get<Uniform>(kind_);
            // A one-point range yields its single value whatever x is; has_another reports
            // beforehand whether that differs from x.
            if (!(u.low < u.high)) return sample(rng);
            return uniform_other_than(u.low, u.high, x, rng);
        }
        case 1: {
            const auto& i = std::get<Integers>(kind_);
            // For NaN and the infinities the difference is NaN, so whole is false and x never
            // reaches the cast to an integer below. An x outside the set needs no exclusion, and a
            // plain sample will do.
            const bool whole = x - std::trunc(x) == 0.0;
            if (i.low < i.high && whole && x >= static_cast<double>(i.low) && x <= static_cast<double>(i.high))
                return static_cast<double>(rng::integer_other_than(rng, i.low, i.high, static_cast<std::int64_t>(x)));
            return sample(rng);
        }
        case 2: {
            const auto& c = std::get<Choice>(kind_);
            // Counts the entries that differ from x, draws an index among them, then walks the
            // list again to find it. Repeated entries keep their weight. With values 1, 2, 2, 5
            // and x = 2, k is 2, and j = 1 passes over 1, skips both 2s and returns 5.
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
        }
        default: {
            // The tries are capped because a normal can be constant in practice: mean 1e300 with
            // deviation 1 gives 1e300 at each draw.
            for (int i = 0; i < 64; ++i) {
                const double v = sample(rng);
                if (!same_bits(v, x)) return v;
            }
            // A deviation far below the spacing of doubles at the mean draws the mean
            // every time: the neighbour of x towards the mean, or above the mean itself
            // (below the largest double), so that a mutation of such a constant ends.
            const auto& n = std::get<Normal>(kind_);
            const double towards = x < n.mean || (x == n.mean && x < std::numeric_limits<double>::max())
                                       ? std::numeric_limits<double>::infinity()
                                       : -std::numeric_limits<double>::infinity();
            return std::nextafter(x, towards);
        }
    }
}

bool Constants::has_another(double x) const {
    switch (kind_.index()) {
        case 0: {
            const auto& u = std::get<Uniform>(kind_);
            // A one-point range still offers another value when x is not that point, as after a
            // constant came from elsewhere.
            return u.low < u.high || !same_bits(x, u.low);
        }
        case 1: {
            const auto& i = std::get<Integers>(kind_);
            return i.low < i.high || x != static_cast<double>(i.low);
        }
        case 2:
            for (const double v : std::get<Choice>(kind_).values)
                if (!same_bits(v, x)) return true;
            return false;
        default: return true;
    }
}

bool Constants::contains(double x) const {
    switch (kind_.index()) {
        case 0: {
            const auto& u = std::get<Uniform>(kind_);
            return u.low <= x && x <= u.high;
        }
        case 1: {
            const auto& i = std::get<Integers>(kind_);
            // The finiteness test comes with the whole-number test, then the ends are compared as
            // doubles, which is exact within 2^53.
            return std::isfinite(x) && x - std::trunc(x) == 0.0 && static_cast<double>(i.low) <= x &&
                   x <= static_cast<double>(i.high);
        }
        case 2:
            for (const double v : std::get<Choice>(kind_).values)
                if (same_bits(v, x)) return true;
            return false;
        default: return std::isfinite(x);
    }
}

bool operator==(const Constants& a, const Constants& b) {
    // Must precede the switch, which reads both sides as the alternative that a holds; std::get
    // throws on a mismatch.
    if (a.kind_.index() != b.kind_.index()) return false;
    switch (a.kind_.index()) {
        case 0: {
            const auto &x = std::get<0>(a.kind_), &y = std::get<0>(b.kind_);
            return same_bits(x.low, y.low) && same_bits(x.high, y.high);
        }
        case 1: {
            const auto &x = std::get<1>(a.kind_), &y = std::get<1>(b.kind_);
            return x.low == y.low && x.high == y.high;
        }
        case 2: {
            const auto &x = std::get<2>(a.kind_).values, &y = std::get<2>(b.kind_).values;
            // Order and repeats count: 1, 2 differs from 2, 1. Equal sizes are needed before y is
            // indexed by positions of x.
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!same_bits(x[i], y[i])) return false;
            return true;
        }
        default: {
            const auto &x = std::get<3>(a.kind_), &y = std::get<3>(b.kind_);
            return same_bits(x.mean, y.mean) && same_bits(x.deviation, y.deviation);
        }
    }
}

}  // namespace quorlane::gp
