/*
 * Writes a double as text in two stages: NaN, infinities and zeros are answered directly, and any
 * other value is split into digits and a decimal exponent, then laid out. The special cases must
 * come first, because the split expects a finite, non-zero number. It also drops the sign, which
 * the layout puts back from `signbit`.
 */
#include "float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quorlane {
namespace {

// The shortest round-trip digits of a finite, non-zero |x| and the decimal exponent
// of the first digit: x = d.ddd × 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

Digits shortest_digits(double x) {
    char buffer[64];
    // The buffer is longer than any shortest scientific form of a double, so the conversion can't
    // run out of room. 0.25 comes out as 2.5e-01, hence digits "25" and exponent -1.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    Digits out;
    for (char c : text.substr(0, e))
        if (c != '.') out.digits += c;
    out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return out;
}

// Positional notation of the digits; `min_fraction` is 1 for the debug form.
std::string positional(const Digits& d, bool negative, bool min_fraction) {
    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    // 0.025 has digits "25" and exponent -2, so one zero goes between "0." and the digits.
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (d.exponent >= n - 1) {
        out += d.digits;
        // 1200 has digits "12" and exponent 3, so 3 - 1 = 2 zeros fill up the whole part.
        out.append(static_cast<std::size_t>(d.exponent - (n - 1)), '0');
        if (min_fraction) out += ".0";
    } else {
        // 12.5 has digits "125" and exponent 1, so the point follows the first two digits.
        out += d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
        out += '.';
        out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
    return out;
}

const char* special(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return nullptr;
}

}  // namespace

std::string float_display(double x) {
    if (const char* s = special(x)) return s;
    if (x == 0) return std::signbit(x) ? "-0" : "0";
    return positional(shortest_digits(x), std::signbit(x), false);
}

std::string float_debug(double x) {
    if (const char* s = special(x)) return s;
    if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
    const double magnitude = std::fabs(x);
    const Digits d = shortest_digits(x);
    if (magnitude >= 1e-4 && magnitude < 1e16) return positional(d, std::signbit(x), true);
    std::string out = std::signbit(x) ? "-" : "";
    out += d.digits[0];
    // A single digit takes no point: 1e16, but 2.5e-7.
    if (d.digits.size() > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(d.exponent);
    return out;
}

}  // namespace quorlane
