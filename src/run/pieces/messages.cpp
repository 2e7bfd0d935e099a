/*
 * Turns library errors into the sentences a user reads, with core setting names swapped for the
 * ones the Python package shows. Both entry points for errors settle on a shown name and then hand
 * it to one formatter, which picks the wording by the error's kind. A caller's own pair of names
 * is tried first, then names qualified by an owner record, then the constant table, and last the
 * core name itself. Nothing here keeps state between calls.
 */
#include "run/pieces/messages.hpp"

#include <fmt/format.h>

namespace quorlane::run {

std::string not_available(std::string_view what) { return fmt::format("{} is not available yet", what); }

namespace {

// Rows are compared whole and searched from the top, so a second row with the same `core` would
// never be reached.
struct NameRow {
    std::string_view core;
    std::string_view shown;
};

// The names under which the Python package shows core settings.
constexpr NameRow shown_names[] = {
    {"memory", "control.memory"},
    {"c", "control.c"},
    {"cr", "control.cr"},
    {"f", "control.f"},
    {"archive", "strategy.archive"},
    {"max_p", "strategy.max_p"},
    {"p", "strategy.p"},
    {"linear_reduction", "l_shade"},
    {"topology", "ring"},
    {"theta", "Pbi.theta"},
    {"de_f", "DifferentialEvolutionCrossover.f"},
    {"de_cr", "DifferentialEvolutionCrossover.cr"},
    {"tenure", "Tabu.tenure"},
    {"cooling", "Annealing.cooling"},
    {"initial_temperature", "Annealing.initial_temperature"},
    {"min_step", "SelfAdaptiveMutation.min_step"},
    {"learning_rate", "SelfAdaptiveMutation.learning_rate"},
    {"swap_count", "SwapMutation.count"},
    {"polynomial_eta", "PolynomialMutation.eta"},
    {"polynomial_mutation_count", "PolynomialMutation.count"},
    {"polynomial_mutation_rate", "PolynomialMutation.rate"},
    {"gaussian_sigma", "GaussianMutation.sigma"},
    {"gaussian_mutation_count", "GaussianMutation.count"},
    {"gaussian_mutation_rate", "GaussianMutation.rate"},
    {"uniform_mutation_count", "UniformMutation.count"},
    {"uniform_mutation_rate", "UniformMutation.rate"},
    {"bit_flip_count", "BitFlip.count"},
    {"bit_flip_rate", "BitFlip.rate"},
    {"blend_alpha", "BlendCrossover.alpha"},
    {"sbx_eta", "SimulatedBinaryCrossover.eta"},
    {"crossover_points", "PointCrossover.points"},
    {"truncation_fraction", "Truncation.fraction"},
    {"rank_pressure", "Rank.pressure"},
    {"tournament_size", "Tournament.size"},
    {"real", "Real.bounds"},
};

// `from` must not be empty: an empty text is found at each position, and the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains `from` is not
        // replaced again.
        pos += to.size();
    }
    return text;
}

std::string message_with(const Error& error, const std::string& shown) {
    switch (error.kind()) {
    case Error::Kind::MissingSetting: return fmt::format("`{}` is needed", shown);
    case Error::Kind::InvalidSetting: {
        // The replacement scheme's core reasons speak of "lambda", which the
        // Python package calls the offspring count.
        std::string reason = error.setting() == "scheme" ? replace_all(error.text(), "lambda", "offspring")
                                                         : error.text();
        return fmt::format("invalid setting `{}`: {}", shown, reason);
    }
    // Other kinds keep their own message, and `shown` is ignored.
    default: return error.message();
    }
}

}  // namespace

// With the owner "Real", "bounds" becomes "Real.bounds"; without an owner it matches no row and
// stays "bounds". Qualified names are tested before the table, and an unknown setting comes back
// unchanged rather than failing.
std::string setting_name(std::string_view setting, std::optional<std::string_view> owner) {
    if (owner) {
        if (setting == "len") return fmt::format("{}.length", *owner);
        if (setting == "bounds") return fmt::format("{}.bounds", *owner);
        if (setting == "initial_step") return fmt::format("{}.initial_step", *owner);
    }
    for (const NameRow& row : shown_names)
        if (row.core == setting) return std::string(row.shown);
    return std::string(setting);
}

std::string error_message(const Error& error, std::optional<std::string_view> owner) {
    return message_with(error, setting_name(error.setting(), owner));
}

std::string error_message_with_names(const ShownName (&names)[2], const Error& error) {
    // The first matching pair wins; with no match the lookup continues without an owner, so "len"
    // would stay bare.
    for (const ShownName& n : names)
        if (n.setting == error.setting()) return message_with(error, std::string(n.shown));
    return error_message(error);
}

}  // namespace quorlane::run
