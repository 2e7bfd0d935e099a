// A test-only extension module over the genome arrays and the snapshot data: genomes
// and individuals built from Python values, so that the conversions can be checked
// on inputs a run never makes (mixed lengths, arrays of every layout).
//
// A genome is given as: a list of bits or a pair (words, bit count) (binary), of ints (integer, permutation), of
// floats (real), or a pair (list of floats, step) (adaptive_real). An individual is a
// tuple (genome, fitness), fitness None, a number, a pair (value, violation) or, for
// several objectives, a pair (list of values, violation).

#include <Python.h>

#include <cstdint>
#include <string>
#include <vector>

#include "genes/genome_arrays.hpp"
#include "lib/convert.hpp"
#include "lib/entry.hpp"
#include "snapshot/snapshot_data.hpp"

namespace quorlane::py {
namespace {

// Builds C++ genomes and individuals from plain Python values, runs one genome array or snapshot
// conversion on them and gives the result back to Python. A body reads its arguments by position,
// and by_kind turns the kind string into a genome type, for which genome_of selects the matching
// converter. The converted genomes are locals of the body, and the pointers and spans passed on
// are views of them, so they have to outlive the conversion call. PROBE ties each Signature to its
// body in `defs`, which exec_probe adds to the module on import.
BinaryGenome binary(PyObject* o) {
    if (PyTuple_Check(o)) {  // (words, bit count), taken as they are
        auto pair = tuple_items(o, 2, "tuple");
        std::vector<std::uint64_t> words;
        for_each_item(pair[0], "Sequence", [&](PyObject* item) { words.push_back(to_u64(item)); });
        return BinaryGenome{std::move(words), to_u64(pair[1])};
    }
    // Collected before the genome is made, since its length must be known to create it. The test
    // is against zero, so 2 and -1 both set a bit.
    std::vector<bool> bits;
    for_each_item(o, "Sequence", [&](PyObject* item) { bits.push_back(to_i64(item) != 0); });
    BinaryGenome g = Binary::zeros(bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) g.set(i, bits[i]);
    return g;
}
template <class T>
std::vector<T> list(PyObject* o) {
    std::vector<T> out;
    for_each_item(o, "Sequence", [&](PyObject* item) {
        if constexpr (std::is_same_v<T, double>) out.push_back(to_f64(item));
        else out.push_back(static_cast<T>(to_i64(item)));
    });
    return out;
}
AdaptiveRealGenome adaptive(PyObject* o) {
    auto pair = tuple_items(o, 2, "tuple");
    return {list<double>(pair[0]), to_f64(pair[1])};
}

template <class Genome>
Genome genome_of(PyObject* o) {
    // Choosing at compile time keeps the value_type lookup in the last branch from being compiled
    // for the two genome types handled before it.
    if constexpr (std::is_same_v<Genome, BinaryGenome>) return binary(o);
    else if constexpr (std::is_same_v<Genome, AdaptiveRealGenome>) return adaptive(o);
    else return list<typename Genome::value_type>(o);
}

template <class Genome>
std::vector<Genome> genomes_of(PyObject* o) {
    std::vector<Genome> out;
    // Nothing here requires equal lengths; a list such as [[1, 2], [3]] is converted as it stands.
    for_each_item(o, "Sequence", [&](PyObject* item) { out.push_back(genome_of<Genome>(item)); });
    return out;
}

// Returns addresses of the vector's elements, which go stale if it is destroyed or reallocated.
// Callers therefore finish building `genomes` first and keep it until the call is over.
template <class Genome>
std::vector<const Genome*> pointers(const std::vector<Genome>& genomes) {
    std::vector<const Genome*> out;
    for (const Genome& g : genomes) out.push_back(&g);
    return out;
}

// Calls f.template operator()<Genome>() for the genome kind named `kind`.
template <class F>
Ref by_kind(const std::string& kind, F&& f) {
    // Every branch compiles f for its type, so a new kind added here must be supported by all the
    // bodies. The strings are matched exactly, including case.
    if (kind == "binary") return f.template operator()<BinaryGenome>();
    if (kind == "integer") return f.template operator()<std::vector<std::int64_t>>();
    if (kind == "permutation") return f.template operator()<std::vector<std::uint64_t>>();
    if (kind == "real") return f.template operator()<std::vector<double>>();
    if (kind == "adaptive_real") return f.template operator()<AdaptiveRealGenome>();
    // The function has no return after this, so it depends on the call not coming back.
    raise_value_error("unknown genome kind");
}

// Position in this list is the index used in the body: args.str(0) is the kind and args.get(1) the
// genome.
const Signature genome_array_sig("genome_array()", {required("kind"), required("genome")});
Ref genome_array_body(const Arguments& args) {
    return by_kind(args.str(0), [&]<class Genome>() { return genes::genome_array(genome_of<Genome>(args.get(1))); });
}

const Signature batch_array_sig("batch_array()", {required("kind"), required("genomes")});
Ref batch_array_body(const Arguments& args) {
    return by_kind(args.str(0), [&]<class Genome>() {
        auto genomes = genomes_of<Genome>(args.get(1));
        auto refs = pointers(genomes);
        return genes::batch_array<Genome>(refs);
    });
}

const Signature fill_spare_sig("fill_spare()", {required("kind"), required("spare"), required("genomes")});
Ref fill_spare_body(const Arguments& args) {
    return by_kind(args.str(0), [&]<class Genome>() {
        auto genomes = genomes_of<Genome>(args.get(2));
        auto refs = pointers(genomes);
        // The spare is argument 1 and is passed on unconverted; only the genomes are rebuilt. The
        // C++ bool is returned so a test can assert on it.
        return from_bool(genes::fill_spare<Genome>(args.get(1), refs));
    });
}

template <class Genome>
std::vector<Individual<Genome>> scored(PyObject* o) {
    std::vector<Individual<Genome>> out;
    for_each_item(o, "Sequence", [&](PyObject* item) {
        auto pair = tuple_items(item, 2, "tuple");
        Individual<Genome> individual(genome_of<Genome>(pair[0]));
        // A tuple gives value and violation, so (2.0, 0.5) is stored as both numbers; a bare 2.0
        // is stored with violation 0.0, and None assigns nothing.
        if (PyTuple_Check(pair[1])) {
            auto fitness = tuple_items(pair[1], 2, "tuple");
            individual.fitness = Fitness{to_f64(fitness[0]), to_f64(fitness[1])};
        } else if (pair[1] != Py_None) {
            individual.fitness = Fitness{to_f64(pair[1]), 0.0};
        }
        out.push_back(std::move(individual));
    });
    return out;
}

const Signature scored_sig("scored_snapshot()", {required("kind"), required("individuals")});
Ref scored_body(const Arguments& args) {
    return by_kind(args.str(0), [&]<class Genome>() {
        auto individuals = scored<Genome>(args.get(1));
        return snapshot::into_py(snapshot::from_scored(std::span<const Individual<Genome>>(individuals)));
    });
}

template <class Genome, std::size_t K>
Ref multi(PyObject* o, bool with_genomes) {
    using Member = Individual<Genome, MultiFitness<K>>;
    std::vector<Member> out;
    for_each_item(o, "Sequence", [&](PyObject* item) {
        auto pair = tuple_items(item, 2, "tuple");
        Member individual(genome_of<Genome>(pair[0]));
        if (pair[1] != Py_None) {
            auto fitness = tuple_items(pair[1], 2, "tuple");
            auto values = list<double>(fitness[0]);
            // Guards the loop below, which reads K entries whatever the list's length; two values
            // for K = 3 would otherwise be read past the end.
            if (values.size() != K) raise_value_error("wrong objective count");
            MultiFitness<K> record;
            for (std::size_t k = 0; k < K; ++k) record.values[k] = values[k];
            record.violation = to_f64(fitness[1]);
            individual.fitness = record;
        }
        out.push_back(std::move(individual));
    });
    return snapshot::into_py(snapshot::from_individuals(std::span<const Member>(out), with_genomes));
}

const Signature multi_sig("multi_snapshot()",
                          {required("kind"), required("objectives"), required("individuals"), required("genomes")});
Ref multi_body(const Arguments& args) {
    // Both values are read before by_kind runs, so an objectives argument that cannot be converted
    // is reported ahead of an unknown kind.
    const std::uint64_t k = args.u64(1);
    const bool with_genomes = args.boolean(3);
    return by_kind(args.str(0), [&]<class Genome>() {
        // K must be a compile-time constant, so the supported counts are listed one by one; any
        // other count reaches the error below.
        if (k == 2) return multi<Genome, 2>(args.get(2), with_genomes);
        if (k == 3) return multi<Genome, 3>(args.get(2), with_genomes);
        raise_value_error("2 or 3 objectives");
    });
}

// The detour through void (*)() is the usual way to cast between function pointer types without a
// compiler warning. METH_FASTCALL | METH_KEYWORDS tells CPython which argument layout to use, so
// it must agree with fast_entry.
#define PROBE(name, sig, body, doc)                                                                      \
    {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<sig, body>)),         \
     METH_FASTCALL | METH_KEYWORDS, doc}

