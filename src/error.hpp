#pragma once
// The core library's error value. Every fallible operation of the core returns
// std::expected<T, quorlane::Error>; nothing in the core throws these.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorlane {

class Error {
public:
    // Declaration order is part of the contract: checkpoints and messages index by it.
    enum class Kind : std::uint8_t {
        MissingSetting,
        InvalidSetting,
        NanFitness,
        InvalidFitness,
        InvalidGenome,
        TellWithoutAsk,
        FitnessCount,
        MigrationOutOfTurn,
        ReevaluationOutOfTurn,
        Checkpoint,
    };

    static Error missing_setting(const char* setting) { return Error(Kind::MissingSetting, setting, {}); }
    static Error invalid_setting(const char* setting, std::string reason) {
        return Error(Kind::InvalidSetting, setting, std::move(reason));
    }
    static Error nan_fitness() { return Error(Kind::NanFitness, nullptr, {}); }
    static Error invalid_fitness(std::string text) { return Error(Kind::InvalidFitness, nullptr, std::move(text)); }
    static Error invalid_genome(std::string text) { return Error(Kind::InvalidGenome, nullptr, std::move(text)); }
    static Error tell_without_ask() { return Error(Kind::TellWithoutAsk, nullptr, {}); }
    static Error fitness_count(std::uint64_t expected, std::uint64_t got) {
        Error e(Kind::FitnessCount, nullptr, {});
        e.expected_ = expected;
        e.got_ = got;
        return e;
    }
    static Error migration_out_of_turn() { return Error(Kind::MigrationOutOfTurn, nullptr, {}); }
    static Error reevaluation_out_of_turn() { return Error(Kind::ReevaluationOutOfTurn, nullptr, {}); }
    static Error checkpoint(std::string text) { return Error(Kind::Checkpoint, nullptr, std::move(text)); }

    Kind kind() const { return kind_; }
    // The setting name of MissingSetting and InvalidSetting; empty for the other kinds.
    std::string_view setting() const { return setting_ ? std::string_view(setting_) : std::string_view(); }
    const char* setting_name() const { return setting_; }
    // The owned text: the reason of InvalidSetting, the text of InvalidFitness,
    // InvalidGenome and Checkpoint.
    const std::string& text() const { return text_; }
    std::uint64_t expected() const { return expected_; }
    std::uint64_t got() const { return got_; }

    // The display text: what finally reaches the user.
    std::string message() const;
    // Only for the messages of internal consistency stops.
    std::string debug() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    Error(Kind kind, const char* setting, std::string text)
        : kind_(kind), setting_(setting), text_(std::move(text)) {}

    Kind kind_;
    const char* setting_ = nullptr;  // static text: names written into the program
    std::string text_;
    std::uint64_t expected_ = 0;
    std::uint64_t got_ = 0;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace quorlane
