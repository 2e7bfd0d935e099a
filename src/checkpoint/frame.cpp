#include "checkpoint/frame.hpp"

#include <fmt/format.h>

#include <cstring>

#include "internal_failure.hpp"

namespace quorlane::checkpoint {

namespace {

constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;

std::uint64_t read_le(ByteSpan bytes, std::size_t at, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return v;
}

std::string_view text_at(ByteSpan bytes, std::size_t at, std::size_t n) {
    return {reinterpret_cast<const char*>(bytes.data()) + at, n};
}

}  // namespace

std::uint64_t fnv1a64(ByteSpan bytes, std::uint64_t h) {
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= fnv_prime;
    }
    return h;
}

Bytes frame_image(std::string_view type_name, ByteSpan payload) {
    // Sized once and filled in place: the image never grows.
    PayloadWriter out;
    out.reserve(27 + library_version.size() + type_name.size() + payload.size());
    const std::size_t payload_start = begin_frame(out, type_name);
    out.put_bytes(payload);
    Bytes image = out.take();
    end_frame(image, payload_start);
    seal_frame(image);
    return image;
}

std::size_t begin_frame(PayloadWriter& out, std::string_view type_name) {
    out.put_bytes(ByteSpan(reinterpret_cast<const std::uint8_t*>(magic.data()), magic.size()));
    out.put_u8(static_cast<std::uint8_t>(library_version.size()));
    out.put_bytes(ByteSpan(reinterpret_cast<const std::uint8_t*>(library_version.data()), library_version.size()));
    out.put_u8(static_cast<std::uint8_t>(type_name.size()));
    out.put_u8(static_cast<std::uint8_t>(type_name.size() >> 8));
    out.put_bytes(ByteSpan(reinterpret_cast<const std::uint8_t*>(type_name.data()), type_name.size()));
    for (int i = 0; i < 8; ++i) out.put_u8(0);
    return out.bytes().size();
}

void end_frame(Bytes& image, std::size_t payload_start) {
    const std::uint64_t length = image.size() - payload_start;
    for (std::size_t i = 0; i < 8; ++i) image[payload_start - 8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    image.resize(image.size() + checksum_size);
}

void seal_frame(std::span<std::uint8_t> image) {
    const std::size_t n = image.size();
    const std::uint64_t sum = fnv1a64(ByteSpan(image).subspan(8, n - 16));
    for (std::size_t i = 0; i < 8; ++i) image[n - 8 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
}

Error truncated() { return Error::checkpoint("truncated"); }

Error undecodable(PayloadError error) {
    return Error::checkpoint(fmt::format("doesn't hold an algorithm of this type: {}", payload_error_text(error)));
}

Error bytes_left_over() { return Error::checkpoint("doesn't hold an algorithm of this type: bytes left over"); }

namespace {

// The checks in their order, over a file of `n` bytes of which `head` holds the
// first (at least up to the payload length field where the file has one): every
// field the checks read lies there. `checksum_matches` is asked only of a file of at
// least 16 bytes that begins with the magic. On success, where the payload starts.
// Every comparison is of a field against what is left before the checksum; no two
// fields are ever added, so no length in the file can wrap a sum.
template <class ChecksumMatches>
Result<std::size_t> check_frame(ByteSpan head, std::size_t n, ChecksumMatches checksum_matches,
                                std::string_view type_name, bool& other_type) {
    other_type = false;
    if (n < 8 || std::memcmp(head.data(), magic.data(), 8) != 0)
        return fail(Error::checkpoint("not a quorlane checkpoint"));
    if (n < 16) return fail(truncated());
    if (!checksum_matches()) return fail(Error::checkpoint("corrupted or truncated: the checksum doesn't match"));
    if (n == 16) return fail(truncated());
    const std::size_t v = head[8];
    if (v > n - 17) return fail(truncated());
    const std::string_view version = text_at(head, 9, v);
    if (version != library_version)
        return fail(Error::checkpoint(
            fmt::format("saved by quorlane {}, but this is quorlane {}: a checkpoint resumes with the version that saved it",
                        lossy_utf8(version), library_version)));
    const std::size_t r = n - 17 - v;  // bytes between the version and the checksum
    if (r < 2) return fail(truncated());
    const std::size_t name_size = read_le(head, 9 + v, 2);
    if (name_size > r - 2) return fail(truncated());
    const std::string_view name = text_at(head, 11 + v, name_size);
    if (name != type_name) {
        other_type = true;
        return fail(Error::checkpoint(fmt::format("holds a {}, not a {}", lossy_utf8(name), type_name)));
    }
    const std::size_t s = r - 2 - name_size;  // bytes between the name and the checksum
    if (s < 8) return fail(truncated());
    if (read_le(head, 11 + v + name_size, 8) != s - 8) return fail(truncated());
    return 19 + v + name_size;
}

}  // namespace

Result<ByteSpan> open_frame(ByteSpan file, std::string_view type_name, bool& other_type) {
    const std::size_t n = file.size();
    auto checksum_matches = [&] { return fnv1a64(file.subspan(8, n - 16)) == read_le(file, n - 8, 8); };
    Result<std::size_t> start = check_frame(file, n, checksum_matches, type_name, other_type);
    if (!start) return fail(std::move(start.error()));
    return file.subspan(*start, n - 8 - *start);
}

bool head_fits(ByteSpan head, std::size_t size) {
    const std::size_t v = library_version.size();
    if (size < 27 + v || head.size() < 11 + v || std::memcmp(head.data(), magic.data(), 8) != 0 || head[8] != v ||
        text_at(head, 9, v) != library_version)
        return false;
    const std::size_t name_size = read_le(head, 9 + v, 2);
    if (head.size() < 19 + v + name_size || size - 27 - v < name_size) return false;
    return read_le(head, 11 + v + name_size, 8) == size - 27 - v - name_size;
}

Error refuse_frame(ByteSpan head, Unread rest, std::string_view type_name, bool& other_type) {
    Result<std::size_t> start =
        check_frame(head, rest.size, [&] { return rest.checksum_matches; }, type_name, other_type);
    QUORLANE_ENSURE(!start, "a file kept as its head alone never opens");
    return std::move(start.error());
}

}  // namespace quorlane::checkpoint
