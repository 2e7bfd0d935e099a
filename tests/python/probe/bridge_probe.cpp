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
#include <limits>
#include <string>
#include <vector>

#include "fitness/python_source.hpp"
#include "genes/genome_arrays.hpp"
#include "lib/convert.hpp"
#include "lib/entry.hpp"
#include "snapshot/snapshot_data.hpp"

namespace quorlane::py {
namespace {

// Turns Python arguments into C++ genomes and individuals, passes them to one array, snapshot or
// evaluation function, and returns the result as a Python object. An exposed function is a
// Signature and a body, joined by PROBE into a row of `defs`. The bodies pick the genome type from
// the kind string, through by_kind or, for evaluate_with, by hand; genome_of then picks the
// converter for that type. Genomes are rebuilt from the arguments on each call and live in the
// body's locals, which the pointer and span views rely on. exec_probe must set up the module state
// before it adds the functions and the snapshot type.
BinaryGenome binary(PyObject* o) {
    if (PyTuple_Check(o)) {  // (words, bit count), taken as they are
        auto pair = tuple_items(o, 2, "tuple");
        std::vector<std::uint64_t> words;
        for_each_item(pair[0], "Sequence", [&](PyObject* item) { words.push_back(to_u64(item)); });
        return BinaryGenome{std::move(words), to_u64(pair[1])};
    }
    // The bits are gathered first because Binary::zeros needs the length up front. Any nonzero
    // integer counts as a set bit: [0, 2, -1] gives 0, 1, 1.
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
        // Only double elements are read as floats; the rest pass through a signed 64-bit integer
        // and a cast. For a permutation, whose elements are unsigned, -1 therefore arrives as 2^64
        // - 1 instead of being refused here.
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
    // The branches are resolved at compile time, so only genomes that reach the last one need a
    // value_type; it sets the element type that list() reads.
    if constexpr (std::is_same_v<Genome, BinaryGenome>) return binary(o);
    else if constexpr (std::is_same_v<Genome, AdaptiveRealGenome>) return adaptive(o);
    else return list<typename Genome::value_type>(o);
}

template <class Genome>
std::vector<Genome> genomes_of(PyObject* o) {
    std::vector<Genome> out;
    // Each item is converted by itself and lengths are not compared, so genomes of different
    // lengths get through to the code being probed.
    for_each_item(o, "Sequence", [&](PyObject* item) { out.push_back(genome_of<Genome>(item)); });
    return out;
}

// The result points into `genomes` and owns nothing. The caller must keep that vector alive and
// unresized while the pointers are in use, which is why the callers hold both as locals.
template <class Genome>
std::vector<const Genome*> pointers(const std::vector<Genome>& genomes) {
    std::vector<const Genome*> out;
    for (const Genome& g : genomes) out.push_back(&g);
    return out;
}

// Calls f.template operator()<Genome>() for the genome kind named `kind`.
template <class F>
Ref by_kind(const std::string& kind, F&& f) {
    // f is instantiated for all five types whichever kind is asked for, so a body passed here has
    // to compile for each of them. Integer and permutation genomes differ only in the signedness
    // of their elements.
    if (kind == "binary") return f.template operator()<BinaryGenome>();
    if (kind == "integer") return f.template operator()<std::vector<std::int64_t>>();
    if (kind == "permutation") return f.template operator()<std::vector<std::uint64_t>>();
    if (kind == "real") return f.template operator()<std::vector<double>>();
    if (kind == "adaptive_real") return f.template operator()<AdaptiveRealGenome>();
    // No return follows, so this call must not come back; the same holds for the other
    // raise_value_error calls that end a function or lambda.
    raise_value_error("unknown genome kind");
}

// The order of the names fixes the indexes the body uses: 0 is the kind, 1 the genome. Reordering
// them means changing the args calls as well.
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
        // The spare goes in as the caller's own Python object, with no conversion on the way, so
        // an array of any layout can be offered. The answer comes back as a Python bool.
        return from_bool(genes::fill_spare<Genome>(args.get(1), refs));
    });
}

template <class Genome>
std::vector<Individual<Genome>> scored(PyObject* o) {
    std::vector<Individual<Genome>> out;
    for_each_item(o, "Sequence", [&](PyObject* item) {
        auto pair = tuple_items(item, 2, "tuple");
        Individual<Genome> individual(genome_of<Genome>(pair[0]));
        // Three forms are told apart here: (1.5, 0.25) sets value and violation, a plain 1.5 gets
        // violation 0.0, and None leaves the fitness as the Individual constructor made it.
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
        // The span only views `individuals`, which stays alive until into_py has returned.
        return snapshot::into_py(snapshot::from_scored(std::span<const Individual<Genome>>(individuals)));
    });
}

