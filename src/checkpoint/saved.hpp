#pragma once
// A saved run (`Saved`: the run's settings text, then the algorithm's state), the
// codec trait each saved algorithm type specialises, and the reader and writer of
// checkpoint files over them.
//
// A codec is `Codec<A>` with
//   static std::string name();                     // saved_type_name of its type
//   static void encode(PayloadWriter&, const A&);  // appends exactly the state
//   static Decoded<A> decode(PayloadReader&);      // reads exactly the state
//   static bool validate(const A&);                // the decoded state's own checks
// A refusal of decode or validate reaches the user as RecordRejected, never with
// the check's own words. A multi-objective codec's name is `name(std::size_t k)`
// (or `name(std::size_t k = K)` where the type fixes K): its objective count is part
// of the name, and a decode reads the count the reader was given for it.

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <new>
#include <stdexcept>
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
concept NamedSaveable = requires {
    { Codec<A>::name() } -> std::convertible_to<std::string_view>;
} || requires(std::size_t objectives) {
    { Codec<A>::name(objectives) } -> std::convertible_to<std::string_view>;
};

template <class A>
concept Saveable = NamedSaveable<A> && requires(PayloadWriter& w, PayloadReader& r, const A& a) {
    Codec<A>::encode(w, a);
    { Codec<A>::decode(r) } -> std::same_as<Decoded<A>>;
    { Codec<A>::validate(a) } -> std::same_as<bool>;
};

// The saved-type name of A for a run of `objectives` objectives; a type whose name
// does not take the count ignores it.
template <NamedSaveable A>
std::string saved_name(std::size_t objectives) {
    if constexpr (requires { Codec<A>::name(); }) return std::string(Codec<A>::name());
    else return std::string(Codec<A>::name(objectives));
}

// The objective count an algorithm holds at run time, 0 where it has none.
template <class A>
std::size_t saved_objectives(const A& algorithm) {
    if constexpr (requires { algorithm.objective_count(); }) return algorithm.objective_count();
    else return 0;
}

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

// Reads `file` in place: the checksum and the decoder run over the caller's bytes.
// `objectives`: the run's objective count, for the types whose name carries it.
template <Saveable A>
Loaded<A> load(ByteSpan file, std::size_t objectives = 0) {
    auto refuse = [](Error e, bool other = false) { return std::unexpected<LoadError>(LoadError{std::move(e), other}); };
    bool other_type = false;
    Result<ByteSpan> payload = open_frame(file, saved_name<A>(objectives), other_type);
    if (!payload) return refuse(std::move(payload.error()), other_type);
    PayloadReader in(*payload);
    in.set_objectives(objectives);
    Decoded<Saved<A>> saved = decode_saved<A>(in);
    if (!saved) return refuse(undecodable(saved.error()));
    if (in.remaining() != 0) return refuse(bytes_left_over());
    return std::move(*saved);
}

// The refusal of a file read as its head alone (files::read_checkpoint): the one
// load gives the whole file.
template <Saveable A>
Loaded<A> load(ByteSpan head, Unread rest, std::size_t objectives = 0) {
    bool other_type = false;
    Error error = refuse_frame(head, rest, saved_name<A>(objectives), other_type);
    return std::unexpected<LoadError>(LoadError{std::move(error), other_type});
}

// Puts a new checkpoint of `algorithm` at `path`, never leaving a partial file there.
// The payload is encoded straight behind the frame's head, into a buffer reserved at
// the size of this type's last image, and the checksum is computed while the disk
// takes the rest.
template <Saveable A>
Status save(const std::string& path, std::string_view settings, const A& algorithm) {
    static std::atomic<std::size_t> last_size{0};
    return files::replace_file(
        path,
        [&] {
            PayloadWriter out;
            // Only a hint (a state may have shrunk or grown since): a refusal of it
            // leaves the buffer to grow as it goes.
            try {
                out.reserve(last_size.load(std::memory_order_relaxed));
            } catch (const std::bad_alloc&) {
            } catch (const std::length_error&) {
            }
            const std::size_t payload_start = begin_frame(out, saved_name<A>(saved_objectives(algorithm)));
            encode_saved(out, settings, algorithm);
            Bytes image = out.take();
            end_frame(image, payload_start);
            last_size.store(image.size(), std::memory_order_relaxed);
            return image;
        },
        checksum_size, seal_frame);
}

}  // namespace quorlane::checkpoint
