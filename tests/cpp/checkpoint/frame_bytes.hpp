#pragma once
// Checkpoint frames written byte by byte from the layout, for tests that must not build
// them with the writer under test: the file's FNV-1a 64 checksum and little-endian
// integers, each computed here on its own.

#include <cstdint>
#include <string>

namespace quorlane::checkpoint::frame_bytes {

inline std::uint64_t fnv(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ULL;
    return h;
}

inline std::string le(std::uint64_t v, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

}  // namespace quorlane::checkpoint::frame_bytes
