#pragma once
// The vocabulary of a saved state's field list. Each saved state names its fields
// once, in file order, in a member
//
//     template <class Archive> void fields(Archive& ar) { ar(genome, parents, ...); }
//
// which the checkpoint's writing archive and its reading archive both drive, so that
// a field is never written in one direction and forgotten in the other. A field's
// C++ type chooses its saved form; the tags below mark the fields whose saved form is
// another one than their type's usual form. An enumeration saved in a field list
// declares, beside itself, the last index a file may hold:
//
//     constexpr Kind saved_last(Kind) { return Kind::Last; }
//
// found by argument-dependent lookup. The archives themselves live in checkpoint/;
// nothing here knows how a value is encoded.

#include <cstdint>
#include <optional>
#include <utility>

namespace quorlane::core {

// A bool saved as a two-valued index (0 or 1) rather than as a bool byte.
template <class B>
struct Choice {
    B& value;
};

// An unsigned count read back at 32-bit width.
template <class U>
struct Narrow {
    U& value;
};

// An optional saved as a two-way index (0 absent, 1 then the value) rather than as
// an option tag.
template <class O>
struct Indexed {
    O& value;
};

// A permutation genome (a list of counts checked to be a permutation when read).
template <class G>
struct PermutationGenome {
    G& value;
};

// A value kept only while a flag is set: the flag as an option tag, then the value
// when set; read back without it, the value is T{}.
template <class B, class T>
struct KeptIf {
    B& kept;
    T& value;
};

// A list that holds exactly this one value: the count 1, then the value; a file with
// another count is refused.
template <class T>
struct Single {
    T& value;
};

// An optional two-valued choice: an option tag, then the choice (0 or 1) when present.
template <class O>
struct OptionalChoice {
    O& value;
};

// A list of genomes, each in its genome kind's own form (a permutation checked as
// one when read).
template <class L>
struct Genomes {
    L& value;
};

// A field saved only while `on` holds (a flag or index read earlier in the list, so
// named in a later call of the archive); read back without it, it keeps its value.
template <class F>
struct When {
    bool on;
    F field;
};

template <class F>
When<F> when(bool on, F&& field) {
    return {on, std::forward<F>(field)};
}

// A list of 0/1 bytes saved as bools.
template <class L>
struct Flags {
    L& value;
};

template <class L>
Flags<L> flags(L& value) {
    return {value};
}

// A number saved as a variant index, read back no higher than `last`.
template <class I>
struct Index {
    I& value;
    std::uint32_t last;
};

template <class I>
Index<I> index(I& value, std::uint32_t last) {
    return {value, last};
}

template <class T>
Single<T> single(T& value) {
    return {value};
}

template <class O>
OptionalChoice<O> optional_choice(O& value) {
    return {value};
}

template <class L>
Genomes<L> genomes(L& value) {
    return {value};
}

template <class B>
Choice<B> choice(B& value) {
    return {value};
}

// The objective's sense: 0 maximise, 1 minimise.
template <class B>
Choice<B> sense(B& minimize) {
    return {minimize};
}

template <class U>
Narrow<U> u32(U& value) {
    return {value};
}

template <class O>
Indexed<O> indexed(O& value) {
    return {value};
}

template <class G>
PermutationGenome<G> permutation(G& value) {
    return {value};
}

template <class B, class T>
KeptIf<B, T> kept_if(B& kept, T& value) {
    return {kept, value};
}

}  // namespace quorlane::core
