#pragma once
// What a run is asked to do besides its configuration record: the configuration's
// stop settings and objectives, the built-in problem (absent: the host's fitness
// source), the checkpoint plan, the `parallel` flag, and which of the host's
// optional hooks were given (those this version does not carry out are refused).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checkpoint/frame.hpp"
#include "config/enums.hpp"
#include "config/run.hpp"

namespace quorlane::run {

struct Problem;      // run/problem.hpp
struct TreeProblem;  // run/tree_problem.hpp

struct ResumeFile {
    std::string path;
    std::string bytes;  // the whole file as the host read it, or with `unread` its head
    std::optional<checkpoint::Unread> unread;  // (checkpoint::files::read_checkpoint)
};

struct CheckpointPlan {
    std::string settings;                   // the settings text (run/settings_text.hpp)
    std::optional<std::string> checkpoint;  // the path
    std::uint64_t checkpoint_every = 0;      // meaningful only with a path
    std::optional<ResumeFile> resume;
};

// The optional hooks a caller gave, by name.
struct Given {
    bool control = false;
    bool gradient = false;
    bool on_stage = false;
    bool on_stage_finished = false;
};

struct Request {
    config::Stop stop;
    std::vector<config::Objective> objectives;
    std::shared_ptr<const Problem> problem;  // null: the host's fitness source
    // A run over trees whose fitness is a built-in tree problem (null: the host's).
    std::shared_ptr<const TreeProblem> tree_problem;
    CheckpointPlan checkpointing;
    Given given;
    bool parallel = false;
};

}  // namespace quorlane::run
