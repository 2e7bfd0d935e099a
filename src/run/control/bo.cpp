/*
 * Reads and changes the settings of a Bayesian optimisation and answers questions about its
 * surrogate. Settings cross this boundary as JSON text: a get writes the current value, and a set
 * parses the text, converts the record and hands it to the engine's setter. The logic sits once in
 * templates over the genome kind, and the macro at the end forwards the Control members for Real
 * and Integer to them. Before there is a surrogate, asking for the model gives a null pointer,
 * while asking for values at points is refused.
 */
#include "run/control/bo.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "config/bo.hpp"
#include "json/schema.hpp"
#include "json/writer.hpp"
#include "model/gp.hpp"
#include "run/control/values.hpp"
#include "run/pieces/bo.hpp"

namespace quorlane::run {
namespace {

namespace bo = algorithm::bo;

// An empty optional is a real value here, the believer, and not a missing one. The return after
// the switch serves a value that no case names.
const char* fantasy_text(std::optional<bo::Liar> fantasy) {
    if (!fantasy) return "believer";
    switch (*fantasy) {
    case bo::Liar::Min: return "liar-min";
    case bo::Liar::Mean: return "liar-mean";
    case bo::Liar::Max: return "liar-max";
    }
    return "believer";
}

// Keys in ascending byte order: "beta" before "type" before "xi".
std::string acquisition_text(const bo::Acquisition& acquisition) {
    using Kind = bo::Acquisition::Kind;
    json::Writer out;
    out.begin_object();
    // One field, parameter, serves two kinds: it is written as xi for the probability of
    // improvement and as beta for the upper confidence bound. With the latter and a parameter of
    // 2.5, the object holds beta 2.5 and then the type. The expected improvement kinds write no
    // parameter.
    switch (acquisition.kind) {
    case Kind::ExpectedImprovement:
        out.key("type");
        out.string("expected_improvement");
        break;
    case Kind::LogExpectedImprovement:
        out.key("type");
        out.string("log_expected_improvement");
        break;
    case Kind::ProbabilityOfImprovement:
        out.key("type");
        out.string("probability_of_improvement");
        out.key("xi");
        out.real(acquisition.parameter);
        break;
    case Kind::UpperConfidenceBound:
        out.key("beta");
        out.real(acquisition.parameter);
        out.key("type");
        out.string("upper_confidence_bound");
        break;
    }
    out.end_object();
    return out.take();
}

// The branches either write one value into out, which the last line takes, or return directly: the
// acquisition builds its own text, and an unknown name is refused.
template <class G>
ControlResult<std::string> get_bo(const bo::Bo<G>& b, std::string_view name) {
    json::Writer out;
    if (name == "batch") out.unsigned_integer(b.batch());
    else if (name == "initial_points") out.unsigned_integer(b.initial_points());
    else if (name == "fantasy") out.string(fantasy_text(b.fantasy()));
    else if (name == "acquisition") return acquisition_text(b.acquisition());
    else if (name == "constraints") {
        // No count is written as null, which keeps it distinct from a count of 0.
        if (const auto count = b.constraint_count()) out.unsigned_integer(*count);
        else out.null();
    } else return no_setting(name);
    return out.take();
}

// Each branch parses the whole value before it touches the engine, so unreadable text leaves the
// run as it was. The fantasy and the acquisition go through liar_of and bo_acquisition, the same
// conversions that set up a new run, so a value means the same in both places.
template <class G>
ControlStatus set_bo(bo::Bo<G>& b, std::string_view name, std::string_view value) {
    if (name == "batch") {
        json::Read<std::uint64_t> read = json::read<std::uint64_t>(value);
        // Two kinds of failure stay apart: text that is not an unsigned integer is unreadable, and
        // a number the engine turns down is refused with the engine's own error.
        if (!read) return control::unreadable(name, read.error());
        if (Status changed = b.set_batch(*read); !changed) return control::refused(changed.error());
        return {};
    }
    if (name == "fantasy") {
        auto fantasy = control::read_record<config::Fantasy>(name, value);
        if (!fantasy) return std::unexpected(std::move(fantasy.error()));
        b.set_fantasy(liar_of(*fantasy));
        return {};
    }
    if (name == "acquisition") {
        auto record = control::read_record<config::Acquisition>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        if (Status changed = b.set_acquisition(bo_acquisition(*record)); !changed)
            return control::refused(changed.error());
        return {};
    }
    // "constraints" and "initial_points" are read-only.
    return no_setting(name);
}

template <class G>
ControlStatus reevaluate_bo(bo::Bo<G>& b) {
    if (Status done = b.request_reevaluation(); !done) return control::refused(done.error());
    return {};
}

template <class G>
ControlResult<std::shared_ptr<const model::GaussianProcess>> surrogate_copy(const bo::Bo<G>& b) {
    // A null pointer is a successful answer meaning that there is no surrogate yet, so callers
    // must test the pointer as well as the result.
    if (!b.surrogate()) return nullptr;
    // A copy: the run's later steps replace the surrogate, never this model.
    return std::make_shared<const model::GaussianProcess>(b.surrogate()->objective);
}

// Every row or nothing: the first row without a model refuses the whole call.
template <class G, class Evaluate>
ControlResult<std::vector<double>> bo_at_points(const bo::Bo<G>& b, const PointRows& points, Evaluate evaluate) {
    const std::size_t genes = b.cube().genes();
    // The shape is checked before the model: for a genome of 4 genes, points of shape (3, 2) are
    // refused for their shape even when no model exists. With no rows and the right number of
    // columns the loop never runs, and the answer is an empty list, model or not.
    if (points.cols != genes)
        return refuse(fmt::format("points is a point per row, a value per gene of the genome's {}, not of shape ({}, {})",
                                  genes, points.rows, points.cols));
    std::vector<double> values;
    values.reserve(points.rows);
    // One buffer is refilled for each row, so evaluate must not keep the span it is given.
    std::vector<double> point(genes);
    for (std::size_t r = 0; r < points.rows; ++r) {
        for (std::size_t c = 0; c < genes; ++c) point[c] = points.at(r, c);
        const std::optional<double> value = evaluate(point);
        if (!value) return refuse("no model yet: the first point after the initial design has its model");
        values.push_back(*value);
    }
    return values;
}

}  // namespace

// Defines the members of the specialisations that control/bo.hpp declares, which is why they carry
// no template prefix. A further genome kind needs a line in the list there and in the one below.
// The acquisition and feasibility members differ just in the function they pass to bo_at_points.
#define QUORLANE_BO_CONTROL_DEFINE(A)                                                                             \
    ControlResult<std::string> Control<A>::get(A& b, std::string_view name) { return get_bo(b, name); }           \
    ControlStatus Control<A>::set(A& b, std::string_view name, std::string_view value) {                          \
        return set_bo(b, name, value);                                                                            \
    }                                                                                                             \
    ControlStatus Control<A>::reevaluate(A& b) { return reevaluate_bo(b); }                                       \
    ControlResult<std::shared_ptr<const model::GaussianProcess>> Control<A>::model(A& b) { return surrogate_copy(b); }  \
    ControlResult<std::vector<double>> Control<A>::acquisition(A& b, const PointRows& points) {                   \
        return bo_at_points(b, points, [&](std::span<const double> x) { return b.acquisition_at(x); });              \
    }                                                                                                             \
    ControlResult<std::vector<double>> Control<A>::feasibility(A& b, const PointRows& points) {                   \
        return bo_at_points(b, points, [&](std::span<const double> x) { return b.feasibility_at(x); });              \
    }
QUORLANE_BO_CONTROL_DEFINE(algorithm::bo::Bo<Real>)
QUORLANE_BO_CONTROL_DEFINE(algorithm::bo::Bo<Integer>)
#undef QUORLANE_BO_CONTROL_DEFINE

}  // namespace quorlane::run
