/*
 * Lays out a double by taking its shortest scientific digits apart and placing the decimal point
 * anew. The digits become one string without a point, and the decimal exponent then selects one of
 * four layouts.
 */
#include "json/real_text.hpp"

#include <charconv>
#include <cmath>

namespace quorlane::json {

void append_real(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // signbit also catches negative zero, which a comparison with 0 would miss, giving "-0.0".
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    // The shortest round-trip digits come in scientific form: d[.ddd]e±x.
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string digits;
    const char* p = buffer;
    for (; p != result.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    int exponent = 0;  // of the first digit
    const char* e = p + 1;
    // from_chars accepts no leading plus sign and would leave the exponent at 0.
    if (e != result.ptr && *e == '+') ++e;
    std::from_chars(e, result.ptr, exponent);
    const int length = static_cast<int>(digits.size());
    const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
    const int k = kk - length;    // value = digits * 10^k

    // 1500 has digits "15", kk 4 and k 2: two zeros are appended, giving "1500.0".
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        // 12.5 has digits "125" and kk 2, so the point follows "12".
        out.append(digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // 0.00015 has kk -3, so three zeros precede "15".
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
}

std::string format_real(double value) {
    std::string out;
    append_real(out, value);
    return out;
}

}  // namespace quorlane::json
