/*
 * Draws the tables of an NK landscape, scores genomes against them and finds the exact optimum
 * where that is cheap enough. Two flat tables hold one row per site, k neighbours in one and
 * 2^(k+1) contributions in the other, and the scoring and both searches must agree on how genes
 * form an index into a row. Sums stay whole numbers in 128 bits, so the searches compare
 * candidates without rounding. The optimum is chosen by estimated work, and its genome is then
 * scored like any other.
 */
#include "problems/binary/nk_landscape.hpp"

#include <bit>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "problems/binary/bits.hpp"
#include "problems/binary/references.hpp"
#include "problems/problem.hpp"
#include "rng/sampling.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {
namespace {

constexpr u128 work_limit = u128{1} << 30;

inline std::uint64_t gene(const BinaryGenome& genome, std::uint64_t i) { return (genome.words[i / 64] >> (i % 64)) & 1; }

}  // namespace

Result<NkLandscape> NkLandscape::create(std::uint64_t n, std::uint64_t k, Neighborhood neighborhood, std::uint64_t seed) {
    if (Status ok = settings::check_between_1_and_2_24("n", n); !ok) return fail(std::move(ok).error());
    if (k >= n) return fail(Error::invalid_setting("k", fmt::format("must be below n = {}, got {}", n, k)));
    // The test of k comes first because it keeps the shift, and the 64-bit shifts by k + 1
    // elsewhere, in range. The limit counts table entries: n = 2^20 passes with k = 3, at exactly
    // 2^24, and fails with k = 4.
    if (k >= 63 || (u128{n} << (k + 1)) > settings::max_count) {
        return fail(Error::invalid_setting(
            "k", fmt::format("the tables of N = {} sites with K = {} would have N 2^(K+1) values, more than 2^24", n, k)));
    }
    NkLandscape out;
    out.n_ = n;
    out.k_ = k;
    out.seed_ = seed;
    out.neighborhood_ = neighborhood;
    StreamRng rng = StreamRng::seed_from_u64(seed).child_stream(3);
    out.neighbors_.reserve(n * k);
    const std::uint64_t before = k / 2;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (neighborhood == Neighborhood::adjacent) {
            // Neighbours are stored in ring order, farthest before the site first, which is the
            // gene order the windows of ring_sweep rely on. Adding n before subtracting avoids a
            // wrap below zero. With n = 5 and k = 3, site 0 gets 4, 1, 2.
            for (std::uint64_t d = before; d >= 1; --d) out.neighbors_.push_back((i + n - d) % n);
            for (std::uint64_t d = 1; d <= k - before; ++d) out.neighbors_.push_back((i + d) % n);
        } else {
            // Indices below n - 1, raised by one from i on, skip the site itself and stay ascending.
            for (std::uint64_t j : rng::sample_distinct(rng, k, n - 1)) out.neighbors_.push_back(j < i ? j : j + 1);
        }
    }
    const std::uint64_t entries = n << (k + 1);
    out.contributions_.resize(entries);
    // The shift leaves 53 bits, which a double holds exactly, and the set low bit rules out zero.
    // Adjacent neighbours use no draws, so the same seed fills this table differently for random
    // ones.
    for (std::uint64_t& c : out.contributions_) c = (rng.next_u64() >> 11) | 1;
    return out;
}

std::span<const std::uint64_t> NkLandscape::neighbors_of(std::uint64_t site) const {
    if (site >= n_) internal_failure(fmt::format("site {} of {} sites", site, n_));
    // A view into the table, valid only while the landscape lives; it is empty when k is 0.
    return {neighbors_.data() + site * k_, k_};
}

std::uint64_t NkLandscape::contribution(std::uint64_t site, std::uint64_t index) const {
    if (site >= n_) internal_failure(fmt::format("site {} of {} sites", site, n_));
    // A wider index would read into the row of a later site.
    QUORLANE_ENSURE(index >> (k_ + 1) == 0, "an index has K + 1 bits");
    return contributions_[(site << (k_ + 1)) + index];
}

std::vector<std::int64_t> NkLandscape::neighbor_table() const {
    std::vector<std::int64_t> out;
    out.reserve(neighbors_.size());
    for (std::uint64_t site = 0; site < n_; ++site) {
        for (std::uint64_t j : neighbors_of(site)) out.push_back(static_cast<std::int64_t>(j));
    }
    return out;
}

std::vector<double> NkLandscape::contribution_table() const {
    std::vector<double> out;
    out.reserve(contributions_.size());
    for (std::uint64_t site = 0; site < n_; ++site) {
        for (std::uint64_t index = 0; index >> (k_ + 1) == 0; ++index) {
            out.push_back(static_cast<double>(contribution(site, index)) * 0x1p-53);
        }
    }
    return out;
}

