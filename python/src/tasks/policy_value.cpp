// The network policy a task is given: a Policy object, or a compiled NEAT network taken as
// its policy. Here rather than beside Policy, since it reads the NEAT classes, and the
// NEAT classes make Policy objects.

#include "tasks/policies.hpp"

#include "neat/classes.hpp"

namespace quorlane::py::tasks {
namespace {

template <class Type, class E>
networks::PolicyValue neat_value(PyObject* o) {
    typename Type::Shared compiled(o);
    return networks::NeatPolicyValue<E>{compiled->evaluator, compiled->inputs, compiled->outputs, 1.0, 0.0};
}

}  // namespace

std::optional<networks::PolicyValue> policy_value(PyObject* o) {
    if (networks::PolicyType::is_instance(o)) return *networks::PolicyType::Shared(o);
    if (neat::FeedForwardType::is_instance(o)) return neat_value<neat::FeedForwardType, quorlane::neat::FeedForward>(o);
    if (neat::RecurrentType::is_instance(o)) return neat_value<neat::RecurrentType, quorlane::neat::Recurrent>(o);
    return std::nullopt;
}

}  // namespace quorlane::py::tasks
