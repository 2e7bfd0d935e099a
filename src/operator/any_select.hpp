#pragma once
// The parent selection of a genetic algorithm as one value: the settings as given,
// their validation, the Tarpeian wrapper and the dispatch to the schemes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "error.hpp"
#include "internal_failure.hpp"
#include "operator/parsimony.hpp"
#include "operator/rate.hpp"
#include "operator/selection.hpp"

namespace quorlane::op {

// The kinds of the `select` settings, in their declared order.
enum class SelectKind : std::uint8_t {
    Tournament,
    Rank,
    Roulette,
    StochasticUniversalSampling,
    Truncation,
    Random,
    LexicographicTournament,
    DoubleTournament,
    Tarpeian,
};

// The `select` settings as read, unchecked; a kind reads only its own fields.
struct SelectSettings {
    SelectKind kind = SelectKind::Tournament;
    std::uint64_t size = 0;              // Tournament, LexicographicTournament
    double pressure = 0.0;               // Rank
    double fraction = 0.0;               // Truncation
    std::optional<double> bucket_ratio;  // LexicographicTournament
    std::uint64_t fitness_size = 0;      // DoubleTournament
    double parsimony = 0.0;              // DoubleTournament
    bool size_first = false;             // DoubleTournament
    std::shared_ptr<const SelectSettings> select;  // Tarpeian: the inner selection
    double rate = 0.0;                             // Tarpeian
};

// Uniform picks with repetition.
struct Random {
    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool, std::uint64_t count, StreamRng& rng) const {
        return select::random(entries.size(), count, rng);
    }
};

class AnySelect;

// Some individuals of above-average genome size are shown to the inner selection
// with the invalid fitness, each with probability `rate`.
struct Tarpeian {
    std::shared_ptr<const AnySelect> select;  // never itself Tarpeian
    double rate = 0.5;

    // Ascending indices whose size exceeds the mean: size × n > total, exactly.
    static std::vector<std::uint64_t> above_average(std::span<const std::uint64_t> sizes, u128 total);
    // The individuals (by index) the walk over the above-average list penalises.
    static std::vector<std::uint64_t> penalised(std::span<const std::uint64_t> sizes, double rate, StreamRng& rng);

    template <class Entries>
    std::vector<std::uint64_t> apply(const Entries& entries, bool minimise, std::uint64_t count,
                                     StreamRng& rng) const;
};

class AnySelect {
public:
    using Scheme = std::variant<Tournament, Rank, Roulette, StochasticUniversalSampling, Truncation, Random,
                                LexicographicTournament, DoubleTournament, Tarpeian>;

    // Checks the ranges every scheme relies on; the first failure is returned.
    static Result<AnySelect> from_settings(const SelectSettings& settings);

    // An operator whose settings are known to be valid (restored state, tests).
    explicit AnySelect(Scheme scheme) : scheme_(std::move(scheme)) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    AnySelect() = default;

    const Scheme& scheme() const { return scheme_; }
    SelectKind kind() const { return static_cast<SelectKind>(scheme_.index()); }

    template <class Entries>
    std::vector<std::uint64_t> select(const Entries& entries, bool minimise, std::uint64_t count,
                                      StreamRng& rng) const {
        return std::visit(
            [&](const auto& scheme) -> std::vector<std::uint64_t> {
                if constexpr (std::is_same_v<std::decay_t<decltype(scheme)>, Tarpeian>)
                    return scheme.apply(entries, minimise, count, rng);
                else return scheme.select(entries, minimise, count, rng);
            },
            scheme_);
    }

    // The dispatch of a Tarpeian's inner selection, which is never Tarpeian.
    template <class Entries>
    std::vector<std::uint64_t> select_inner(const Entries& entries, bool minimise, std::uint64_t count,
                                            StreamRng& rng) const {
        return std::visit(
            [&](const auto& scheme) -> std::vector<std::uint64_t> {
                if constexpr (std::is_same_v<std::decay_t<decltype(scheme)>, Tarpeian>)
                    internal_failure("a Tarpeian selection in a Tarpeian one");
                else return scheme.select(entries, minimise, count, rng);
            },
            scheme_);
    }

private:
    Scheme scheme_;
};

template <class Entries>
std::vector<std::uint64_t> Tarpeian::apply(const Entries& entries, bool minimise, std::uint64_t count,
                                           StreamRng& rng) const {
    QUORLANE_ENSURE(select != nullptr, "a Tarpeian selection without its inner selection");
    const std::vector<std::uint64_t> sizes = select::genome_sizes(entries);
    const std::vector<std::uint64_t> hit = penalised(sizes, rate, rng);

    using Genome = std::remove_cvref_t<decltype(select::genome_of(entries[0]))>;
    std::vector<IndividualView<Genome>> views;
    views.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        views.push_back({entries[i].fitness, &select::genome_of(entries[i]), entries[i].age});
    for (std::uint64_t i : hit) views[i].fitness = Fitness::invalid();
    return select->select_inner(views, minimise, count, rng);
}

}  // namespace quorlane::op
