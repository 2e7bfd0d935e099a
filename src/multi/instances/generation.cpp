// The generational steps over every list genome kind and real genomes (the ask, the
// tell and the front also for MOEA/D's differential evolution), with the front rebuilds
// of those genomes for every position source.

#include "multi/generation_definitions.hpp"

namespace quorlane::multi {

QUORLANE_MULTI_STORE_FRONT(, Real::Genome)
QUORLANE_MULTI_STORE_FRONT(, Integer::Genome)
QUORLANE_MULTI_STORE_FRONT(, Binary::Genome)
QUORLANE_MULTI_STORE_FRONT(, Permutation::Genome)
QUORLANE_MULTI_STORE_FRONT(, AdaptiveReal::Genome)
template struct AskTellSteps<Real, op::RealCrossover, op::RealMutation>;
template struct AskTellSteps<Real, moead::DifferentialEvolutionCrossover, op::RealMutation>;
template struct AskTellSteps<Integer, op::ListCrossover, op::UniformMutation>;
template struct AskTellSteps<Binary, op::ListCrossover, op::BitFlip>;
template struct AskTellSteps<Permutation, op::OrderCrossovers, op::OrderMutation>;
template struct AskTellSteps<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;
template struct GenerationSteps<Real, op::RealCrossover, op::RealMutation>;
template struct GenerationSteps<Integer, op::ListCrossover, op::UniformMutation>;
template struct GenerationSteps<Binary, op::ListCrossover, op::BitFlip>;
template struct GenerationSteps<Permutation, op::OrderCrossovers, op::OrderMutation>;
template struct GenerationSteps<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi
