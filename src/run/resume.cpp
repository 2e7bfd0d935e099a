#include "run/resume.hpp"

#include <fmt/format.h>

#include "checkpoint/payload.hpp"

namespace quorlane::run {

// A path is shown as text: what is not UTF-8 in it shows as U+FFFD.
std::string other_settings_message(const std::string& path) {
    return fmt::format(
        "{} was saved by a run with other settings: resume with the genome, objectives and algorithm settings that "
        "saved it (the fitness function, the stop conditions, the callbacks and the checkpoint can change)",
        checkpoint::lossy_utf8(path));
}

std::string cannot_resume_message(const std::string& path, const Error& error) {
    return fmt::format("can't resume from {}: {}", checkpoint::lossy_utf8(path), error.message());
}

}  // namespace quorlane::run
