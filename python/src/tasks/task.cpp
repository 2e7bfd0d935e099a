// The Task class: a pole-balancing task from its description and the measures of a policy
// on it; and balance_evaluate, the balance fitness of many weight vectors in one call.

#include <Python.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/args.hpp"
#include "lib/array.hpp"
#include "lib/class_type.hpp"
#include "lib/entry.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "problems/control/balance.hpp"
#include "problems/control/measures.hpp"
#include "problems/control/read.hpp"
#include "tasks/policies.hpp"

namespace quorlane::py::tasks {

namespace control = quorlane::problems::control;

bool SignalCheck::requested() {
    // Once interrupted, the answer stays true without asking Python again, so nested loops sharing
    // this object all stop and the pending exception is left as it is.
    if (interrupted_) return true;
    const auto now = std::chrono::steady_clock::now();
    // The clock starts at the first question, so a short measure never reads it.
    if (!started_) {
        started_ = true;
        next_ = now + std::chrono::milliseconds(50);
        return false;
    }
    if (now < next_) return false;
    // Counted from this question, not from the missed deadline. With the first question at 0 ms
    // the deadline is 50; a question at 30 returns false, one at 60 asks Python and moves the
    // deadline to 110.
    next_ = now + std::chrono::milliseconds(50);
    WithLock interpreter;
    // Runs the pending signal handlers. A result of -1 means that one raised, and its exception
    // stays set on this thread until the caller, back under the lock, throws PythonError.
    if (PyErr_CheckSignals() == -1) interrupted_ = true;
    return interrupted_;
}

// The pointers are non-null here only if a failure was kept and raise_error did not hand it back.
CallablePolicy::~CallablePolicy() {
    release_later(type_);
    release_later(value_);
    release_later(traceback_);
}

void CallablePolicy::act(std::span<const double> observation, std::span<double> action) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Keeps answering so that the episode's loop can run to its own end; the kept exception
    // matters more than these actions.
    if (failed_) {
        for (double& a : action) a = nan;
        return;
    }
    auto fail = [&] {
        failed_ = true;
        // Takes ownership of the three references and clears the error indicator, so no later
        // Python call on this thread starts with an exception already set. The members are null
        // before this, since failed_ was false.
        PyErr_Fetch(&type_, &value_, &traceback_);
        for (double& a : action) a = nan;
    };
    try {
        // New arrays for each step: a callable that keeps its observation does not see it change
        // at the next one.
        Ref seen = to_array(observation);
        double* written = nullptr;
        Ref out = new_f64_array(action.size(), &written);
        // A callable that writes just some of the actions leaves the others at 0. With two
        // actions, setting action[0] = 1 gives (1, 0).
        for (std::size_t i = 0; i < action.size(); ++i) written[i] = 0.0;
        Ref arguments = Ref::steal(check(PyTuple_Pack(2, seen.get(), out.get())));
        PyObject* result = call_object(callable_, arguments.get());
        // A null result means the callable raised, and its exception is still pending for fail()
        // to fetch.
        if (result == nullptr) return fail();
        // The return value is ignored: the actions are what the callable wrote into the second
        // array.
        Py_DECREF(result);
        for (std::size_t i = 0; i < action.size(); ++i) action[i] = written[i];
    } catch (const PythonError&) {
        fail();
    }
}

void CallablePolicy::raise_error() {
    if (!failed_) return;
    // PyErr_Restore takes the references back, so the members are nulled next; otherwise the
    // destructor would release them a second time.
    PyErr_Restore(type_, value_, traceback_);
    type_ = value_ = traceback_ = nullptr;
    // Clears the failed state, so a later act() would call the callable again.
    failed_ = false;
    throw PythonError{};
}

Recognised recognise_policy(PyObject* policy) {
    Recognised out;
    // Networks are tried before callables, so an object that is both runs as a network, without
    // the lock.
    out.network = policy_value(policy);
    if (out.network) return out;
    if (PyCallable_Check(policy)) {
        // Borrowed: it is valid as long as the caller's argument is, which covers the measure it
        // is used for.
        out.callable = policy;
        return out;
    }
    // A __repr__ that raises replaces the TypeError with its own exception, through check().
    Ref repr = Ref::steal(check(PyObject_Repr(policy)));
    raise_type_error(fmt::format(
        "a policy is a network's policy, e.g. mlp.policy(weights), a NEAT network's evaluator, e.g. "
        "network.feed_forward(), or a callable policy(observation, action), not {}",
        to_string(repr.get())));
}

