// The island model's codec over genetic algorithms of the list genomes and over DE.
#include "checkpoint/islands_codec_definitions.hpp"

namespace quorlane::checkpoint {

template struct Codec<algorithm::islands::DeIslands>;
template struct Codec<algorithm::islands::RealGaIslands>;
template struct Codec<algorithm::islands::IntegerGaIslands>;
template struct Codec<algorithm::islands::BinaryGaIslands>;
template struct Codec<algorithm::islands::PermutationGaIslands>;
template struct Codec<algorithm::islands::AdaptiveRealGaIslands>;

}  // namespace quorlane::checkpoint
