// run(config, fitness, ...): the module's main operation. Converts and checks the
// arguments, reads the configuration, builds and checks the built-in problem, fills
// the Python side of the run and hands everything to the branch of the genome kind,
// whose result dict it returns or whose error it raises. Everything up to the branch
// runs with the interpreter lock held; the branch releases it while the algorithm runs.

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "config/run.hpp"
#include "fitness/truth_value.hpp"
#include "json/source.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problem_build.hpp"
#include "run/context.hpp"
#include "run/dispatch.hpp"
#include "run/problem_checks.hpp"
#include "run/unavailable.hpp"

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
    if (PyUnicode_Check(path.get())) path = Ref::steal(check(PyUnicode_EncodeFSDefault(path.get())));
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(path.get(), &data, &size) != 0) throw PythonError{};
    return std::string(data, static_cast<std::size_t>(size));
}

bool flag(const Arguments& args, std::size_t i) {
    if (!args.given(i)) return false;
    return args.convert(i, [](PyObject* o) { return fitness::truth_value(o); });
}

Ref callable(const Arguments& args, std::size_t i) { return args.given(i) ? Ref::borrow(args.get(i)) : Ref(); }

// The whole file, or the OSError subclass of the system's error.
std::string read_file(PyObject* given, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, given);
        throw PythonError{};
    }
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        errno = error;
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, given);
        throw PythonError{};
    }
    return bytes;
}

// A description whose "type" is "balance" names the control task; anything else,
// text that is not JSON included, goes to the built-in problems.
bool names_balance_task(const std::string& text) {
    auto value = json::parse(text);
    if (!value || value->kind() != json::Value::Kind::Object || value->as_object().empty()) return false;
    const json::Value* type = value->find("type");
    return type != nullptr && type->kind() == json::Value::Kind::String && type->as_string() == "balance";
}

Ref run_body(const Arguments& args) {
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

    RunContext context;
    context.checkpointing.checkpoint = std::move(checkpoint);
    context.checkpointing.checkpoint_every = checkpoint_every.value_or(0);
    if (resume_path) {
        std::string bytes = read_file(args.get(p_resume), *resume_path);
        context.checkpointing.resume = ResumeFile{std::move(*resume_path), std::move(bytes)};
    }

    if (problem_text) {
        if (names_balance_task(*problem_text)) raise_value_error(not_available("the balance task"));
        auto problem = parse_problem_released(*problem_text);
        if (!problem) raise_value_error(problem.error());
        if (std::optional<std::string> refused = check_problem(*problem, run)) raise_value_error(*refused);
        context.problem = std::move(*problem);
    }

    fitness::PythonFitness& python = context.fitness;
    python.gradient_source = gradient              ? fitness::GradientSource::Callable
                             : combined_gradient   ? fitness::GradientSource::Combined
                                                   : fitness::GradientSource::None;
    python.gradient = std::move(gradient);
    python.fitness = Ref::borrow(fitness);
    python.on_generation = std::move(on_generation);
    python.constraint_count = constraints;
    python.batch = batch;
    python.parallel = parallel;
    context.stop = run.stop;
    context.objectives = run.objectives;
    context.control = std::move(control);
    context.on_stage = std::move(on_stage);
    context.on_stage_finished = std::move(on_stage_finished);
    context.parallel = parallel;

    return finish(dispatch_genome(run, context));
}

}  // namespace

QUORLANE_FUNCTION(run, run_sig, run_body,
                  "run(config, fitness, batch=False, parallel=False, on_generation=None, problem=None, control=None, "
                  "checkpoint=None, checkpoint_every=None, resume=None, gradient=None, combined_gradient=False, "
                  "constraints=0, on_stage=None, on_stage_finished=None)\n--\n\n"
                  "Runs the optimisation that the JSON text `config` describes, on the Python `fitness`\n"
                  "function or on the built-in `problem`, and returns the result dict.");

}  // namespace quorlane::py::run
