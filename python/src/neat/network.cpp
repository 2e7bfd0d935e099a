// The NeatNetwork class and its gene classes: shape, genes, compilation, equality, hash
// and pickling through the network JSON; the module function `neat_network`.

#include <Python.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/args.hpp"
#include "lib/entry.hpp"
#include "lib/errors.hpp"
#include "lib/registry.hpp"
#include "lib/siphash.hpp"
#include "neat/network/json.hpp"
#include "neat/classes.hpp"

namespace quorlane::py::neat {

namespace qn = quorlane::neat;

namespace {

// These words reach Python through the kind property and the repr, so changing one changes the
// interface. There is no default case, which lets a compiler warn when an enumerator is added; the
// "?" is for a value outside the enumeration.
const char* kind_text(qn::NodeKind kind) {
    switch (kind) {
    case qn::NodeKind::Input: return "input";
    case qn::NodeKind::Bias: return "bias";
    case qn::NodeKind::Output: return "output";
    case qn::NodeKind::Hidden: return "hidden";
    }
    return "?";
}

// Built like kind_text: the words are visible from Python, and a new activation needs its own case
// or it shows as "?".
const char* activation_text(qn::Activation activation) {
    switch (activation) {
    case qn::Activation::Identity: return "identity";
    case qn::Activation::Tanh: return "tanh";
    case qn::Activation::Sigmoid: return "sigmoid";
    case qn::Activation::Relu: return "relu";
    case qn::Activation::SteepSigmoid: return "steep_sigmoid";
    }
    return "?";
}

// The Python class of one node gene. gene_tuple wraps the genes of a network one by one, and the
// properties have no setters, so a network can't be edited through them.
struct NodeGeneClass {
    using Value = qn::NodeGene;
    static constexpr const char* name = "NodeGene";
    static constexpr const char* module = "quorlane.neat";
    static constexpr const char* doc =
        "A node gene: its id, its kind (\"input\", \"bias\", \"output\" or \"hidden\") and its activation "
        "(docs/neat.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using NodeGeneType = ClassType<NodeGeneClass>;

// The Python class of one connection gene, read-only like NodeGene. The property is from_ with an
// underscore because from is a keyword in Python.
struct ConnectionGeneClass {
    using Value = qn::ConnectionGene;
    static constexpr const char* name = "ConnectionGene";
    static constexpr const char* module = "quorlane.neat";
    static constexpr const char* doc =
        "A connection gene: its innovation number, the ids of the nodes it leaves (`from_`) and enters (`to`), its "
        "weight, and whether it's enabled (docs/neat.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using ConnectionGeneType = ClassType<ConnectionGeneClass>;

// The temporary Shared lives until the end of the return expression, so the field is read and
// converted while the object is held. The other one-line getters rely on the same rule.
PyObject* node_id(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NodeGeneType::Shared(self)->id); });
}
PyObject* node_kind(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(kind_text(NodeGeneType::Shared(self)->kind)); });
}
PyObject* node_activation(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(activation_text(NodeGeneType::Shared(self)->activation)); });
}
// Prints, for example, NodeGene(id=3, kind='hidden', activation='tanh').
PyObject* node_repr(PyObject* self) {
    return guarded(self, [&] {
        NodeGeneType::Shared n(self);
        return from_string(fmt::format("NodeGene(id={}, kind='{}', activation='{}')", n->id, kind_text(n->kind),
                                       activation_text(n->activation)));
    });
}

PyObject* gene_innovation(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(ConnectionGeneType::Shared(self)->innovation); });
}
PyObject* gene_from(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(ConnectionGeneType::Shared(self)->from); });
}
PyObject* gene_to(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(ConnectionGeneType::Shared(self)->to); });
}
PyObject* gene_weight(PyObject* self, void*) {
    return guarded(self, [&] { return from_f64(ConnectionGeneType::Shared(self)->weight); });
}
PyObject* gene_enabled(PyObject* self, void*) {
    return guarded(self, [&] { return from_bool(ConnectionGeneType::Shared(self)->enabled); });
}
PyObject* gene_repr(PyObject* self) {
    return guarded(self, [&] {
        ConnectionGeneType::Shared g(self);
        // The flag is spelled out because fmt would print true or false in lower case, which isn't
        // Python's spelling.
        return from_string(fmt::format("ConnectionGene(innovation={}, from_={}, to={}, weight={}, enabled={})",
                                       g->innovation, g->from, g->to, g->weight, g->enabled ? "True" : "False"));
    });
}

}  // namespace

