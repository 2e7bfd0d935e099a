// The NSGA-III codec, instantiated below over every genome kind.

#include "checkpoint/nsga3_codec.hpp"

#include <utility>

#include "checkpoint/archive.hpp"
#include "checkpoint/multi_codec_checks.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M>
void Codec<multi::nsga3::Nsga3<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    write_fields(out, a.state());
}

template <class G, class C, class M>
auto Codec<multi::nsga3::Nsga3<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    // The senses, and every point after them, are as many as the count of the
    // saved-type name, which the reader was given.
    multi::nsga3::Nsga3State<G, C, M> s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

template <class G, class C, class M>
bool Codec<multi::nsga3::Nsga3<G, C, M>>::validate(const A& a) {
    // The directions as the constructor admits them: at least one, each non-negative,
    // finite and not all 0.
    if (a.reference_directions().empty()) return false;
    for (const auto& row : a.reference_directions())
        if (!direction_ok(row.span())) return false;
    if (!generation_fits(a)) return false;
    if (a.initialized() ? !all_evaluated(a.population()) : !a.front().empty()) return false;
    return progress_fits(a, a.initialized());
}

template struct Codec<multi::nsga3::Nsga3<Real, op::RealCrossover, op::RealMutation>>;
template struct Codec<multi::nsga3::Nsga3<Integer, op::ListCrossover, op::UniformMutation>>;
template struct Codec<multi::nsga3::Nsga3<Binary, op::ListCrossover, op::BitFlip>>;
template struct Codec<multi::nsga3::Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>>;
template struct Codec<multi::nsga3::Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>>;

}  // namespace quorlane::checkpoint
