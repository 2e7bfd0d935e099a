// "bo" on real genomes.

#include "run/bo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"

#include "checkpoint/bo_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/bo.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace bo = algorithm::bo;

namespace {

// An empty setting never gets here, since the caller tests it first. A value that is not Learned
// must be Fixed: std::get throws std::bad_variant_access on anything else, so a further kind of
// noise needs its own branch above that line.
model::NoiseConfig noise_of(const config::NoiseConfig& given) {
    if (const auto* learned = std::get_if<config::noise::Learned>(&given)) return model::NoiseConfig::learned(learned->min);
    return model::NoiseConfig::fixed(std::get<config::noise::Fixed>(given).variance);
}

// Fills in what both genome kinds share and leaves the initial genomes to the callers, since Real
// takes them as given and Integer has to convert them. The objective is checked first, so a wrong
// objective is reported ahead of any fault in the other settings.
template <class G>
std::expected<bo::BoSettings<G>, std::string> common_settings(const config::Bo& settings, const G& genome,
                                                             std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    bo::BoSettings<G> made{.representation = genome};
    made.initial_points = settings.initial_points;
    // An absent noise or acquisition leaves the default that BoSettings carries, so neither has a
    // fallback value here.
    if (settings.noise) made.noise = noise_of(*settings.noise);
    made.seed = settings.seed;
    if (settings.acquisition) made.acquisition = bo_acquisition(*settings.acquisition);
    // value_or replaces an absent setting and nothing else: an explicit 0 raw samples stays 0 and
    // goes on to Bo::create.
    made.raw_samples = settings.raw_samples.value_or(1000);
    made.acquisition_starts = settings.acquisition_starts.value_or(10);
    made.hyperparameter_starts = settings.hyperparameter_starts.value_or(5);
    made.batch = settings.batch.value_or(1);
    made.kernel = settings.kernel.value_or(config::Kernel::Matern52) == config::Kernel::SquaredExponential
                      ? model::Kernel::SquaredExponential
                      : model::Kernel::Matern52;
    made.output = settings.output.value_or(config::OutputTransform::Standardize) == config::OutputTransform::Log
                      ? bo::OutputTransform::Log
                      : bo::OutputTransform::Standardize;
    made.minimize = *objective == config::Objective::Minimize;
    made.fantasy = liar_of(settings.fantasy.value_or(config::Fantasy::Believer));
    return made;
}

// Takes the expected itself, so both entry points can pass their settings on without unpacking
// them. A settings error becomes a Refusal before any Bo is created.
template <class G>
Finished run_built(std::expected<bo::BoSettings<G>, std::string> made, const Request& request, Hooks& hooks) {
    if (!made) return Refusal{std::move(made.error())};
    auto built = bo::Bo<G>::create(std::move(*made));
    if (!built) {
        const Error& error = built.error();
        // An initial genome that does not fit its genome is named by the setting it came from.
        if (error.kind() == Error::Kind::InvalidGenome)
            return Refusal{error_message(Error::invalid_setting("initial_genomes", error.text()))};
        return Refusal{error_message(error)};
    }
    return run_single(std::move(*built), request, hooks);
}

}  // namespace

// A refused result passes through untouched, because the && stops before the genomes are looked
// at.
std::expected<bo::BoSettings<Real>, std::string> bo_settings(const config::Bo& settings, const Real& genome,
                                                            std::span<const config::Objective> objectives) {
    auto made = common_settings(settings, genome, objectives);
    if (made && settings.initial_genomes) made->initial_genomes = *settings.initial_genomes;
    return made;
}

std::expected<bo::BoSettings<Integer>, std::string> integer_bo_settings(
    const config::Bo& settings, const Integer& genome, std::span<const config::Objective> objectives) {
    auto made = common_settings(settings, genome, objectives);
    // Returns early for two reasons: the settings were refused, or there are no initial genomes to
    // convert.
    if (!made || !settings.initial_genomes) return made;
    constexpr double whole_limit = 9007199254740992.0;  // 2^53: every integer up to it is exact
    for (const std::vector<double>& given : *settings.initial_genomes) {
        Integer::Genome genome_genes;
        genome_genes.reserve(given.size());
        for (double v : given) {
            // The comparison is negated so that NaN, which compares false with everything, is
            // refused along with infinities and large values. 3.5 fails the second test (trunc
            // gives 3), while -4.0 passes both. The test has to precede the cast, since converting
            // a double outside the range of int64 is undefined behaviour.
            if (!(std::abs(v) <= whole_limit) || v != std::trunc(v))
                return std::unexpected(
                    fmt::format("the initial genomes of an Integer genome are whole numbers, not {}", float_display(v)));
            genome_genes.push_back(static_cast<std::int64_t>(v));
        }
        made->initial_genomes.push_back(std::move(genome_genes));
    }
    return made;
}

Finished run_bo(const config::Bo& settings, const Real& genome, const Request& request, Hooks& hooks) {
    return run_built(bo_settings(settings, genome, request.objectives), request, hooks);
}

Finished run_integer_bo(const config::Bo& settings, const Integer& genome, const Request& request, Hooks& hooks) {
    return run_built(integer_bo_settings(settings, genome, request.objectives), request, hooks);
}

}  // namespace quorlane::run
