#pragma once
// A network description inside another description (a balance problem's "network"):
// read and written by config/network.cpp, which alone instantiates its reader.

#include "config/network.hpp"
#include "json/schema.hpp"

namespace quorlane::config {

json::ReadStatus read_network_config(json::Source& source, NetworkConfig& out);
void write_network_config(json::Writer& writer, const NetworkConfig& value);

constexpr auto json_schema(json::type_t<NetworkConfig>) {
    return json::custom<NetworkConfig>(&read_network_config, &write_network_config);
}

}  // namespace quorlane::config
