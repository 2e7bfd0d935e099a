// libFuzzer target over the JSON reader: arbitrary bytes through the value reader, the
// compact writer and the declared readers (straight from the text and from a whole value).
// Any crash, sanitizer report or broken invariant below is a finding. Not part of the
// test suite: `make fuzz-json` builds and runs it with clang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "json/schema.hpp"
#include "run_example.hpp"

namespace fuzz {

using namespace quorlane::json;

struct Add {};
struct Uniform {
    double low = 0;
    double high = 0;
};
constexpr auto json_schema(type_t<Uniform>) {
    return variant_record<Uniform>("Raw", "Uniform", field("low", &Uniform::low), field("high", &Uniform::high)).skipping_unknown();
}
struct Op : std::variant<Add, std::uint16_t, Uniform, std::vector<std::tuple<std::int64_t, std::string, bool>>> {
    using variant::variant;
};
constexpr auto json_schema(type_t<Op>) {
    return keyed<Op>(unit("Add"), newtype("Variable"), struct_kind("Uniform"), newtype("Rows"));
}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void check_error(const ReadError& e, std::string_view text) {
    check(!e.message.empty(), "a fault has a message");
    check(e.line <= text.size() + 1 && e.column <= text.size(), "a position lies within the text");
}

template <class T>
void read_all_ways(std::string_view text, const Value* whole) {
    if (auto r = read<T>(text); !r) {
        check_error(r.error(), text);
    } else {
        // What is written reads back to what was read.
        const std::string written = to_json(*r);
        auto again = read<T>(written);
        check(again.has_value(), "a written record reads back");
        check(to_json(*again) == written, "writing is stable");
    }
    if (auto r = read_first<T>(text); !r) check_error(r.error(), text);
    if (whole) {
        if (auto r = from_value<T>(*whole); !r) check(!r.error().has_position(), "no position inside a whole value");
    }
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = parse(text);
    if (value) {
        const std::string written = write(*value);
        auto again = parse(written);
        check(again.has_value(), "written text parses");
        check(write(*again) == written, "writing a value is stable");
    } else {
        check_error(value.error(), text);
    }
    const Value* whole = value ? &*value : nullptr;
    read_all_ways<quorlane::json::example::Run>(text, whole);
    read_all_ways<quorlane::json::example::Algorithm>(text, whole);
    read_all_ways<quorlane::json::example::Strategy>(text, whole);
    read_all_ways<std::vector<Op>>(text, whole);
    return 0;
}