namespace {

struct TaskClass {
    using Value = control::ControlTask;
    static constexpr const char* name = "Task";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc = "Task(description)\n--\n\nA control task, cart-pole or double pole, from "
                                       "its description (docs/control.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using TaskType = ClassType<TaskClass>;

const Signature constructor_signature("Task()", {required("description")});

PyObject* construct(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = constructor_signature.match(args, kwargs);
        const std::string text = a.str(0);
        // Reading and building are separate steps: a description that cannot be read gives a
        // ValueError naming the path of the faulty entry, and build_task sees just a configuration
        // that was read successfully.
        auto read = control::read_task_config(text);
        if (!read)
            raise_value_error(fmt::format("invalid task `{}`: {}", read.error().path.text(), read.error().text()));
        return TaskType::wrap(control::build_task(*read), reinterpret_cast<PyObject*>(cls));
    });
}

std::uint32_t steps_argument(const Arguments& a, std::size_t i) {
    return a.convert(i, [](PyObject* o) -> std::uint32_t {
        const std::uint64_t v = to_u64(o);
        // Without this test the cast would wrap: 4294967296 would become 0 steps. The largest
        // value accepted is 4294967295.
        if (v > std::numeric_limits<std::uint32_t>::max())
            raise(PyExc_OverflowError, "Python int too large to convert to C unsigned int");
        return static_cast<std::uint32_t>(v);
    });
}

// Collects the rows of an episode in chunks of bounded size, so that a long episode
// never asks for one huge block while it runs; a chunk that cannot be had ends the
// recording.
class ChunkedRows final : public control::RowSink {
public:
    // 65536 doubles, so a usual chunk takes 512 KiB.
    static constexpr std::size_t chunk_values = std::size_t{1} << 16;

    // Must succeed before the matching push calls, which do no check of their own. Afterwards the
    // last chunk has room for at least `more` values in one piece.
    bool reserve(std::size_t more) override {
        // The test for an empty list matters for a request of 0, which the initial room_ of 0
        // would satisfy with no chunk for push to use.
        if (!chunks_.empty() && room_ >= more) return true;
        // What is left of the previous chunk stays unused. Asking for 6 values at a time, 10922
        // requests fill 65532 cells; the next does not fit in the remaining 4 and opens a new
        // chunk.
        const std::size_t size = std::max(chunk_values, more);
        // The block is not initialised; copy_to reads no further than `used`, so the unset cells
        // do not show.
        std::unique_ptr<double[]> block(new (std::nothrow) double[size]);
        if (!block) return false;
        try {
            // Growing the list can fail too. The block then frees itself, and room_ and the
            // earlier chunks are as before.
            chunks_.push_back({std::move(block), 0});
        } catch (const std::bad_alloc&) {
            return false;
        }
        room_ = size;
        return true;
    }
    void push(double value) override {
        Chunk& last = chunks_.back();
        last.data[last.used++] = value;
        --room_;
        ++total_;
    }
    std::size_t size() const { return total_; }
    // `out` needs room for size() values. The chunks are joined by their used parts, so the gaps
    // at their ends vanish.
    void copy_to(double* out) const {
        for (const Chunk& c : chunks_) {
            std::copy(c.data.get(), c.data.get() + c.used, out);
            out += c.used;
        }
    }

private:
    struct Chunk {
        std::unique_ptr<double[]> data;
        std::size_t used;
    };
    std::vector<Chunk> chunks_;
    std::size_t room_ = 0, total_ = 0;
};

// The order is that of the `names` array in measure_method, which is indexed by these values.
enum class Method { run, episode, solved, damping_fitness, generalization };

// The value of a measure, whichever its type.
struct Outcome {
    std::uint64_t count = 0;
    double value = 0.0;
    bool flag = false;
    bool complete = true;  // false: the rows could not grow
};

