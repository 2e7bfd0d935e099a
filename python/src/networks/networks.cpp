// The Network and Policy classes, and the policy values that the control tasks run.

#include <Python.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "config/network.hpp"
#include "float_text.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "networks/policy.hpp"

namespace quorlane::py::networks {

namespace {

// Gives Python its fixed-shape networks and turns policy values into controllers that can be
// stepped. A Network is parsed and built once from JSON and carries no weights; forward and policy
// each take a weight vector and check its length against the network. forward runs a whole batch
// at once, while policy packs a copy of the network and its weights into a PolicyValue.
// ReadyPolicy::start later builds the runner that matches the value's alternative. The code picks
// alternatives by index, so the variant's order (feed-forward, recurrent, fixed) must stay as it
// is.
struct NetworkClass {
    using Value = nn::FixedNetwork;
    static constexpr const char* name = "Network";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc = "Network(description)\n--\n\nA network of fixed shape, from its description; its weights are one "
                                       "real vector\n(docs/networks.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using NetworkType = ClassType<NetworkClass>;

// Goes through the view's own indexing instead of one block copy, because a view's elements need
// not lie next to each other in memory. An empty view gives an empty vector.
std::vector<double> copy_vector(const ArrayView<double>& view) {
    std::vector<double> out(view.rows);
    for (std::size_t i = 0; i < view.rows; ++i) out[i] = view[i];
    return out;
}

// ---- Network -----------------------------------------------------------------------------

const Signature network_signature("Network.__new__()", {required("description")});

// Parsing and building fail separately, and both end as a ValueError: a bad description names the
// path of the offending entry, a shape that can't be built gives the builder's text. The object is
// wrapped only after both succeed, so a Network always holds a built network.
PyObject* network_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = network_signature.match(args, kwargs);
        const std::string text = a.str(0);
        auto config = config::NetworkConfig::from_json(text);
        if (!config)
            raise_value_error(
                fmt::format("invalid network `{}`: {}", config.error().path.text(), config.error().text()));
        auto network = config->build();
        if (!network) raise_value_error(network.error());
        return NetworkType::wrap(std::move(*network), reinterpret_cast<PyObject*>(cls));
    });
}

PyObject* network_inputs(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NetworkType::Shared(self)->inputs()); });
}
PyObject* network_outputs(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NetworkType::Shared(self)->outputs()); });
}
PyObject* network_parameters(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NetworkType::Shared(self)->weight_count()); });
}

const Signature forward_signature("Network.forward()", {required("weights"), required("inputs")});

// Works in three stages: with the lock held it converts, checks and copies the arguments and makes
// the result array; without the lock it computes; with the lock again it raises or returns.
PyObject* network_forward(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded(self, [&]() -> Ref {
        const Arguments a = forward_signature.match(args, nargs, kwnames);
        NetworkType::Shared network(self);
        const ArrayView<double> weights_view = a.convert(0, [](PyObject* o) { return f64_array(o, 1); });
        const ArrayView<double> rows_view = a.convert(1, [](PyObject* o) { return f64_array(o, 2); });
        const std::uint64_t inputs = network->inputs(), outputs = network->outputs();
        // The gathering loop below reads exactly `inputs` values from each row, so the width has
        // to match first. For a network of 3 inputs, an array of 5 rows by 4 columns is refused
        // here.
        if (rows_view.cols != inputs)
            raise_value_error(
                fmt::format("the network has {} inputs, but the rows have {} values", inputs, rows_view.cols));
        // Copied before the lock goes: other threads may change the arrays meanwhile.
        const std::vector<double> weights = copy_vector(weights_view);
        const std::size_t rows = rows_view.rows;
        // Gathered row by row into one flat block, so that each row is a contiguous span: with 3
        // inputs, row 2 takes values[6] to values[8].
        std::vector<double> values(rows * inputs);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < inputs; ++c) values[r * inputs + c] = rows_view.at(r, c);
        // Checked while the lock is still held, so a wrong weight count is reported before the
        // result array is made.
        if (std::string fault = network->check_weights(weights.size()); !fault.empty()) raise_value_error(fault);
        double* data = nullptr;
        // Making a Python object needs the lock, so the array is created here and only its raw
        // buffer is used in the block below.
        Ref result = new_f64_array_2d(rows, outputs, &data);
        // Carries an error text out of the unlocked block, where no Python exception may be set.
        std::string fault;
        {
            // The new array is ours alone until it is returned: its buffer is written
            // without the lock.
            WithoutLock released;
            auto evaluator = nn::FixedEvaluator::create(*network, weights);
            if (!evaluator) {
                fault = evaluator.error();
            } else {
                // One evaluator for all rows: an Elman network carries its context from
                // each row into the next.
                nn::Policy& policy = evaluator->policy();
                // Rows must run in order because of the carried context. With no rows the loop
                // does nothing and the result is an array of 0 rows.
                for (std::size_t r = 0; r < rows; ++r)
                    policy.act(std::span<const double>(values.data() + r * inputs, inputs),
                               std::span<double>(data + r * outputs, outputs));
            }
        }
        // The lock is back once the block above has closed, so raising is allowed again; the
        // unfilled result is dropped with its Ref.
        if (!fault.empty()) raise_value_error(fault);
        return result;
    });
}

const Signature network_policy_signature("Network.policy()", {required("weights")});

PyObject* network_policy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded(self, [&]() -> Ref {
        const Arguments a = network_policy_signature.match(args, nargs, kwnames);
        NetworkType::Shared network(self);
        std::vector<double> weights = copy_vector(a.convert(0, [](PyObject* o) { return f64_array(o, 1); }));
        // This is the check that the note on FixedPolicyValue::weights relies on. It has to come
        // before the vector is moved into the value.
        if (std::string fault = network->check_weights(weights.size()); !fault.empty()) raise_value_error(fault);
        // The network is copied into the value, so the Policy doesn't depend on this Network
        // object staying alive.
        return policy_to_py(FixedPolicyValue{*network, std::move(weights)});
    });
}

