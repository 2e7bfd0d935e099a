#pragma once
// Reading the known-answer files of the math routines: one case per line, fields
// separated by tabs, bit patterns in hexadecimal, '#' lines are comments.

#include <cstdint>
#include <string>
#include <vector>

namespace quorlane::math::test_vectors {

using Row = std::vector<std::string>;

// The case lines of a file of the math vectors; fails the test when missing.
std::vector<Row> read_vectors(const std::string& file);

double hex_double(const std::string& field);
std::uint64_t bits_of(double x);

// Collects mismatches and reports the first few with their arguments.
class Mismatches {
public:
    // got must equal expected bit for bit; an expected NaN accepts any NaN unless
    // nan_exact asks for the same bits too.
    void check(double got, double expected, const std::string& context, bool nan_exact = false);
    void check_int(long got, long expected, const std::string& context);
    std::size_t count() const { return count_; }
    std::string report() const;

private:
    std::size_t count_ = 0;
    std::string first_;
};

std::string hex(double x);

}  // namespace quorlane::math::test_vectors

namespace quorlane::math::test_vectors {

// Which NaN arguments a one-argument routine must return with their bits unchanged.
enum class NanArgument { any_nan, unchanged, unchanged_if_sign_clear };

// Runs a one-argument routine over a file of (x, result) lines.
void check_unary_file(const char* file, double (*f)(double), NanArgument rule);
// Runs a two-argument routine over a file of (a, b, result) lines.
void check_binary_file(const char* file, double (*f)(double, double));

}  // namespace quorlane::math::test_vectors
