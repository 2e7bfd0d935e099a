// The NSGA-III codec over every genome kind.

#include "checkpoint/nsga3_codec_definitions.hpp"

namespace quorlane::checkpoint {

template struct Codec<multi::nsga3::Nsga3<Real, op::RealCrossover, op::RealMutation>>;
template struct Codec<multi::nsga3::Nsga3<Integer, op::ListCrossover, op::UniformMutation>>;
template struct Codec<multi::nsga3::Nsga3<Binary, op::ListCrossover, op::BitFlip>>;
template struct Codec<multi::nsga3::Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>>;
template struct Codec<multi::nsga3::Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>>;

}  // namespace quorlane::checkpoint
