#pragma once
// The saved state of MOEA/D over each list genome (and real genomes bred by
// differential evolution), for any objective count, through the field list of
// MoeadState, and the checks that make a decoded state one the algorithm can run
// (weights, neighbourhoods and population of one length within the constructor's
// range, each neighbourhood of distinct positions with its own subproblem first, the
// settings' ranges, genomes of the run's kind, every pending position inside its list).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "checkpoint/multi_records.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/moead/moead.hpp"

namespace quorlane::checkpoint {

// The neighbourhoods: a count of rows, then each row as a list of counts; rows of
// unequal length have no place in the table.
template <>
struct Record<multi::moead::NeighborhoodTable> {
    static void put(PayloadWriter& out, const multi::moead::NeighborhoodTable& table) {
        const std::span<const std::uint64_t> positions = table.positions;
        const std::uint64_t rows = table.size == 0 ? 0 : positions.size() / table.size;
        out.put_seq(rows);
        for (std::uint64_t i = 0; i < rows; ++i) put_counts(out, positions.subspan(i * table.size, table.size));
    }
    static Decoded<multi::moead::NeighborhoodTable> take(PayloadReader& in) {
        QUORLANE_TAKE(rows, in.take_seq());
        multi::moead::NeighborhoodTable table;
        std::vector<std::uint64_t> row;
        for (std::uint64_t i = 0; i < *rows; ++i) {
            row.clear();
            if (auto ok = take_counts(in, row); !ok) return reject(ok.error());
            if (i == 0) table.size = row.size();
            else if (row.size() != table.size) return reject();
            table.positions.insert(table.positions.end(), row.begin(), row.end());
        }
        return table;
    }
};

template <class G, class C, class M>
struct Codec<multi::moead::Moead<G, C, M>> {
    using A = multi::moead::Moead<G, C, M>;
    // The objective count is part of the name; the reader takes it from there.
    static std::string name(std::size_t k) {
        return saved_type_name(std::is_same_v<C, multi::moead::DifferentialEvolutionCrossover> ? SavedAlgorithm::MoeadDe
                                                                                             : SavedAlgorithm::Moead,
                               genome_kind_of<G>, k);
    }
    static void encode(PayloadWriter& out, const A& a);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& a);
};

#define QUORLANE_MOEAD_CODEC(EXTERN, G, C, M) EXTERN template struct Codec<multi::moead::Moead<G, C, M>>;

#define QUORLANE_MOEAD_CODEC_ALL(EXTERN) \
    QUORLANE_MOEAD_CODEC(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_MOEAD_CODEC(EXTERN, Real, op::RealCrossover, op::RealMutation) \
    QUORLANE_MOEAD_CODEC(EXTERN, Binary, op::ListCrossover, op::BitFlip) \
    QUORLANE_MOEAD_CODEC(EXTERN, Integer, op::ListCrossover, op::UniformMutation) \
    QUORLANE_MOEAD_CODEC(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation) \
    QUORLANE_MOEAD_CODEC(EXTERN, Real, multi::moead::DifferentialEvolutionCrossover, op::RealMutation)

QUORLANE_MOEAD_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
