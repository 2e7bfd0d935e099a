#pragma once
// The resume step: the algorithm a run drives, either the one its configuration
// built or, with a resume file, the one that file holds, provided that the run that
// saved it had the same settings text. Called once per run, after the algorithm is
// built and before anything else of the run is.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "checkpoint/saved.hpp"
#include "run/request.hpp"

namespace quorlane::run {

// "{path} was saved by a run with other settings: ..." (also for a checkpoint of
// another algorithm type), and "can't resume from {path}: {error}".
std::string other_settings_message(const std::string& path);
std::string cannot_resume_message(const std::string& path, const Error& error);

template <checkpoint::Saveable A>
std::expected<A, std::string> resume_from_checkpoint(A fresh, const CheckpointPlan& plan) {
    if (!plan.resume) return fresh;
    const checkpoint::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(plan.resume->bytes.data()),
                                     plan.resume->bytes.size());
    checkpoint::Loaded<A> loaded =
        plan.resume->unread ? checkpoint::load<A>(bytes, *plan.resume->unread, checkpoint::saved_objectives(fresh))
                            : checkpoint::load<A>(bytes, checkpoint::saved_objectives(fresh));
    if (!loaded) {
        if (loaded.error().other_type) return std::unexpected(other_settings_message(plan.resume->path));
        return std::unexpected(cannot_resume_message(plan.resume->path, loaded.error().error));
    }
    if (loaded->settings != plan.settings) return std::unexpected(other_settings_message(plan.resume->path));
    // A staged run takes its stage callbacks from the run that resumes it.
    if constexpr (requires(A& a, const A& b) { a.copy_stage_hooks(b); }) loaded->algorithm.copy_stage_hooks(fresh);
    return std::move(loaded->algorithm);
}

// What a type-erased holder does with its algorithm at the resume step: with a codec, the
// algorithm the resume file holds takes its place, or the refusal's message comes back;
// without one it stays as it is.
template <class A>
std::optional<std::string> resume_held(A& a, const CheckpointPlan& plan) {
    if constexpr (checkpoint::Saveable<A>) {
        auto resumed = resume_from_checkpoint(A(std::move(a)), plan);
        if (!resumed) return std::move(resumed.error());
        a = std::move(*resumed);
    }
    return std::nullopt;
}

}  // namespace quorlane::run
