#pragma once
// The definitions of the MOEA/D, SPEA2 and SMS-EMOA codecs, for the translation units
// that instantiate them (front_codec_real.cpp and front_codec_lists.cpp, all three
// families together).

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/moead_codec.hpp"
#include "checkpoint/multi_codec_checks.hpp"
#include "checkpoint/multi_progress.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"

namespace quorlane::checkpoint {

// MOEA/D.

template <class G, class C, class M>
void Codec<multi::moead::Moead<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    using Member = typename A::Individual;
    Record<multi::Breeding<G, C, M>>::put(out, a.breeding());
    put_senses(out, a.objectives());
    out.put_seq(a.weights().size());
    for (const auto& w : a.weights()) put_point(out, w.span());
    const std::span<const std::uint64_t> table = a.neighborhood_table();
    const std::uint64_t size = a.neighborhood_size();
    const std::uint64_t rows = size == 0 ? 0 : table.size() / size;
    out.put_seq(rows);
    for (std::uint64_t i = 0; i < rows; ++i) put_counts(out, table.subspan(i * size, size));
    out.put_f64(a.neighbor_mating());
    Record<op::RateSampler>::put(out, a.mating_sampler());
    out.put_varint(a.max_replacements());
    const bool pbi = a.decomposition().kind == multi::moead::Decomposition::Kind::Pbi;
    out.put_variant(pbi ? 1 : 0);
    if (pbi) out.put_f64(a.decomposition().theta);
    out.put_varint(a.seed());
    Record<StreamRng>::put(out, a.rng());
    put_seq<Member>(out, a.population());
    put_brood<Member>(out, a.offspring(), a.pending(), a.front(), a.unplaced());
    out.put_seq(a.mating_scope().size());
    for (std::uint8_t whole : a.mating_scope()) out.put_bool(whole != 0);
    put_point(out, a.ideal().span());
    put_progress(out, a, a.started());
}

template <class G, class C, class M>
auto Codec<multi::moead::Moead<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    using Member = typename A::Individual;
    using BreedingRecord = Record<multi::Breeding<G, C, M>>;
    QUORLANE_TAKE(breeding, BreedingRecord::take(in));
    // The count comes from the saved-type name, which the reader was given.
    const std::size_t count = in.objectives();
    if (count < 2 || count > ObjectiveSenses::capacity) return reject();
    ObjectiveSenses senses = ObjectiveSenses::filled(count);
    if (auto ok = take_senses(in, senses.writable()); !ok) return reject(ok.error());
    std::vector<ObjectiveValues> weights;
    auto read_row = [count](PayloadReader& r) -> Decoded<ObjectiveValues> {
        ObjectiveValues w = ObjectiveValues::zeros(count);
        if (auto ok = take_point(r, std::span<double>(w.data(), count)); !ok) return reject(ok.error());
        return w;
    };
    if (auto ok = in.take_seq_into(weights, read_row); !ok) return reject(ok.error());
    // Row after row; rows of unequal length have no place in the table.
    QUORLANE_TAKE(rows, in.take_seq());
    std::vector<std::uint64_t> table, row;
    std::uint64_t size = 0;
    for (std::uint64_t i = 0; i < *rows; ++i) {
        row.clear();
        if (auto ok = take_counts(in, row); !ok) return reject(ok.error());
        if (i == 0) size = row.size();
        else if (row.size() != size) return reject();
        table.insert(table.end(), row.begin(), row.end());
    }
    QUORLANE_TAKE(neighbor_mating, in.take_f64());
    QUORLANE_TAKE(mating_sampler, Record<op::RateSampler>::take(in));
    QUORLANE_TAKE(max_replacements, in.take_varint(Width::U64));
    QUORLANE_TAKE(pbi, take_choice(in));
    multi::moead::Decomposition decomposition = multi::moead::Decomposition::tchebycheff();
    if (*pbi) {
        QUORLANE_TAKE(theta, in.take_f64());
        decomposition = multi::moead::Decomposition::pbi(*theta);
    }
    QUORLANE_TAKE(seed, in.take_varint(Width::U64));
    QUORLANE_TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Member> population, children, front, discarded;
    std::vector<std::uint64_t> pending;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    if (auto ok = take_brood(in, children, pending, front, discarded); !ok) return reject(ok.error());
    std::vector<std::uint8_t> mated;
    auto read_flag = [](PayloadReader& r) -> Decoded<std::uint8_t> {
        QUORLANE_TAKE(flag, r.take_bool());
        return static_cast<std::uint8_t>(*flag ? 1 : 0);
    };
    if (auto ok = in.take_seq_into(mated, read_flag); !ok) return reject(ok.error());
    ObjectiveValues ideal = ObjectiveValues::zeros(count);
    if (auto ok = take_point(in, std::span<double>(ideal.data(), count)); !ok) return reject(ok.error());
    QUORLANE_TAKE(progress, take_progress(in));
    return A::from_state({
        .breeding = std::move(*breeding),
        .senses = senses,
        .weights = std::move(weights),
        .neighbourhoods = std::move(table),
        .neighbourhood_size = size,
        .neighbor_mating = *neighbor_mating,
        .neighbor_mating_sampler = *mating_sampler,
        .max_replacements = *max_replacements,
        .decomposition = decomposition,
        .seed = *seed,
        .rng = std::move(*rng),
        .population = std::move(population),
        .children = std::move(children),
        .pending = std::move(pending),
        .front = std::move(front),
        .discarded = std::move(discarded),
        .mated_from_population = std::move(mated),
        .ideal_point = ideal,
        .initialised = progress->initialised,
        .asked = progress->asked,
        .generation = progress->generation,
        .evaluations = progress->evaluations,
        .last_improvement = progress->last_improvement,
    });
}

