#pragma once
// The saved state of NSGA-III over each list genome and objective count, through the
// field list of Nsga3State, and the checks that make a decoded state one the
// algorithm can run (reference directions and sizes as the constructor admits them,
// genomes of the run's kind, every pending position inside its list).

#include <cstddef>
#include <string>

#include "checkpoint/multi_records.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/nsga3/nsga3.hpp"

namespace quorlane::checkpoint {

// The reference directions: a count, then each direction as a point.
template <>
struct Record<multi::nsga3::ReferenceDirections> {
    static void put(PayloadWriter& out, const multi::nsga3::ReferenceDirections& directions) {
        out.put_seq(directions.size());
        for (const ObjectiveValues& direction : directions) Record<ObjectiveValues>::put(out, direction);
    }
    static Decoded<multi::nsga3::ReferenceDirections> take(PayloadReader& in) {
        multi::nsga3::ReferenceDirections directions;
        if (auto ok = in.take_seq_into(directions, [](PayloadReader& r) { return Record<ObjectiveValues>::take(r); });
            !ok)
            return reject(ok.error());
        return directions;
    }
};

template <class G, class C, class M>
struct Codec<multi::nsga3::Nsga3<G, C, M>> {
    using A = multi::nsga3::Nsga3<G, C, M>;
    // The objective count is part of the name.
    static std::string name(std::size_t k) { return saved_type_name(SavedAlgorithm::Nsga3, genome_kind_of<G>, k); }
    static void encode(PayloadWriter& out, const A& nsga3);
    // Reads as many objectives as the reader's count (PayloadReader::set_objectives).
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& nsga3);
};

extern template struct Codec<multi::nsga3::Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>>;
extern template struct Codec<multi::nsga3::Nsga3<Real, op::RealCrossover, op::RealMutation>>;
extern template struct Codec<multi::nsga3::Nsga3<Binary, op::ListCrossover, op::BitFlip>>;
extern template struct Codec<multi::nsga3::Nsga3<Integer, op::ListCrossover, op::UniformMutation>>;
extern template struct Codec<multi::nsga3::Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>>;

}  // namespace quorlane::checkpoint
