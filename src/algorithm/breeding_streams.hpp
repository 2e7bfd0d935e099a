#pragma once
// The random streams of parallel breeding. Work item k of a generation draws only
// from its own stream, derived from the algorithm's main stream by fixed numbers, so
// the children do not depend on the number of workers or on scheduling, and the main
// stream is not advanced by them.

#include <cstdint>

#include "rng/stream_rng.hpp"

namespace quorlane::algorithm {

// The stream numbers that keep the algorithms' breeding streams apart.
enum class BreedingBase : std::uint64_t { Ga = 0, De = 1, Es = 2, OpenEs = 3 };

// The stream of one generation: child `generation` of child `base` of the main stream.
StreamRng generation_stream(const StreamRng& rng, BreedingBase base, std::uint64_t generation);

}  // namespace quorlane::algorithm
