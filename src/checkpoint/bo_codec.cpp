#include "checkpoint/bo_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

namespace bo = algorithm::bo;

namespace {

// The algorithm's own limit on its counts (initial points, raw samples, starts, batch).
constexpr std::uint64_t count_limit = std::uint64_t{1} << 24;

bool count_ok(std::uint64_t n) { return n >= 1 && n <= count_limit; }

}  // namespace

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
    write_fields(out, algorithm.state());
}

template <class G>
auto BoCodec<G>::decode(PayloadReader& in) -> Decoded<A> {
    bo::BoState<G> s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    if (!bo_state_valid(s)) return reject();
    return A::from_state(std::move(s));
}

template bool bo_state_valid(const bo::BoState<Real>&);
template bool bo_state_valid(const bo::BoState<Integer>&);
template struct BoCodec<Real>;
template struct BoCodec<Integer>;

}  // namespace quorlane::checkpoint
