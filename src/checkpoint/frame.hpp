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

std::uint64_t fnv1a64(ByteSpan bytes);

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

Error truncated();
Error undecodable(PayloadError error);
Error bytes_left_over();

}  // namespace quorlane::checkpoint
