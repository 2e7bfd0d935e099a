#pragma once
// The saved-type names: the text a checkpoint carries in its type-name field, one per
// saved algorithm type, composed from the parts of the type it names (the algorithm's
// path, its genome kind's, its operators', the objective count). The names are part of
// the file format and a reader accepts only its own, byte for byte: a part is spelled
// once, in the tables of saved_type_name.cpp, as the files spell it, irregularities
// included, and never respelled to look tidier.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorlane {
class Real;
class Integer;
class Binary;
class Permutation;
class AdaptiveReal;
namespace gp::trees {
struct Op;
}  // namespace gp::trees
namespace gp::representation {
template <class Operation>
class Gp;
}  // namespace gp::representation
}  // namespace quorlane

namespace quorlane::checkpoint {

// Each saved algorithm type family. A wrapper over another algorithm (the island model,
// a staged run) is one family per algorithm it wraps, as its names differ by more than
// a genome kind; so is MOEA/D with its differential-evolution crossover.
enum class SavedAlgorithm : std::uint8_t {
    Ga,
    IslandsGa,
    IslandsDe,
    De,
    Es,
    Pso,
    Cmaes,
    OpenEs,
    LocalSearch,
    FirstOrder,
    NelderMead,
    Mma,
    Lbfgsb,
    Bo,
    ContinuationFirstOrder,
    ContinuationMma,
    ContinuationLbfgsb,
    Neat,
    Nsga2,
    Nsga3,
    Moead,
    MoeadDe,
    Spea2,
    SmsEmoa,
};

// The genome kinds a saved algorithm runs on; `Network` is NEAT's.
enum class GenomeKind : std::uint8_t { Real, Integer, Binary, Permutation, AdaptiveReal, Tree, Network };

// The genome kind of a genome type, for the codecs that are templates over it; a type
// without a row here has no saved type.
template <class G>
struct GenomeKindOf;
template <>
struct GenomeKindOf<Real> { static constexpr GenomeKind value = GenomeKind::Real; };
template <>
struct GenomeKindOf<Integer> { static constexpr GenomeKind value = GenomeKind::Integer; };
template <>
struct GenomeKindOf<Binary> { static constexpr GenomeKind value = GenomeKind::Binary; };
template <>
struct GenomeKindOf<Permutation> { static constexpr GenomeKind value = GenomeKind::Permutation; };
template <>
struct GenomeKindOf<AdaptiveReal> { static constexpr GenomeKind value = GenomeKind::AdaptiveReal; };
template <>
struct GenomeKindOf<gp::representation::Gp<gp::trees::Op>> { static constexpr GenomeKind value = GenomeKind::Tree; };

template <class G>
inline constexpr GenomeKind genome_kind_of = GenomeKindOf<G>::value;

// The name of the saved type of `algorithm` on `genome` with `objectives` objectives
// (0 for the single-objective families, whose names carry no count). Defined for every
// type `saved_types` lists; other arguments give a name no reader accepts.
std::string saved_type_name(SavedAlgorithm algorithm, GenomeKind genome, std::size_t objectives = 0);

struct SavedType {
    SavedAlgorithm algorithm;
    GenomeKind genome;
    std::size_t objectives;  // 0 for a single-objective family
    friend bool operator==(const SavedType&, const SavedType&) = default;
};

// Every saved type a checkpoint can hold, family by family.
std::vector<SavedType> saved_types();

}  // namespace quorlane::checkpoint
