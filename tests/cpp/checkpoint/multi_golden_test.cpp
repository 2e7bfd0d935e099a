// Checkpoint files of the resumable multi-objective types after a few generations,
// against files written on x86-64 (tests/cpp/checkpoint/golden/); the same test runs on
// aarch64 under the emulator. Each file is then resumed and run on beside the algorithm
// that wrote it: both must stay the same bytes. QUORLANE_WRITE_GOLDEN=1 writes the
// files anew.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../multi/nsga3_fixtures.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/nsga3_codec.hpp"

namespace quorlane::checkpoint {
namespace {

const std::filesystem::path golden_dir = std::filesystem::path(QUORLANE_SOURCE_DIR) / "tests/cpp/checkpoint/golden";
constexpr std::string_view settings_text = R"({"golden":"multi"})";

Bytes read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class A>
Bytes state_bytes(const A& a) {
    PayloadWriter out;
    Codec<A>::encode(out, a);
    return out.take();
}

// Plain arithmetic only, so that every platform computes the same values: objective k
// is the squared distance of the genes to k / K, with a violation above 0.9.
template <class A>
void step(A& a) {
    using Record = typename A::Individual::Record;
    const auto ask = a.ask();
    std::vector<Record> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& x = ask.at(j).genome;
        typename Record::Values point{};
        for (std::size_t k = 0; k < point.size(); ++k) {
            const double centre = static_cast<double>(k) / static_cast<double>(point.size());
            for (double v : x) point[k] += (v - centre) * (v - centre);
        }
        values.push_back(*Record::create(point, x[0] > 0.9 ? x[0] - 0.9 : 0.0));
    }
    ASSERT_TRUE(a.tell(values));
}

template <class A>
void check(const char* name, A a, int before, int after) {
    SCOPED_TRACE(name);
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

    Loaded<A> loaded = load<A>(expected);
    ASSERT_TRUE(loaded) << loaded.error().error.message();
    EXPECT_EQ(loaded->settings, settings_text);
    A resumed = std::move(loaded->algorithm);
    for (int g = 0; g < after; ++g) {
        step(a);
        step(resumed);
    }
    EXPECT_EQ(state_bytes(resumed), state_bytes(a));
}

TEST(GoldenCheckpoints, MultiObjective) {
    using namespace multi::test;
    check("nsga2_real_3", value_or_throw(multi::RealNsga2<3>::create(real_settings<3>(10, 5, 17))), 4, 3);
    check("nsga3_real_3", value_or_throw(multi::nsga3::RealNsga3<3>::create(real3_settings<3>(lattice<3>(3), 12, 5, 18))),
          4, 3);
}

}  // namespace
}  // namespace quorlane::checkpoint
