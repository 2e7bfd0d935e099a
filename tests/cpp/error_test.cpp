/*
 * Pins the exact texts of the error type and the bounds of the shared size check for settings.
 * Each error has a display text for users and a debug text that shows its kind and fields, and
 * both are compared literally, so any change of wording shows up here.
 */
#include <gtest/gtest.h>

#include "error.hpp"
#include "settings.hpp"

namespace quorlane::error_test {
namespace {

TEST(Error, DisplayTexts) {
    struct Case {
        Error error;
        const char* display;
        const char* debug;
    };
    // The genome row separates the two forms: the display text passes quotes and the line break
    // through unchanged, while the debug text wraps the reason in quotes and escapes them. The
    // doubled backslashes in the expected literal stand for single ones in the output.
    const Case cases[] = {
        {Error::missing_setting("population_size"), "missing setting `population_size`",
         "MissingSetting { setting: \"population_size\" }"},
        {Error::invalid_setting("offspring", "must be at least 1"), "invalid setting `offspring`: must be at least 1",
         "InvalidSetting { setting: \"offspring\", reason: \"must be at least 1\" }"},
        {Error::nan_fitness(), "fitness value is NaN", "NanFitness"},
        {Error::invalid_fitness("a constraint violation can't be negative, got -1"),
         "invalid fitness: a constraint violation can't be negative, got -1",
         "InvalidFitness(\"a constraint violation can't be negative, got -1\")"},
        {Error::invalid_genome("say \"hi\"\n"), "invalid genome: say \"hi\"\n",
         "InvalidGenome(\"say \\\"hi\\\"\\n\")"},
        {Error::tell_without_ask(), "`tell` was called without a preceding `ask`", "TellWithoutAsk"},
        {Error::fitness_count(10, 0), "expected 10 fitness values, got 0", "FitnessCount { expected: 10, got: 0 }"},
        {Error::migration_out_of_turn(), "migrants can only arrive after a `tell` and before the next `ask`",
         "MigrationOutOfTurn"},
        {Error::reevaluation_out_of_turn(), "a re-evaluation can only start after a `tell` and before the next `ask`",
         "ReevaluationOutOfTurn"},
        {Error::checkpoint("truncated"), "checkpoint: truncated", "Checkpoint(\"truncated\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.message(), c.display);
        EXPECT_EQ(c.error.debug(), c.debug);
    }
}

TEST(Settings, CheckAtMost2To24) {
    EXPECT_EQ(settings::check_at_most_2_24("offspring", 0).value(), 0u);
    // The limit is inclusive: 2^24 itself is returned unchanged, and one more is refused with the
    // setting's name, the limit and the value in the message. Zero passes, so a setting that needs
    // at least 1 must check that itself.
    EXPECT_EQ(settings::check_at_most_2_24("offspring", 16777216).value(), 16777216u);
    auto refused = settings::check_at_most_2_24("offspring", 16777217);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "invalid setting `offspring`: must be at most 16777216 (2^24), got 16777217");
}

}  // namespace
}  // namespace quorlane