// Sets the one field of Outcome that belongs to `method` and leaves the others at their defaults.
// It touches no Python object itself, so it can run with or without the lock.
Outcome compute(Method method, const control::ControlTask& task, nn::Policy& policy, std::uint32_t steps,
                control::Interrupt* interrupt, ChunkedRows& rows) {
    Outcome out;
    switch (method) {
    case Method::run: out.count = control::episode_steps(task, policy, steps, interrupt); break;
    case Method::episode: out.complete = control::record_episode(task, policy, steps, rows, interrupt); break;
    case Method::solved: out.flag = control::solved(task, policy, interrupt); break;
    // std::get throws for a CartPole; measure() has refused that combination before it gets here.
    case Method::damping_fitness: out.value = control::damping_fitness(std::get<control::DoublePole>(task), policy); break;
    case Method::generalization:
        out.count = control::generalization(std::get<control::DoublePole>(task), policy, interrupt);
        break;
    }
    return out;
}

Ref measure(PyObject* self, const Arguments& a, Method method, const char* name) {
    const bool has_steps = method == Method::run || method == Method::episode;
    // The signatures of the other measures have a single argument, so index 1 may be read for
    // these two methods alone.
    const std::uint32_t steps = has_steps ? steps_argument(a, 1) : 0;
    // A copy, so that the measure does not use the Python object while the lock is released.
    control::ControlTask task = *TaskType::Shared(self);
    if ((method == Method::damping_fitness || method == Method::generalization) &&
        std::holds_alternative<control::CartPole>(task))
        raise_value_error(fmt::format("{} is DoublePole's, not CartPole's", name));
    Recognised policy = recognise_policy(a.get(0));
    ChunkedRows rows;
    Outcome outcome;
    if (policy.network) {
        // The sizes are compared before the lock is released. A callable has no declared sizes, so
        // its branch has no such check.
        const std::string misfit = control::fit_message(task, networks::policy_inputs(*policy.network),
                                                        networks::policy_outputs(*policy.network));
        if (!misfit.empty()) raise_value_error(misfit);
        SignalCheck interrupt;
        // Carries a refusal out of the block below, as raising needs the lock that the block gives
        // up.
        std::string refused;
        {
            WithoutLock released;
            // The network was copied out of its Python object by policy_value, so moving it here
            // leaves the caller's policy unchanged.
            networks::ReadyPolicy ready(std::move(*policy.network));
            if (auto started = ready.start()) outcome = compute(method, task, ready.policy(), steps, &interrupt, rows);
            else refused = std::move(started.error());
        }
        if (!refused.empty()) raise_value_error(refused);
        // The exception was set by the signal handler during the measure; the outcome is
        // incomplete and is dropped.
        if (interrupt.interrupted()) throw PythonError{};
    } else {
        CallablePolicy callable(policy.callable);
        // The lock stays held for the whole measure, as each step calls Python, and no SignalCheck
        // is passed.
        outcome = compute(method, task, callable, steps, nullptr, rows);
        // Must come before the outcome is used: after a failure the remaining steps ran on NaN
        // actions, so the numbers mean nothing.
        callable.raise_error();
    }
    switch (method) {
    case Method::run:
    case Method::generalization: return from_u64(outcome.count);
    case Method::solved: return from_bool(outcome.flag);
    case Method::damping_fitness: return from_f64(outcome.value);
    case Method::episode: break;
    }
    // The rows recorded before memory ran out are discarded; the caller gets MemoryError, not a
    // shortened episode.
    if (!outcome.complete) {
        PyErr_NoMemory();
        throw PythonError{};
    }
    const std::size_t width = control::row_width_of(task);
    double* data = nullptr;
    // The sink holds a flat run of values, so 12 values at a width of 4 make 3 rows.
    Ref array = new_f64_array_2d(rows.size() / width, width, &data);
    rows.copy_to(data);
    return array;
}

template <Method M>
PyObject* measure_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* names[] = {"run", "episode", "solved", "damping_fitness", "generalization"};
    // Function-local statics: each instantiation builds its signatures at its first call and
    // reuses them afterwards.
    static const Signature with_steps(std::string("Task.") + names[int(M)] + "()",
                                      {required("policy"), required("steps")});
    static const Signature without_steps(std::string("Task.") + names[int(M)] + "()", {required("policy")});
    constexpr bool has_steps = M == Method::run || M == Method::episode;
    return guarded(self, [&] {
        const Arguments a = (has_steps ? with_steps : without_steps).match(args, nargs, kwnames);
        return measure(self, a, M, names[int(M)]);
    });
}

PyObject* observations_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(control::observations_of(*TaskType::Shared(self))); });
}

