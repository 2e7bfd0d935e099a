/*
 * Scores a list of points and picks archive members and parents by index. assign_fitness fills the
 * workspace in dependent stages: strengths, raw fitness, distances, then member fitness.
 * environmental_selection reads the last two, so it must follow with the same n. A point that
 * nothing dominates has raw fitness 0 and a density of at most 0.5, while a dominated one has at
 * least 1, which is why 1 separates the two groups.
 */
#include "multi/spea2/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "internal_failure.hpp"

namespace quorlane::multi::spea2 {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Infinity minus infinity and NaN minus NaN are both NaN, which does not equal 0, so one test
// rejects both.
bool finite(double v) { return v - v == 0; }

// Plain < is not a valid ordering once NaN occurs, and the standard sorting and searching calls
// below require one. The key also gives equal results on every run.
bool total_less(double a, double b) { return fitness_detail::total_order_key(a) < fitness_detail::total_order_key(b); }

// Whether a dominates b, both valid: the lower violation, then Pareto dominance among
// feasible points; equal positive violations dominate neither way.
template <std::size_t K>
bool dominates(const MultiFitness<K>& a, const MultiFitness<K>& b, Senses<K> senses) {
    // Violation decides before any objective is read: a point with violation 0 beats one with 0.5
    // however good the latter's values are.
    if (a.violation != b.violation) return a.violation < b.violation;
    if (a.violation > 0) return false;
    bool better = false;
    for (std::size_t j = 0; j < K; ++j) {
        const bool minimise = senses[j] == Objective::Minimize;
        const double x = a.values[j], y = b.values[j];
        // One worse objective rules out dominance. With both minimised, (1, 3) dominates (2, 3)
        // but not (2, 2); identical points leave better false and dominate neither way.
        if (minimise ? x > y : x < y) return false;
        if (minimise ? x < y : x > y) better = true;
    }
    return better;
}

}  // namespace

template <std::size_t K>
void assign_fitness(std::span<const MultiFitness<K>> points, Senses<K> senses, Spea2Workspace& workspace) {
    const std::size_t n = points.size();
    auto& strength = workspace.strength;
    auto& dominations = workspace.dominations;
    strength.assign(n, 0);
    dominations.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const MultiFitness<K>& a = points[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const MultiFitness<K>& b = points[j];
            // A valid point dominates every invalid one, and two invalid points do not dominate
            // each other. Invalid points must be sorted out here because dominates expects valid
            // ones.
            if (a.is_invalid()) {
                if (!b.is_invalid()) {
                    ++strength[j];
                    dominations.push_back({j, i});
                }
            } else if (b.is_invalid() || dominates<K>(a, b, senses)) {
                ++strength[i];
                dominations.push_back({i, j});
            } else if (dominates<K>(b, a, senses)) {
                ++strength[j];
                dominations.push_back({j, i});
            }
        }
    }
    workspace.raw_fitness.assign(n, 0);
    // Needs the finished strengths, hence the stored pairs and a second pass. If A dominates B and
    // C, and B dominates C, the strengths are 2, 1, 0 and the raw fitness values 0, 2, 3.
    for (const auto& [a, b] : dominations) workspace.raw_fitness[b] += strength[a];

    // The spans of the finite values of the valid points.
    std::array<double, K> low{}, high{}, divisor{};
    std::array<bool, K> seen{};
    for (const MultiFitness<K>& p : points) {
        if (p.is_invalid()) continue;
        for (std::size_t m = 0; m < K; ++m) {
            const double v = p.values[m];
            if (!finite(v)) continue;
            if (!seen[m]) {
                low[m] = high[m] = v;
                seen[m] = true;
            } else {
                low[m] = std::min(low[m], v);
                high[m] = std::max(high[m], v);
            }
        }
    }
    for (std::size_t m = 0; m < K; ++m) {
        const double span = high[m] - low[m];
        // Falls back to 1 when an objective has no finite value, is constant, or has a span that
        // overflows, which avoids dividing by zero or infinity. For values from 10 to 30 the
        // divisor is 20, so 15 against 25 adds 0.25 to the sum.
        divisor[m] = seen[m] && finite(span) && span > 0 ? span : 1.0;
    }

    auto& distances = workspace.distances;
    // Infinity remains on the diagonal and for pairs with an invalid point, so neither counts as a
    // near neighbour.
    distances.assign(n * n, infinity);
    for (std::size_t a = 0; a < n; ++a) {
        if (points[a].is_invalid()) continue;
        for (std::size_t b = a + 1; b < n; ++b) {
            if (points[b].is_invalid()) continue;
            double sum = 0;
            for (std::size_t m = 0; m < K; ++m) {
                const double x = points[a].values[m], y = points[b].values[m];
                // Skipping equal values also covers two equal infinities, whose difference would
                // be NaN.
                if (x == y) continue;
                const double d = (x - y) / divisor[m];
                sum += d * d;
            }
            const double distance = std::sqrt(sum);
            distances[a * n + b] = distance;
            distances[b * n + a] = distance;
        }
    }

    // fitness_from_distances appends, so results of the previous assignment must be dropped first.
    workspace.member_fitness.clear();
    fitness_from_distances(workspace, n, density_k(n), 0, n);
}

