/*
 * Defines the special members of a description and the check that its record matches its kind.
 */
#include "problems/catalog/description.hpp"

#include <utility>

#include "internal_failure.hpp"

namespace quorlane::problems {

Config::Config() noexcept = default;
Config::Config(DescriptionCode code_, config_kind::Shape data_) noexcept : code(code_), data(std::move(data_)) {}
Config::Config(Config&& other) noexcept = default;
Config& Config::operator=(Config&& other) noexcept = default;
Config::~Config() = default;

void Config::check_shape() const {
    // Comparing numbers works only while DescriptionShape and Shape keep the same order: bits is 5
    // in both.
    QUORLANE_ENSURE(data.index() == static_cast<std::size_t>(kind().shape), "a description's record is of its kind's shape");
}

}  // namespace quorlane::problems