// The three nulls of each property are the setter, the doc string and the closure: the values are
// read-only and the getters take no extra data.
void NodeGeneClass::members(ClassMembers& m) {
    m.properties.push_back({"id", &node_id, nullptr, nullptr, nullptr});
    m.properties.push_back({"kind", &node_kind, nullptr, nullptr, nullptr});
    m.properties.push_back({"activation", &node_activation, nullptr, nullptr, nullptr});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&node_repr)});
}

void ConnectionGeneClass::members(ClassMembers& m) {
    m.properties.push_back({"innovation", &gene_innovation, nullptr, nullptr, nullptr});
    m.properties.push_back({"from_", &gene_from, nullptr, nullptr, nullptr});
    m.properties.push_back({"to", &gene_to, nullptr, nullptr, nullptr});
    m.properties.push_back({"weight", &gene_weight, nullptr, nullptr, nullptr});
    m.properties.push_back({"enabled", &gene_enabled, nullptr, nullptr, nullptr});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&gene_repr)});
}

Ref network_to_py(const qn::NeatNetwork& network) { return NetworkType::wrap(network); }

namespace {

// Counts by scanning the genes on each call. Disabled genes stay in the vector, so the result can
// be lower than the network's length.
std::size_t enabled_count(const qn::NeatNetwork& n) {
    std::size_t count = 0;
    for (const auto& c : n.connections) count += c.enabled ? 1 : 0;
    return count;
}

// Node genes beyond the inputs, the bias and the outputs; a network read from JSON may
// hold fewer, which counts as none rather than wrapping around.
std::size_t hidden_count(const qn::NeatNetwork& n) {
    // Added in 64 bits so that large counts don't wrap; the 1 is the bias node. With 2 inputs and
    // 1 output this is 4, so 6 node genes mean 2 hidden ones, while 3 node genes give 0.
    const std::uint64_t fixed = std::uint64_t{n.inputs} + n.outputs + 1;
    return n.nodes.size() > fixed ? n.nodes.size() - fixed : 0;
}

PyObject* inputs_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NetworkType::Shared(self)->inputs); });
}
PyObject* outputs_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NetworkType::Shared(self)->outputs); });
}
// The count follows from the number of node genes, not from their kinds.
PyObject* hidden_method(PyObject* self, PyObject*) {
    return guarded(self, [&] { return from_u64(hidden_count(*NetworkType::Shared(self))); });
}
PyObject* enabled_method(PyObject* self, PyObject*) {
    return guarded(self, [&] { return from_u64(enabled_count(*NetworkType::Shared(self))); });
}

// Builds a new tuple with one wrapped gene per element, in the order of the vector. An empty
// vector gives an empty tuple.
template <class Type, class Gene>
Ref gene_tuple(const std::vector<Gene>& genes) {
    Ref tuple = Ref::steal(check(PyTuple_New(static_cast<Py_ssize_t>(genes.size()))));
    for (std::size_t i = 0; i < genes.size(); ++i) {
        Ref item = Type::wrap(genes[i]);
        // PyTuple_SetItem takes over the reference even when it fails, hence release: keeping the
        // reference in item as well would drop it twice. If a later gene fails, the tuple's Ref
        // frees the part already filled.
        if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), item.release()) != 0) throw PythonError{};
    }
    return tuple;
}

// The network stays held by n while the tuple is built, as gene_tuple reads the vector by
// reference.
PyObject* nodes_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        NetworkType::Shared n(self);
        return gene_tuple<NodeGeneType>(n->nodes);
    });
}
PyObject* connections_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        NetworkType::Shared n(self);
        return gene_tuple<ConnectionGeneType>(n->connections);
    });
}

// Compiles the network for one kind of evaluator and wraps the result with the counts that its
// Python class reports. A network that can't be compiled becomes a ValueError with the compiler's
// own text, such as a cycle for feed-forward evaluation.
template <class Type, class Evaluator>
Ref compiled(const qn::NeatNetwork& network) {
    auto evaluator = Evaluator::compile(network);
    if (!evaluator) raise_value_error(evaluator.error().text());
    // The values follow the field order of Compiled: evaluator, inputs, outputs.
    return Type::wrap({std::move(*evaluator), network.inputs, network.outputs});
}

// The dereferenced Shared is a temporary of the whole expression, so the network stays held until
// it's compiled and wrapped.
PyObject* feed_forward_method(PyObject* self, PyObject*) {
    return guarded(self, [&] { return compiled<FeedForwardType, qn::FeedForward>(*NetworkType::Shared(self)); });
}
PyObject* recurrent_method(PyObject* self, PyObject*) {
    return guarded(self, [&] { return compiled<RecurrentType, qn::Recurrent>(*NetworkType::Shared(self)); });
}

