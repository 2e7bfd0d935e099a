#include "problems/control/read.hpp"

#include "json/schema.hpp"

namespace quorlane::problems::control {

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

std::expected<TaskConfig, json::ReadError> read_task_config(std::string_view text) {
    return json::read<TaskConfig>(text);
}

}  // namespace quorlane::problems::control
