// The genetic algorithm's codec over the list genomes.
#include "checkpoint/ga_codec_definitions.hpp"

namespace quorlane::checkpoint {

template struct Codec<algorithm::ga::RealGa>;
template struct Codec<algorithm::ga::IntegerGa>;
template struct Codec<algorithm::ga::BinaryGa>;
template struct Codec<algorithm::ga::PermutationGa>;
template struct Codec<algorithm::ga::AdaptiveRealGa>;

}  // namespace quorlane::checkpoint