template <Method M>
PyMethodDef method_def(const char* name, const char* doc) {
    // METH_FASTCALL | METH_KEYWORDS makes Python call with four parameters, which differs from the
    // PyCFunction type; the step through void (*)() converts the pointer without a cast warning.
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&measure_method<M>)),
            METH_FASTCALL | METH_KEYWORDS, doc};
}

PyObject* make_task_type(PyObject* module) { return TaskType::create(module); }

}  // namespace

void TaskClass::members(ClassMembers& m) {
    m.methods.push_back(method_def<Method::run>(
        "run", "run($self, policy, steps)\n--\n\nThe steps balanced in an episode of at most `steps` steps."));
    m.methods.push_back(method_def<Method::episode>(
        "episode", "episode($self, policy, steps)\n--\n\nThe state after each step of an episode of at most `steps` "
                   "steps, a row each, until the\nstep that failed, included."));
    m.methods.push_back(
        method_def<Method::solved>("solved", "solved($self, policy)\n--\n\nWhether `policy` solves the task."));
    m.methods.push_back(method_def<Method::damping_fitness>(
        "damping_fitness", "damping_fitness($self, policy)\n--\n\nThe damping fitness of `policy`."));
    m.methods.push_back(method_def<Method::generalization>(
        "generalization", "generalization($self, policy)\n--\n\nThe starts of the generalization test that `policy` "
                          "balances for 1000 steps."));
    // The null setter makes the property read-only.
    m.properties.push_back(
        {"observations", &observations_getter, nullptr, "The number of variables a policy observes.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&construct)});
    m.has_constructor = true;
}

}  // namespace quorlane::py::tasks

QUORLANE_CLASS(Task, &quorlane::py::tasks::make_task_type);

namespace quorlane::py::tasks {
namespace {

// The quiet NaN with only the highest fraction bit set and the sign clear, whatever NaN
// a failed evaluation produced.
double standard_nan() {
    constexpr std::uint64_t bits = 0x7ff8000000000000ull;
    double out;
    // Copying the bytes keeps the exact pattern, with no arithmetic that could alter it.
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

const Signature balance_evaluate_signature("balance_evaluate()", {required("description"), required("genomes")});

Ref balance_evaluate(const Arguments& a) {
    const std::string text = a.str(0);
    const ArrayView<double> genomes = a.convert(1, [](PyObject* o) { return f64_array(o, 2); });
    auto balance = control::Balance::from_description(text);
    if (!balance) raise_value_error(balance.error());
    const std::uint64_t weights = balance->network.weight_count();
    // Checked once for the whole array, before any row is evaluated, since all its rows have the
    // same length.
    if (genomes.cols != weights)
        raise_value_error(
            fmt::format("the network has {} weights, but the genomes have {} genes", weights, genomes.cols));
    // The rows are copied while the lock is held, so another thread that changes `genomes` during
    // the evaluation does not affect the result.
    std::vector<std::vector<double>> rows(genomes.rows, std::vector<double>(genomes.cols));
    for (std::size_t r = 0; r < genomes.rows; ++r)
        for (std::size_t c = 0; c < genomes.cols; ++c) rows[r][c] = genomes.at(r, c);
    // Written without the lock: nothing else holds the new array yet.
    double* values = nullptr;
    Ref out = new_f64_array(rows.size(), &values);
    SignalCheck interrupt;
    {
        WithoutLock released;
        // The check between rows stops a long batch, and the same object passed to fitness() lets
        // a single long evaluation stop too. Rows not reached stay unwritten, but the array is
        // then dropped below.
        for (std::size_t r = 0; r < rows.size() && !interrupt.requested(); ++r) {
            auto score = control::balance::fitness(*balance, rows[r], &interrupt);
            // A failed evaluation and a NaN score both give the one standard NaN. Adding 0.0 turns
            // a score of -0.0 into 0.0 and changes no other number.
            values[r] = !score || *score != *score ? standard_nan() : *score + 0.0;
        }
    }
    // Thrown after the block has retaken the lock; `out` is released on the way.
    if (interrupt.interrupted()) throw PythonError{};
    return out;
}

}  // namespace
}  // namespace quorlane::py::tasks

QUORLANE_FUNCTION(balance_evaluate, quorlane::py::tasks::balance_evaluate_signature,
                  quorlane::py::tasks::balance_evaluate,
                  "balance_evaluate(description, genomes)\n--\n\nThe fitness of each row of `genomes` for the "
                  "`Balance` that `description` (JSON) describes,\nevaluated without the GIL.");
