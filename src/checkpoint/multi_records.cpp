/*
 * Writes and reads the multi-objective records whose work depends on the number of objectives K.
 * Reading the senses stores K in the reader, and evaluations, points and lists of points then size
 * themselves from it, so senses have to be decoded first. Each put writes its fields in the order
 * the matching take reads them. A failed read or a refused value ends the take at once and the
 * error goes back to the caller.
 */
#include "checkpoint/multi_records.hpp"

#include <cmath>
#include <limits>

#include "internal_failure.hpp"

namespace quorlane::checkpoint {

void put_senses(PayloadWriter& out, std::span<const config::Objective> senses) {
    for (config::Objective sense : senses) put_objective(out, sense == config::Objective::Minimize);
}

DecodeStatus take_senses(PayloadReader& in, std::span<config::Objective> senses) {
    // K is set before the loop because later evaluations and points store no count of their own
    // and take it from the reader.
    in.set_objectives(senses.size());
    for (config::Objective& sense : senses) {
        QUORLANE_TAKE(minimize, take_objective(in));
        sense = *minimize ? config::Objective::Minimize : config::Objective::Maximize;
    }
    return {};
}

void put_multi_values(PayloadWriter& out, std::span<const double> values, double violation) {
    for (double v : values) out.put_f64(v);
    out.put_f64(violation);
}

DecodeStatus take_multi_values(PayloadReader& in, std::span<double> values, double& violation) {
    std::size_t missing = 0;
    for (double& v : values) {
        QUORLANE_TAKE(value, in.take_f64());
        // Adding 0.0 turns -0.0 into +0.0 and leaves other numbers as they are; a NaN stays NaN.
        v = *value + 0.0;
        if (std::isnan(*value)) ++missing;
    }
    QUORLANE_TAKE(stored, in.take_f64());
    // This returns before the stored violation is looked at, so with all values NaN even a NaN or
    // negative violation is accepted and replaced by 0.
    if (missing == values.size()) {
        violation = 0;
        return {};
    }
    // Values 1, NaN, 2 give missing = 1 of 3 and are refused. A stored -0.0 is not below 0, so it
    // passes and is normalised on the next line.
    if (missing != 0 || std::isnan(*stored) || *stored < 0) return reject();
    violation = *stored + 0.0;
    return {};
}

Decoded<MultiFitness> Record<MultiFitness>::take(PayloadReader& in) {
    const std::size_t count = in.objectives();
    QUORLANE_ENSURE(count >= 2 && count <= MultiFitness::capacity, "the objective senses are read before an evaluation");
    MultiFitness value;
    value.values.resize(count);
    if (auto ok = take_multi_values(in, {value.values.data(), count}, value.violation); !ok) return reject(ok.error());
    return value;
}

void put_point(PayloadWriter& out, std::span<const double> point) {
    for (double v : point) out.put_f64(v);
}

DecodeStatus take_point(PayloadReader& in, std::span<double> point) {
    for (double& v : point) {
        QUORLANE_TAKE(value, in.take_f64());
        // Unlike an evaluation's values, a point's are kept exactly as read, including NaN and
        // -0.0.
        v = *value;
    }
    return {};
}

bool direction_ok(std::span<const double> direction) {
    bool positive = false;
    for (double c : direction) {
        // The range test is negated so that a NaN, which fails both comparisons, is refused too.
        // An empty direction ends with positive still false.
        if (!(c >= 0 && c <= std::numeric_limits<double>::max())) return false;
        positive = positive || c > 0;
    }
    return positive;
}

void put_f64s(PayloadWriter& out, std::span<const double> values) {
    out.put_seq(values.size());
    for (double v : values) out.put_f64(v);
}

DecodeStatus take_f64s(PayloadReader& in, std::vector<double>& out) {
    return in.take_seq_into(out, [](PayloadReader& r) { return r.take_f64(); });
}

Decoded<ObjectiveValues> Record<ObjectiveValues>::take(PayloadReader& in) {
    const std::size_t count = in.objectives();
    QUORLANE_ENSURE(count >= 2 && count <= ObjectiveValues::capacity, "the objective senses are read before a point");
    ObjectiveValues point = ObjectiveValues::zeros(count);
    if (auto ok = take_point(in, std::span<double>(point.data(), count)); !ok) return reject(ok.error());
    return point;
}

Decoded<PerObjective<ObjectiveValues>> Record<PerObjective<ObjectiveValues>>::take(PayloadReader& in) {
    const std::size_t count = in.objectives();
    QUORLANE_ENSURE(count >= 2 && count <= ObjectiveValues::capacity, "the objective senses are read before a point");
    PerObjective<ObjectiveValues> points;
    points.resize(count);
    for (ObjectiveValues& point : points) {
        QUORLANE_TAKE(read, Record<ObjectiveValues>::take(in));
        point = *read;
    }
    return points;
}

void Record<multi::moead::DifferentialEvolutionCrossover>::put(PayloadWriter& out,
                                                              const multi::moead::DifferentialEvolutionCrossover& value) {
    out.put_f64(value.f);
    out.put_f64(value.cr);
    Record<op::RateSampler>::put(out, value.cr_sampler);
    out.put_variant(value.repair == multi::moead::DeRepair::Random ? 1 : 0);
}

Decoded<multi::moead::DifferentialEvolutionCrossover> Record<multi::moead::DifferentialEvolutionCrossover>::take(
    PayloadReader& in) {
    QUORLANE_TAKE(f, in.take_f64());
    QUORLANE_TAKE(cr, in.take_f64());
    // The sampler is restored from its own record, not prepared again from cr.
    QUORLANE_TAKE(sampler, Record<op::RateSampler>::take(in));
    QUORLANE_TAKE(random, take_choice(in));
    return multi::moead::DifferentialEvolutionCrossover{
        *f, *cr, *sampler, *random ? multi::moead::DeRepair::Random : multi::moead::DeRepair::Bounce};
}

}  // namespace quorlane::checkpoint
