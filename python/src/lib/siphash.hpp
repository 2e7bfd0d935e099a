#pragma once
// The hash of the module's value classes (trees, primitive sets, networks): SipHash-1-3
// with both keys 0 over a byte sequence of the class's own, as CPython hashes bytes
// when its hash seed is 0, so Python code can check a hash against hash(bytes(...)).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorlane::py {

// SipHash-1-3 of the bytes with both 64-bit keys 0.
std::uint64_t siphash13(std::span<const unsigned char> bytes);

// The value of a __hash__ slot: the SipHash taken as signed, -1 (the interpreter's
// failure value) replaced by -2.
std::int64_t python_hash(std::span<const unsigned char> bytes);

// Builds the byte sequence of a hash, little-endian integers.
class HashBytes {
public:
    void byte(std::uint8_t b) { bytes_.push_back(b); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    std::span<const unsigned char> bytes() const { return bytes_; }
    std::int64_t hash() const { return python_hash(bytes_); }

private:
    void put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    std::vector<unsigned char> bytes_;
};

}  // namespace quorlane::py
