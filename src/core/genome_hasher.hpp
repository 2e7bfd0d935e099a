#pragma once
// The fixed hash of genome keys of the evaluation cache: one 128-bit multiply
// per 64-bit part, finished by the SplitMix64 finaliser. Not seeded per
// process; its values never leave the process.

#include <bit>
#include <cstdint>

namespace quorlane::core {

class GenomeHasher {
public:
    void write(std::uint64_t part) { state_ = fold(state_ ^ part); }
    void write_f64(double part) { write(std::bit_cast<std::uint64_t>(part)); }

    std::uint64_t finish() const {
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

private:
    static std::uint64_t fold(std::uint64_t x) {
        const unsigned __int128 product = static_cast<unsigned __int128>(x) * 0x9e3779b97f4a7c15u;
        return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
    }

    std::uint64_t state_ = 0x243f6a8885a308d3u;
};

// How a genome kind becomes a cache key: `hash` writes its parts in order,
// `equal` compares them bit for bit (never as floating-point numbers).
// Each genome kind specialises it.
template <class Genome>
struct GenomeKey;

}  // namespace quorlane::core
