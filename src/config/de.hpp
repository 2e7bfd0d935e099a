#pragma once
// The settings of differential evolution ("de"), with its three settings that take one of
// several forms, told apart by trying the forms in order. Every key is optional; which
// defaults the run entry takes depends on whether "l_shade" is set.

#include <cstdint>
#include <optional>
#include <variant>

#include "config/enums.hpp"

namespace quorlane::config {

namespace de {

// DE/current-to-pbest/1 with an archive of replaced parents.
struct CurrentToPBest {
    double p = 0;
    double archive = 0;  // a multiple of the population size
    friend bool operator==(const CurrentToPBest&, const CurrentToPBest&) = default;
};
// The same, with p drawn at random up to max_p.
struct CurrentToPBestRandomP {
    double max_p = 0;
    double archive = 0;
    friend bool operator==(const CurrentToPBestRandomP&, const CurrentToPBestRandomP&) = default;
};

struct Fixed {
    double f = 0;
    double cr = 0;
    friend bool operator==(const Fixed&, const Fixed&) = default;
};
struct Dither {
    double min_f = 0;
    double max_f = 0;
    double cr = 0;
    friend bool operator==(const Dither&, const Dither&) = default;
};
struct Jade {
    double c = 0;
    friend bool operator==(const Jade&, const Jade&) = default;
};
struct Shade {
    std::uint64_t memory = 0;
    friend bool operator==(const Shade&, const Shade&) = default;
};

struct OnStagnation {
    double tolerance = 0;
    std::uint64_t patience = 0;
    friend bool operator==(const OnStagnation&, const OnStagnation&) = default;
};

}  // namespace de

// Forms in the order they are tried.
struct DeStrategy : std::variant<DeStrategyName, de::CurrentToPBest, de::CurrentToPBestRandomP> {
    using variant::variant;
};
struct DeControl : std::variant<de::Fixed, de::Dither, de::Jade, de::Shade> {
    using variant::variant;
};
struct DeRestarts : std::variant<DeRestartsName, de::OnStagnation> {
    using variant::variant;
};

struct De {
    std::optional<std::uint64_t> population_size{};  // with l_shade, the size at the start
    std::optional<std::uint64_t> seed{};
    std::optional<std::uint64_t> l_shade{};  // evaluations over which the population shrinks to 4
    std::optional<DeStrategy> strategy{};
    std::optional<DeControl> control{};
    std::optional<DeRestarts> restarts{};
    std::optional<bool> parallel_breeding{};
    friend bool operator==(const De&, const De&) = default;
};

}  // namespace quorlane::config
