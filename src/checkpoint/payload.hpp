#pragma once
// Folder checkpoint/ (layer 6, persistence): the checkpoint file (frame, payload
// words, type names, reader, crash-safe writer) and one codec per saved algorithm
// type. Uses the layers below (an algorithm reaches it as a template argument);
// never run/ or Python.
//
// The payload words: a compact encoding with no field names, tags or padding. A
// value is the concatenation of its parts in declaration order, so a reader must
// know the type it expects. Writing never fails; reading fails with one of the
// PayloadError kinds, whose texts users see inside the reader's message.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::checkpoint {

enum class PayloadError : std::uint8_t {
    EndOfPayload,
    UnterminatedVarint,
    InvalidBool,
    InvalidUtf8,
    InvalidOptionTag,
    RecordRejected,
};

std::string_view payload_error_text(PayloadError error);

template <class T>
using Decoded = std::expected<T, PayloadError>;
using DecodeStatus = std::expected<void, PayloadError>;

inline std::unexpected<PayloadError> reject(PayloadError error = PayloadError::RecordRejected) {
    return std::unexpected<PayloadError>(error);
}

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// The widths a varint is read at: the most bytes it may take follow from them.
enum class Width : std::uint8_t { U16, U32, U64 };

class PayloadWriter {
public:
    void put_u8(std::uint8_t v) { out_.push_back(v); }
    void put_bool(bool v) { out_.push_back(v ? 1 : 0); }
    void put_varint(std::uint64_t v);
    void put_u128(unsigned __int128 v);
    void put_zigzag(std::int64_t v);
    void put_f64(double v);
    // A count, then the values: the layout of a sequence of put_f64.
    void put_f64_seq(std::span<const double> values);
    void put_string(std::string_view s);
    void put_bytes(ByteSpan bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    // The tag only; the caller writes the value when present.
    void put_option(bool present) { put_u8(present ? 1 : 0); }
    void put_variant(std::uint32_t index) { put_varint(index); }
    void put_seq(std::uint64_t count) { put_varint(count); }

    // Room for `size` bytes in all, so that a writer that knows its size never regrows.
    void reserve(std::size_t size) { out_.reserve(size); }

    const Bytes& bytes() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// Most elements a sequence reserves before reading them: none when the count
// exceeds the bytes left, else at most 1 MiB worth, however large the count.
std::size_t seq_reservation(std::uint64_t count, std::size_t remaining, std::size_t element_size);

// Borrows the payload; owns only its position. On failure the position stays
// where the failing word stopped; the caller discards the reader.
class PayloadReader {
public:
    explicit PayloadReader(ByteSpan payload) : data_(payload) {}

    Decoded<std::uint8_t> take_u8();
    Decoded<bool> take_bool();
    Decoded<std::uint64_t> take_varint(Width width);
    Decoded<unsigned __int128> take_u128();
    Decoded<std::int64_t> take_zigzag();
    Decoded<double> take_f64();
    Decoded<std::string> take_string();
    Decoded<ByteSpan> take_bytes(std::size_t n);
    // Whether the value follows.
    Decoded<bool> take_option();
    Decoded<std::uint32_t> take_variant();
    Decoded<std::uint64_t> take_seq() { return take_varint(Width::U64); }

    // Reads a count, then that many elements with `read_one` (which returns
    // Decoded<T>) into `out`, reserving by seq_reservation first.
    template <class T, class ReadOne>
    DecodeStatus take_seq_into(std::vector<T>& out, ReadOne&& read_one) {
        auto count = take_seq();
        if (!count) return reject(count.error());
        out.reserve(seq_reservation(*count, remaining(), sizeof(T)));
        for (std::uint64_t i = 0; i < *count; ++i) {
            Decoded<T> element = read_one(*this);
            if (!element) return reject(element.error());
            out.push_back(std::move(*element));
        }
        return {};
    }
    Decoded<std::vector<double>> take_f64_seq();

    std::size_t remaining() const { return data_.size() - at_; }
    std::size_t position() const { return at_; }

    // The objective count of the multi-objective evaluations that follow, which are
    // stored without one: set when the objective senses are read.
    void set_objectives(std::size_t count) { objectives_ = count; }
    std::size_t objectives() const { return objectives_; }

private:
    ByteSpan data_;
    std::size_t at_ = 0;
    std::size_t objectives_ = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view bytes);
// The bytes as UTF-8 with each invalid sequence replaced by U+FFFD (the maximal
// subpart rule); valid text comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

}  // namespace quorlane::checkpoint