// Each doc string repeats the parameter names of its Signature by hand, so the two must be changed
// together. The all-null row marks the end for PyModule_AddFunctions.
PyMethodDef defs[] = {
    PROBE("genome_array", genome_array_sig, genome_array_body, "genome_array(kind, genome)\n--\n\n"),
    PROBE("batch_array", batch_array_sig, batch_array_body, "batch_array(kind, genomes)\n--\n\n"),
    PROBE("fill_spare", fill_spare_sig, fill_spare_body, "fill_spare(kind, spare, genomes)\n--\n\n"),
    PROBE("scored_snapshot", scored_sig, scored_body, "scored_snapshot(kind, individuals)\n--\n\n"),
    PROBE("multi_snapshot", multi_sig, multi_body, "multi_snapshot(kind, objectives, individuals, genomes)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};

int exec_probe(PyObject* module) {
    return guarded_int([&]() -> int {
        // On failure CPython has already set the exception, so PythonError needs no message; it is
        // thrown inside guarded_int to keep it out of the C caller.
        if (PyModule_AddFunctions(module, defs) != 0) throw PythonError{};
        return 0;
    });
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(&exec_probe)}, {0, nullptr}};
// A state size of 0 means the module has no per-module memory, so the traverse, clear and free
// hooks are null. The functions are missing from the definition because the exec slot adds them.
PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_quorlane_genes_probe", "", 0, nullptr, slots, nullptr, nullptr, nullptr};

}  // namespace
}  // namespace quorlane::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__quorlane_genes_probe() {
    // Returns the definition, not a finished module: CPython creates the module from it and then
    // runs the exec slot.
    return PyModuleDef_Init(&quorlane::py::definition);
}
