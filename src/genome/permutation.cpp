/*
 * Creates the permutation kind, shuffles random genomes and checks given ones; check_genome
 * compares the length with the kind, then leaves the values to check, which judges a list against
 * its own size.
 */
#include "genome/permutation.hpp"

#include <fmt/format.h>

#include <numeric>

#include "settings.hpp"

namespace quorlane {

Result<Permutation> Permutation::create(std::uint64_t len) {
    if (len == 0) return fail(Error::invalid_setting("len", "a permutation needs at least 1 gene"));
    if (auto ok = settings::check_at_most_2_24("len", len); !ok) return fail(ok.error());
    return Permutation(len);
}

Permutation::Genome Permutation::random_genome(StreamRng& rng) const {
    Genome out(static_cast<std::size_t>(len_));
    std::iota(out.begin(), out.end(), std::uint64_t{0});
    // Position 0 needs no step of its own. From 0 1 2, a draw of 0 at m = 3 gives 2 1 0.
    for (std::uint64_t m = len_; m >= 2; --m) std::swap(out[m - 1], out[rng.below(m)]);
    return out;
}

Status Permutation::check(std::span<const std::uint64_t> genes) {
    std::vector<std::uint8_t> seen(genes.size(), 0);
    for (std::uint64_t g : genes) {
        // The range test must come first, since it guards the index into seen.
        if (g >= genes.size() || seen[g])
            return fail(Error::invalid_genome(
                fmt::format("not a permutation of 0..{}: {} is out of range or repeated", genes.size(), g)));
        seen[g] = 1;
    }
    return {};
}

Status Permutation::check_genome(std::span<const std::uint64_t> genome) const {
    if (genome.size() != len_)
        return fail(Error::invalid_genome(fmt::format("expected {} genes, got {}", len_, genome.size())));
    return check(genome);
}

}  // namespace quorlane