// Gives pickle the pair it expects, a function and its argument tuple: loading calls neat_network
// with the JSON text. Whatever network_to_json writes therefore has to be accepted by
// network_from_json, or saved networks can't be loaded.
PyObject* reduce_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        std::string json;
        {
            // Held just for the check and the writing. The block ends before the import and the
            // attribute lookup below, which may run Python code.
            NetworkType::Shared n(self);
            // The writer puts a weight that is not finite as null, which no reader takes
            // back: such a network would pickle and then fail to load.
            for (const auto& c : n->connections)
                if (!std::isfinite(c.weight))
                    raise_value_error(fmt::format("a network with the weight {} can't be pickled", c.weight));
            json = qn::network_to_json(*n);
        }
        Ref text = from_string(json);
        Ref module = Ref::steal(check(PyImport_ImportModule("quorlane._quorlane")));
        // Pickle stores a function by its module and name, not by its code, so renaming
        // neat_network or moving it to another module would break pickles already written.
        Ref function = Ref::steal(check(PyObject_GetAttrString(module.get(), "neat_network")));
        Ref arguments = Ref::steal(check(PyTuple_Pack(1, text.get())));
        return Ref::steal(check(PyTuple_Pack(2, function.get(), arguments.get())));
    });
}

// For a network fresh from fully_connected with 2 inputs and 1 output this reads Network(inputs=2,
// outputs=1, hidden=0, enabled=3 of 3 connections).
PyObject* repr_slot(PyObject* self) {
    return guarded(self, [&] {
        NetworkType::Shared n(self);
        return from_string(fmt::format("Network(inputs={}, outputs={}, hidden={}, enabled={} of {} connections)",
                                       n->inputs, n->outputs, hidden_count(*n), enabled_count(*n),
                                       n->connections.size()));
    });
}

// len() counts all the connection genes, disabled ones too; enabled() gives the smaller count.
// Python also uses the length as the truth value of an object whose class has no __bool__, so this
// slot can matter in an if.
Py_ssize_t length(PyObject* self) {
    return guarded_int(self, [&]() -> Py_ssize_t {
        return static_cast<Py_ssize_t>(NetworkType::Shared(self)->connections.size());
    });
}

// Supports == and != between two networks. For an ordering or another type it returns
// NotImplemented, which lets Python ask the other operand and then fall back to identity for ==
// and != or raise a TypeError for an ordering.
PyObject* compare(PyObject* self, PyObject* other, int op) {
    return guarded(self, [&]() -> Ref {
        if ((op != Py_EQ && op != Py_NE) || !NetworkType::is_instance(other)) return Ref::borrow(Py_NotImplemented);
        NetworkType::Shared a(self), b(other);
        // One expression serves both operators: for two equal networks, Py_EQ gives true == true,
        // hence True, and Py_NE gives true == false, hence False.
        return from_bool((*a == *b) == (op == Py_EQ));
    });
}

// Has to agree with compare: networks that are equal need the same hash_bytes, or sets and dicts
// would fail to find them. A field added to the equality can be left out of the bytes, but a field
// added to the bytes has to be part of the equality.
Py_hash_t hash(PyObject* self) {
    return guarded_int(self, [&]() -> Py_hash_t {
        // The vector is named because python_hash gets a view into its memory, not a copy.
        const std::vector<std::byte> bytes = qn::hash_bytes(*NetworkType::Shared(self));
        return static_cast<Py_hash_t>(
            python_hash({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}));
    });
}

// Builds a network straight from a flat list of weights. The weights are read first, then the two
// sizes are checked, and then the number of weights is compared with what the sizes call for.
PyObject* fully_connected_method(PyObject* cls, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("Network.fully_connected()",
                                     {required("inputs"), required("outputs"), required("weights")});
    return guarded(cls, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const std::uint64_t inputs = a.u64(0);
        const std::uint64_t outputs = a.u64(1);
        std::vector<double> weights;
        // Each item is converted as it's read, so the order of the sequence is the order of the
        // weights.
        a.convert(2, [&](PyObject* o) {
            for_each_item(o, "a sequence of numbers", [&](PyObject* item) { weights.push_back(to_f64(item)); });
        });
        // The limit keeps the arithmetic below in range: the largest product, 2^24 × (2^24 + 1),
        // is under 2^49 and fits in 64 bits, and both sizes fit the 32-bit casts. The lower bound
        // of 1 rules out a network without inputs or outputs.
        constexpr std::uint64_t most = std::uint64_t{1} << 24;
        if (inputs < 1 || inputs > most || outputs < 1 || outputs > most)
            raise_value_error(fmt::format("inputs and outputs are 1 to 2^24, not {} and {}", inputs, outputs));
        // The + 1 is the bias. With 2 inputs and 3 outputs 9 weights are needed: values 0 to 2
        // belong to the first output, its two inputs and then its bias, and the second output
        // starts at value 3.
        const std::uint64_t needed = outputs * (inputs + 1);
        if (weights.size() != needed)
            raise_value_error(fmt::format("a network of {} inputs and {} outputs has {} weights, a weight for each "
                                          "input and the bias, for each output, not {}",
                                          inputs, outputs, needed, weights.size()));
        return NetworkType::wrap(qn::NeatNetwork::fully_connected(static_cast<std::uint32_t>(inputs),
                                                                  static_cast<std::uint32_t>(outputs), weights));
    });
}

