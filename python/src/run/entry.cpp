// Folder python/src/run/ (layer 8, the module): `run`'s Python side, namely the
// argument conversion, the request, the Python hooks (fitness source, observer,
// released lock) and the result dict. Uses the core run (src/run/), the fitness
// bridge (fitness/) and the entry layer (lib/); nothing below includes it.
//
// run(config, fitness, ...): the module's main operation. Converts and checks the
// arguments, reads the configuration, reads and checks the built-in problem, fills
// the request and the Python side of the run and hands them to the core run, whose
// result record it returns as a dict or whose refusal or error it raises. Everything
// runs with the interpreter lock held but the engine's run (PythonHooks releases it).

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>

#include "checkpoint/file_ops.hpp"
#include "checkpoint/payload.hpp"
#include "config/run.hpp"
#include "fitness/python_fitness.hpp"
#include "fitness/truth_value.hpp"
#include "internal_failure.hpp"
#include "lib/entry.hpp"
#include "lib/interruptible.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "problem_build.hpp"
#include "run/python_hooks.hpp"
#include "run/problem.hpp"
#include "run/request.hpp"
#include "run/result.hpp"
#include "run/run.hpp"
#include "run/settings_text.hpp"
#include "run/tree_problem.hpp"
#include "tree_problems/tree_problems.hpp"

namespace quorlane::py::run {
namespace {

enum Param : std::size_t {
    p_config,
    p_fitness,
    p_batch,
    p_parallel,
    p_on_generation,
    p_problem,
    p_control,
    p_checkpoint,
    p_checkpoint_every,
    p_resume,
    p_gradient,
    p_combined_gradient,
    p_constraints,
    p_on_stage,
    p_on_stage_finished,
};

const Signature run_sig("run()", {
                                     required("config"),
                                     required("fitness"),
                                     optional("batch"),
                                     optional("parallel"),
                                     optional("on_generation", true),
                                     optional("problem", true),
                                     optional("control", true),
                                     optional("checkpoint", true),
                                     optional("checkpoint_every", true),
                                     optional("resume", true),
                                     optional("gradient", true),
                                     optional("combined_gradient"),
                                     optional("constraints"),
                                     optional("on_stage", true),
                                     optional("on_stage_finished", true),
                                 });

// A count: an int, or any object with an integer index; OverflowError when negative.
std::uint64_t to_count(PyObject* o) {
    Ref index = Ref::steal(check(PyNumber_Index(o)));
    const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonError{};
    return v;
}

// A file-system path: a str, bytes or os.PathLike, as the bytes the system takes.
std::string to_path(PyObject* o) {
    Ref path = Ref::steal(check(PyOS_FSPath(o)));
    // Paths are text: messages show them, and a bytes path has no text to show.
    if (!PyUnicode_Check(path.get())) {
        PyErr_SetString(PyExc_TypeError, "expected a str or an os.PathLike of str, not bytes");
        throw PythonError{};
    }
    // The converter refuses a NUL as the interpreter's own file functions do: the
    // system would take the path only up to it, so that another file is read or written.
    PyObject* encoded = nullptr;
    if (PyUnicode_FSConverter(path.get(), &encoded) == 0) throw PythonError{};
    Ref bytes = Ref::steal(encoded);
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) throw PythonError{};
    return std::string(data, static_cast<std::size_t>(size));
}

bool flag(const Arguments& args, std::size_t i) {
    if (!args.given(i)) return false;
    return args.convert(i, [](PyObject* o) { return fitness::truth_value(o); });
}

Ref callable(const Arguments& args, std::size_t i) { return args.given(i) ? Ref::borrow(args.get(i)) : Ref(); }

// The resume file as the checkpoint reader takes it (its head first: a file that
// cannot be a checkpoint of this version is not read whole), with the interpreter
// lock released meanwhile; Ctrl-C stops the hashing of a large file that is not read
// whole. An operating-system error raises the OSError subclass of its number, its text
// the system's description and " (os error {n})" without the path, its `errno` and
// `filename` set; MemoryError when memory ran out.
quorlane::checkpoint::files::CheckpointFile read_resume_file(const std::string& path) {
    namespace files = quorlane::checkpoint::files;
    std::expected<files::CheckpointFile, files::ReadFailure> file;
    run_interruptibly([&](const std::atomic<bool>& cancel) { file = files::read_checkpoint(path, &cancel); });
    // Only an interrupt cancels, and run_interruptibly has raised it.
    QUORLANE_ENSURE(file || !file.error().cancelled, "a resume file's reading stops only for an interrupt");
    if (file) return std::move(*file);
    if (file.error().not_regular)
        raise_value_error("can't resume from " + quorlane::checkpoint::lossy_utf8(path) + ": not a regular file");
    raise_file_error(file.error().error, files::os_error_text(file.error().error), path);
}

// The lowest address of the calling thread's stack, found once per thread; null
// where the system does not tell.
const char* stack_floor() {
#if defined(__GLIBC__)
    thread_local const char* floor = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return static_cast<const char*>(nullptr);
        void* low = nullptr;
        std::size_t size = 0;
        const int got = pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
        return got == 0 ? static_cast<const char*>(low) : nullptr;
    }();
    return floor;
#else
    return nullptr;
#endif
}

