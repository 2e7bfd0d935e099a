#include "problems/description.hpp"

namespace quorlane::problems {

Config::Config() noexcept = default;
Config::Config(Config&& other) noexcept = default;
Config& Config::operator=(Config&& other) noexcept = default;
Config::~Config() = default;

}  // namespace quorlane::problems
