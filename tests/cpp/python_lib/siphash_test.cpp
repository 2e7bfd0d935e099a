#include <gtest/gtest.h>

#include <vector>

#include "siphash.hpp"

namespace quorlane::py::siphash_test {
namespace {

std::vector<unsigned char> bytes_of(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

std::vector<unsigned char> counting(int n) {
    std::vector<unsigned char> out;
    for (int v = 0; v < n; ++v) out.push_back(static_cast<unsigned char>(v));
    return out;
}

TEST(Siphash13, MatchesPythonBytesHashWithZeroSeed) {
    // hash(bytes) of CPython 3.11 under PYTHONHASHSEED=0 (SipHash-1-3, zero key), which
    // skips only the empty string: lengths below, at and across one 8-byte block.
    struct Case {
        std::vector<unsigned char> bytes;
        std::int64_t want;
    } cases[] = {
        {bytes_of({'a'}), 4644417185603328019},
        {bytes_of({'a', 'b', 'c'}), -4594863902769663758},
        {counting(7), 3389392686435873370},
        {counting(8), -1525574692105212182},
        {counting(15), -932606700130547222},
        {counting(64), 8493894268803903686},
        {std::vector<unsigned char>(100, 0xff), 4413808844048182442},
    };
    for (const auto& c : cases) EXPECT_EQ(python_hash(c.bytes), c.want) << c.bytes.size();
}

}  // namespace
}  // namespace quorlane::py
