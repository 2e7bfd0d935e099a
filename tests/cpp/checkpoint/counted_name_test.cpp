// A checkpoint of an algorithm whose objective count is a run-time value: its type name
// carries the count, a reader told the count accepts that count only (another is
// another saved type), and a reader of any count learns it from the name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codec_testing.hpp"
#include "../multi/nsga2_fixtures.hpp"
#include "checkpoint/nsga2_codec.hpp"

namespace quorlane::checkpoint::counted_name_test {
namespace {

using multi::RealNsga2;

Bytes saved_file(const RealNsga2& a) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "counted_name.ckpt";
    EXPECT_TRUE(save(path.string(), "{}", a));
    std::ifstream in(path, std::ios::binary);
    Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::filesystem::remove(path);
    return file;
}

TEST(CountedSavedName, TheFileNamesItsCountAndTheReaderHoldsToIt) {
    const RealNsga2 three = multi::test::value_or_throw(RealNsga2::create(multi::test::real_settings<3>(6, 4, 7)));
    const Bytes file = saved_file(three);
    EXPECT_EQ(saved_objectives(three), 3u);
    EXPECT_EQ(saved_name<RealNsga2>(3), saved_type_name(SavedAlgorithm::Nsga2, GenomeKind::Real, 3));

    Loaded<RealNsga2> same = load<RealNsga2>(file, 3);
    ASSERT_TRUE(same) << same.error().error.message();
    EXPECT_EQ(same->algorithm.objective_count(), 3u);
    EXPECT_EQ(encoded(same->algorithm), encoded(three));

    // A run of two objectives reads it as a checkpoint of another type.
    Loaded<RealNsga2> other = load<RealNsga2>(file, 2);
    ASSERT_FALSE(other);
    EXPECT_TRUE(other.error().other_type);
}

}  // namespace
}  // namespace quorlane::checkpoint::counted_name_test
