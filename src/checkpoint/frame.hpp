#pragma once
// The checkpoint frame: magic, version, type name, payload length, payload and an
// FNV-1a 64 checksum over everything between the magic and the checksum. One frame
// per file, nothing before or after it; every integer little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "checkpoint/payload.hpp"
#include "error.hpp"

namespace quorlane::checkpoint {

inline constexpr std::string_view magic = "quorlane";
// The library's version; a checkpoint resumes only with the version that saved it.
inline constexpr std::string_view library_version = "0.13.1";

// Continued from `h`, the hash of the bytes before these, for a reader that hashes
// a file in parts.
inline constexpr std::uint64_t fnv1a64_basis = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a64(ByteSpan bytes, std::uint64_t h = fnv1a64_basis);

// The whole file around `payload`, reserved at its final size of 27 + V + N + P bytes.
Bytes frame_image(std::string_view type_name, ByteSpan payload);

// The same image built in place, for a writer that encodes the payload straight
// behind the head: begin_frame puts the head (its payload length still open) and
// returns where the payload starts; end_frame sets the length and leaves room for the
// checksum; seal_frame fills that in, once the rest may already be on its way out.
std::size_t begin_frame(PayloadWriter& out, std::string_view type_name);
void end_frame(Bytes& image, std::size_t payload_start);
void seal_frame(std::span<std::uint8_t> image);
inline constexpr std::size_t checksum_size = 8;

// The frame's checks, in order, up to the payload: the payload on success, else the
// reader's error. `other_type` is set when the file holds another saved type (the
// one refusal whose message begins "holds a ").
Result<ByteSpan> open_frame(ByteSpan file, std::string_view type_name, bool& other_type);

// The longest head a frame can have: magic, version, type name and payload length.
inline constexpr std::size_t head_limit = 8 + 1 + 255 + 2 + 65535 + 8;

// Whether a file of `size` bytes that begins with `head` (its first bytes, up to
// head_limit) has a head of this version whose payload length fills the file. Only
// such a file can open; of any other the head and two facts about the rest (below)
// decide the refusal, so a reader need not hold more of it than the head.
bool head_fits(ByteSpan head, std::size_t size);

// What open_frame needs of a file beyond its head.
struct Unread {
    std::size_t size = 0;           // the file's size
    bool checksum_matches = false;  // of a file of at least 16 bytes
};

// open_frame's refusal of a file of which only `head` was kept (its first bytes up
// to head_limit, or only the first 8 where they are not the magic): the same error
// for the same file. Such a file never opens (head_fits is false for it).
Error refuse_frame(ByteSpan head, Unread rest, std::string_view type_name, bool& other_type);

Error truncated();
Error undecodable(PayloadError error);
Error bytes_left_over();

}  // namespace quorlane::checkpoint
