#include "checkpoint/cmaes_codec.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

namespace cmaes = algorithm::cmaes;

void Codec<cmaes::Cmaes>::encode(PayloadWriter& out, const A& c) { write_fields(out, c.state()); }

auto Codec<cmaes::Cmaes>::decode(PayloadReader& in) -> Decoded<A> {
    cmaes::CmaesState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

bool Codec<cmaes::Cmaes>::validate(const A& c) {
    const cmaes::CmaesState& s = c.state();
    const Real& kind = s.genome;
    // The distribution lives on exactly the genes the bounds let vary.
    const auto& free = kind.free_genes();
    if (free.empty() || s.varying_genes.size() != free.size()) return false;
    for (std::size_t i = 0; i < free.size(); ++i)
        if (s.varying_genes[i] != free[i]) return false;
    const std::uint64_t n = free.size();

    // The ranges the constructor admits, through its own checks; λ of the current run
    // and the base population alike.
    const std::uint64_t lambda = s.params.lambda;
    for (std::uint64_t size : {lambda, s.default_population}) {
        if (size < 2 || !settings::check_at_most_2_24("population_size", size)) return false;
        if (!algorithm::check_table_size("population_size", size, "samples", kind.len())) return false;
    }
    if (!s.diagonal && n * n > algorithm::max_table_values) return false;
    if (!settings::check_above_0_at_most_1("initial_step", s.initial_step)) return false;
    if (!(s.min_step >= 0 && s.min_step <= s.initial_step)) return false;
    const std::uint64_t largest = std::min<std::uint64_t>(1024 * s.default_population, settings::max_count);
    if (s.large_population > largest) return false;

    // Vectors of n values, matrices of n × n (n and none when diagonal), λ of each
    // per-individual list.
    if (s.mean.size() != n || s.scales.size() != n || s.path_sigma.size() != n || s.path_c.size() != n) return false;
    if (s.covariance.size() != (s.diagonal ? n : n * n)) return false;
    if (s.eigenvectors.size() != (s.diagonal ? 0 : n * n)) return false;
    if (s.params.weights.size() != lambda / 2) return false;
    if (s.draws.size() != lambda || s.steps.size() != lambda || s.population.size() != lambda) return false;
    for (std::size_t k = 0; k < lambda; ++k)
        if (s.draws[k].size() != n || s.steps[k].size() != n || !fits(kind, s.population[k].genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    if (s.best_history.size() > s.params.history_length || s.flat_history.size() > n) return false;

    // A tell takes one value per member the ask handed out.
    if (!all_below(s.pending, lambda)) return false;
    if (s.ask_pending && s.pending.size() != lambda) return false;
    return true;
}

}  // namespace quorlane::checkpoint
