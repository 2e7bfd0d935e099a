#pragma once
// Settings read from a JSON text of their own: the new value of a running algorithm's
// setting ("select", "crossover", "mutation", "neighbor", "strategy", "control",
// "acquisition", "fantasy"), the noise of a Gaussian-process description and the genome description
// of the GP functions. The text holds exactly one value (only white space may follow it)
// and an outer tag must be a name, never a position.

#include <cstdint>
#include <string_view>

#include "json/read_error.hpp"

namespace quorlane::config {

struct Select;
struct Crossover;
struct Mutate;
struct DeStrategy;
struct DeControl;
struct Acquisition;
struct NoiseConfig;
struct Genome;
enum class Fantasy : std::uint8_t;

template <class T>
json::Read<T> from_text(std::string_view text);

extern template json::Read<Select> from_text<Select>(std::string_view);
extern template json::Read<Crossover> from_text<Crossover>(std::string_view);
extern template json::Read<Mutate> from_text<Mutate>(std::string_view);
extern template json::Read<DeStrategy> from_text<DeStrategy>(std::string_view);
extern template json::Read<DeControl> from_text<DeControl>(std::string_view);
extern template json::Read<Acquisition> from_text<Acquisition>(std::string_view);
extern template json::Read<NoiseConfig> from_text<NoiseConfig>(std::string_view);
extern template json::Read<Genome> from_text<Genome>(std::string_view);
extern template json::Read<Fantasy> from_text<Fantasy>(std::string_view);

}  // namespace quorlane::config
