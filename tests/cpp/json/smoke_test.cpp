/*
 * Parses one object holding a mixed array and checks the compact text written back.
 */
#include <gtest/gtest.h>
#include "json/schema.hpp"
namespace quorlane::json { namespace {
TEST(JsonSmoke, Parse) {
    auto v = parse(R"({"a": [1, -2, 3.5, "x", null, true]})");
    ASSERT_TRUE(v.has_value()) << v.error().text();
    EXPECT_EQ(write(*v), R"({"a":[1,-2,3.5,"x",null,true]})");
}
}}
