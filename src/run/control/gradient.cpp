/*
 * Answers reads and changes by name for these methods, with reads given as JSON text. First-order,
 * L-BFGS-B and MMA reads go through free functions that a continuation runs on its inner method,
 * so a name added there serves both the bare and the staged form. A change is parsed first and
 * reaches the method only if parsing succeeded; the setter's own answer is then passed on through
 * control::applied. A name that matches nothing ends in a refusal. No state is kept here between
 * calls: everything lives in the algorithm passed by reference.
 */
#include "run/control/gradient.hpp"

#include <span>

#include <fmt/format.h>

#include "json/writer.hpp"
#include "run/control/values.hpp"

namespace quorlane::run {
namespace {

using algorithm::continuation::Continuation;
using algorithm::first_order::FirstOrder;
using algorithm::lbfgsb::Lbfgsb;
using algorithm::mma::Mma;
using algorithm::nelder_mead::NelderMead;

// Plain decimal digits are already a JSON number, so no writer is needed. The count never passes
// through a double, so values above 2^53 keep every digit.
std::string count_text(std::uint64_t count) { return fmt::format("{}", count); }

// Gives a quoted JSON string, which a reader can tell from the bare null that the getters return
// when there is nothing to name.
std::string string_text(std::string_view text) {
    json::Writer out;
    out.string(text);
    return out.take();
}

// Non-finite entries as null, like every real.
std::string reals_text(std::span<const double> values) {
    json::Writer out;
    // The brackets are written outside the loop, so an empty span gives [] rather than an empty
    // text.
    out.begin_array();
    for (double v : values) out.real(v);
    out.end_array();
    return out.take();
}

// Compares the names in turn and returns at the first match. The method is const here, which lets
// get_staged pass this function the inner method of a continuation it may only read.
ControlResult<std::string> get_first_order(const FirstOrder& method, std::string_view name) {
    if (name == "steps") return count_text(method.steps());
    if (name == "iterations") return count_text(method.iterations());
    if (name == "restart_count") return count_text(method.restart_count());
    // Read from the step's settings, while the multiplier is held by the method itself; they are
    // reported as two separate numbers, matching the two names that can be set.
    if (name == "learning_rate") return control::number_text(method.step().learning_rate);
    if (name == "multiplier") return control::number_text(method.multiplier());
    if (name == "gradient") return reals_text(method.gradient());
    // The largest unblocked component of the projected gradient at the last valid
    // point: the number the gradient test compares with its tolerance.
    if (name == "gradient_norm") return control::number_text(method.gradient_norm());
    if (name == "gradients") return string_text(method.gradient_source().tag());
    // Gives the reason for stopping, not a true or false: null while stopped_by() is empty,
    // otherwise the quoted stop name.
    if (name == "converged") {
        const auto stop = method.stopped_by();
        return stop ? string_text(algorithm::first_order::stop_name(*stop)) : std::string("null");
    }
    return no_setting(name);
}

// Accepts two of the names that get_first_order answers. The others, such as steps or gradient,
// get the same refusal as an unknown name.
ControlStatus set_first_order(FirstOrder& method, std::string_view name, std::string_view value) {
    if (name == "multiplier" || name == "learning_rate") {
        // Both settings take one number, so it is parsed once for either. A text that cannot be
        // read returns here, before a setter has run.
        auto number = control::read_number(name, value);
        if (!number) return std::unexpected(std::move(number.error()));
        // The outer test has left two names, so whatever is not multiplier is the learning rate. A
        // third name added to that test would land in set_learning_rate unless this choice is
        // extended as well.
        return control::applied(name == "multiplier" ? method.set_multiplier(*number)
                                                     : method.set_learning_rate(*number));
    }
    return no_setting(name);
}

ControlResult<std::string> get_lbfgsb(const Lbfgsb& method, std::string_view name) {
    // The memory is the limit that set_lbfgsb changes; pairs is the model's current count, so the
    // two can differ.
    if (name == "memory") return count_text(method.model().memory());
    if (name == "pairs") return count_text(method.model().count());
    if (name == "gradients") return string_text(method.gradient_source().tag());
    if (name == "converged") {
        const auto stop = method.stopped_by();
        return stop ? string_text(algorithm::lbfgsb::stop_name(*stop)) : std::string("null");
    }
    if (name == "iterations") return count_text(method.iterations());
    if (name == "restart_count") return count_text(method.restart_count());
    if (name == "skipped_pairs") return count_text(method.skipped_pairs());
    if (name == "memory_resets") return count_text(method.memory_resets());
    if (name == "gradient_evaluations") return count_text(method.gradient_evaluations());
    if (name == "stencil_evaluations") return count_text(method.stencil_evaluations());
    // Null before the first evaluation and when not finite.
    if (name == "projected_gradient") {
        // The optional is tested before it is read, since dereferencing an empty one is undefined
        // behaviour.
        const std::optional<double> norm = method.projected_gradient();
        return norm ? control::number_text(*norm) : std::string("null");
    }
    return no_setting(name);
}

// Memory is the one name that can be changed, so every other is refused at once, before its value
// is looked at.
ControlStatus set_lbfgsb(Lbfgsb& method, std::string_view name, std::string_view value) {
    if (name != "memory") return no_setting(name);
    // Parsed as a count and not as a real, and returned as a refusal before set_memory if that
    // fails.
    auto memory = control::read_count(name, value);
    if (!memory) return std::unexpected(std::move(memory.error()));
    // A table that cannot be had throws std::bad_alloc through to the host, which
    // raises its out-of-memory error; the method keeps its model.
    return control::applied(method.set_memory(*memory));
}

ControlResult<std::string> get_mma(const Mma& method, std::string_view name) {
    if (name == "iterations") return count_text(method.iterations());
    if (name == "inner_iterations") return count_text(method.inner_iterations());
    if (name == "kkt_residual") return control::number_text(method.kkt_residual());
    if (name == "multipliers") return reals_text(method.multipliers());
    if (name == "converged") {
        const auto by = method.converged_by();
        // There are three states: empty gives null, a held true gives step, a held false gives
        // kkt. The first test asks whether there is a reason at all, the second, through the star,
        // which one it is; without the star a held false would also be reported as step.
        return by ? string_text(*by ? "step" : "kkt") : std::string("null");
    }
    return no_setting(name);
}

// Shared by all seven specialisations below. A type needs only a request_reevaluation() whose
// result control::applied accepts.
template <class A>
ControlStatus request_reevaluation_of(A& algorithm) {
    return control::applied(algorithm.request_reevaluation());
}

// A continuation: its stage, else its inner method's names.
template <class Inner, class Get>
ControlResult<std::string> get_staged(const Continuation<Inner>& staged, std::string_view name, Get get_inner) {
    // Answered before the inner method is asked, so an inner setting called stage would be hidden;
    // none of the three getters passed in has one. Any other name goes on to get_inner, and its
    // refusal comes back unchanged.
    if (name == "stage") return count_text(staged.stage());
    return get_inner(staged.inner(), name);
}

}  // namespace

ControlResult<std::string> Control<FirstOrder>::get(FirstOrder& method, std::string_view name) {
    return get_first_order(method, name);
}
ControlStatus Control<FirstOrder>::set(FirstOrder& method, std::string_view name, std::string_view value) {
    return set_first_order(method, name, value);
}
ControlStatus Control<FirstOrder>::reevaluate(FirstOrder& method) { return request_reevaluation_of(method); }

ControlResult<std::string> Control<Lbfgsb>::get(Lbfgsb& method, std::string_view name) {
    return get_lbfgsb(method, name);
}
ControlStatus Control<Lbfgsb>::set(Lbfgsb& method, std::string_view name, std::string_view value) {
    return set_lbfgsb(method, name, value);
}
ControlStatus Control<Lbfgsb>::reevaluate(Lbfgsb& method) { return request_reevaluation_of(method); }

ControlResult<std::string> Control<Mma>::get(Mma& method, std::string_view name) { return get_mma(method, name); }
// Refuses every name, the readable ones included. The value is not parsed, so a malformed one gets
// the same refusal as a well-formed one.
ControlStatus Control<Mma>::set(Mma&, std::string_view name, std::string_view) { return no_settings_set(name); }
ControlStatus Control<Mma>::reevaluate(Mma& method) { return request_reevaluation_of(method); }

ControlResult<std::string> Control<NelderMead>::get(NelderMead& method, std::string_view name) {
    if (name == "size") return control::number_text(method.simplex_size());
    // A bare JSON true or false, where the other methods answer the same name with a reason or
    // null.
    if (name == "converged") return std::string(method.is_converged() ? "true" : "false");
    if (name == "iterations") return count_text(method.iterations());
    if (name == "restart_count") return count_text(method.restart_count());
    return no_setting(name);
}
ControlStatus Control<NelderMead>::set(NelderMead&, std::string_view name, std::string_view) {
    return no_settings_set(name);
}
ControlStatus Control<NelderMead>::reevaluate(NelderMead& method) { return request_reevaluation_of(method); }

ControlResult<std::string> Control<Continuation<FirstOrder>>::get(Continuation<FirstOrder>& staged,
                                                                  std::string_view name) {
    return get_staged(staged, name, get_first_order);
}
ControlStatus Control<Continuation<FirstOrder>>::set(Continuation<FirstOrder>& staged, std::string_view name,
                                                     std::string_view value) {
    // Reading works through a const reference, but a change needs the mutable inner method that
    // inner_for_change() gives. The name stage is not caught here, so setting it is refused by
    // set_first_order like any unknown name.
    return set_first_order(staged.inner_for_change(), name, value);
}
ControlStatus Control<Continuation<FirstOrder>>::reevaluate(Continuation<FirstOrder>& staged) {
    return request_reevaluation_of(staged.inner_for_change());
}

ControlResult<std::string> Control<Continuation<Lbfgsb>>::get(Continuation<Lbfgsb>& staged, std::string_view name) {
    return get_staged(staged, name, get_lbfgsb);
}
ControlStatus Control<Continuation<Lbfgsb>>::set(Continuation<Lbfgsb>& staged, std::string_view name,
                                                 std::string_view value) {
    return set_lbfgsb(staged.inner_for_change(), name, value);
}
ControlStatus Control<Continuation<Lbfgsb>>::reevaluate(Continuation<Lbfgsb>& staged) {
    return request_reevaluation_of(staged.inner_for_change());
}

ControlResult<std::string> Control<Continuation<Mma>>::get(Continuation<Mma>& staged, std::string_view name) {
    return get_staged(staged, name, get_mma);
}
ControlStatus Control<Continuation<Mma>>::set(Continuation<Mma>&, std::string_view name, std::string_view) {
    // Staging adds nothing that can be changed, so stage is refused here together with the names
    // of the inner method.
    return no_settings_set(name);
}
ControlStatus Control<Continuation<Mma>>::reevaluate(Continuation<Mma>& staged) {
    return request_reevaluation_of(staged.inner_for_change());
}

}  // namespace quorlane::run