// Room left for a nested run: its engine, the fitness call and the interpreter's
// own frames take far less; the rest is headroom for the unwinding.
constexpr std::size_t nested_run_room = std::size_t{512} * 1024;

// A fitness that calls `run` nests whole runs on one stack. Each level counts
// against the interpreter's recursion limit, and a level that would leave too
// little of the thread's stack is refused as well (from 3.12 the interpreter's
// Python frames no longer use the C stack, so the limit alone lets a deep nesting
// overflow it): either way RecursionError, as Python's own recursion gives.
class RecursionGuard {
public:
    RecursionGuard() {
        const char here = 0;
        const char* floor = stack_floor();
        if (floor != nullptr && static_cast<std::size_t>(&here - floor) < nested_run_room) {
            PyErr_SetString(PyExc_RecursionError, "maximum recursion depth exceeded while calling run");
            throw PythonError{};
        }
        if (Py_EnterRecursiveCall(" while calling run") != 0) throw PythonError{};
    }
    // A thread the interpreter ends at exit has no thread state left to count on.
    ~RecursionGuard() {
        if (!thread_is_ending()) Py_LeaveRecursiveCall();
    }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
};

Ref run_body(const Arguments& args) {
    RecursionGuard nesting;
    const std::string config_text = args.str(p_config);
    PyObject* fitness = args.get(p_fitness);
    const bool batch = flag(args, p_batch);
    const bool parallel = flag(args, p_parallel);
    Ref on_generation = callable(args, p_on_generation);
    std::optional<std::string> problem_text;
    if (args.given(p_problem)) problem_text = args.str(p_problem);
    Ref control = callable(args, p_control);
    std::optional<std::string> checkpoint;
    if (args.given(p_checkpoint)) checkpoint = args.convert(p_checkpoint, to_path);
    std::optional<std::uint64_t> checkpoint_every;
    if (args.given(p_checkpoint_every)) checkpoint_every = args.convert(p_checkpoint_every, to_count);
    std::optional<std::string> resume_path;
    if (args.given(p_resume)) resume_path = args.convert(p_resume, to_path);
    Ref gradient = callable(args, p_gradient);
    const bool combined_gradient = flag(args, p_combined_gradient);
    const std::uint64_t constraints = args.given(p_constraints) ? args.convert(p_constraints, to_count) : 0;
    Ref on_stage = callable(args, p_on_stage);
    Ref on_stage_finished = callable(args, p_on_stage_finished);

    auto configuration = config::read_configuration(config_text);
    if (!configuration) raise_value_error(configuration.error());
    const config::Run& run = configuration->run;

    if (checkpoint.has_value() != checkpoint_every.has_value())
        raise_value_error("checkpoint and checkpoint_every go together");

    quorlane::run::Request request;
    request.checkpointing.checkpoint = std::move(checkpoint);
    request.checkpointing.checkpoint_every = checkpoint_every.value_or(0);
    if (resume_path) {
        auto file = read_resume_file(*resume_path);
        request.checkpointing.resume =
            quorlane::run::ResumeFile{std::move(*resume_path), std::move(file.bytes), file.unread};
    }
    request.checkpointing.settings = quorlane::run::settings_text(config_text);

    if (problem_text) {
        auto problem = read_problem_released(*problem_text, run);
        if (!problem) raise_value_error(problem.error());
        request.problem = std::make_shared<const quorlane::run::Problem>(std::move(*problem));
    }

    // A tree problem object as the fitness is evaluated by the run itself, on trees only;
    // every run over trees shares its set with the Tree objects it hands out.
    std::optional<tree_problems::TreeProblem> tree_problem = tree_problems::fitness_of(fitness);
    const auto* gp_genome = std::get_if<config::Gp>(&run.genome);
    if (tree_problem && gp_genome == nullptr) raise_value_error("a fitness of trees needs a ql.gp.Gp genome");
    if (tree_problem) request.tree_problem = std::make_shared<const quorlane::run::TreeProblem>(std::move(*tree_problem));

    fitness::PythonFitness python;
    if (gp_genome != nullptr) python.primitive_set = gp_genome->primitives;
    python.gradient_source = gradient              ? fitness::GradientSource::Callable
                             : combined_gradient   ? fitness::GradientSource::Combined
                                                   : fitness::GradientSource::None;
    python.gradient = std::move(gradient);
    python.fitness = Ref::borrow(fitness);
    python.on_generation = std::move(on_generation);
    python.constraint_count = constraints;
    python.batch = batch;
    python.parallel = parallel;
    request.stop = run.stop;
    request.objectives = run.objectives;
    request.given = {.control = static_cast<bool>(control),
                     .gradient = static_cast<bool>(python.gradient),
                     .on_stage = static_cast<bool>(on_stage),
                     .on_stage_finished = static_cast<bool>(on_stage_finished)};
    request.parallel = parallel;

    PythonHooks hooks(python);
    hooks.set_stage_callables(std::move(on_stage), std::move(on_stage_finished));
    hooks.set_control(control.get());
    return finish(quorlane::run::execute(run, request, hooks), python, hooks.stage_slot());
}

}  // namespace

