#include "checkpoint/es_codec.hpp"

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace es = algorithm::es;

void Codec<es::Es>::encode(PayloadWriter& out, const A& e) {
    using Individual = A::Individual;
    const es::EsState& s = e.state();
    Record<Real>::put(out, s.genome);
    out.put_varint(s.parents);
    out.put_varint(s.offspring);
    out.put_variant(static_cast<std::uint32_t>(s.recombination));
    out.put_varint(s.rho);
    out.put_variant(static_cast<std::uint32_t>(s.selection));
    out.put_variant(static_cast<std::uint32_t>(s.step_sizes));
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    out.put_bool(s.parallel_breeding);
    put_seq<Individual>(out, s.population);
    put_seq<es::Steps>(out, s.population_steps);
    put_seq<Individual>(out, s.children);
    put_seq<es::Steps>(out, s.children_steps);
    put_seq<Individual>(out, s.discarded);
    out.put_bool(s.evaluated);
    put_run_tail(out, s.ask_pending, s.pending, s.generation, s.evaluations,
                 s.best ? &*s.best : nullptr, s.last_improvement);
}

auto Codec<es::Es>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = A::Individual;
    TAKE(genome, Record<Real>::take(in));
    TAKE(parents, in.take_varint(Width::U64));
    TAKE(offspring, in.take_varint(Width::U64));
    TAKE(dominant, take_choice(in));
    TAKE(rho, in.take_varint(Width::U64));
    TAKE(plus, take_choice(in));
    TAKE(per_gene, take_choice(in));
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(parallel_breeding, in.take_bool());
    std::vector<Individual> population, children, discarded;
    std::vector<es::Steps> population_steps, children_steps;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, population_steps); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, children); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, children_steps); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, discarded); !ok) return reject(ok.error());
    TAKE(evaluated, in.take_bool());
    TAKE(tail, take_run_tail<Individual>(in));
    return A::from_state({
        .genome = std::move(*genome),
        .parents = *parents,
        .offspring = *offspring,
        .recombination = *dominant ? es::Recombination::Dominant : es::Recombination::Intermediate,
        .rho = *rho,
        .selection = *plus ? es::EsSelection::Plus : es::EsSelection::Comma,
        .step_sizes = *per_gene ? es::StepSizes::PerGene : es::StepSizes::One,
        .minimize = *minimize,
        .seed = *seed,
        .rng = std::move(*rng),
        .parallel_breeding = *parallel_breeding,
        .population = std::move(population),
        .population_steps = std::move(population_steps),
        .children = std::move(children),
        .children_steps = std::move(children_steps),
        .discarded = std::move(discarded),
        .evaluated = *evaluated,
        .ask_pending = tail->asked,
        .pending = std::move(tail->pending),
        .generation = tail->generation,
        .evaluations = tail->evaluations,
        .best = std::move(tail->best),
        .last_improvement = tail->last_improvement,
    });
}

bool Codec<es::Es>::validate(const A& e) {
    const es::EsState& s = e.state();
    const Real& kind = s.genome;
    // The ranges the constructor admits, through its own checks.
    const std::uint64_t mu = s.parents, lambda = s.offspring;
    if (mu < 1 || !settings::check_at_most_2_24("parents", mu)) return false;
    if (lambda < 1 || !settings::check_at_most_2_24("offspring", lambda)) return false;
    if (s.selection == es::EsSelection::Comma && lambda < mu) return false;
    if (!algorithm::check_table_size("parents", mu, "parents", kind.len())) return false;
    if (!algorithm::check_table_size("offspring", lambda, "children", kind.len())) return false;
    if (s.rho < 1 || s.rho > mu) return false;
    if (kind.free_genes().empty()) return false;

    // Every member has a step list of the configured form.
    const std::size_t steps = s.step_sizes == es::StepSizes::One ? 1 : kind.free_genes().size();
    auto members_fit = [&](std::span<const A::Individual> members, std::span<const es::Steps> lists) {
        if (members.size() != lists.size()) return false;
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        for (const es::Steps& list : lists)
            if (list.size() != steps) return false;
        return true;
    };
    if (s.population.size() != mu || !members_fit(s.population, s.population_steps)) return false;
    if (!s.children.empty() && s.children.size() != lambda) return false;
    if (!members_fit(s.children, s.children_steps)) return false;
    for (const auto& member : s.discarded)
        if (!fits(kind, member.genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;

    // A tell takes one value per position the ask handed out, in that list.
    if (s.ask_pending) {
        const std::size_t listed = s.evaluated ? s.children.size() : s.population.size();
        if (listed == 0 || s.pending.size() != listed || !all_below(s.pending, listed)) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