template <class Genome, std::size_t K>
Ref multi(PyObject* o, bool with_genomes) {
    using Member = Individual<Genome, MultiFitness>;
    std::vector<Member> out;
    for_each_item(o, "Sequence", [&](PyObject* item) {
        auto pair = tuple_items(item, 2, "tuple");
        Member individual(genome_of<Genome>(pair[0]));
        if (pair[1] != Py_None) {
            auto fitness = tuple_items(pair[1], 2, "tuple");
            auto values = list<double>(fitness[0]);
            // This must come before the copy loop, which reads exactly K entries: a shorter list
            // would be read past its end and a longer one silently cut.
            if (values.size() != K) raise_value_error("wrong objective count");
            MultiFitness record;
            // MultiFitness does not carry the objective count in its type, so the values are sized
            // to K before they are indexed.
            record.values = MultiFitness::Values::zeros(K);
            for (std::size_t k = 0; k < K; ++k) record.values[k] = values[k];
            record.violation = to_f64(fitness[1]);
            individual.fitness = record;
        }
        out.push_back(std::move(individual));
    });
    // K is handed over separately, so the count is known even when the list is empty or no
    // individual has a fitness.
    return snapshot::into_py(snapshot::from_individuals(std::span<const Member>(out), with_genomes, K));
}

const Signature multi_sig("multi_snapshot()",
                          {required("kind"), required("objectives"), required("individuals"), required("genomes")});
Ref multi_body(const Arguments& args) {
    const std::uint64_t k = args.u64(1);
    const bool with_genomes = args.boolean(3);
    return by_kind(args.str(0), [&]<class Genome>() {
        // The run-time count is turned into a template argument here, so another count needs its
        // own line.
        if (k == 2) return multi<Genome, 2>(args.get(2), with_genomes);
        if (k == 3) return multi<Genome, 3>(args.get(2), with_genomes);
        raise_value_error("2 or 3 objectives");
    });
}

// evaluate_with(kind, genomes, fitness, gradient, combined, constraints, batch, buffers):
// the generation of "real" or "integer" genomes evaluated with the extras buffers named
// in `buffers` ("g", "c", "j"), each filled with NaN first. Returns (outcomes, gradient,
// constraint values, jacobian, the recorded exception or None); an outcome is (kind,
// value, violation).
const Signature extras_sig("evaluate_with()", {required("kind"), required("genomes"), required("fitness"),
                                               required("gradient"), required("combined"), required("constraints"),
                                               required("batch"), required("buffers")});

Ref outcome_to_py(const FitnessOutcome& outcome) {
    // Indexed by the numeric value of outcome.kind(), so the order of the names must follow that
    // enumeration.
    static const char* names[] = {"score", "constrained", "invalid", "ready"};
    auto checked = outcome.check();
    Ref kind = from_string(names[static_cast<int>(outcome.kind())]);
    // When check() fails, the value slot carries the error message and the violation is None, so a
    // bad outcome is reported to the test instead of raised.
    Ref value = checked ? from_f64(checked->value) : from_string(checked.error().message());
    Ref violation = checked ? from_f64(checked->violation) : Ref::borrow(Py_None);
    return Ref::steal(check(PyTuple_Pack(3, kind.get(), value.get(), violation.get())));
}

Ref list_or_none(const std::optional<std::vector<double>>& values) {
    // None means the buffer was not asked for; a requested buffer of size zero gives an empty list
    // instead.
    if (!values) return Ref::borrow(Py_None);
    Ref list = Ref::steal(check(PyList_New(0)));
    for (double v : *values)
        if (PyList_Append(list.get(), from_f64(v).get()) != 0) throw PythonError{};
    return list;
}

