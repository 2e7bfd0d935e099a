/*
 * Maps task and balance descriptions from JSON onto their config structs through the json_schema
 * overloads. A task is read directly and keeps its structured error, while a balance description
 * is parsed, stripped of its outer "type", written out and read again, with faults turned into one
 * message.
 */
#include "problems/control/read.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "config/network_reading.hpp"
#include "json/schema.hpp"
#include "json/writer.hpp"
#include "problems/control/balance.hpp"

namespace quorlane::problems::control {

// These overloads stand in the namespace of their config types, where argument-dependent lookup on
// json::type_t can find them.
constexpr auto json_schema(json::type_t<CartPoleConfig>) {
    return json::variant_record<CartPoleConfig>("TaskConfig", "CartPole");
}
constexpr auto json_schema(json::type_t<DoublePoleConfig>) {
    return json::variant_record<DoublePoleConfig>("TaskConfig", "DoublePole",
                                                  json::field("velocities", &DoublePoleConfig::velocities));
}
constexpr auto json_schema(json::type_t<TaskConfig>) {
    return json::tagged<TaskConfig>("TaskConfig", "cart_pole", "double_pole");
}
constexpr auto json_schema(json::type_t<BalanceFitness>) { return json::names<BalanceFitness>("steps", "damping"); }
constexpr auto json_schema(json::type_t<BalanceConfig>) {
    return json::record<BalanceConfig>("BalanceConfig", json::field("task", &BalanceConfig::task),
                                       json::field("network", &BalanceConfig::network),
                                       json::field("fitness", &BalanceConfig::fitness),
                                       json::field("steps", &BalanceConfig::steps));
}

std::expected<TaskConfig, json::ReadError> read_task_config(std::string_view text) {
    return json::read<TaskConfig>(text);
}

std::expected<BalanceConfig, std::string> read_balance_config(std::string_view text) {
    auto fault = [](const json::ReadError& e) {
        return std::unexpected(fmt::format("invalid problem `{}`: {}", e.path.text(), e.text()));
    };
    auto value = json::parse(text);
    // A syntax fault is found in the caller's own text, so its position is kept.
    if (!value) return fault(value.error());
    // Only the outermost members are searched, so a "type" inside the task or network stays. A
    // value that is not an object has no members to drop and goes on unchanged to the second read.
    if (value->kind() == json::Value::Kind::Object)
        std::erase_if(value->as_object(), [](const json::Member& m) { return m.key == "type"; });
    // The rest is read again from its compact text, so that a fault names the member path
    // where it lies; its position would be in that text, not the caller's, so it is left
    // out.
    auto read = json::read<BalanceConfig>(json::write(*value));
    if (!read) {
        json::ReadError e = std::move(read.error());
        e.line = e.column = 0;
        return fault(e);
    }
    return std::move(*read);
}

}  // namespace quorlane::problems::control
