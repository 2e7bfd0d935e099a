// The SPEA2 and SMS-EMOA codecs, which share their checks, instantiated below over every
// genome kind for 2 to 6 objectives.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/multi_codec_checks.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"

namespace quorlane::checkpoint {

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

QUORLANE_SPEA2_CODEC_ALL()
QUORLANE_SMS_EMOA_CODEC_ALL()

}  // namespace quorlane::checkpoint
