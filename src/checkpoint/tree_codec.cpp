// The codecs of tree runs' states.

#include "checkpoint/tree_codec.hpp"

#include "checkpoint/ga_codec_definitions.hpp"
#include "checkpoint/islands_codec_definitions.hpp"
#include "checkpoint/nsga2_codec_definitions.hpp"

namespace quorlane::checkpoint {

template struct Codec<algorithm::ga::TreeGa>;
template struct Codec<algorithm::islands::TreeGaIslands>;
template struct Codec<multi::TreeNsga2>;

}  // namespace quorlane::checkpoint
