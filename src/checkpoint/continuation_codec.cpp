/*
 * Saves and restores a staged run as one payload: the inner method's state through its own codec,
 * then the staging fields. The format carries no field names, so put_staging and take_staging must
 * agree on order and on each field's form. Decoding checks the inner state first, then the
 * staging, and builds the algorithm only when both pass.
 */
#include "checkpoint/continuation_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace staged = algorithm::continuation;

void put_staging(PayloadWriter& out, const staged::ContinuationStaging& s) {
    out.put_varint(s.stages);
    out.put_option(s.generations.has_value());
    if (s.generations) out.put_varint(*s.generations);
    // Written as an explicit 1 or 0, so the saved form does not depend on the order in which Keep
    // declares its values.
    out.put_variant(s.keep == staged::Keep::Point ? 1 : 0);
    out.put_varint(s.stage);
    out.put_varint(s.start_generation);
    out.put_varint(s.start_evaluations);
    out.put_seq(s.records.size());
    for (const staged::StageRecord& r : s.records) {
        out.put_varint(r.index);
        out.put_varint(r.generations);
        out.put_varint(r.evaluations);
        // These two doubles are read back as one Record<Fitness>, so they must stay adjacent and
        // in this order.
        out.put_f64(r.best_fitness);
        out.put_f64(r.violation);
        out.put_variant(r.by_budget ? 1 : 0);
    }
    out.put_bool(s.finished);
}

Decoded<staged::ContinuationStaging> take_staging(PayloadReader& in) {
    staged::ContinuationStaging s;
    TAKE(stages, in.take_varint(Width::U64));
    TAKE(budgeted, in.take_option());
    if (*budgeted) {
        TAKE(generations, in.take_varint(Width::U64));
        s.generations = *generations;
    }
    TAKE(point, take_choice(in));
    TAKE(stage, in.take_varint(Width::U64));
    TAKE(start_generation, in.take_varint(Width::U64));
    TAKE(start_evaluations, in.take_varint(Width::U64));
    auto records = in.take_seq_into(s.records, [](PayloadReader& r) -> Decoded<staged::StageRecord> {
        TAKE(index, r.take_varint(Width::U64));
        TAKE(generations, r.take_varint(Width::U64));
        TAKE(evaluations, r.take_varint(Width::U64));
        TAKE(best, Record<Fitness>::take(r));
        TAKE(by_budget, take_choice(r));
        return staged::StageRecord{.index = *index,
                                   .generations = *generations,
                                   .evaluations = *evaluations,
                                   .best_fitness = best->value,
                                   .violation = best->violation,
                                   .by_budget = *by_budget};
    });
    if (!records) return reject(records.error());
    TAKE(finished, in.take_bool());
    s.stages = *stages;
    s.keep = *point ? staged::Keep::Point : staged::Keep::State;
    s.stage = *stage;
    s.start_generation = *start_generation;
    s.start_evaluations = *start_evaluations;
    s.finished = *finished;
    // Stages count from 0: with 3 stages, stage 2 and three records pass, while stage 3 or a
    // fourth record is refused. A stage count of 0 fails for every stage.
    if (s.stage >= s.stages || s.records.size() > s.stages || (s.generations && *s.generations == 0)) return reject();
    return s;
}

template <class Inner>
void Codec<staged::Continuation<Inner>>::encode(PayloadWriter& out, const A& c) {
    Codec<Inner>::encode(out, c.inner());
    put_staging(out, c.staging());
}

template <class Inner>
auto Codec<staged::Continuation<Inner>>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(inner, Codec<Inner>::decode(in));
    // This codec's own validate accepts everything, so the inner state has to be checked here.
    if (!Codec<Inner>::validate(*inner)) return reject();
    TAKE(staging, take_staging(in));
    return A::from_state(std::move(*inner), std::move(*staging));
}

// A further inner method needs a line here, its extern twin in the header and its own case in
// name(), which otherwise falls through to ContinuationMma.
template struct Codec<staged::Continuation<algorithm::first_order::FirstOrder>>;
template struct Codec<staged::Continuation<algorithm::lbfgsb::Lbfgsb>>;
template struct Codec<staged::Continuation<algorithm::mma::Mma>>;

}  // namespace quorlane::checkpoint
