// libFuzzer target over the run configuration reader: arbitrary bytes through both
// readings of `run`'s configuration text. A configuration that reads is written back and
// must read again to the same record. Any crash, sanitizer report or broken invariant is a
// finding. Not part of the test suite: `make fuzz-config` builds and runs it with clang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/run.hpp"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto first = config::read_run(text);
    if (!first) check(!config::invalid_setting_message(first.error()).empty(), "a fault has a message");

    auto read = config::read_configuration(text);
    if (!read) {
        check(!read.error().empty(), "a refusal has a message");
        return 0;
    }
    check(first.has_value() && *first == read->run, "both readings give the same record");
    const std::string written = config::run_json(read->run);
    auto again = config::read_configuration(written);
    check(again.has_value(), "a written configuration reads back");
    check(again->run == read->run, "it reads back to the same record");
    check(config::run_json(again->run) == written, "writing is stable");
    return 0;
}
