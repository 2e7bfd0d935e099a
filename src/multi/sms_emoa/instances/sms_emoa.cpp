// SMS-EMOA over every list genome kind and real genomes, compiled
// once here.

#include "multi/sms_emoa/sms_emoa_definitions.hpp"

namespace quorlane::multi::sms_emoa {

template class SmsEmoa<Real, op::RealCrossover, op::RealMutation>;
template class SmsEmoa<Integer, op::ListCrossover, op::UniformMutation>;
template class SmsEmoa<Binary, op::ListCrossover, op::BitFlip>;
template class SmsEmoa<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class SmsEmoa<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::sms_emoa
