#pragma once
// The settings of the genetic algorithm: the replacement scheme, the memetic local
// search, the settings record its constructor takes, and the checks of the settings
// that do not depend on the genome kind.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"

namespace quorlane::algorithm::ga {

// How a generation's children replace the population. The kind's index is its code in
// saved state.
struct Scheme {
    enum class Kind : std::uint8_t { Generational, SteadyState, MuPlusLambda, MuCommaLambda };

    Kind kind = Kind::Generational;
    // The elitism, the replacements or lambda, by kind.
    std::uint64_t count = 1;

    static constexpr Scheme generational(std::uint64_t elitism) { return {Kind::Generational, elitism}; }
    static constexpr Scheme steady_state(std::uint64_t replacements) { return {Kind::SteadyState, replacements}; }
    static constexpr Scheme mu_plus_lambda(std::uint64_t lambda) { return {Kind::MuPlusLambda, lambda}; }
    static constexpr Scheme mu_comma_lambda(std::uint64_t lambda) { return {Kind::MuCommaLambda, lambda}; }

    // The children bred per generation for a population of n.
    std::uint64_t children(std::uint64_t n) const { return kind == Kind::Generational ? n - count : count; }
    // The old members that can outlive a generation for a population of n.
    std::uint64_t survivors(std::uint64_t n) const;

    // Whether the scheme fits a population of n in lists that hold at most `capacity`
    // individuals; refusals for `scheme`.
    Status check(std::uint64_t n, std::uint64_t capacity) const;

    // "Generational { elitism: 1 }", "MuCommaLambda { lambda: 20 }".
    std::string debug() const;

    friend bool operator==(const Scheme&, const Scheme&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(kind, count);
    }
};
constexpr Scheme::Kind saved_last(Scheme::Kind) { return Scheme::Kind::MuCommaLambda; }

// Neighbours made by mutation around the best members, each competing with the
// member it was made from.
struct Memetic {
    std::uint64_t parents = 0;    // how many of the best members get neighbours
    std::uint64_t neighbors = 0;  // how many neighbours each of them gets

    friend bool operator==(const Memetic&, const Memetic&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(parents, neighbors);
    }
};

// What Ga::create takes. The operators come already validated; the rest is checked
// there. Fields without a default are the ones every caller must give.
template <class G, class S, class C, class M>
struct GaSettings {
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> seed{};  // absent: drawn from the operating system
    std::optional<Memetic> memetic{};
    S select;
    C crossover;
    M mutate;
    double crossover_rate = 0.9;
    double mutation_rate = 1.0;
    Scheme scheme = Scheme::generational(1);
    G genome;
    std::vector<typename G::Genome> initial_genomes{};
    bool minimize = true;
    bool parallel_breeding = false;
};

namespace detail {

// Present, at least 1 and at most 2^24.
Result<std::uint64_t> check_population_size(const std::optional<std::uint64_t>& size);
// No more initial genomes than members.
Status check_initial_count(std::uint64_t population_size, std::uint64_t count);
// Parents among the survivors of the scheme, neighbours at least 1, and a bounded
// number of neighbours per generation.
Status check_memetic(const Memetic& memetic, const Scheme& scheme, std::uint64_t population_size);
// The genome storage worth keeping between generations: what the next ask makes
// (the parents' slots of the pairs, rounded up to even, and the neighbours).
std::uint64_t spare_budget(const Scheme& scheme, std::uint64_t population_size, const std::optional<Memetic>& memetic);

}  // namespace detail

}  // namespace quorlane::algorithm::ga
