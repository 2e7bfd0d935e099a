/*
 * Validates parent selection settings, builds the matching scheme, and picks which larger
 * individuals a Tarpeian selection penalises. from_settings calls itself for the inner selection
 * of a Tarpeian and returns the first failure it meets. During a selection, apply runs penalised
 * before the inner selection on the same random stream, so a change in how many numbers it draws
 * also changes the picks that follow.
 */
#include "operator/any_select.hpp"

#include <fmt/format.h>

#include "float_text.hpp"
#include "settings.hpp"

namespace quorlane::op {

namespace {

Status check_size(const char* setting, std::uint64_t size) {
    if (size >= 1 && size <= settings::max_count) return {};
    return fail(Error::invalid_setting(setting, fmt::format("must be between 1 and {}, got {}", settings::max_count, size)));
}

// Written as the condition to accept, so a NaN fails the comparisons and is refused.
Status check_one_to_two(const char* setting, double value) {
    if (value >= 1.0 && value <= 2.0) return {};
    return fail(Error::invalid_setting(setting, fmt::format("must be between 1 and 2, got {}", float_display(value))));
}

}  // namespace

std::vector<std::uint64_t> Tarpeian::above_average(std::span<const std::uint64_t> sizes, u128 total) {
    const u128 n = sizes.size();
    std::vector<std::uint64_t> above;
    // Comparing size × n with the total avoids a rounded mean, and the product is formed in 128
    // bits because it can exceed 64. Sizes 1, 2, 6 total 9: of 3, 6 and 18 only the last is
    // greater, which leaves index 2. Equal sizes leave none.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (static_cast<u128>(sizes[i]) * n > total) above.push_back(i);
    return above;
}

std::vector<std::uint64_t> Tarpeian::penalised(std::span<const std::uint64_t> sizes, double rate, StreamRng& rng) {
    u128 total = 0;
    for (std::uint64_t s : sizes) total += s;
    const std::vector<std::uint64_t> above = above_average(sizes, total);
    std::vector<std::uint64_t> hit;
    // p is a position in `above`, not an individual: with `above` holding 2, 5, 7, a chosen p = 1
    // penalises individual 5.
    RateSampler::create(rate).for_each_chosen(above.size(), rng, [&](std::uint64_t p) { hit.push_back(above[p]); });
    return hit;
}

Result<AnySelect> AnySelect::from_settings(const SelectSettings& s) {
    switch (s.kind) {
    case SelectKind::Tournament:
        if (auto ok = check_size("tournament_size", s.size); !ok) return fail(ok.error());
        return AnySelect(Tournament{s.size});
    case SelectKind::Rank:
        if (auto ok = check_one_to_two("rank_pressure", s.pressure); !ok) return fail(ok.error());
        return AnySelect(Rank{s.pressure});
    case SelectKind::Roulette: return AnySelect(Roulette{});
    case SelectKind::StochasticUniversalSampling: return AnySelect(StochasticUniversalSampling{});
    case SelectKind::Truncation:
        if (auto ok = settings::check_above_0_at_most_1("truncation_fraction", s.fraction); !ok) return fail(ok.error());
        return AnySelect(Truncation{s.fraction});
    case SelectKind::Random: return AnySelect(Random{});
    case SelectKind::LexicographicTournament:
        if (auto ok = check_size("LexicographicTournament.size", s.size); !ok) return fail(ok.error());
        // An absent ratio is valid and is passed on as absent.
        if (s.bucket_ratio)
            if (auto ok = settings::check_above_0_at_most_1("LexicographicTournament.bucket_ratio", *s.bucket_ratio); !ok)
                return fail(ok.error());
        return AnySelect(LexicographicTournament{s.size, s.bucket_ratio});
    case SelectKind::DoubleTournament:
        if (auto ok = check_size("DoubleTournament.fitness_size", s.fitness_size); !ok) return fail(ok.error());
        if (auto ok = check_one_to_two("DoubleTournament.parsimony", s.parsimony); !ok) return fail(ok.error());
        return AnySelect(DoubleTournament{s.fitness_size, s.parsimony, s.size_first});
    case SelectKind::Tarpeian: {
        if (!s.select) return fail(Error::missing_setting("Tarpeian.select"));
        // The inner settings are validated before the rate, so their error is the one returned
        // when both are wrong.
        auto inner = from_settings(*s.select);
        if (!inner) return fail(inner.error());
        // select_inner treats a nested Tarpeian as an internal failure, so it is refused here as a
        // setting. kind() casts the variant's index, so Scheme and SelectKind must keep the same
        // order.
        if (inner->kind() == SelectKind::Tarpeian)
            return fail(Error::invalid_setting("Tarpeian.select", "a selection other than Tarpeian"));
        if (auto ok = settings::check_above_0_at_most_1("Tarpeian.rate", s.rate); !ok) return fail(ok.error());
        return AnySelect(Tarpeian{std::make_shared<const AnySelect>(std::move(*inner)), s.rate});
    }
    }
    internal_failure("an unknown selection kind");
}

}  // namespace quorlane::op
