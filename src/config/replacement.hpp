#pragma once
// The replacement scheme of the genetic algorithm ("scheme"): how the offspring of a
// generation replace the population. One of four kinds, chosen by "type", each with one
// count; the genetic algorithm checks the counts against its population when it is built.

#include <cstdint>
#include <variant>

namespace quorlane::config {

namespace scheme {

struct Generational {
    std::uint64_t elitism = 0;
    friend bool operator==(const Generational&, const Generational&) = default;
};
struct SteadyState {
    std::uint64_t replacements = 0;
    friend bool operator==(const SteadyState&, const SteadyState&) = default;
};
struct MuPlusLambda {
    std::uint64_t lambda = 0;
    friend bool operator==(const MuPlusLambda&, const MuPlusLambda&) = default;
};
struct MuCommaLambda {
    std::uint64_t lambda = 0;
    friend bool operator==(const MuCommaLambda&, const MuCommaLambda&) = default;
};

}  // namespace scheme

// Kinds in the order of their tags: "generational", "steady_state", "mu_plus_lambda",
// "mu_comma_lambda".
struct Scheme : std::variant<scheme::Generational, scheme::SteadyState, scheme::MuPlusLambda, scheme::MuCommaLambda> {
    using variant::variant;
};

}  // namespace quorlane::config