template <class Genome>
Ref evaluate_extras(const Arguments& args) {
    auto genomes = genomes_of<Genome>(args.get(1));
    auto refs = pointers(genomes);
    fitness::PythonFitness python;
    python.fitness = Ref::borrow(args.get(2));
    if (args.get(3) != Py_None) python.gradient = Ref::borrow(args.get(3));
    // A gradient callable wins over the `combined` flag, which is read only when the gradient is
    // None. The test relies on python.gradient having been set just above.
    python.gradient_source = python.gradient           ? fitness::GradientSource::Callable
                             : args.boolean(4)         ? fitness::GradientSource::Combined
                                                       : fitness::GradientSource::None;
    python.constraint_count = args.u64(5);
    python.batch = args.boolean(6);
    const std::string wanted = args.str(7);
    // The first genome sets n for all rows, and no genomes gives 0. With 3 genomes of 2 genes and
    // 4 constraints, the gradient holds 6 values, the constraints 12 and the jacobian 24.
    const std::uint64_t n = genomes.empty() ? 0 : genomes[0].size(), m = python.constraint_count;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ExtrasBuffers buffers;
    buffers.n = n;
    buffers.m = m;
    // The NaN fill makes entries that the evaluation never wrote visible in the returned lists.
    if (wanted.find('g') != std::string::npos) buffers.gradient.emplace(genomes.size() * n, nan);
    if (wanted.find('c') != std::string::npos) buffers.constraints.emplace(genomes.size() * m, nan);
    if (wanted.find('j') != std::string::npos) buffers.jacobian.emplace(genomes.size() * m * n, nan);

    fitness::PythonSource<Genome> source(python);
    std::vector<FitnessOutcome> outcomes;
    {
        // The inner scope gives the interpreter lock up for the evaluation alone and has it back
        // before the Python lists are built below; `outcomes` is declared outside so that it
        // survives the scope.
        WithoutLock released;
        outcomes = source.evaluate_population_with(std::span<const Genome* const>(refs), buffers);
    }
    Ref list = Ref::steal(check(PyList_New(0)));
    for (const auto& outcome : outcomes)
        if (PyList_Append(list.get(), outcome_to_py(outcome).get()) != 0) throw PythonError{};
    Ref error = Ref::borrow(Py_None);
    // A recorded exception is returned as a value, not raised, so a test can look at the outcomes
    // and buffers that came with it.
    if (auto kept = python.take_error()) error = std::move(kept->value);
    Ref parts[] = {list, list_or_none(buffers.gradient), list_or_none(buffers.constraints),
                   list_or_none(buffers.jacobian), error};
    Ref out = Ref::steal(check(PyTuple_New(5)));
    // PyTuple_SetItem steals the reference, hence release(). The bound, the tuple size and the
    // number of parts must stay equal.
    for (Py_ssize_t i = 0; i < 5; ++i) PyTuple_SetItem(out.get(), i, parts[i].release());
    return out;
}

// Chooses the type by hand because by_kind would instantiate evaluate_extras for all five genome
// types, not just these two.
Ref extras_body(const Arguments& args) {
    const std::string kind = args.str(0);
    if (kind == "real") return evaluate_extras<std::vector<double>>(args);
    if (kind == "integer") return evaluate_extras<std::vector<std::int64_t>>(args);
    raise_value_error("real or integer");
}

// Signature and body are template arguments, so each row gets an entry function of its own. The
// flags must match the calling convention of fast_entry, since the casts hide a mismatch from the
// compiler.
#define PROBE(name, sig, body, doc)                                                                      \
    {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<sig, body>)),         \
     METH_FASTCALL | METH_KEYWORDS, doc}

// The "--" line in a doc string is CPython's mark for the end of a text signature, which inspect
// can then read. The null row ends the table.
PyMethodDef defs[] = {
    PROBE("genome_array", genome_array_sig, genome_array_body, "genome_array(kind, genome)\n--\n\n"),
    PROBE("batch_array", batch_array_sig, batch_array_body, "batch_array(kind, genomes)\n--\n\n"),
    PROBE("fill_spare", fill_spare_sig, fill_spare_body, "fill_spare(kind, spare, genomes)\n--\n\n"),
    PROBE("scored_snapshot", scored_sig, scored_body, "scored_snapshot(kind, individuals)\n--\n\n"),
    PROBE("evaluate_with", extras_sig, extras_body,
          "evaluate_with(kind, genomes, fitness, gradient, combined, constraints, batch, buffers)\n--\n\n"),
    PROBE("multi_snapshot", multi_sig, multi_body, "multi_snapshot(kind, objectives, individuals, genomes)\n--\n\n"),
    {nullptr, nullptr, 0, nullptr},
};

int exec_probe(PyObject* module) {
    return guarded_int(module, [&]() -> int {
        // The state has to be initialised before ModuleScope and make_snapshot_type work with this
        // module.
        init_module_state(module);
        ModuleScope scope(module);
        // A nonzero result means a Python exception is already set; the throw carries it to
        // guarded_int, since a C++ exception must not travel on into CPython's C code.
        if (PyModule_AddFunctions(module, defs) != 0) throw PythonError{};
        if (snapshot::make_snapshot_type(module) == nullptr) throw PythonError{};
        return 0;
    });
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(&exec_probe)}, {0, nullptr}};
// The method table is null because exec_probe adds the functions. The state size and the traverse,
// clear and free hooks belong together: they let the garbage collector handle what the module's
// state holds.
PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_quorlane_bridge_probe", "", module_state_size, nullptr, slots,
                          &traverse_module_state, &clear_module_state, &free_module_state};

}  // namespace
}  // namespace quorlane::py

// The name must be PyInit_ followed by the module name, whose own leading underscore makes the
// double one. Default visibility keeps it exported when the build hides symbols.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__quorlane_bridge_probe() {
    return PyModuleDef_Init(&quorlane::py::definition);
}
