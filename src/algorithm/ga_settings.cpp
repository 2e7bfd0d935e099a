/*
 * Judges whether a replacement scheme and a memetic setting fit a population, and derives the
 * counts that follow from them. The one number in Scheme changes meaning with its kind, so the
 * methods here switch on the kind first. The subtractions n - count are unsigned and rely on
 * Scheme::check having passed for the same n. check_memetic and spare_budget build on those
 * counts, so they come after the scheme's check. Refusals are returned as errors that name the
 * setting.
 */
#include "algorithm/ga_settings.hpp"

#include <fmt/format.h>

#include "settings.hpp"

namespace quorlane::algorithm::ga {

// For n = 100, elitism 2 leaves 2, 30 replacements leave 70, (μ+λ) can leave all 100 and (μ,λ)
// leaves none.
std::uint64_t Scheme::survivors(std::uint64_t n) const {
    switch (kind) {
    case Kind::Generational: return count;
    case Kind::SteadyState: return n - count;
    case Kind::MuPlusLambda: return n;
    case Kind::MuCommaLambda: return 0;
    }
    return 0;
}

Status Scheme::check(std::uint64_t n, std::uint64_t capacity) const {
    auto refuse = [](std::string reason) { return fail(Error::invalid_setting("scheme", std::move(reason))); };
    switch (kind) {
    case Kind::Generational:
        // Equality is refused too, since no children would be bred: a population of 1 admits only
        // elitism 0.
        if (count >= n) return refuse(fmt::format("elitism must be less than the population size {}, got {}", n, count));
        return {};
    case Kind::SteadyState:
        // Replacing all n is allowed and leaves no survivors; one more would wrap n - count.
        if (count < 1 || count > n)
            return refuse(fmt::format("replacements must be between 1 and the population size {}, got {}", n, count));
        return {};
    case Kind::MuPlusLambda: {
        // The children join the n parents in one list, which must hold them all.
        const std::uint64_t room = capacity < n ? 0 : capacity - n;
        // Capacity 100 with 30 parents leaves room for 70 children. When the parents alone exceed
        // the capacity, room is 0 and no lambda passes.
        const std::uint64_t limit = room < settings::max_count ? room : settings::max_count;
        if (count == 0) return refuse("lambda must be at least 1");
        if (count > limit) return refuse(fmt::format("lambda must be at most {}, got {}", limit, count));
        return {};
    }
    case Kind::MuCommaLambda: {
        const std::uint64_t limit = capacity < settings::max_count ? capacity : settings::max_count;
        if (count > limit) return refuse(fmt::format("lambda must be at most {}, got {}", limit, count));
        // No parent survives, so the children alone must refill all n places.
        if (count < n) return refuse(fmt::format("lambda must be at least the population size {}, got {}", n, count));
        return {};
    }
    }
    return {};
}

std::string Scheme::debug() const {
    switch (kind) {
    case Kind::Generational: return fmt::format("Generational {{ elitism: {} }}", count);
    case Kind::SteadyState: return fmt::format("SteadyState {{ replacements: {} }}", count);
    case Kind::MuPlusLambda: return fmt::format("MuPlusLambda {{ lambda: {} }}", count);
    case Kind::MuCommaLambda: return fmt::format("MuCommaLambda {{ lambda: {} }}", count);
    }
    return {};
}

namespace detail {

Result<std::uint64_t> check_population_size(const std::optional<std::uint64_t>& size) {
    if (!size) return fail(Error::missing_setting("population_size"));
    if (auto ok = settings::check_at_least_1("population_size", *size); !ok) return fail(ok.error());
    return settings::check_at_most_2_24("population_size", *size);
}

Status check_initial_count(std::uint64_t population_size, std::uint64_t count) {
    if (count > population_size)
        return fail(Error::invalid_setting(
            "initial_genomes", fmt::format("at most the population size {}, got {}", population_size, count)));
    return {};
}

Status check_memetic(const Memetic& memetic, const Scheme& scheme, std::uint64_t population_size) {
    const std::uint64_t survivors = scheme.survivors(population_size);
    // The product of two 64-bit counts can wrap: 2^32 times 2^32 would become 0 and slip under the
    // limit.
    const unsigned __int128 product = static_cast<unsigned __int128>(memetic.parents) * memetic.neighbors;
    // With 0 survivors no parents value can pass, which rules out local search for (μ,λ) and for
    // elitism 0.
    const bool fits = memetic.parents >= 1 && memetic.neighbors >= 1 && memetic.parents <= survivors &&
                      product <= settings::max_count;
    if (fits) return {};
    return fail(Error::invalid_setting(
        "memetic",
        fmt::format("parents must be between 1 and the number of parents that survive a generation, {} with {} (the "
                    "elitism of a generational scheme, the population size minus the replacements of a steady-state "
                    "one, the population size with (μ+λ), none with (μ,λ)), neighbors at least 1, and parents * "
                    "neighbors at most {}; got {} and {}",
                    survivors, scheme.debug(), settings::max_count, memetic.parents, memetic.neighbors)));
}

std::uint64_t spare_budget(const Scheme& scheme, std::uint64_t population_size, const std::optional<Memetic>& memetic) {
    const std::uint64_t children = scheme.children(population_size);
    // Cannot wrap once check_memetic has bounded the product. For n = 100, elitism 1 and 1 parent
    // with 5 neighbours, the result is 99 + 1 + 5 = 105.
    const std::uint64_t neighbours = memetic ? memetic->parents * memetic->neighbors : 0;
    return children + children % 2 + neighbours;
}

}  // namespace detail

}  // namespace quorlane::algorithm::ga
