#pragma once
// Reading the task and balance descriptions from JSON text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "config/network.hpp"
#include "json/read_error.hpp"
#include "problems/control/task.hpp"

namespace quorlane::problems::control {

enum class BalanceFitness : std::uint8_t;

// The whole text as a task description (only white space may follow it).
std::expected<TaskConfig, json::ReadError> read_task_config(std::string_view text);

struct BalanceConfig {
    TaskConfig task;
    config::NetworkConfig network;
    BalanceFitness fitness{};
    std::uint32_t steps = 0;
};

// A balance description: JSON whose member "type", if it is an object, is dropped
// before the rest is read. A fault is "invalid problem `{path}`: {reason}".
std::expected<BalanceConfig, std::string> read_balance_config(std::string_view text);

}  // namespace quorlane::problems::control
