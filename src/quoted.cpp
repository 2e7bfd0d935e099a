#include "quoted.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "quoted_escapes.hpp"

namespace quorlane {

namespace quoted_escapes {

bool escaped(char32_t cp) {
    const std::span<const Range> all = ranges();
    // The first range that ends at or after cp is the only one that can hold it.
    const auto it = std::lower_bound(all.begin(), all.end(), cp, [](const Range& r, char32_t c) { return r.last < c; });
    return it != all.end() && it->first <= cp;
}

}  // namespace quoted_escapes

namespace {

struct QuotedCodePoint {
    char32_t cp;
    std::size_t length;
};

// The well-formed UTF-8 sequence at text[at] (no overlong forms, no surrogates, nothing
// above U+10FFFF), or none.
std::optional<QuotedCodePoint> quoted_decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t cp = 0;
    // The allowed range of the second byte narrows for the leads next to the forbidden forms.
    unsigned char low = 0x80, high = 0xbf;
    if (lead < 0x80) return QuotedCodePoint{lead, 1};
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        cp = lead & 0x0f;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xbf)) return std::nullopt;
        cp = (cp << 6) | (b & 0x3f);
    }
    return QuotedCodePoint{cp, length};
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<QuotedCodePoint> next = quoted_decode(text, i);
        if (!next) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (next->cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (quoted_escapes::escaped(next->cp)) out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(next->cp));
            else out.append(text.substr(i, next->length));
        }
        i += next->length;
    }
    out += '"';
    return out;
}

}  // namespace quorlane
