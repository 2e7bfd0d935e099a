#pragma once
// Reading the task descriptions from JSON text.

#include <expected>
#include <string_view>

#include "json/read_error.hpp"
#include "problems/control/task.hpp"

namespace quorlane::problems::control {

// The whole text as a task description (only white space may follow it).
std::expected<TaskConfig, json::ReadError> read_task_config(std::string_view text);

}  // namespace quorlane::problems::control
