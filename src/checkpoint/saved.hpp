#pragma once
// A saved run (`Saved`: the run's settings text, then the algorithm's state), the
// codec trait each saved algorithm type specialises, and the reader and writer of
// checkpoint files over them.
//
// A codec is `Codec<A>` with
//   static constexpr std::string_view name;        // from checkpoint/names.hpp
//   static void encode(PayloadWriter&, const A&);  // appends exactly the state
//   static Decoded<A> decode(PayloadReader&);      // reads exactly the state
//   static bool validate(const A&);                // the decoded state's own checks
// A refusal of decode or validate reaches the user as RecordRejected, never with
// the check's own words.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <expected>
#include <new>
#include <string>
#include <string_view>

#include "checkpoint/file_ops.hpp"
#include "checkpoint/frame.hpp"
#include "checkpoint/payload.hpp"
#include "error.hpp"

namespace quorlane::checkpoint {

template <class A>
struct Codec;

template <class A>
concept Saveable = requires(PayloadWriter& w, PayloadReader& r, const A& a) {
    { Codec<A>::name } -> std::convertible_to<std::string_view>;
    Codec<A>::encode(w, a);
    { Codec<A>::decode(r) } -> std::same_as<Decoded<A>>;
    { Codec<A>::validate(a) } -> std::same_as<bool>;
};

// The owned form, as the reader returns it; the writer takes both parts borrowed.
template <class A>
struct Saved {
    std::string settings;
    A algorithm;
};

template <Saveable A>
void encode_saved(PayloadWriter& out, std::string_view settings, const A& algorithm) {
    out.put_string(settings);
    Codec<A>::encode(out, algorithm);
}

template <Saveable A>
Decoded<Saved<A>> decode_saved(PayloadReader& in) {
    auto settings = in.take_string();
    if (!settings) return reject(settings.error());
    Decoded<A> algorithm = Codec<A>::decode(in);
    if (!algorithm) return reject(algorithm.error());
    if (!Codec<A>::validate(*algorithm)) return reject(PayloadError::RecordRejected);
    return Saved<A>{std::move(*settings), std::move(*algorithm)};
}

// A refusal of the reader; `other_type` marks a checkpoint of another saved type.
struct LoadError {
    Error error;
    bool other_type = false;
};

template <class A>
using Loaded = std::expected<Saved<A>, LoadError>;

// Works on a copy of `file`, reserved in one request.
template <Saveable A>
Loaded<A> load(ByteSpan file) {
    auto refuse = [](Error e, bool other = false) { return std::unexpected<LoadError>(LoadError{std::move(e), other}); };
    Bytes copy;
    if (!file.empty()) {
        try {
            if (file.size() > (std::uint64_t{1} << 63) - 1) throw std::bad_alloc();
            copy.reserve(std::max<std::size_t>(file.size(), 8));
        } catch (const std::bad_alloc&) {
            return refuse(Error::checkpoint("can't read: out of memory"));
        }
        copy.assign(file.begin(), file.end());
    }
    bool other_type = false;
    Result<ByteSpan> payload = open_frame(copy, Codec<A>::name, other_type);
    if (!payload) return refuse(std::move(payload.error()), other_type);
    PayloadReader in(*payload);
    Decoded<Saved<A>> saved = decode_saved<A>(in);
    if (!saved) return refuse(undecodable(saved.error()));
    if (in.remaining() != 0) return refuse(bytes_left_over());
    return std::move(*saved);
}

// Puts a new checkpoint of `algorithm` at `path`, never leaving a partial file there.
template <Saveable A>
Status save(const std::string& path, std::string_view settings, const A& algorithm) {
    return files::replace_file(path, [&] {
        PayloadWriter payload;
        encode_saved(payload, settings, algorithm);
        return frame_image(Codec<A>::name, payload.bytes());
    });
}

}  // namespace quorlane::checkpoint
