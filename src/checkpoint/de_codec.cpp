#include "checkpoint/de_codec.hpp"

#include <algorithm>
#include <ranges>
#include <utility>
#include <variant>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace de = algorithm::de;

namespace {

void put_strategy(PayloadWriter& out, const de::Strategy& strategy) {
    if (std::holds_alternative<de::Rand1>(strategy)) {
        out.put_variant(0);
    } else if (std::holds_alternative<de::Best1>(strategy)) {
        out.put_variant(1);
    } else if (const auto* s = std::get_if<de::CurrentToPBest>(&strategy)) {
        out.put_variant(2);
        out.put_f64(s->p);
        out.put_f64(s->archive);
    } else {
        const auto& r = std::get<de::CurrentToPBestRandomP>(strategy);
        out.put_variant(3);
        out.put_f64(r.max_p);
        out.put_f64(r.archive);
    }
}

Decoded<de::Strategy> take_strategy(PayloadReader& in) {
    static_assert(std::variant_size_v<de::Strategy::variant> == 4, "the saved indices name four strategies");
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: return de::Strategy(de::Rand1{});
    case 1: return de::Strategy(de::Best1{});
    case 2:
    case 3: {
        TAKE(share, in.take_f64());
        TAKE(archive, in.take_f64());
        if (*index == 2) return de::Strategy(de::CurrentToPBest{*share, *archive});
        return de::Strategy(de::CurrentToPBestRandomP{*share, *archive});
    }
    default: return reject();
    }
}

void put_control(PayloadWriter& out, const de::Control& control) {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, de::Fixed>) {
                out.put_variant(0);
                out.put_f64(c.f);
                out.put_f64(c.cr);
            } else if constexpr (std::is_same_v<T, de::Dither>) {
                out.put_variant(1);
                out.put_f64(c.min_f);
                out.put_f64(c.max_f);
                out.put_f64(c.cr);
            } else if constexpr (std::is_same_v<T, de::Jade>) {
                out.put_variant(2);
                out.put_f64(c.c);
            } else {
                static_assert(std::is_same_v<T, de::Shade>);
                out.put_variant(3);
                out.put_varint(c.memory);
            }
        },
        control);
}

Decoded<de::Control> take_control(PayloadReader& in) {
    static_assert(std::variant_size_v<de::Control::variant> == 4, "the saved indices name four controls");
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: {
        TAKE(f, in.take_f64());
        TAKE(cr, in.take_f64());
        return de::Control(de::Fixed{*f, *cr});
    }
    case 1: {
        TAKE(min_f, in.take_f64());
        TAKE(max_f, in.take_f64());
        TAKE(cr, in.take_f64());
        return de::Control(de::Dither{*min_f, *max_f, *cr});
    }
    case 2: {
        TAKE(c, in.take_f64());
        return de::Control(de::Jade{*c});
    }
    case 3: {
        TAKE(memory, in.take_varint(Width::U64));
        return de::Control(de::Shade{*memory});
    }
    default: return reject();
    }
}

struct Pair {
    double first = 0;
    double second = 0;
};

Decoded<Pair> take_pair(PayloadReader& in) {
    TAKE(first, in.take_f64());
    TAKE(second, in.take_f64());
    return Pair{*first, *second};
}

}  // namespace

