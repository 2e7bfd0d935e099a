#include "checkpoint/bo_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace bo = algorithm::bo;

namespace {

// The algorithm's own limit on its counts (initial points, raw samples, starts, batch).
constexpr std::uint64_t count_limit = std::uint64_t{1} << 24;

bool count_ok(std::uint64_t n) { return n >= 1 && n <= count_limit; }

void put_hyperparameters(PayloadWriter& out, const std::optional<std::vector<double>>& values) {
    out.put_option(values.has_value());
    if (!values) return;
    out.put_seq(values->size());
    for (double v : *values) out.put_f64(v);
}

Decoded<std::optional<std::vector<double>>> take_hyperparameters(PayloadReader& in) {
    TAKE(present, in.take_option());
    if (!*present) return std::optional<std::vector<double>>{};
    TAKE(values, in.take_f64_seq());
    return std::optional<std::vector<double>>(std::move(*values));
}

}  // namespace

template <class G>
void put_bo_state(PayloadWriter& out, const bo::BoState<G>& s) {
    using Genome = typename G::Genome;
    using Individual = typename bo::BoState<G>::Individual;
    Record<G>::put(out, s.representation);
    out.put_varint(s.initial_points);
    out.put_variant(static_cast<std::uint32_t>(s.acquisition.kind));
    if (s.acquisition.kind == bo::Acquisition::Kind::ProbabilityOfImprovement ||
        s.acquisition.kind == bo::Acquisition::Kind::UpperConfidenceBound)
        out.put_f64(s.acquisition.parameter);
    out.put_u8(static_cast<std::uint8_t>(s.kernel));
    out.put_variant(s.noise.is_learned() ? 0 : 1);
    out.put_f64(s.noise.value);
    out.put_u8(static_cast<std::uint8_t>(s.output));
    out.put_varint(s.raw_samples);
    out.put_varint(s.acquisition_starts);
    out.put_varint(s.hyperparameter_starts);
    out.put_varint(s.batch);
    out.put_variant(s.fantasy ? 1 : 0);
    if (s.fantasy) out.put_variant(static_cast<std::uint32_t>(*s.fantasy));
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    put_seq<Genome>(out, s.design);
    put_seq<Individual>(out, s.evaluated);
    out.put_option(s.constraint_count.has_value());
    if (s.constraint_count) out.put_varint(*s.constraint_count);
    out.put_seq(s.constraint_values.size());
    for (double v : s.constraint_values) out.put_f64(v);
    put_hyperparameters(out, s.hyperparameters);
    out.put_seq(s.constraint_hyperparameters.size());
    for (const auto& entry : s.constraint_hyperparameters) put_hyperparameters(out, entry);
    put_seq<Individual>(out, s.candidates);
    put_counts(out, s.asked_indices);
    out.put_bool(s.asked);
    out.put_bool(s.reevaluation_pending);
    out.put_varint(s.iteration);
    out.put_varint(s.evaluations);
    put_option(out, s.best);
    out.put_varint(s.best_iteration);
    out.put_varint(s.best_evaluation);
    put_seq<Genome>(out, s.pending_points);
    put_seq<Genome>(out, s.reserved_points);
    out.put_varint(s.reserved_count_1);
    out.put_varint(s.reserved_count_2);
}

