/*
 * Derives a generation's stream in two steps, first by algorithm and then by generation number.
 */
#include "algorithm/breeding_streams.hpp"

namespace quorlane::algorithm {

StreamRng generation_stream(const StreamRng& rng, BreedingBase base, std::uint64_t generation) {
    return rng.child_stream(static_cast<std::uint64_t>(base)).child_stream(generation);
}

}  // namespace quorlane::algorithm
