#pragma once
// The settings of differential evolution: the mutation strategies, the schemes that
// choose the scale factor F and the crossover rate CR, linear population-size
// reduction, restarts on stagnation, and the record the constructor takes.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "error.hpp"
#include "genome/real.hpp"

namespace quorlane::algorithm::de {

// The strategies; a variant's index is its code in saved state.
struct Rand1 {
    friend bool operator==(const Rand1&, const Rand1&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar();
    }
};
struct Best1 {
    friend bool operator==(const Best1&, const Best1&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar();
    }
};
// The p-best comes from the best share `p` of the population; `archive` is the
// capacity of the archive of beaten parents as a multiple of the population size.
struct CurrentToPBest {
    double p = 0.11;
    double archive = 2.6;
    friend bool operator==(const CurrentToPBest&, const CurrentToPBest&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(p, archive);
    }
};
// As CurrentToPBest, with each trial's own share drawn between 2/n and `max_p`.
struct CurrentToPBestRandomP {
    double max_p = 0.2;
    double archive = 1.0;
    friend bool operator==(const CurrentToPBestRandomP&, const CurrentToPBestRandomP&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(max_p, archive);
    }
};

struct Strategy : std::variant<Rand1, Best1, CurrentToPBest, CurrentToPBestRandomP> {
    using variant::variant;

    // The share of the p-best strategies (p or max_p) in (0, 1], then their archive
    // rate 0 or more and finite; Rand1 and Best1 have nothing to check.
    static Status check(const Strategy& strategy);

    bool uses_archive() const { return index() >= 2; }
    // The archive capacity as a multiple of the population size; 0 without archive.
    double archive_rate() const;
};

// The control schemes; a variant's index is its code in saved state.
struct Fixed {
    double f = 0.5;
    double cr = 0.9;
    friend bool operator==(const Fixed&, const Fixed&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(f, cr);
    }
};
// F uniform in [min_f, max_f) for every trial.
struct Dither {
    double min_f = 0.5;
    double max_f = 1.0;
    double cr = 0.9;
    friend bool operator==(const Dither&, const Dither&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(min_f, max_f, cr);
    }
};
// F and CR drawn around means that learn from the successful trials at rate `c`.
struct Jade {
    double c = 0.1;
    friend bool operator==(const Jade&, const Jade&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(c);
    }
};
// F and CR drawn around one of `memory` slots of successful values.
struct Shade {
    std::uint64_t memory = 100;
    friend bool operator==(const Shade&, const Shade&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(memory);
    }
};

struct Control : std::variant<Fixed, Dither, Jade, Shade> {
    using variant::variant;

    // The checks of each scheme's parameters; also used when a running control changes.
    static Status check(const Control& control);
};

// The population falls linearly from its initial size to `min_size` over the first
// `evaluations` evaluations.
struct LinearReduction {
    std::uint64_t min_size = 4;
    std::uint64_t evaluations = 0;
    friend bool operator==(const LinearReduction&, const LinearReduction&) = default;
};

// A restart when the population has shrunk to within `tolerance` or the best since
// the last restart has not improved for `patience` generations.
struct OnStagnation {
    double tolerance = 1e-12;
    std::uint64_t patience = 200;
    friend bool operator==(const OnStagnation&, const OnStagnation&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(tolerance, patience);
    }
};

// The checks of the reduction (against the initial population size) and of the
// restart rule, as construction makes them; restored states pass them too.
Status check_linear_reduction(const LinearReduction& reduction, std::uint64_t population_size);
Status check_restarts(const OnStagnation& restarts);

// What De::create takes (it is consumed).
struct DeSettings {
    std::uint64_t population_size = 100;
    std::optional<std::uint64_t> seed;  // absent: drawn from the operating system
    std::optional<LinearReduction> linear_reduction;
    std::optional<OnStagnation> restarts;
    Strategy strategy = CurrentToPBestRandomP{};
    Control control = Shade{};
    Real representation;
    std::vector<std::vector<double>> initial_genomes;
    bool minimize = true;
    bool parallel_breeding = false;
};

// The settings a run gets when it gives only its genome and objective. With an
// evaluation budget `l_shade`, the L-SHADE defaults: a population of 18 per gene
// falling to 4 over the budget, current-to-pbest (p 0.11, archive 2.6) and a memory
// of 6, no restarts. Without it: 100 individuals, current-to-pbest with random p
// (max_p 0.2, archive 1), a memory of 100 and restarts (tolerance 1e-12, patience 200).
DeSettings default_settings(Real representation, bool minimize, std::optional<std::uint64_t> l_shade);

}  // namespace quorlane::algorithm::de
