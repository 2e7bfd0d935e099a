// libFuzzer target over the problem description reader and builder: arbitrary bytes read
// as a description; one that reads is written back (it must read again to the same
// text) and, when its sizes keep the build short, built. Any crash, sanitizer report or
// broken invariant is a finding. Not part of the test suite: `make fuzz-problem` builds
// and runs it with clang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "problems/catalog/build.hpp"
#include "problems/catalog/description.hpp"

namespace {

using namespace quorlane::problems;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Sizes whose build stays within a fraction of a second under the sanitizers; larger
// ones are refused or capped by the builder's own checks, which the unit tests cover.
bool quick_to_build(const ProblemConfig& problem, std::uint64_t genes_cap = 1024);

bool quick_to_build(const Config& config, std::uint64_t genes_cap) {
    return std::visit(
        [&](const auto& r) -> bool {
            using R = std::remove_cvref_t<decltype(r)>;
            namespace ck = config_kind;
            if constexpr (std::is_same_v<R, ck::Dimensions> || std::is_same_v<R, ck::Quartic>) {
                return r.dimensions <= genes_cap;
            } else if constexpr (std::is_same_v<R, ck::Wrapper>) {
                // A rotation costs n^3.
                return r.problem && quick_to_build(*r.problem, std::min<std::uint64_t>(genes_cap, 64));
            } else if constexpr (std::is_same_v<R, ck::Bits>) {
                return r.bits <= 1u << 16;
            } else if constexpr (std::is_same_v<R, ck::Trap>) {
                return r.blocks <= 1u << 12 && r.k <= 1u << 12;
            } else if constexpr (std::is_same_v<R, ck::RoyalRoad>) {
                return r.blocks <= 1u << 12 && r.block_size <= 1u << 12;
            } else if constexpr (std::is_same_v<R, ck::NkLandscape>) {
                return r.n <= 1u << 12 && r.k <= 8;
            } else if constexpr (std::is_same_v<R, ck::Knapsack>) {
                return r.items <= 64 && r.range <= 1u << 16;
            } else if constexpr (std::is_same_v<R, ck::KnapsackItems>) {
                return r.capacity <= 1u << 16;
            } else {
                return true;
            }
        },
        config.data);
}

// A multi-objective problem holds its parameters only: building it costs nothing.
bool quick_to_build(const MultiConfig&, std::uint64_t) { return true; }

bool quick_to_build(const ProblemConfig& problem, std::uint64_t genes_cap) {
    return std::visit([&](const auto& description) { return quick_to_build(description, genes_cap); }, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = read_problem_description(text);
    if (!read) {
        check(!read.error().reason.empty(), "a refusal has a reason");
        return 0;
    }
    const std::string written = problem_config_json(*read);
    auto again = read_problem_description(written);
    check(again.has_value(), "a written description reads back");
    check(problem_config_json(*again) == written, "it reads back to the same description");
    if (!quick_to_build(*read)) return 0;
    auto built = build_problem(std::move(*read));
    if (!built) check(!built.error().empty(), "a refusal has a message");
    return 0;
}