PyObject* make_network(PyObject* module) { return NetworkType::create(module); }

// ---- Policy ------------------------------------------------------------------------------

PyObject* policy_inputs_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(policy_inputs(*PolicyType::Shared(self))); });
}
PyObject* policy_outputs_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(policy_outputs(*PolicyType::Shared(self))); });
}

// One text for both NEAT evaluators, which differ only in `kind`. Scale and offset are the same
// numbers that ReadyPolicy::start passes to the core policy.
template <class E>
std::string neat_repr(const char* kind, const NeatPolicyValue<E>& p) {
    return fmt::format("<policy of a {} NEAT network, actions {} × output + {}>", kind, float_display(p.scale),
                       float_display(p.offset));
}

PyObject* policy_repr(PyObject* self) {
    return guarded(self, [&] {
        PolicyType::Shared value(self);
        std::string text;
        if (const auto* ff = std::get_if<0>(&*value)) text = neat_repr("feed-forward", *ff);
        else if (const auto* rec = std::get_if<1>(&*value)) text = neat_repr("recurrent", *rec);
        else {
            // Reached by elimination, so the value must be the third alternative. A fourth one
            // added to PolicyValue would need a branch of its own, or std::get would throw here.
            const auto& fixed = std::get<2>(*value);
            text = fmt::format("<policy of an {} of {} weights>", fixed.network.is_mlp() ? "Mlp" : "Elman",
                               fixed.network.weight_count());
        }
        return from_string(text);
    });
}

PyObject* make_policy(PyObject* module) { return PolicyType::create(module); }


}  // namespace

void NetworkClass::members(ClassMembers& m) {
    // The function takes four parameters where PyCFunction has two, hence the cast through a plain
    // function pointer. The flags tell CPython the real calling convention, so they must change
    // together with the function's signature.
    m.methods.push_back(
        {"forward", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&network_forward)),
         METH_FASTCALL | METH_KEYWORDS,
         "forward($self, weights, inputs)\n--\n\nThe outputs for `inputs`, a row each, with `weights`, computed "
         "without the GIL."});
    m.methods.push_back({"policy", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&network_policy)),
                         METH_FASTCALL | METH_KEYWORDS,
                         "policy($self, weights)\n--\n\nThe network with `weights`, as a policy for the control tasks."});
    // The null after each getter is the setter: Python can read these attributes but not assign
    // them.
    m.properties.push_back({"parameters", &network_parameters, nullptr, "The number of weights.", nullptr});
    m.properties.push_back({"inputs", &network_inputs, nullptr, nullptr, nullptr});
    m.properties.push_back({"outputs", &network_outputs, nullptr, nullptr, nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&network_new)});
    m.has_constructor = true;
}

// Unlike Network, no tp_new slot is registered: Policy objects come from policy_to_py, which
// receives a finished value.
void PolicyClass::members(ClassMembers& m) {
    m.properties.push_back(
        {"inputs", &policy_inputs_getter, nullptr, "The number of inputs: what the policy observes.", nullptr});
    m.properties.push_back({"outputs", &policy_outputs_getter, nullptr, "The number of outputs: its actions.", nullptr});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&policy_repr)});
}

std::uint64_t policy_inputs(const PolicyValue& value) {
    return std::visit(
        [](const auto& p) -> std::uint64_t {
            // A fixed policy stores no counts and asks its network, while the NEAT values carry
            // theirs as fields. The decay strips the const reference from the type of `p`; without
            // it the comparison would never be true.
            if constexpr (std::is_same_v<std::decay_t<decltype(p)>, FixedPolicyValue>) return p.network.inputs();
            else return p.inputs;
        },
        value);
}

// The same split as in policy_inputs: the network's own count for a fixed policy, the stored field
// for a NEAT one.
std::uint64_t policy_outputs(const PolicyValue& value) {
    return std::visit(
        [](const auto& p) -> std::uint64_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(p)>, FixedPolicyValue>) return p.network.outputs();
            else return p.outputs;
        },
        value);
}

Ref policy_to_py(PolicyValue value) { return PolicyType::wrap(std::move(value)); }


std::expected<void, std::string> ReadyPolicy::start() {
    if (auto* ff = std::get_if<0>(&value_)) {
        // emplace returns a reference to the runner inside this object, so policy_ points into
        // runner_ and stays good as long as the object does.
        policy_ = &runner_.emplace<nn::FeedForwardPolicy>(ff->network, ff->scale, ff->offset);
    } else if (auto* rec = std::get_if<1>(&value_)) {
        policy_ = &runner_.emplace<nn::RecurrentPolicy>(rec->network, rec->scale, rec->offset);
    } else {
        const auto& fixed = std::get<2>(value_);
        auto evaluator = nn::FixedEvaluator::create(fixed.network, fixed.weights);
        // On this path runner_ stays empty and policy_ null, so act, reset and policy must not be
        // called after a failed start.
        if (!evaluator) return std::unexpected(std::move(evaluator.error()));
        // The evaluator is moved into runner_ first and its policy taken from there. A pointer
        // taken from the local evaluator would dangle when start returns.
        policy_ = &runner_.emplace<nn::FixedEvaluator>(std::move(*evaluator)).policy();
    }
    return {};
}

}  // namespace quorlane::py::networks

QUORLANE_CLASS(Network, &quorlane::py::networks::make_network);
QUORLANE_CLASS(Policy, &quorlane::py::networks::make_policy);
