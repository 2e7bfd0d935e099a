/*
 * Turns values into the bytes of a checkpoint and back, with each put of the writer mirrored by a
 * take of the reader. The writer only appends to one buffer. The reader checks the bytes left
 * before it moves its position, and hands the first failure up as a PayloadError. Since the bytes
 * carry no type marks, takes must come in the order of the puts and in the matching encoding.
 * Counts, string lengths and variant indices all rest on the varint pair, and strings read back
 * must pass the UTF-8 scanner at the end.
 */
#include "checkpoint/payload.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorlane::checkpoint {

std::string_view payload_error_text(PayloadError error) {
    switch (error) {
    case PayloadError::EndOfPayload: return "Hit the end of buffer, expected more data";
    case PayloadError::UnterminatedVarint:
        return "Found a varint that didn't terminate. Is the usize too big for this platform?";
    case PayloadError::InvalidBool: return "Found a bool that wasn't 0 or 1";
    case PayloadError::InvalidUtf8: return "Tried to parse invalid utf-8";
    case PayloadError::InvalidOptionTag: return "Found an Option discriminant that wasn't 0 or 1";
    case PayloadError::RecordRejected: return "Deserialization Error";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new enumerator lacks its text.
    return "Deserialization Error";
}

namespace {

// Seven bits go out per byte, lowest first, with the top bit set on each byte but the last. 300
// becomes 0xAC 0x02: its low seven bits 0x2C with the flag, then 300 >> 7 = 2. Zero still takes
// one byte, as the final byte is written outside the loop. A 128-bit value needs at most 19 bytes,
// which sizes the scratch array.
template <class U>
void append_varint(Bytes& out, U v) {
    std::uint8_t scratch[19];
    std::size_t n = 0;
    while (v >= 0x80) {
        scratch[n++] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    scratch[n++] = static_cast<std::uint8_t>(v);
    out.insert(out.end(), scratch, scratch + n);
}

struct Limit {
    unsigned bytes;     // the most bytes the width may take
    std::uint8_t last;  // the largest value allowed in the last of them
};

// The last byte may hold only the bits that the full groups before it leave over: 16 - 2 * 7 = 2
// bits for U16, 32 - 4 * 7 = 4 for U32 and 64 - 9 * 7 = 1 for U64.
constexpr Limit limit_of(Width width) {
    switch (width) {
    case Width::U16: return {3, 0x03};
    case Width::U32: return {5, 0x0F};
    case Width::U64: return {10, 0x01};
    }
    return {10, 0x01};
}

}  // namespace

void PayloadWriter::put_varint(std::uint64_t v) { append_varint(out_, v); }
void PayloadWriter::put_u128(unsigned __int128 v) { append_varint(out_, v); }

// Interleaves the signs so that numbers near zero stay short: 0, -1, 1, -2 become 0, 1, 2, 3. The
// right shift of v gives all ones for a negative number and zero otherwise, so the xor flips the
// doubled bits only for negatives.
void PayloadWriter::put_zigzag(std::int64_t v) {
    const std::uint64_t u = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    put_varint(u);
}

// The bit pattern leaves low byte first whatever the machine's byte order, so 1.0 is six zero
// bytes, then 0xF0 0x3F.
void PayloadWriter::put_f64(double v) {
    std::uint8_t le[8];
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    out_.insert(out_.end(), le, le + 8);
}

void PayloadWriter::put_f64_seq(std::span<const double> values) {
    put_seq(values.size());
    // A little-endian double is already its own encoding: one copy for the whole run.
    if constexpr (std::endian::native == std::endian::little) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
        out_.insert(out_.end(), bytes, bytes + values.size_bytes());
    } else {
        for (double v : values) put_f64(v);
    }
}

void PayloadWriter::put_string(std::string_view s) {
    put_varint(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
}

// An element takes at least one byte in the usual case, so a count above the bytes left cannot be
// met and earns no memory up front. For 8-byte elements the ceiling is 131072; a longer list still
// loads, growing as its elements arrive.
std::size_t seq_reservation(std::uint64_t count, std::size_t remaining, std::size_t element_size) {
    if (count > remaining) return 0;
    const std::size_t ceiling = (std::size_t{1} << 20) / std::max<std::size_t>(element_size, 1);
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, ceiling));
}

Decoded<std::uint8_t> PayloadReader::take_u8() {
    if (remaining() < 1) return reject(PayloadError::EndOfPayload);
    return data_[at_++];
}

Decoded<bool> PayloadReader::take_bool() {
    auto b = take_u8();
    if (!b) return reject(b.error());
    if (*b > 1) return reject(PayloadError::InvalidBool);
    return *b == 1;
}

Decoded<std::uint64_t> PayloadReader::take_varint(Width width) {
    const Limit limit = limit_of(width);
    std::uint64_t value = 0;
    for (unsigned i = 0; i < limit.bytes; ++i) {
        if (remaining() < 1) return reject(PayloadError::EndOfPayload);
        const std::uint8_t b = data_[at_++];
        // A value too large for the width is refused here instead of losing its high bits. At U16
        // the third byte is shifted by 14, so 0x04 would mean 65536 and fails, while 0x03 still
        // fits.
        if (i + 1 == limit.bytes) {
            if (b >= 0x80 || b > limit.last) return reject(PayloadError::UnterminatedVarint);
            return value | (static_cast<std::uint64_t>(b) << (7 * i));
        }
        value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
        if (b < 0x80) return value;
    }
    return reject(PayloadError::UnterminatedVarint);  // not reached: the last byte decides
}

