#pragma once
// Ephemeral random constants: the validated generator of a type's constants, how it draws
// a constant, how it draws one other than a given value, and which values it can give.

#include <cstdint>
#include <variant>
#include <vector>

#include "error.hpp"

namespace quorlane {
class StreamRng;
}

namespace quorlane::config {
struct RawConstants;
}

namespace quorlane::gp {

class Constants {
public:
    struct Uniform {
        double low = 0;
        double high = 0;
    };
    struct Integers {
        std::int64_t low = 0;
        std::int64_t high = 0;
    };
    struct Choice {
        std::vector<double> values;
    };
    struct Normal {
        double mean = 0;
        double deviation = 1;
    };
    using Kind = std::variant<Uniform, Integers, Choice, Normal>;

    // Each refuses with an invalid setting "constants".
    static Result<Constants> uniform(double low, double high);
    static Result<Constants> integers(std::int64_t low, std::int64_t high);
    static Result<Constants> choice(std::vector<double> values);
    static Result<Constants> normal(double mean, double deviation);
    // The same checks for a generator of a set description (config/gp_description.cpp,
    // beside the other readings of a description).
    static Result<Constants> from_raw(const config::RawConstants& raw);

    const Kind& kind() const { return kind_; }

    double sample(StreamRng& rng) const;
    // A constant other than x; the caller makes sure one exists (has_another).
    double another(double x, StreamRng& rng) const;
    bool has_another(double x) const;
    // Whether x is a value this generator can give (the fit test of trees and parsing).
    bool contains(double x) const;

    // Same variant and the same parameters bit for bit.
    friend bool operator==(const Constants& a, const Constants& b);

private:
    explicit Constants(Kind kind) : kind_(std::move(kind)) {}
    Kind kind_;
};

// A real of [low, high] other than x: up to 64 draws, then low or high.
double uniform_other_than(double low, double high, double x, StreamRng& rng);

}  // namespace quorlane::gp
