/*
 * Reads tab-separated known-answer files and compares computed doubles with them by bit pattern. A
 * check function turns a file into rows, decodes their hexadecimal fields, calls the routine and
 * hands result and expectation to a Mismatches collector. One expectation at the end then fails
 * with the collected text, so a bad row doesn't hide those after it.
 */
#include "math/vectors.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace quorlane::math::test_vectors {

// A missing file is recorded as a test failure without an exception; the caller gets no rows and
// its loop does nothing.
std::vector<Row> read_vectors(const std::string& file) {
    const std::string path = std::string(QUORLANE_VECTORS_DIR) + "/math/" + file;
    std::ifstream in(path);
    std::vector<Row> rows;
    if (!in) {
        ADD_FAILURE() << "can't read " << path;
        return rows;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Row row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) row.push_back(field);
        rows.push_back(std::move(row));
    }
    // Without this a file holding just comments would let its test pass with nothing checked.
    if (rows.empty()) ADD_FAILURE() << path << " has no cases";
    return rows;
}

// The field is the raw pattern, not a number to convert: 3ff0000000000000 gives 1.0. Text without
// hex digits makes stoull throw.
double hex_double(const std::string& field) { return std::bit_cast<double>(std::stoull(field, nullptr, 16)); }
std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
std::string hex(double x) { return fmt::format("{:016x}", bits_of(x)); }

void Mismatches::check(double got, double expected, const std::string& context, bool nan_exact) {
    bool ok;
    if (expected != expected)
        ok = got != got && (!nan_exact || bits_of(got) == bits_of(expected));
    else
        ok = bits_of(got) == bits_of(expected);
    if (ok) return;
    // Mismatches past the eighth still count but add no text.
    if (++count_ <= 8) first_ += fmt::format("  {}: got {} ({}), expected {} ({})\n", context, hex(got), got,
                                             hex(expected), expected);
}

void Mismatches::check_int(long got, long expected, const std::string& context) {
    if (got == expected) return;
    if (++count_ <= 8) first_ += fmt::format("  {}: got {}, expected {}\n", context, got, expected);
}

std::string Mismatches::report() const { return fmt::format("{} mismatches, first ones:\n{}", count_, first_); }

}  // namespace quorlane::math::test_vectors

namespace quorlane::math::test_vectors {

void check_unary_file(const char* file, double (*f)(double), NanArgument rule) {
    Mismatches m;
    for (const Row& row : read_vectors(file)) {
        const double x = hex_double(row.at(0));
        const bool x_nan = x != x;
        // Exactness compares with the file's result column, so that column must repeat the
        // argument's bits. Bit 63 is the sign.
        const bool exact = x_nan && (rule == NanArgument::unchanged ||
                                     (rule == NanArgument::unchanged_if_sign_clear && !(bits_of(x) >> 63)));
        m.check(f(x), hex_double(row.at(1)), fmt::format("{}({})", file, row.at(0)), exact);
    }
    EXPECT_EQ(m.count(), 0u) << file << ": " << m.report();
}

void check_binary_file(const char* file, double (*f)(double, double)) {
    Mismatches m;
    for (const Row& row : read_vectors(file))
        m.check(f(hex_double(row.at(0)), hex_double(row.at(1))), hex_double(row.at(2)),
                fmt::format("{}({}, {})", file, row.at(0), row.at(1)));
    EXPECT_EQ(m.count(), 0u) << file << ": " << m.report();
}

}  // namespace quorlane::math::test_vectors