double NkLandscape::value(const BinaryGenome& genome) const {
    require_length(name(), n_, genome);
    u128 sum = 0;
    // The pointer runs through the whole table without being reset, so each site must consume
    // exactly its k neighbours.
    const std::uint64_t* neighbor = neighbors_.data();
    for (std::uint64_t i = 0; i < n_; ++i) {
        std::uint64_t c = gene(genome, i);
        // Each step shifts the index and appends a gene: own gene 1 with neighbours 0 and 1 goes
        // 1, 2, 5, binary 101.
        for (std::uint64_t j = 0; j < k_; ++j) c = 2 * c + gene(genome, *neighbor++);
        sum += contributions_[(i << (k_ + 1)) + c];
    }
    return static_cast<double>(sum) * 0x1p-53 / static_cast<double>(n_);
}

Fitness NkLandscape::evaluate(const BinaryGenome& genome) const { return unconstrained_fitness(value(genome)); }

std::uint64_t NkLandscape::bits() const { return checked_bits(n_); }

BinaryGenome NkLandscape::exhaustive_optimum() const {
    QUORLANE_ENSURE(n_ <= 30, "the exhaustive search of an NK landscape takes at most 30 sites");
    const std::uint64_t k = k_, n = n_;
    // For each gene, the sites whose local index holds it and the bit it sits at.
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> holders(n);
    for (std::uint64_t u = 0; u < n; ++u) {
        holders[u].emplace_back(u, k);
        // Neighbour j sits at bit k - 1 - j, matching the index built in value.
        for (std::uint64_t j = 0; j < k; ++j) holders[neighbors_[u * k + j]].emplace_back(u, k - 1 - j);
    }
    std::vector<std::uint64_t> index(n, 0);
    u128 sum = 0;
    // The search starts from the all-zero genome, where every site's index is 0.
    for (std::uint64_t u = 0; u < n; ++u) sum += contributions_[u << (k + 1)];
    u128 best = sum;
    std::uint64_t mask = 0, best_mask = 0;
    for (std::uint64_t m = 1; m >> n == 0; ++m) {
        // Flipping the gene at the lowest set bit of the counter visits each genome once: m = 1,
        // 2, 3, 4 flips genes 0, 1, 0, 2 and gives the masks 1, 3, 2, 6.
        const auto v = static_cast<std::uint64_t>(std::countr_zero(m));
        for (const auto& [u, p] : holders[v]) {
            const std::uint64_t row = u << (k + 1);
            // The old term leaves the sum before the index changes and the new one enters after
            // it, so only sites that hold the flipped gene are touched.
            sum -= contributions_[row + index[u]];
            index[u] ^= std::uint64_t{1} << p;
            sum += contributions_[row + index[u]];
        }
        mask ^= std::uint64_t{1} << v;
        if (sum > best) {
            best = sum;
            best_mask = mask;
        }
    }
    return from_mask(n, best_mask);
}

// A state is the last k genes as bits, the newest lowest. Fixing the first k genes as s0 lets the
// caller add the sites whose windows cross the end of the ring.
NkLandscape::SweepTable NkLandscape::ring_sweep(std::uint64_t s0, std::vector<std::uint8_t>* dropped) const {
    const std::uint64_t k = k_, n = n_;
    const std::uint64_t f = k - k / 2;
    const std::uint64_t states = std::uint64_t{1} << k;
    const std::uint64_t low_mask = (std::uint64_t{1} << f) - 1;
    SweepTable table{std::vector<u128>(states, 0), std::vector<std::uint8_t>(states, 0)};
    table.present[s0] = 1;
    SweepTable next{std::vector<u128>(states, 0), std::vector<std::uint8_t>(states, 0)};
    for (std::uint64_t j = k; j < n; ++j) {
        // Only the flags are cleared; an old sum is ignored until its flag is set again.
        std::fill(next.present.begin(), next.present.end(), 0);
        // Gene j completes the window of site t = j - f: genes j - k to j, gene j as bit 0.
        const std::uint64_t row = (j - f) << (k + 1);
        std::uint8_t* record = dropped ? dropped->data() + (j - k) * states : nullptr;
        for (std::uint64_t s = 0; s < states; ++s) {
            if (!table.present[s]) continue;
            for (std::uint64_t b = 0; b < 2; ++b) {
                // Appends gene j to the state. With k = 2 and f = 1, w = binary 011 means 0 before
                // the site, 1 at it and 1 after it, and becomes the local index 101.
                const std::uint64_t w = 2 * s + b;
                // Moves the site's own gene from bit f of the window to bit k.
                const std::uint64_t local = ((w >> (f + 1)) << f) | (w & low_mask) | (((w >> f) & 1) << k);
                const u128 candidate = table.sums[s] + contributions_[row + local];
                const std::uint64_t into = w & (states - 1);
                // For k above 0, the two states that lead here differ only in the gene dropped,
                // and on a tie the one with a dropped 0 stays, as it is met first.
                if (!next.present[into] || candidate > next.sums[into]) {
                    next.present[into] = 1;
                    next.sums[into] = candidate;
                    if (record) record[into] = static_cast<std::uint8_t>((w >> k) & 1);
                }
            }
        }
        std::swap(table, next);
    }
    return table;
}