QUORLANE_FUNCTION(run, run_sig, run_body,
                  "run(config, fitness, batch=False, parallel=False, on_generation=None, problem=None, control=None, "
                  "checkpoint=None, checkpoint_every=None, resume=None, gradient=None, combined_gradient=False, "
                  "constraints=0, on_stage=None, on_stage_finished=None)\n--\n\n"
                  "Runs the optimization that `config`, a JSON text, describes (docs/configuration.md), with\n"
                  "`fitness`, called with a genome or, with `batch`, a generation of genomes; with `parallel`,\n"
                  "from several threads at once (docs/fitness.md).\n\n"
                  "With `problem`, the JSON description of a built-in problem (docs/problems.md), the library\n"
                  "evaluates the problem itself and `fitness` and `batch` are not used.\n\n"
                  "`on_generation` is called after every generation with the generation, the evaluations, the\n"
                  "seconds and the best fitness (or the size of the front), and returning False stops the run.\n\n"
                  "`control`, for a single-objective algorithm, is called once per generation after it (after\n"
                  "the last one too, and not after a re-evaluation) with a `Running` handle to the algorithm\n"
                  "and the same arguments as `on_generation`, to change the algorithm's settings or\n"
                  "re-evaluate it.\n\n"
                  "With `checkpoint` the run saves a checkpoint there every `checkpoint_every` generations and\n"
                  "when it stops, and with `resume` it continues from the checkpoint there, saved with the\n"
                  "same settings (docs/scaling.md).\n\n"
                  "With `combined_gradient` and `constraints` m > 0, `fitness` returns\n"
                  "(value, gradient, g, jacobian), the values of m inequality constraints g(x) <= 0 and their\n"
                  "Jacobian after the gradient, as float64 NumPy arrays, for MMA.\n\n"
                  "For a continuation, `on_stage` is called with the index of each stage as it starts (and of\n"
                  "the current one when the run starts), and `on_stage_finished`, if any, with a dict of what\n"
                  "each stage did and its last point.\n\n"
                  "Returns the result as a dict.\n\n"
                  "The user guide is docs/ in the source tree; docs/messages.md says what the library's\n"
                  "class names in some messages (`De needs a Real genome`, `use ql.Neat`) mean in the\n"
                  "configuration.");

}  // namespace quorlane::py::run