std::uint64_t density_k(std::uint64_t n) {
    const auto k = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    // Keeps the upper bound at 1 or more, as std::clamp requires, and avoids wrapping at n = 0.
    // For n = 200 the root 14.14 is cut to 14; for n = 2 the result is 1.
    const std::uint64_t top = n > 2 ? n - 1 : 1;
    return std::clamp<std::uint64_t>(k, 1, top);
}

void fitness_from_distances(Spea2Workspace& workspace, std::uint64_t n, std::uint64_t k, std::uint64_t first,
                            std::uint64_t end) {
    QUORLANE_ENSURE(end <= n && workspace.distances.size() == n * n && workspace.raw_fitness.size() == n,
                    "the fitness reads rows of the assigned distances");
    QUORLANE_ENSURE(k >= 1 && (n == 0 || k <= n), "the density neighbour lies within a row");
    auto& row = workspace.row;
    for (std::uint64_t i = first; i < end; ++i) {
        const auto start = workspace.distances.begin() + static_cast<std::ptrdiff_t>(i * n);
        // Works on a copy because nth_element reorders its input, and truncation still needs the
        // matrix intact.
        row.assign(start, start + static_cast<std::ptrdiff_t>(n));
        const auto nth = row.begin() + static_cast<std::ptrdiff_t>(k - 1);
        std::nth_element(row.begin(), nth, row.end(), total_less);
        const double sigma = *nth;
        // A NaN sigma would make the fitness NaN, which is neither below 1 nor at least 1, so the
        // member would appear in neither index list. Sigma 0 gives 0.5, and infinite sigma gives
        // 0.
        const double density = sigma != sigma ? 0.0 : 1.0 / (sigma + 2.0);
        workspace.member_fitness.push_back(static_cast<double>(workspace.raw_fitness[i]) + density);
    }
}

std::vector<std::uint64_t> nondominated_indices(std::span<const double> fitness, std::uint64_t first,
                                                std::uint64_t end) {
    QUORLANE_ENSURE(end <= fitness.size(), "an index lies within the fitness list");
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = first; i < end; ++i)
        if (fitness[i] < 1.0) out.push_back(i);
    return out;
}

std::vector<std::uint64_t> dominated_indices(std::span<const double> fitness, std::uint64_t first, std::uint64_t end) {
    QUORLANE_ENSURE(end <= fitness.size(), "an index lies within the fitness list");
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = first; i < end; ++i)
        if (fitness[i] >= 1.0) out.push_back(i);
    return out;
}

