/*
 * Turns an error value into text in two forms: a sentence for display, and a structured form that
 * shows the kind's name with its fields. Both switch on the kind and read only the fields that the
 * matching factory fills.
 */
#include "error.hpp"

#include <fmt/format.h>

#include "quoted.hpp"

namespace quorlane {
namespace {

// Cases match by name, so the text does not depend on the enum's order. A new kind needs its own
// case here, or debug() shows it as "?".
const char* kind_name(Error::Kind kind) {
    switch (kind) {
    case Error::Kind::MissingSetting: return "MissingSetting";
    case Error::Kind::InvalidSetting: return "InvalidSetting";
    case Error::Kind::NanFitness: return "NanFitness";
    case Error::Kind::InvalidFitness: return "InvalidFitness";
    case Error::Kind::InvalidGenome: return "InvalidGenome";
    case Error::Kind::TellWithoutAsk: return "TellWithoutAsk";
    case Error::Kind::FitnessCount: return "FitnessCount";
    case Error::Kind::MigrationOutOfTurn: return "MigrationOutOfTurn";
    case Error::Kind::ReevaluationOutOfTurn: return "ReevaluationOutOfTurn";
    case Error::Kind::Checkpoint: return "Checkpoint";
    }
    return "?";
}

}  // namespace

// Setting names and reasons go in unescaped here, unlike in debug(). For example,
// fitness_count(50, 48) reads "expected 50 fitness values, got 48".
std::string Error::message() const {
    switch (kind_) {
    case Kind::MissingSetting: return fmt::format("missing setting `{}`", setting());
    case Kind::InvalidSetting: return fmt::format("invalid setting `{}`: {}", setting(), text_);
    case Kind::NanFitness: return "fitness value is NaN";
    case Kind::InvalidFitness: return "invalid fitness: " + text_;
    case Kind::InvalidGenome: return "invalid genome: " + text_;
    case Kind::TellWithoutAsk: return "`tell` was called without a preceding `ask`";
    case Kind::FitnessCount: return fmt::format("expected {} fitness values, got {}", expected_, got_);
    case Kind::MigrationOutOfTurn: return "migrants can only arrive after a `tell` and before the next `ask`";
    case Kind::ReevaluationOutOfTurn:
        return "a re-evaluation can only start after a `tell` and before the next `ask`";
    case Kind::Checkpoint: return "checkpoint: " + text_;
    }
    // Reached only by a kind without a case above, which then gives an empty message.
    return {};
}

std::string Error::debug() const {
    const char* name = kind_name(kind_);
    switch (kind_) {
    // Doubled braces are the format library's escape for a literal brace, so a count error of 50
    // and 48 prints as FitnessCount { expected: 50, got: 48 }.
    case Kind::MissingSetting: return fmt::format("{} {{ setting: {} }}", name, quoted(setting()));
    case Kind::InvalidSetting:
        return fmt::format("{} {{ setting: {}, reason: {} }}", name, quoted(setting()), quoted(text_));
    case Kind::FitnessCount: return fmt::format("{} {{ expected: {}, got: {} }}", name, expected_, got_);
    case Kind::InvalidFitness:
    case Kind::InvalidGenome:
    case Kind::Checkpoint: return fmt::format("{}({})", name, quoted(text_));
    // The remaining kinds carry no data, so the name says it all. A new kind with fields needs its
    // own case, or they are dropped silently.
    default: return name;
    }
}

}  // namespace quorlane