void Codec<de::De>::encode(PayloadWriter& out, const A& d) {
    using Individual = A::Individual;
    Record<Real>::put(out, d.representation());
    put_strategy(out, d.strategy());
    put_control(out, d.control());
    put_objective(out, d.minimize());
    out.put_varint(d.seed());
    Record<StreamRng>::put(out, d.rng());
    out.put_bool(d.parallel_breeding());
    put_seq<Individual>(out, d.population());
    put_seq<Individual>(out, d.trials());
    out.put_seq(d.trial_parameters().size());
    for (const de::TrialParameters& p : d.trial_parameters()) {
        out.put_f64(p.f);
        out.put_f64(p.cr);
    }
    put_seq<Real::Genome>(out, d.archive());
    out.put_f64(d.means().f);
    out.put_f64(d.means().cr);
    out.put_seq(d.memory().size());
    for (const de::MemorySlot& slot : d.memory()) {
        out.put_f64(slot.f);
        out.put_f64(slot.cr);
    }
    out.put_varint(d.memory_index());
    out.put_option(d.reduction().has_value());
    if (d.reduction()) {
        out.put_varint(d.reduction()->initial);
        out.put_varint(d.reduction()->min_size);
        out.put_varint(d.reduction()->evaluations);
    }
    out.put_variant(d.restarts() ? 1 : 0);
    if (d.restarts()) {
        out.put_f64(d.restarts()->tolerance);
        out.put_varint(d.restarts()->patience);
    }
    put_counts(out, d.reinitialized());
    out.put_varint(d.restart_count());
    out.put_option(d.restart_best().has_value());
    if (d.restart_best()) {
        out.put_f64(d.restart_best()->value);
        out.put_f64(d.restart_best()->violation);
    }
    out.put_varint(d.restart_improvement());
    out.put_bool(d.restart_pending());
    put_counts(out, d.migrant_slots());
    put_seq<Individual>(out, d.rejected());
    out.put_bool(d.started());
    put_run_tail(out, d.ask_pending(), d.pending(), d.generation(), d.evaluation_count(), d.best(),
                 d.last_improvement());
}

auto Codec<de::De>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = A::Individual;
    TAKE(representation, Record<Real>::take(in));
    TAKE(strategy, take_strategy(in));
    TAKE(control, take_control(in));
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(parallel_breeding, in.take_bool());
    std::vector<Individual> population, trials;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, trials); !ok) return reject(ok.error());
    std::vector<de::TrialParameters> parameters;
    if (auto ok = in.take_seq_into(parameters,
                                   [](PayloadReader& r) -> Decoded<de::TrialParameters> {
                                       TAKE(pair, take_pair(r));
                                       return de::TrialParameters{pair->first, pair->second};
                                   });
        !ok)
        return reject(ok.error());
    std::vector<Real::Genome> archive;
    if (auto ok = take_seq(in, archive); !ok) return reject(ok.error());
    TAKE(means, take_pair(in));
    std::vector<de::MemorySlot> memory;
    if (auto ok = in.take_seq_into(memory,
                                   [](PayloadReader& r) -> Decoded<de::MemorySlot> {
                                       TAKE(pair, take_pair(r));
                                       return de::MemorySlot{pair->first, pair->second};
                                   });
        !ok)
        return reject(ok.error());
    TAKE(memory_index, in.take_varint(Width::U64));
    TAKE(reduction_present, in.take_option());
    std::optional<de::Reduction> reduction;
    if (*reduction_present) {
        TAKE(initial, in.take_varint(Width::U64));
        TAKE(min_size, in.take_varint(Width::U64));
        TAKE(evaluations, in.take_varint(Width::U64));
        reduction = de::Reduction{*initial, *min_size, *evaluations};
    }
    TAKE(restart_kind, in.take_variant());
    if (*restart_kind > 1) return reject();
    std::optional<de::OnStagnation> restarts;
    if (*restart_kind == 1) {
        TAKE(tolerance, in.take_f64());
        TAKE(patience, in.take_varint(Width::U64));
        restarts = de::OnStagnation{*tolerance, *patience};
    }
    std::vector<std::uint64_t> reinitialized;
    if (auto ok = take_counts(in, reinitialized); !ok) return reject(ok.error());
    TAKE(restart_count, in.take_varint(Width::U64));
    TAKE(stagnation, take_option<Fitness>(in));
    std::optional<de::RestartBest> restart_best;
    if (*stagnation) restart_best = de::RestartBest{(*stagnation)->value, (*stagnation)->violation};
    TAKE(restart_improvement, in.take_varint(Width::U64));
    TAKE(restart_pending, in.take_bool());
    std::vector<std::uint64_t> migrant_slots;
    if (auto ok = take_counts(in, migrant_slots); !ok) return reject(ok.error());
    std::vector<Individual> rejected;
    if (auto ok = take_seq(in, rejected); !ok) return reject(ok.error());
    TAKE(started, in.take_bool());
    TAKE(tail, take_run_tail<Individual>(in));
    // Fewer than 4 members is the one check the state's own layout makes.
    if (population.size() < 4) return reject();
    return A::from_state({
        .representation = std::move(*representation),
        .strategy = *strategy,
        .control = *control,
        .minimize = *minimize,
        .seed = *seed,
        .rng = std::move(*rng),
        .parallel_breeding = *parallel_breeding,
        .population = std::move(population),
        .trials = std::move(trials),
        .trial_parameters = std::move(parameters),
        .archive = std::move(archive),
        .means = de::Means{means->first, means->second},
        .memory = std::move(memory),
        .memory_index = *memory_index,
        .reduction = reduction,
        .restarts = restarts,
        .reinitialized = std::move(reinitialized),
        .restart_count = *restart_count,
        .restart_best = restart_best,
        .restart_improvement = *restart_improvement,
        .restart_pending = *restart_pending,
        .migrant_slots = std::move(migrant_slots),
        .rejected = std::move(rejected),
        .started = *started,
        .asked = tail->asked,
        .pending = std::move(tail->pending),
        .generation = tail->generation,
        .evaluation_count = tail->evaluations,
        .best = std::move(tail->best),
        .last_improvement = tail->last_improvement,
    });
}