template <class G>
Decoded<bo::BoState<G>> take_bo_state(PayloadReader& in) {
    using Individual = typename bo::BoState<G>::Individual;
    TAKE(representation, Record<G>::take(in));
    bo::BoState<G> s{.representation = std::move(*representation)};
    TAKE(initial_points, in.take_varint(Width::U64));
    s.initial_points = *initial_points;
    TAKE(acquisition, in.take_variant());
    if (*acquisition > 3) return reject();
    s.acquisition.kind = static_cast<bo::Acquisition::Kind>(*acquisition);
    s.acquisition.parameter = 0.0;
    if (*acquisition >= 2) {
        TAKE(parameter, in.take_f64());
        s.acquisition.parameter = *parameter;
    }
    TAKE(squared, take_choice(in));
    s.kernel = *squared ? model::Kernel::SquaredExponential : model::Kernel::Matern52;
    TAKE(fixed, take_choice(in));
    TAKE(noise, in.take_f64());
    s.noise = *fixed ? model::NoiseConfig::fixed(*noise) : model::NoiseConfig::learned(*noise);
    TAKE(log, take_choice(in));
    s.output = *log ? bo::OutputTransform::Log : bo::OutputTransform::Standardize;
    for (std::uint64_t* count : {&s.raw_samples, &s.acquisition_starts, &s.hyperparameter_starts, &s.batch}) {
        TAKE(value, in.take_varint(Width::U64));
        *count = *value;
    }
    TAKE(liar, take_choice(in));
    if (*liar) {
        TAKE(which, in.take_variant());
        if (*which > 2) return reject();
        s.fantasy = static_cast<bo::Liar>(*which);
    }
    TAKE(minimize, take_objective(in));
    s.minimize = *minimize;
    TAKE(seed, in.take_varint(Width::U64));
    s.seed = *seed;
    if (auto ok = take_seq(in, s.design); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, s.evaluated); !ok) return reject(ok.error());
    TAKE(counted, in.take_option());
    if (*counted) {
        TAKE(count, in.take_varint(Width::U64));
        s.constraint_count = *count;
    }
    TAKE(constraint_values, in.take_f64_seq());
    s.constraint_values = std::move(*constraint_values);
    TAKE(hyperparameters, take_hyperparameters(in));
    s.hyperparameters = std::move(*hyperparameters);
    auto entries = in.take_seq_into(s.constraint_hyperparameters, take_hyperparameters);
    if (!entries) return reject(entries.error());
    if (auto ok = take_seq(in, s.candidates); !ok) return reject(ok.error());
    if (auto ok = take_counts(in, s.asked_indices); !ok) return reject(ok.error());
    TAKE(asked, in.take_bool());
    TAKE(reevaluation, in.take_bool());
    TAKE(iteration, in.take_varint(Width::U64));
    TAKE(evaluations, in.take_varint(Width::U64));
    TAKE(best, take_option<Individual>(in));
    TAKE(best_iteration, in.take_varint(Width::U64));
    TAKE(best_evaluation, in.take_varint(Width::U64));
    s.asked = *asked;
    s.reevaluation_pending = *reevaluation;
    s.iteration = *iteration;
    s.evaluations = *evaluations;
    s.best = std::move(*best);
    s.best_iteration = *best_iteration;
    s.best_evaluation = *best_evaluation;
    if (auto ok = take_seq(in, s.pending_points); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, s.reserved_points); !ok) return reject(ok.error());
    TAKE(reserved_1, in.take_varint(Width::U64));
    TAKE(reserved_2, in.take_varint(Width::U64));
    s.reserved_count_1 = *reserved_1;
    s.reserved_count_2 = *reserved_2;
    return s;
}

template <class G>
bool bo_state_valid(const bo::BoState<G>& s) {
    const G& kind = s.representation;
    if (model::UnitCube::create(kind.bounds()).dimension() == 0) return false;
    // The constructor's ranges.
    if (!count_ok(s.initial_points) || s.design.size() != s.initial_points) return false;
    if (!bo::Acquisition::check(s.acquisition) || !model::NoiseConfig::check(s.noise)) return false;
    if (!count_ok(s.raw_samples) || s.acquisition_starts == 0 || s.acquisition_starts > s.raw_samples ||
        !count_ok(s.hyperparameter_starts) || !count_ok(s.batch))
        return false;
    // Genomes of the genome's length (integer genes inside their bounds).
    for (const auto* list : {&s.design, &s.pending_points})
        for (const auto& genome : *list)
            if (!fits(kind, genome)) return false;
    for (const auto* list : {&s.evaluated, &s.candidates})
        for (const auto& member : *list)
            if (!fits(kind, member.genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    // One row of `constraint_count` values per evaluated point and one hyperparameter
    // entry per constraint; neither while the count is unknown.
    const std::uint64_t m = s.constraint_count.value_or(0);
    unsigned __int128 cells = static_cast<unsigned __int128>(m) * s.evaluated.size();
    if (cells != s.constraint_values.size()) return false;
    if (s.constraint_hyperparameters.size() != m) return false;
    // The positions an open ask handed out.
    if (!all_below(s.asked_indices, s.candidates.size())) return false;
    return true;
}

template <class G>
void BoCodec<G>::encode(PayloadWriter& out, const A& algorithm) {
    put_bo_state(out, algorithm.state());
}

template <class G>
auto BoCodec<G>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(state, take_bo_state<G>(in));
    if (!bo_state_valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

template void put_bo_state(PayloadWriter&, const bo::BoState<Real>&);
template void put_bo_state(PayloadWriter&, const bo::BoState<Integer>&);
template Decoded<bo::BoState<Real>> take_bo_state<Real>(PayloadReader&);
template Decoded<bo::BoState<Integer>> take_bo_state<Integer>(PayloadReader&);
template bool bo_state_valid(const bo::BoState<Real>&);
template bool bo_state_valid(const bo::BoState<Integer>&);
template struct BoCodec<Real>;
template struct BoCodec<Integer>;

}  // namespace quorlane::checkpoint