Decoded<unsigned __int128> PayloadReader::take_u128() {
    unsigned __int128 value = 0;
    for (unsigned i = 0; i < 19; ++i) {
        if (remaining() < 1) return reject(PayloadError::EndOfPayload);
        const std::uint8_t b = data_[at_++];
        if (i == 18) {
            // Eighteen bytes have supplied 126 bits, so only two are left; the same test also
            // refuses a set continuation bit.
            if (b > 0x03) return reject(PayloadError::UnterminatedVarint);
            return value | (static_cast<unsigned __int128>(b) << (7 * i));
        }
        value |= static_cast<unsigned __int128>(b & 0x7F) << (7 * i);
        if (b < 0x80) return value;
    }
    return reject(PayloadError::UnterminatedVarint);
}

Decoded<std::int64_t> PayloadReader::take_zigzag() {
    auto v = take_varint(Width::U64);
    if (!v) return reject(v.error());
    // The low bit is the sign: 0 - 1 wraps to all ones and flips the rest, so 3 gives 1 ^ ~0 = -2,
    // while an even word is simply halved.
    return static_cast<std::int64_t>((*v >> 1) ^ (0 - (*v & 1)));
}

Decoded<double> PayloadReader::take_f64() {
    if (remaining() < 8) return reject(PayloadError::EndOfPayload);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(data_[at_ + i]) << (8 * i);
    at_ += 8;
    return std::bit_cast<double>(bits);
}

Decoded<ByteSpan> PayloadReader::take_bytes(std::size_t n) {
    if (remaining() < n) return reject(PayloadError::EndOfPayload);
    ByteSpan out = data_.subspan(at_, n);
    at_ += n;
    return out;
}

Decoded<std::string> PayloadReader::take_string() {
    auto n = take_varint(Width::U64);
    if (!n) return reject(n.error());
    // Compared in 64 bits before the cast, since a narrower size_t could cut a huge length down to
    // one that take_bytes accepts.
    if (*n > remaining()) return reject(PayloadError::EndOfPayload);
    auto bytes = take_bytes(static_cast<std::size_t>(*n));
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!valid_utf8(text)) return reject(PayloadError::InvalidUtf8);
    return std::string(text);
}

Decoded<bool> PayloadReader::take_option() {
    auto tag = take_u8();
    if (!tag) return reject(tag.error());
    if (*tag > 1) return reject(PayloadError::InvalidOptionTag);
    return *tag == 1;
}

Decoded<std::uint32_t> PayloadReader::take_variant() {
    auto index = take_varint(Width::U32);
    if (!index) return reject(index.error());
    return static_cast<std::uint32_t>(*index);
}

Decoded<std::vector<double>> PayloadReader::take_f64_seq() {
    auto count = take_seq();
    if (!count) return reject(count.error());
    // A count past the bytes left fails where the element-wise read would: after the
    // whole values that are there, before any allocation of the count's size.
    if (*count > remaining() / 8) {
        at_ += remaining() / 8 * 8;
        return reject(PayloadError::EndOfPayload);
    }
    // The count is now at most remaining() / 8, so neither the cast nor the byte size below can
    // overflow.
    std::vector<double> out(static_cast<std::size_t>(*count));
    if constexpr (std::endian::native == std::endian::little) {
        if (!out.empty()) std::memcpy(out.data(), data_.data() + at_, out.size() * 8);
        at_ += out.size() * 8;
    } else {
        // Read without a test because the check above has already proved that eight bytes are
        // there for every element.
        for (double& v : out) v = *take_f64();
    }
    return out;
}

namespace {

// The length of the valid sequence at the front of `s`, or of its maximal invalid
// subpart (at least 1) with `valid` false.
std::size_t next_sequence(std::string_view s, bool& valid) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    valid = false;
    if (b0 < 0x80) {
        valid = true;
        return 1;
    }
    unsigned need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2. The narrowed
    // ranges below apply to the second byte alone: after 0xE0 or 0xF0 they bar overlong forms,
    // after 0xED surrogates, and after 0xF4 anything above U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else return 1;
    std::size_t i = 1;
    for (unsigned k = 0; k < need; ++k, ++i) {
        if (i >= s.size()) return i;
        const auto b = static_cast<unsigned char>(s[i]);
        const unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
        // The offending byte is not counted, so it is read again as a possible start. In 0xE2 0x82
        // 0x41 the invalid part is two bytes long and the 0x41 survives as a letter.
        if (b < l || b > h) return i;
    }
    valid = true;
    return i;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        bool valid = false;
        const std::size_t n = next_sequence(bytes, valid);
        if (!valid) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        bool valid = false;
        const std::size_t n = next_sequence(bytes, valid);
        if (valid) out.append(bytes.substr(0, n));
        else out.append("\xEF\xBF\xBD");
        bytes.remove_prefix(n);
    }
    return out;
}

}  // namespace quorlane::checkpoint