bool Codec<de::De>::validate(const A& d) {
    // The ranges the constructor admits, through its own checks.
    const std::uint64_t n = d.population().size();
    const Real& kind = d.representation();
    if (n < 4 || !settings::check_at_most_2_24("population_size", n)) return false;
    if (!algorithm::check_table_size("population_size", n, "individuals", kind.len())) return false;
    if (!de::Strategy::check(d.strategy()) || !de::Control::check(d.control())) return false;
    if (d.reduction()) {
        const de::Reduction& r = *d.reduction();
        if (r.initial < n || !settings::check_at_most_2_24("population_size", r.initial)) return false;
        if (!de::check_linear_reduction(de::LinearReduction{r.min_size, r.evaluations}, r.initial)) return false;
    }
    if (d.restarts() && !de::check_restarts(*d.restarts())) return false;

    auto all_fit = [&](std::span<const A::Individual> members) {
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        return true;
    };
    if (!all_fit(d.population()) || !all_fit(d.trials()) || !all_fit(d.rejected())) return false;
    if (d.best() != nullptr && !fits(kind, d.best()->genome)) return false;
    for (const Real::Genome& genome : d.archive())
        if (!fits(kind, genome)) return false;

    if (const auto* shade = std::get_if<de::Shade>(&d.control()))
        if (d.memory().size() != shade->memory || d.memory_index() >= d.memory().size()) return false;
    // The adapted scale factors are (weighted Lehmer) means of factors in (0, 1]: the
    // draw around a location far below 0, or NaN, would retry for ever.
    auto scale_location = [](double f) { return f >= 0.0 && f <= 1.0; };
    if (!scale_location(d.means().f)) return false;
    for (const de::MemorySlot& slot : d.memory())
        if (!scale_location(slot.f)) return false;
    if (!d.trials().empty() && d.trial_parameters().size() != d.trials().size()) return false;
    if (!all_below(d.reinitialized(), n) || !all_below(d.migrant_slots(), n)) return false;
    // Every tell offers at least four members to the best, so a started run has one.
    if (d.started() && d.best() == nullptr) return false;
    if (d.ask_pending()) {
        const bool population_request = !d.started() || !d.reinitialized().empty();
        if (population_request) {
            // The asked members are the whole population before the first tell, the
            // refilled slots after a restart: an empty or partial ask would leave a
            // re-evaluated run without a best.
            if (d.started() ? !std::ranges::equal(d.pending(), d.reinitialized())
                            : !std::ranges::equal(d.pending(), std::views::iota(std::uint64_t{0}, n)))
                return false;
        } else if (d.trials().size() != n || d.pending().size() != n || !all_below(d.pending(), n)) {
            return false;
        }
    }
    return true;
}

}  // namespace quorlane::checkpoint