template <class G, class C, class M>
bool Codec<multi::moead::Moead<G, C, M>>::validate(const A& a) {
    const auto& kind = a.breeding().genome;
    const std::uint64_t n = a.weights().size();
    if (!member_count_fits("weights", n, 2, "individuals", kind)) return false;
    for (const auto& w : a.weights())
        if (!direction_ok(w.span())) return false;
    if (a.population().size() != n) return false;

    // n neighbourhoods of one size from 2 to n, each of distinct positions below n, its
    // own subproblem first.
    const std::uint64_t size = a.neighborhood_size();
    if (size < 2 || size > n || n * size > algorithm::max_table_values) return false;
    const std::span<const std::uint64_t> table = a.neighborhood_table();
    if (table.size() != n * size) return false;
    std::vector<std::uint64_t> seen(static_cast<std::size_t>(n), n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto hood = table.subspan(static_cast<std::size_t>(i * size), static_cast<std::size_t>(size));
        if (hood[0] != i) return false;
        for (std::uint64_t p : hood) {
            if (p >= n || seen[static_cast<std::size_t>(p)] == i) return false;
            seen[static_cast<std::size_t>(p)] = i;
        }
    }

    if (!settings::check_between_0_and_1("neighbor_mating", a.neighbor_mating())) return false;
    if (!settings::check_at_least_1("max_replacements", a.max_replacements())) return false;
    const auto& decomposition = a.decomposition();
    if (decomposition.kind == multi::moead::Decomposition::Kind::Pbi &&
        !settings::check_0_or_more_finite("theta", decomposition.theta))
        return false;
    if constexpr (A::differential_evolution) {
        const auto& de = a.breeding().crossover;
        if (!multi::moead::DifferentialEvolutionCrossover::create(de.f, de.cr, de.repair)) return false;
        // One flag per child of the last ask, or none before the first breeding.
        if (!a.mating_scope().empty() && a.mating_scope().size() != n) return false;
    } else if (!a.mating_scope().empty()) {
        return false;
    }

    if (!members_fit(kind, a.population(), a.offspring(), a.front(), a.unplaced())) return false;
    if (a.started()) {
        if (!all_evaluated(a.population())) return false;
        if (a.asked() && a.offspring().size() != n) return false;
    } else if (!a.front().empty()) {
        return false;
    }
    return told_progress_fits(a.front(), a.asked(), a.pending(),
                              a.started() ? a.offspring().size() : a.population().size(), a.last_improvement(),
                              a.generation());
}

// SPEA2 and SMS-EMOA: the checks they share.

namespace front_codec {

// The constructor's ranges, a full population, the children an ask breeds at most,
// every member of the run's kind, and an open ask's positions inside its list.
template <class A>
bool validate(const A& a, std::uint64_t children) {
    const auto& kind = a.variation().genome;
    const std::uint64_t n = a.population_size();
    if (!member_count_fits("population_size", n, 2, "individuals", kind)) return false;
    if (!op::Variation::check_rates(a.crossover_rate(), a.mutation_rate(), a.variation().crossover.recombines()))
        return false;
    if (a.population().size() != n || a.children().size() > children) return false;
    if (!members_fit(kind, a.population(), a.children(), a.front(), a.discarded())) return false;
    if (a.started()) {
        if (!all_evaluated(a.population())) return false;
    } else if (!a.front().empty()) {
        return false;
    }
    return told_progress_fits(a.front(), a.asked(), a.pending(),
                              a.started() ? a.children().size() : a.population().size(), a.last_improvement(),
                              a.generation());
}

}  // namespace front_codec

template <class G, class C, class M>
void Codec<multi::spea2::Spea2<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    write_fields(out, a.state());
}

template <class G, class C, class M>
auto Codec<multi::spea2::Spea2<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    typename A::State s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

template <class G, class C, class M>
bool Codec<multi::spea2::Spea2<G, C, M>>::validate(const A& a) {
    // The archive and its children keep a square distance matrix of (2n)^2 values.
    const std::uint64_t n = a.population_size();
    if (n > (std::uint64_t{1} << 24) || 4 * n * n > algorithm::max_table_values) return false;
    // One SPEA2 fitness per member once told, none before.
    if (a.archive_fitness().size() != (a.started() ? n : 0)) return false;
    return front_codec::validate(a, n);
}

template <class G, class C, class M>
void Codec<multi::sms_emoa::SmsEmoa<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    write_fields(out, a.state());
}

template <class G, class C, class M>
auto Codec<multi::sms_emoa::SmsEmoa<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    typename A::State s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

template <class G, class C, class M>
bool Codec<multi::sms_emoa::SmsEmoa<G, C, M>>::validate(const A& a) {
    const std::uint64_t offspring = a.offspring();
    if (!member_count_fits("offspring", offspring, 1, "children", a.variation().genome)) return false;
    return front_codec::validate(a, offspring);
}

}  // namespace quorlane::checkpoint
