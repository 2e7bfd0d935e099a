#pragma once
// The golden-file check: a state after `before` steps is saved and must be the bytes of
// tests/cpp/checkpoint/golden/NAME.ckpt (written anew under QUORLANE_WRITE_GOLDEN=1);
// the file is then resumed and run on beside the algorithm that wrote it, `after`
// steps, and both must stay the same bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "codec_testing.hpp"

namespace quorlane::checkpoint {

inline Bytes read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class A, class Step>
void check_golden(const char* name, std::string_view settings_text, A a, int before, int after, Step step) {
    SCOPED_TRACE(name);
    const std::filesystem::path golden_dir = std::filesystem::path(QUORLANE_SOURCE_DIR) / "tests/cpp/checkpoint/golden";
    for (int g = 0; g < before; ++g) step(a);
    const std::filesystem::path written = std::filesystem::path(::testing::TempDir()) / (std::string(name) + ".ckpt");
    ASSERT_TRUE(save(written.string(), settings_text, a));
    const Bytes file = read_all(written);
    std::filesystem::remove(written);
    const std::filesystem::path golden = golden_dir / (std::string(name) + ".ckpt");
    if (std::getenv("QUORLANE_WRITE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(golden_dir);
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                      static_cast<std::streamsize>(file.size()));
    }
    const Bytes expected = read_all(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(file, expected);

    Loaded<A> loaded = load<A>(expected, saved_objectives(a));
    ASSERT_TRUE(loaded) << loaded.error().error.message();
    EXPECT_EQ(loaded->settings, settings_text);
    A resumed = std::move(loaded->algorithm);
    for (int g = 0; g < after; ++g) {
        step(a);
        step(resumed);
    }
    EXPECT_EQ(encoded(resumed), encoded(a));
}

}  // namespace quorlane::checkpoint