// Python's function objects keep a pointer to their definition, not a copy, so it has static
// storage.
PyMethodDef fully_connected_def = {
    "fully_connected", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fully_connected_method)),
    METH_FASTCALL | METH_KEYWORDS,
    "fully_connected(inputs, outputs, weights)\n--\n\nA network with every input and the bias wired to every output "
    "(steepened sigmoid): the weights\noutput by output, for each output the inputs in order and then the bias."};

// Besides creating the type, this attaches fully_connected, so Python code calls it on the class
// and needs no network first.
PyObject* make_class(PyObject* module) {
    return add_static_method(NetworkType::create(module), &fully_connected_def);
}
PyObject* make_node_class(PyObject* module) { return NodeGeneType::create(module); }
PyObject* make_connection_class(PyObject* module) { return ConnectionGeneType::create(module); }

// Stands outside the function because the registration at the end of the file names it together
// with the function.
const Signature neat_network_signature("neat_network()", {required("json")});

// The counterpart of reduce_method, open to Python callers as well. Text that doesn't describe a
// network becomes a ValueError with the reader's reason, and on success the parsed network is
// moved into the new object.
Ref neat_network(const Arguments& a) {
    const std::string text = a.str(0);
    auto network = qn::network_from_json(text);
    if (!network) raise_value_error(fmt::format("not a NEAT network: {}", network.error().text()));
    return NetworkType::wrap(std::move(*network));
}

}  // namespace

// Sets out what Python sees of a network: methods for what is counted or built on each call,
// properties for the stored sizes, and slots for the operators and built-in functions.
void NetworkClass::members(ClassMembers& m) {
    m.methods.push_back({"hidden", &hidden_method, METH_NOARGS,
                         "hidden($self)\n--\n\nThe number of hidden nodes."});
    m.methods.push_back({"enabled", &enabled_method, METH_NOARGS,
                         "enabled($self)\n--\n\nThe number of enabled connection genes."});
    m.methods.push_back({"nodes", &nodes_method, METH_NOARGS,
                         "nodes($self)\n--\n\nThe node genes, by id."});
    m.methods.push_back({"connections", &connections_method, METH_NOARGS,
                         "connections($self)\n--\n\nThe connection genes, by innovation number."});
    m.methods.push_back({"feed_forward", &feed_forward_method, METH_NOARGS,
                         "feed_forward($self)\n--\n\nThe network compiled for feed-forward evaluation: a ValueError "
                         "when its enabled\nconnections form a cycle."});
    m.methods.push_back({"recurrent", &recurrent_method, METH_NOARGS,
                         "recurrent($self)\n--\n\nThe network compiled for recurrent evaluation, a step of time per "
                         "activation."});
    // Python's copy module uses this method as well, so copying a network also goes through JSON
    // and refuses a weight that isn't finite.
    m.methods.push_back({"__reduce__", &reduce_method, METH_NOARGS, "__reduce__($self)\n--\n\n"});
    m.properties.push_back({"inputs", &inputs_getter, nullptr, "The number of inputs, without the bias.", nullptr});
    m.properties.push_back({"outputs", &outputs_getter, nullptr, "The number of outputs.", nullptr});
    m.slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&compare)});
    // Goes together with the comparison slot: Python makes a type unhashable when it defines
    // comparison without a hash.
    m.slots.push_back({Py_tp_hash, reinterpret_cast<void*>(&hash)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&repr_slot)});
    m.slots.push_back({Py_sq_length, reinterpret_cast<void*>(&length)});
}

}  // namespace quorlane::py::neat

// Registered as NeatNetwork, the name of its row in module.cpp, although the class itself and its
// repr say Network.
QUORLANE_CLASS(NeatNetwork, &quorlane::py::neat::make_class);
QUORLANE_CLASS(NodeGene, &quorlane::py::neat::make_node_class);
QUORLANE_CLASS(ConnectionGene, &quorlane::py::neat::make_connection_class);
// The name, the signature, the function and the doc string of the module function. reduce_method
// looks it up under this name.
QUORLANE_FUNCTION(neat_network, quorlane::py::neat::neat_network_signature, quorlane::py::neat::neat_network,
                  "neat_network(json)\n--\n\nThe network that `json` describes, as `__reduce__` writes it: for "
                  "pickling.");
