#pragma once
// The one table of gradient sources: for each alternative of `Gradients::Variant`, in its
// order, the tag a configuration and the control name it by, and the class name messages
// show. The configuration reader, the control getters and the refusals all read it.

#include <array>
#include <cstddef>
#include <string_view>

namespace quorlane {

struct GradientSource {
    std::string_view tag;
    std::string_view name;
};

inline constexpr std::array<GradientSource, 4> gradient_sources{{
    {"auto", "Auto"},
    {"supplied", "Supplied"},
    {"forward", "Forward"},
    {"central", "Central"},
}};

// The tags alone, in the same order.
consteval std::array<std::string_view, gradient_sources.size()> gradient_tags() {
    std::array<std::string_view, gradient_sources.size()> tags{};
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = gradient_sources[i].tag;
    return tags;
}

}  // namespace quorlane