BinaryGenome NkLandscape::ring_optimum() const {
    QUORLANE_ENSURE(neighborhood_ == Neighborhood::adjacent && k_ < 40,
                    "the ring method needs adjacent neighbours and K below 40");
    const std::uint64_t k = k_, n = n_;
    const std::uint64_t g = k / 2, f = k - g;
    const std::uint64_t states = std::uint64_t{1} << k;
    // Genes 0 to k - 1 come from the initial state, the others from the final one.
    auto gene_of = [&](std::uint64_t s0, std::uint64_t s, std::uint64_t x) {
        // Gene 0 is the top bit of s0 and gene n - 1 the low bit of s. Where the two windows
        // overlap, the sweep has carried the genes of s0 into s, so both agree.
        return x < k ? (s0 >> (k - 1 - x)) & 1 : (s >> (n - 1 - x)) & 1;
    };
    auto wrap_sum = [&](std::uint64_t s0, std::uint64_t s) {
        u128 sum = 0;
        auto add_site = [&](std::uint64_t t) {
            std::uint64_t c = gene_of(s0, s, t);
            for (std::uint64_t nb : neighbors_of(t)) c = 2 * c + gene_of(s0, s, nb);
            sum += contributions_[(t << (k + 1)) + c];
        };
        // These k sites have windows that cross the end of the ring, so the sweep leaves them out.
        // Their genes all lie among the first k or the last k.
        for (std::uint64_t t = 0; t < g; ++t) add_site(t);
        for (std::uint64_t t = n - f; t < n; ++t) add_site(t);
        return sum;
    };

    bool found = false;
    u128 best = 0;
    std::uint64_t best_s0 = 0, best_s = 0;
    for (std::uint64_t s0 = 0; s0 < states; ++s0) {
        const SweepTable table = ring_sweep(s0, nullptr);
        for (std::uint64_t s = 0; s < states; ++s) {
            if (!table.present[s]) continue;
            const u128 total = table.sums[s] + wrap_sum(s0, s);
            if (!found || total > best) {
                found = true;
                best = total;
                best_s0 = s0;
                best_s = s;
            }
        }
    }
    QUORLANE_ENSURE(found, "the ring method reaches at least one final state");

    std::vector<std::uint8_t> dropped((n - k) * states, 0);
    // The winning start is swept again with recording on, so the search itself needs no record for
    // each start.
    ring_sweep(best_s0, &dropped);
    std::vector<std::uint8_t> genes(n, 0);
    for (std::uint64_t x = 0; x < k; ++x) genes[x] = static_cast<std::uint8_t>((best_s0 >> (k - 1 - x)) & 1);
    std::uint64_t s = best_s;
    for (std::uint64_t j = n; j-- > k;) {
        const std::uint8_t recorded = dropped[(j - k) * states + s];
        if (k == 0) {
            // A single state: the record is the new gene itself.
            genes[j] = recorded;
        } else {
            genes[j] = static_cast<std::uint8_t>(s & 1);
            // Undoes one step: the newest gene leaves at the bottom and the recorded one returns
            // at the top. With k = 2, state 10 and record 1, gene j is 0 and the state before was
            // 11.
            s = (s >> 1) | (std::uint64_t{recorded} << (k - 1));
        }
    }
    return from_flags(genes);
}

std::optional<BinaryOptimum> NkLandscape::optimum() const {
    const u128 ring_work = k_ < 40 ? u128{n_} << (2 * k_ + 1) : std::numeric_limits<u128>::max();
    const bool ring = neighborhood_ == Neighborhood::adjacent && k_ < 40 && ring_work <= work_limit;
    std::optional<BinaryGenome> best;
    // From 64 sites on, the enumeration is not even estimated, as its shift by n could leave 128
    // bits.
    if (n_ >= 64) {
        if (ring) best = ring_optimum();
    } else {
        const u128 search_work = u128{k_ + 1} << n_;
        // With n = 20 and k = 2 the ring costs 640 against 3 * 2^20 and wins; with n = 4 and k = 3
        // it costs 512 against 64 and the enumeration runs.
        if (ring && ring_work < search_work) best = ring_optimum();
        else if (search_work > work_limit) {
            if (ring) best = ring_optimum();
        } else {
            // Work of at most 2^30 implies n of at most 30, which the enumeration requires.
            best = exhaustive_optimum();
        }
    }
    if (!best) return std::nullopt;
    // Scored through value, so the reported optimum equals what evaluate computes for this genome;
    // it must happen before the genome is moved.
    const double best_value = value(*best);
    return BinaryOptimum{best_value, {std::move(*best)}, true};
}

std::string_view NkLandscape::reference() const { return references::nk_landscape; }
std::optional<std::string_view> NkLandscape::reference_url() const { return references::nk_landscape_url; }

}  // namespace quorlane::problems::binary