void truncate_archive(std::vector<std::uint64_t>& selection, std::span<const double> distances, std::uint64_t n,
                      std::uint64_t target, std::vector<double>& lists, std::vector<std::uint64_t>& rows) {
    const std::size_t count = selection.size();
    lists.clear();
    rows.clear();
    if (target >= count) return;
    // Each list leaves out the candidate itself. The subtraction cannot wrap, since count exceeds
    // target here.
    const std::size_t width = count - 1;
    auto at = [&](std::uint64_t a, std::uint64_t b) {
        QUORLANE_ENSURE(a < n && b < n && a * n + b < distances.size(), "a candidate lies within the distances");
        return distances[a * n + b];
    };
    lists.reserve(count * width);
    for (std::size_t c = 0; c < count; ++c) {
        const auto begin = lists.size();
        for (std::size_t d = 0; d < count; ++d)
            if (d != c) lists.push_back(at(selection[c], selection[d]));
        std::sort(lists.begin() + static_cast<std::ptrdiff_t>(begin), lists.end(), total_less);
    }
    rows.resize(count);
    // rows maps a selection position to its list, so removing a candidate erases one index instead
    // of moving whole lists.
    for (std::size_t c = 0; c < count; ++c) rows[c] = c;

    auto list_of = [&](std::size_t position) { return lists.data() + rows[position] * width; };
    std::size_t live = width;  // live entries per list
    while (selection.size() > target) {
        std::size_t choice = 0;
        for (std::size_t j = 1; j < selection.size(); ++j) {
            const double* candidate = list_of(j);
            const double* chosen = list_of(choice);
            // The first differing entry decides. Among (1, 4), (1, 3) and (2, 2) the second list
            // wins; fully equal lists leave the earlier choice in place.
            for (std::size_t e = 0; e < live; ++e) {
                const auto x = fitness_detail::total_order_key(candidate[e]);
                const auto y = fitness_detail::total_order_key(chosen[e]);
                if (x != y) {
                    if (x < y) choice = j;
                    break;
                }
            }
        }
        const std::uint64_t removed = selection[choice];
        selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(choice));
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(choice));
        for (std::size_t k = 0; k < selection.size(); ++k) {
            double* list = list_of(k);
            // The matrix is symmetric, so this is the same value that was put in the list, and the
            // binary search can find it.
            const double gone = at(selection[k], removed);
            double* hit = std::lower_bound(list, list + live, gone, total_less);
            QUORLANE_ENSURE(hit != list + live, "a removed candidate's distance is in every list");
            // Closes the gap by shifting the tail left, which keeps the list sorted for the next
            // round. The stride stays at width; only the live part shrinks.
            std::copy(hit + 1, list + live, hit);
        }
        --live;
    }
}

// With a target of 100, 60 nondominated members are joined by the 40 best dominated ones, 130 are
// thinned by 30, and exactly 100 are kept as they are.
std::vector<std::uint64_t> environmental_selection(Spea2Workspace& workspace, std::uint64_t n, std::uint64_t target) {
    const std::span<const double> fitness(workspace.member_fitness);
    std::vector<std::uint64_t> selection = nondominated_indices(fitness, 0, n);
    if (selection.size() < target) {
        std::vector<std::uint64_t> dominated = dominated_indices(fitness, 0, n);
        // Stability keeps equal fitness in ascending index order, so the order in which the caller
        // merged its members breaks ties.
        std::stable_sort(dominated.begin(), dominated.end(),
                         [&](std::uint64_t a, std::uint64_t b) { return total_less(fitness[a], fitness[b]); });
        const std::uint64_t wanted = target - selection.size();
        QUORLANE_ENSURE(dominated.size() >= wanted, "enough dominated members fill the archive");
        selection.insert(selection.end(), dominated.begin(), dominated.begin() + static_cast<std::ptrdiff_t>(wanted));
    } else if (selection.size() > target) {
        truncate_archive(selection, workspace.distances, n, target, workspace.truncation_lists,
                         workspace.truncation_rows);
    }
    return selection;
}

std::uint64_t tournament(std::span<const double> selection_values, std::span<const double> archive_fitness,
                         StreamRng& rng) {
    const std::uint64_t n = selection_values.size();
    QUORLANE_ENSURE(n >= 2, "a tournament needs two members");
    QUORLANE_ENSURE(archive_fitness.size() == n, "every archive member has a fitness");
    const std::uint64_t i = rng.below(n);
    std::uint64_t j = rng.below(n - 1);
    // Shifting past i makes the pair distinct and uniform: with n = 5 and i = 2, draws 0 and 1
    // stay, while 2 and 3 become 3 and 4.
    if (j >= i) ++j;
    double a = selection_values[i], b = selection_values[j];
    // Fitness is compared only when both members are feasible. If one has a positive violation,
    // the violations themselves decide below.
    if (!(a > 0) && !(b > 0)) {
        a = archive_fitness[i];
        b = archive_fitness[j];
    }
    if (a < b) return i;
    if (a > b) return j;
    // This third draw happens only on a tie, so how far the stream advances depends on the values
    // compared.
    return (rng.next_u64() >> 63) != 0 ? j : i;
}

QUORLANE_SPEA2_FITNESS(, 2)
QUORLANE_SPEA2_FITNESS(, 3)
QUORLANE_SPEA2_FITNESS(, 4)
QUORLANE_SPEA2_FITNESS(, 5)
QUORLANE_SPEA2_FITNESS(, 6)

}  // namespace quorlane::multi::spea2
