// The saved-type names, byte for byte. A name is part of the file format (a reader
// accepts only its own), so the whole text of every saved type's name is written out
// here, once, beside the key the resume sweep (tests/python/test_resume_sweep.py, which
// reads these rows) knows its type by; the tests hold the naming function, the list of
// saved types and every codec to them.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "algorithm/ga_tree.hpp"
#include "checkpoint/bo_codec.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "checkpoint/continuation_codec.hpp"
#include "checkpoint/de_codec.hpp"
#include "checkpoint/es_codec.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "checkpoint/ga_codec.hpp"
#include "checkpoint/islands_codec.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "checkpoint/mma_codec.hpp"
#include "checkpoint/moead_codec.hpp"
#include "checkpoint/neat_codec.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/nsga3_codec.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "checkpoint/pso_codec.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"
#include "checkpoint/tree_codec.hpp"

namespace quorlane::checkpoint::saved_type_name_test {
namespace {

// Holds the full text of each saved type's name in one table and compares three things with it:
// the function that builds a name from an algorithm, a genome and an objective count, the list of
// saved types, and the name each codec reports. The first two tests walk the table and work with
// that triple, while the third looks rows up by key through expected_name and the small templates
// above it. A row therefore has to be right in both roles, since its triple and its key must lead
// to the same name. The tests share nothing but the constant table, so they can run in any order.
struct NameRow {
    // The handle by which the codec test finds a row, compared whole and case for case. For rows
    // with an objective count it is the family, an underscore and the count, as in nsga3_real_4,
    // and expect_front_codec_names rebuilds exactly that form, so a key spelled another way would
    // not be found. Keys must be unique, which the second test checks.
    std::string_view key;
    // Together with genome and objectives this forms the triple that identifies a saved type.
    // Where the genome and the count cannot tell two types apart, the algorithm value has to:
    // moead_real_2 and moead_real_de_2 are both Real with 2 objectives and differ only in Moead
    // against MoeadDe. The three continuation rows are kept apart in the same way, as all of them
    // are Real with 0 objectives.
    SavedAlgorithm algorithm;
    // Tells apart the rows of one algorithm that have the same count. It affects more of the name
    // than the genome's own part, because the operators change with it: the binary, integer and
    // adaptive rows of nsga2 all name ListCrossover, but their mutations are BitFlip,
    // UniformMutation and SelfAdaptiveMutation.
    GenomeKind genome;
    // From 2 to 6 in the rows whose name ends with a count, and 0 in the rows whose name has none,
    // such as de or ga_real. The 0 matters as much as the other values, since it is part of the
    // triple compared with the list of saved types: a row and a list entry that disagree on it
    // count as two different types.
    std::size_t objectives;
    // Written out as a literal and not put together from the other fields, so that a slip in the
    // naming function cannot repeat itself here. Each character counts in the comparison,
    // including the leading underscore, the space after a comma and the number of closing
    // brackets. The text is also not the C++ spelling of the type, so renaming a C++ class is no
    // reason to edit it.
    std::string_view name;
};

// One row per saved type: keep each on two lines, the name whole on the second.
constexpr std::array<NameRow, 164> saved_names = {{
    {"moead_permutation_2", SavedAlgorithm::Moead, GenomeKind::Permutation, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>"},
    {"moead_permutation_3", SavedAlgorithm::Moead, GenomeKind::Permutation, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>"},
    {"moead_permutation_4", SavedAlgorithm::Moead, GenomeKind::Permutation, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>"},
    {"moead_permutation_5", SavedAlgorithm::Moead, GenomeKind::Permutation, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>"},
    {"moead_permutation_6", SavedAlgorithm::Moead, GenomeKind::Permutation, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>"},
    {"moead_real_de_2", SavedAlgorithm::MoeadDe, GenomeKind::Real, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 2>>"},
    {"moead_real_de_3", SavedAlgorithm::MoeadDe, GenomeKind::Real, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 3>>"},
    {"moead_real_de_4", SavedAlgorithm::MoeadDe, GenomeKind::Real, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 4>>"},
    {"moead_real_de_5", SavedAlgorithm::MoeadDe, GenomeKind::Real, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 5>>"},
    {"moead_real_de_6", SavedAlgorithm::MoeadDe, GenomeKind::Real, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 6>>"},
    {"moead_real_2", SavedAlgorithm::Moead, GenomeKind::Real, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>"},
    {"moead_real_3", SavedAlgorithm::Moead, GenomeKind::Real, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>"},
    {"moead_real_4", SavedAlgorithm::Moead, GenomeKind::Real, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>"},
    {"moead_real_5", SavedAlgorithm::Moead, GenomeKind::Real, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>"},
    {"moead_real_6", SavedAlgorithm::Moead, GenomeKind::Real, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>"},
    {"moead_binary_2", SavedAlgorithm::Moead, GenomeKind::Binary, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>"},
    {"moead_binary_3", SavedAlgorithm::Moead, GenomeKind::Binary, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>"},
    {"moead_binary_4", SavedAlgorithm::Moead, GenomeKind::Binary, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>"},
    {"moead_binary_5", SavedAlgorithm::Moead, GenomeKind::Binary, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>"},
    {"moead_binary_6", SavedAlgorithm::Moead, GenomeKind::Binary, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>"},
    {"moead_integer_2", SavedAlgorithm::Moead, GenomeKind::Integer, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>"},
    {"moead_integer_3", SavedAlgorithm::Moead, GenomeKind::Integer, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>"},
    {"moead_integer_4", SavedAlgorithm::Moead, GenomeKind::Integer, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>"},
    {"moead_integer_5", SavedAlgorithm::Moead, GenomeKind::Integer, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>"},
    {"moead_integer_6", SavedAlgorithm::Moead, GenomeKind::Integer, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>"},
    {"moead_adaptive_2", SavedAlgorithm::Moead, GenomeKind::AdaptiveReal, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>"},
    {"moead_adaptive_3", SavedAlgorithm::Moead, GenomeKind::AdaptiveReal, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>"},
    {"moead_adaptive_4", SavedAlgorithm::Moead, GenomeKind::AdaptiveReal, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>"},
    {"moead_adaptive_5", SavedAlgorithm::Moead, GenomeKind::AdaptiveReal, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>"},
    {"moead_adaptive_6", SavedAlgorithm::Moead, GenomeKind::AdaptiveReal, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>"},
    {"nsga2_tree_2", SavedAlgorithm::Nsga2, GenomeKind::Tree, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::gp::representation::Gp<_quorlane::trees::Op>, _quorlane::trees::TreeCrossover, _quorlane::trees::TreeMutate, 2>>"},
    {"nsga2_permutation_2", SavedAlgorithm::Nsga2, GenomeKind::Permutation, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>"},
    {"nsga2_permutation_3", SavedAlgorithm::Nsga2, GenomeKind::Permutation, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>"},
    {"nsga2_permutation_4", SavedAlgorithm::Nsga2, GenomeKind::Permutation, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>"},
    {"nsga2_permutation_5", SavedAlgorithm::Nsga2, GenomeKind::Permutation, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>"},
    {"nsga2_permutation_6", SavedAlgorithm::Nsga2, GenomeKind::Permutation, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>"},
    {"nsga2_real_2", SavedAlgorithm::Nsga2, GenomeKind::Real, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>"},
    {"nsga2_real_3", SavedAlgorithm::Nsga2, GenomeKind::Real, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>"},
    {"nsga2_real_4", SavedAlgorithm::Nsga2, GenomeKind::Real, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>"},
    {"nsga2_real_5", SavedAlgorithm::Nsga2, GenomeKind::Real, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>"},
    {"nsga2_real_6", SavedAlgorithm::Nsga2, GenomeKind::Real, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>"},
    {"nsga2_binary_2", SavedAlgorithm::Nsga2, GenomeKind::Binary, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>"},
    {"nsga2_binary_3", SavedAlgorithm::Nsga2, GenomeKind::Binary, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>"},
    {"nsga2_binary_4", SavedAlgorithm::Nsga2, GenomeKind::Binary, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>"},
    {"nsga2_binary_5", SavedAlgorithm::Nsga2, GenomeKind::Binary, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>"},
    {"nsga2_binary_6", SavedAlgorithm::Nsga2, GenomeKind::Binary, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>"},
    {"nsga2_integer_2", SavedAlgorithm::Nsga2, GenomeKind::Integer, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>"},
    {"nsga2_integer_3", SavedAlgorithm::Nsga2, GenomeKind::Integer, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>"},
    {"nsga2_integer_4", SavedAlgorithm::Nsga2, GenomeKind::Integer, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>"},
    {"nsga2_integer_5", SavedAlgorithm::Nsga2, GenomeKind::Integer, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>"},
    {"nsga2_integer_6", SavedAlgorithm::Nsga2, GenomeKind::Integer, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>"},
    {"nsga2_adaptive_2", SavedAlgorithm::Nsga2, GenomeKind::AdaptiveReal, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>"},
    {"nsga2_adaptive_3", SavedAlgorithm::Nsga2, GenomeKind::AdaptiveReal, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>"},
    {"nsga2_adaptive_4", SavedAlgorithm::Nsga2, GenomeKind::AdaptiveReal, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>"},
    {"nsga2_adaptive_5", SavedAlgorithm::Nsga2, GenomeKind::AdaptiveReal, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>"},
    {"nsga2_adaptive_6", SavedAlgorithm::Nsga2, GenomeKind::AdaptiveReal, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>"},
    {"nsga3_permutation_2", SavedAlgorithm::Nsga3, GenomeKind::Permutation, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>"},
    {"nsga3_permutation_3", SavedAlgorithm::Nsga3, GenomeKind::Permutation, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>"},
    {"nsga3_permutation_4", SavedAlgorithm::Nsga3, GenomeKind::Permutation, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>"},
    {"nsga3_permutation_5", SavedAlgorithm::Nsga3, GenomeKind::Permutation, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>"},
    {"nsga3_permutation_6", SavedAlgorithm::Nsga3, GenomeKind::Permutation, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>"},
    {"nsga3_real_2", SavedAlgorithm::Nsga3, GenomeKind::Real, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>"},
    {"nsga3_real_3", SavedAlgorithm::Nsga3, GenomeKind::Real, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>"},
    {"nsga3_real_4", SavedAlgorithm::Nsga3, GenomeKind::Real, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>"},
    {"nsga3_real_5", SavedAlgorithm::Nsga3, GenomeKind::Real, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>"},
    {"nsga3_real_6", SavedAlgorithm::Nsga3, GenomeKind::Real, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>"},
    {"nsga3_binary_2", SavedAlgorithm::Nsga3, GenomeKind::Binary, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>"},
    {"nsga3_binary_3", SavedAlgorithm::Nsga3, GenomeKind::Binary, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>"},
    {"nsga3_binary_4", SavedAlgorithm::Nsga3, GenomeKind::Binary, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>"},
    {"nsga3_binary_5", SavedAlgorithm::Nsga3, GenomeKind::Binary, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>"},
    {"nsga3_binary_6", SavedAlgorithm::Nsga3, GenomeKind::Binary, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>"},
    {"nsga3_integer_2", SavedAlgorithm::Nsga3, GenomeKind::Integer, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>"},
    {"nsga3_integer_3", SavedAlgorithm::Nsga3, GenomeKind::Integer, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>"},
    {"nsga3_integer_4", SavedAlgorithm::Nsga3, GenomeKind::Integer, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>"},
    {"nsga3_integer_5", SavedAlgorithm::Nsga3, GenomeKind::Integer, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>"},
    {"nsga3_integer_6", SavedAlgorithm::Nsga3, GenomeKind::Integer, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>"},
    {"nsga3_adaptive_2", SavedAlgorithm::Nsga3, GenomeKind::AdaptiveReal, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>"},
    {"nsga3_adaptive_3", SavedAlgorithm::Nsga3, GenomeKind::AdaptiveReal, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>"},
    {"nsga3_adaptive_4", SavedAlgorithm::Nsga3, GenomeKind::AdaptiveReal, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>"},
    {"nsga3_adaptive_5", SavedAlgorithm::Nsga3, GenomeKind::AdaptiveReal, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>"},
    {"nsga3_adaptive_6", SavedAlgorithm::Nsga3, GenomeKind::AdaptiveReal, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>"},
    {"spea2_permutation_2", SavedAlgorithm::Spea2, GenomeKind::Permutation, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>"},
    {"spea2_permutation_3", SavedAlgorithm::Spea2, GenomeKind::Permutation, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>"},
    {"spea2_permutation_4", SavedAlgorithm::Spea2, GenomeKind::Permutation, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>"},
    {"spea2_permutation_5", SavedAlgorithm::Spea2, GenomeKind::Permutation, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>"},
    {"spea2_permutation_6", SavedAlgorithm::Spea2, GenomeKind::Permutation, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>"},
    {"spea2_real_2", SavedAlgorithm::Spea2, GenomeKind::Real, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>"},
    {"spea2_real_3", SavedAlgorithm::Spea2, GenomeKind::Real, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>"},
    {"spea2_real_4", SavedAlgorithm::Spea2, GenomeKind::Real, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>"},
    {"spea2_real_5", SavedAlgorithm::Spea2, GenomeKind::Real, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>"},
    {"spea2_real_6", SavedAlgorithm::Spea2, GenomeKind::Real, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>"},
    {"spea2_binary_2", SavedAlgorithm::Spea2, GenomeKind::Binary, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>"},
    {"spea2_binary_3", SavedAlgorithm::Spea2, GenomeKind::Binary, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>"},
    {"spea2_binary_4", SavedAlgorithm::Spea2, GenomeKind::Binary, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>"},
    {"spea2_binary_5", SavedAlgorithm::Spea2, GenomeKind::Binary, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>"},
    {"spea2_binary_6", SavedAlgorithm::Spea2, GenomeKind::Binary, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>"},
    {"spea2_integer_2", SavedAlgorithm::Spea2, GenomeKind::Integer, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>"},
    {"spea2_integer_3", SavedAlgorithm::Spea2, GenomeKind::Integer, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>"},
    {"spea2_integer_4", SavedAlgorithm::Spea2, GenomeKind::Integer, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>"},
    {"spea2_integer_5", SavedAlgorithm::Spea2, GenomeKind::Integer, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>"},
    {"spea2_integer_6", SavedAlgorithm::Spea2, GenomeKind::Integer, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>"},
    {"spea2_adaptive_2", SavedAlgorithm::Spea2, GenomeKind::AdaptiveReal, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>"},
    {"spea2_adaptive_3", SavedAlgorithm::Spea2, GenomeKind::AdaptiveReal, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>"},
    {"spea2_adaptive_4", SavedAlgorithm::Spea2, GenomeKind::AdaptiveReal, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>"},
    {"spea2_adaptive_5", SavedAlgorithm::Spea2, GenomeKind::AdaptiveReal, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>"},
    {"spea2_adaptive_6", SavedAlgorithm::Spea2, GenomeKind::AdaptiveReal, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>"},
    {"sms_emoa_permutation_2", SavedAlgorithm::SmsEmoa, GenomeKind::Permutation, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>"},
    {"sms_emoa_permutation_3", SavedAlgorithm::SmsEmoa, GenomeKind::Permutation, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>"},
    {"sms_emoa_permutation_4", SavedAlgorithm::SmsEmoa, GenomeKind::Permutation, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>"},
    {"sms_emoa_permutation_5", SavedAlgorithm::SmsEmoa, GenomeKind::Permutation, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>"},
    {"sms_emoa_permutation_6", SavedAlgorithm::SmsEmoa, GenomeKind::Permutation, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>"},
    {"sms_emoa_real_2", SavedAlgorithm::SmsEmoa, GenomeKind::Real, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>"},
    {"sms_emoa_real_3", SavedAlgorithm::SmsEmoa, GenomeKind::Real, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>"},
    {"sms_emoa_real_4", SavedAlgorithm::SmsEmoa, GenomeKind::Real, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>"},
    {"sms_emoa_real_5", SavedAlgorithm::SmsEmoa, GenomeKind::Real, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>"},
    {"sms_emoa_real_6", SavedAlgorithm::SmsEmoa, GenomeKind::Real, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>"},
    {"sms_emoa_binary_2", SavedAlgorithm::SmsEmoa, GenomeKind::Binary, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>"},
    {"sms_emoa_binary_3", SavedAlgorithm::SmsEmoa, GenomeKind::Binary, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>"},
    {"sms_emoa_binary_4", SavedAlgorithm::SmsEmoa, GenomeKind::Binary, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>"},
    {"sms_emoa_binary_5", SavedAlgorithm::SmsEmoa, GenomeKind::Binary, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>"},
    {"sms_emoa_binary_6", SavedAlgorithm::SmsEmoa, GenomeKind::Binary, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>"},
    {"sms_emoa_integer_2", SavedAlgorithm::SmsEmoa, GenomeKind::Integer, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>"},
    {"sms_emoa_integer_3", SavedAlgorithm::SmsEmoa, GenomeKind::Integer, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>"},
    {"sms_emoa_integer_4", SavedAlgorithm::SmsEmoa, GenomeKind::Integer, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>"},
    {"sms_emoa_integer_5", SavedAlgorithm::SmsEmoa, GenomeKind::Integer, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>"},
    {"sms_emoa_integer_6", SavedAlgorithm::SmsEmoa, GenomeKind::Integer, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>"},
    {"sms_emoa_adaptive_2", SavedAlgorithm::SmsEmoa, GenomeKind::AdaptiveReal, 2,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>"},
    {"sms_emoa_adaptive_3", SavedAlgorithm::SmsEmoa, GenomeKind::AdaptiveReal, 3,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>"},
    {"sms_emoa_adaptive_4", SavedAlgorithm::SmsEmoa, GenomeKind::AdaptiveReal, 4,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>"},
    {"sms_emoa_adaptive_5", SavedAlgorithm::SmsEmoa, GenomeKind::AdaptiveReal, 5,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>"},
    {"sms_emoa_adaptive_6", SavedAlgorithm::SmsEmoa, GenomeKind::AdaptiveReal, 6,
     "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>"},
    {"continuation_first_order", SavedAlgorithm::ContinuationFirstOrder, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::continuation::Continuation<quorlane::algorithm::first_order::FirstOrder>>"},
    {"continuation_mma", SavedAlgorithm::ContinuationMma, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::continuation::Continuation<quorlane::algorithm::mma::Mma>>"},
    {"continuation_lbfgsb", SavedAlgorithm::ContinuationLbfgsb, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::continuation::Continuation<quorlane::algorithm::lbfgsb::Lbfgsb>>"},
    {"local_search_permutation", SavedAlgorithm::LocalSearch, GenomeKind::Permutation, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderMutation>>"},
    {"local_search_real", SavedAlgorithm::LocalSearch, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::real::Real, _quorlane::operators::RealMutation>>"},
    {"local_search_binary", SavedAlgorithm::LocalSearch, GenomeKind::Binary, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::binary::Binary, quorlane::operator::mutate::BitFlip>>"},
    {"local_search_integer", SavedAlgorithm::LocalSearch, GenomeKind::Integer, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::integer::Integer, quorlane::operator::mutate::UniformMutation>>"},
    {"local_search_adaptive", SavedAlgorithm::LocalSearch, GenomeKind::AdaptiveReal, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::adaptive::AdaptiveReal, quorlane::operator::mutate::SelfAdaptiveMutation>>"},
    {"bo_integer", SavedAlgorithm::Bo, GenomeKind::Integer, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::bo::Bo<quorlane::genome::integer::Integer>>"},
    {"ga_tree", SavedAlgorithm::Ga, GenomeKind::Tree, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::gp::representation::Gp<_quorlane::trees::Op>, _quorlane::operators::AnySelect, _quorlane::trees::TreeCrossover, _quorlane::trees::TreeMutate>>"},
    {"ga_permutation", SavedAlgorithm::Ga, GenomeKind::Permutation, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::permutation::Permutation, _quorlane::operators::AnySelect, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation>>"},
    {"ga_real", SavedAlgorithm::Ga, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::real::Real, _quorlane::operators::AnySelect, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation>>"},
    {"ga_binary", SavedAlgorithm::Ga, GenomeKind::Binary, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::binary::Binary, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip>>"},
    {"ga_integer", SavedAlgorithm::Ga, GenomeKind::Integer, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::integer::Integer, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation>>"},
    {"ga_adaptive", SavedAlgorithm::Ga, GenomeKind::AdaptiveReal, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation>>"},
    {"islands_ga_tree", SavedAlgorithm::IslandsGa, GenomeKind::Tree, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::gp::representation::Gp<_quorlane::trees::Op>, _quorlane::operators::AnySelect, _quorlane::trees::TreeCrossover, _quorlane::trees::TreeMutate>>>"},
    {"islands_ga_permutation", SavedAlgorithm::IslandsGa, GenomeKind::Permutation, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::permutation::Permutation, _quorlane::operators::AnySelect, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation>>>"},
    {"islands_ga_real", SavedAlgorithm::IslandsGa, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::real::Real, _quorlane::operators::AnySelect, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation>>>"},
    {"islands_ga_binary", SavedAlgorithm::IslandsGa, GenomeKind::Binary, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::binary::Binary, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip>>>"},
    {"islands_ga_integer", SavedAlgorithm::IslandsGa, GenomeKind::Integer, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::integer::Integer, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation>>>"},
    {"islands_ga_adaptive", SavedAlgorithm::IslandsGa, GenomeKind::AdaptiveReal, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation>>>"},
    {"islands_de", SavedAlgorithm::IslandsDe, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::de::De>>"},
    {"neat", SavedAlgorithm::Neat, GenomeKind::Network, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::neat::Neat>"},
    {"first_order", SavedAlgorithm::FirstOrder, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::first_order::FirstOrder>"},
    {"nelder_mead", SavedAlgorithm::NelderMead, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::nelder_mead::NelderMead>"},
    {"bo", SavedAlgorithm::Bo, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::bo::Bo>"},
    {"de", SavedAlgorithm::De, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::de::De>"},
    {"es", SavedAlgorithm::Es, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::es::Es>"},
    {"mma", SavedAlgorithm::Mma, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::mma::Mma>"},
    {"pso", SavedAlgorithm::Pso, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::pso::Pso>"},
    {"cmaes", SavedAlgorithm::Cmaes, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::cmaes::Cmaes>"},
    {"lbfgsb", SavedAlgorithm::Lbfgsb, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::lbfgsb::Lbfgsb>"},
    {"open_es", SavedAlgorithm::OpenEs, GenomeKind::Real, 0,
     "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::open_es::OpenEs>"},
}};

// Finds the row with this key by a linear scan and returns its name. The result is a view into the
// string literals of the table, which live as long as the program, so it stays valid even when the
// key was a temporary string, as it is in expect_front_codec_names.
std::string_view expected_name(std::string_view key) {
    // Keys are compared whole, so a short key does not match a longer one that contains it: es
    // does not find open_es, and bo does not find bo_integer. The first match ends the search,
    // which is why the uniqueness of keys is checked in a test of its own.
    for (const NameRow& row : saved_names)
        if (row.key == key) return row.name;
    // A key without a row is recorded as a failure here, naming the key, so that a mistyped key
    // can be told from a codec with a wrong name. ADD_FAILURE does not leave the function, which
    // matters because googletest's fatal assertions can only be used in functions that return
    // void.
    ADD_FAILURE() << "no row " << key;
    // Gives the caller an empty view so that its own comparison can still run. The test has
    // already failed by now, whatever that comparison says, and the keys after this one are still
    // checked.
    return {};
}

// Goes from the triple to the text: each row's algorithm, genome and count are passed to
// saved_type_name and the result must equal the stored name. For nsga2_real_3 the call gets Nsga2,
// Real and 3, and the expected text ends in RealMutation, 3>>. For pso the count passed is 0 and
// the text ends in Pso> with no number. The codecs take no part here, they are held to the same
// rows in the last test.
TEST(SavedTypeName, EveryNameByteForByte) {
    // The check does not stop at the first difference, so a change to a shared piece of text, such
    // as the path of an operator, shows up as one failure for each row that contains it. The key
    // is added to the message because the long names are hard to tell apart by eye.
    for (const NameRow& row : saved_names)
        EXPECT_EQ(saved_type_name(row.algorithm, row.genome, row.objectives), row.name) << row.key;
}

// Holds the table and saved_types() to each other in both directions, then checks that nothing on
// either side is doubled. The sets drop duplicates silently, so comparing them is not enough, and
// the size checks at the end and the check on each insertion make up for that. With 164 rows in
// the table, all four sets hold 164 entries when the test passes.
TEST(SavedTypeName, TheSavedTypesAreTheRowsAndNoTwoShareAName) {
    using Type = std::tuple<SavedAlgorithm, GenomeKind, std::size_t>;
    // Both sets use the same tuple of algorithm, genome and count, in that order, so they can be
    // compared directly. Being sorted sets, they ignore the order of entries, and the rows may
    // stand in a different order from the list of saved types.
    std::set<Type> listed, rows;
    // Holds std::string, so the set owns a copy of each name and does not depend on how long the
    // result of saved_type_name lives.
    std::set<std::string> names;
    // Views are enough here, as the keys point to literals in the constant table, which outlives
    // the set.
    std::set<std::string_view> keys;
    // The list is read first and by itself, so that a type listed twice is reported as such and is
    // not mixed up with a difference between the list and the table.
    for (const SavedType& t : saved_types()) {
        // The second member of what emplace returns is false when the triple was already in the
        // set. That has to be caught at this point, because afterwards the set looks the same
        // whether the type was listed once or twice. The message gives the type by its name, since
        // a list entry is not tied to a key.
        EXPECT_TRUE(listed.emplace(t.algorithm, t.genome, t.objectives).second)
            << "listed twice: " << saved_type_name(t.algorithm, t.genome, t.objectives);
        // Runs for a repeated type as well, but the same triple asks for the same name again, so
        // neither set grows. The sizes of names and listed therefore drift apart only when two
        // different triples get the same text.
        names.insert(saved_type_name(t.algorithm, t.genome, t.objectives));
    }
    // Collects the table's side. Nothing is checked inside the loop, and a triple or key that
    // occurs twice shows only as a set smaller than the table, which the last two checks look for.
    for (const NameRow& row : saved_names) {
        // Only the triple goes in, not the name. Whether the row's name belongs to this triple is
        // the matter of EveryNameByteForByte.
        rows.emplace(row.algorithm, row.genome, row.objectives);
        // Kept apart from the triples because a row can be doubled in one way and not the other: a
        // copied row with a new key but an unchanged count repeats its triple, while one with a
        // new count but the old key repeats its key.
        keys.insert(row.key);
    }
    // Fails in either direction: for a saved type that has no row, and for a row whose type is not
    // in the list. Adding or removing a saved type thus always means a change in both places. It
    // is also the check that notices a count of 0 on one side and another number on the other.
    EXPECT_EQ(listed, rows);
    // Two types with one name could not be told apart by a reader that goes by the name alone. The
    // comparison is with listed.size() and not with the number of list entries, so a type listed
    // twice does not fail here a second time.
    EXPECT_EQ(names.size(), listed.size());
    // A doubled key would hide a row from the codec test, as expected_name stops at the first
    // match and would never reach the second one. The same check notices when the declared size of
    // the array is raised by two or more without new rows, because the rows left over are filled
    // with empty keys that fall together in the set.
    EXPECT_EQ(keys.size(), saved_names.size());
    // Needed beside the comparison of the two sets: if two rows had the same triple under
    // different keys, rows would still equal listed, and only its size, one less than the table,
    // would show it. Since listed equals rows when the test passes, this also fixes the number of
    // distinct saved types at the number of rows.
    EXPECT_EQ(rows.size(), saved_names.size());
}

// For codecs whose name is fixed by the C++ type alone, so that name() takes no argument. The type
// is given by the caller and cannot be deduced, and the key is the only link between it and a row.
// A call with one argument picks this template, and one with a count picks the overload below.
template <class A>
void expect_codec_name(std::string_view key) {
    // Both sides are compared as text and not as pointers. If the key has no row there can be two
    // messages for one mistake, one from expected_name and one from here, and the one that says no
    // row is the cause.
    EXPECT_EQ(Codec<A>::name(), expected_name(key)) << key;
}

// A codec whose name carries the objective count, for `k` objectives.
template <class A>
void expect_codec_name(std::string_view key, std::size_t k) {
    // The count is given twice, once as k for the codec and once inside the key, and the two have
    // to agree. For nsga2_tree_2 the codec is asked for name(2) and the row's text ends in
    // TreeMutate, 2>>. Passing 3 with the same key would compare a name for three objectives with
    // the row for two.
    EXPECT_EQ(Codec<A>::name(k), expected_name(key)) << key;
}

// A family that takes the count at run time: its name for 2 to 6 objectives.
template <class A>
void expect_front_codec_names(std::string_view family) {
    // Both ends are included, so one call checks five names, and a family needs a row for each
    // count from 2 to 6. With the family nsga2_real the keys are nsga2_real_2, nsga2_real_3 and so
    // on to nsga2_real_6. The codec type is the same for all five: the count that the saved text
    // shows as a last type argument is only a function argument on the C++ side. Widening the
    // range means adding rows for each family first, or expected_name reports a missing one for
    // each.
    for (std::size_t k = 2; k <= 6; ++k)
        EXPECT_EQ(Codec<A>::name(k), expected_name(std::string(family) + "_" + std::to_string(k))) << family << k;
}

// Ties each codec's C++ type to its row, which the other two tests cannot do, as they never touch
// Codec. The calls are written by hand and no loop goes over the table, so a new codec needs its
// own line here. As it stands the calls reach each row once: 33 keys without a count, the tree
// form of nsga2, and 26 families with five counts each, which makes 33 + 1 + 130 = 164.
TEST(SavedTypeName, EveryCodecNamesItsOwnType) {
    namespace a = algorithm;
    namespace ls = algorithm::local_search;
    // This and the nine calls after it are for types that appear in the saved text without
    // arguments of their own, such as quorlane::algorithm::de::De. Their order does not matter,
    // here or further down, because each call looks up its own row.
    expect_codec_name<a::de::De>("de");
    expect_codec_name<a::es::Es>("es");
    expect_codec_name<a::pso::Pso>("pso");
    expect_codec_name<a::cmaes::Cmaes>("cmaes");
    expect_codec_name<a::open_es::OpenEs>("open_es");
    expect_codec_name<a::first_order::FirstOrder>("first_order");
    expect_codec_name<a::nelder_mead::NelderMead>("nelder_mead");
    expect_codec_name<a::mma::Mma>("mma");
    expect_codec_name<a::lbfgsb::Lbfgsb>("lbfgsb");
    // The saved path of this type is quorlane::neat::Neat, without the algorithm part that the
    // calls before it have. It is also the only row with the Network genome.
    expect_codec_name<neat::Neat>("neat");
    // The saved text for the real genome is plain Bo with no argument, although the C++ type is
    // written with Real. Only the integer form names its genome. The difference is part of the
    // stored text, so making the two alike would change the name of one of them.
    expect_codec_name<a::bo::Bo<Real>>("bo");
    // Same algorithm value as the row before, so the genome alone decides between Bo and
    // Bo<quorlane::genome::integer::Integer>. A codec that left the genome out of its name would
    // return the text of the bo row and fail here.
    expect_codec_name<a::bo::Bo<Integer>>("bo_integer");
    // The inner optimiser is part of the saved name, so each of the three wrapped types has a row
    // of its own. The inner text is the same as in the optimiser's own row: the path
    // quorlane::algorithm::first_order::FirstOrder stands both in first_order and inside the angle
    // brackets here, and a change to it has to be made in both rows.
    expect_codec_name<a::continuation::Continuation<a::first_order::FirstOrder>>("continuation_first_order");
    expect_codec_name<a::continuation::Continuation<a::mma::Mma>>("continuation_mma");
    expect_codec_name<a::continuation::Continuation<a::lbfgsb::Lbfgsb>>("continuation_lbfgsb");
    // The five local search types name a genome and a mutation but no crossover. The mutations
    // come from two places in the saved text: OrderMutation and RealMutation are under
    // _quorlane::operators, while BitFlip, UniformMutation and SelfAdaptiveMutation are under
    // quorlane::operator::mutate. In C++ all five are reached through op, so the path to write in
    // a new name cannot be read off the C++ type.
    expect_codec_name<ls::LocalSearch<Permutation, op::OrderMutation>>("local_search_permutation");
    expect_codec_name<ls::LocalSearch<Real, op::RealMutation>>("local_search_real");
    expect_codec_name<ls::LocalSearch<Binary, op::BitFlip>>("local_search_binary");
    expect_codec_name<ls::LocalSearch<Integer, op::UniformMutation>>("local_search_integer");
    expect_codec_name<ls::LocalSearch<AdaptiveReal, op::SelfAdaptiveMutation>>("local_search_adaptive");
    // The genetic algorithm types go by short C++ names here, but their saved text spells out the
    // genome, the selection, the crossover and the mutation in that order. All six name AnySelect
    // for the selection. The tree form differs most, with Gp<_quorlane::trees::Op> as its genome
    // and its crossover and mutation under _quorlane::trees.
    expect_codec_name<a::ga::TreeGa>("ga_tree");
    // The crossover is written OrderCrossovers, in the plural, and the mutation OrderMutation, in
    // the singular. Both spellings are fixed by the saved text and recur in the other permutation
    // rows that name these operators.
    expect_codec_name<a::ga::PermutationGa>("ga_permutation");
    expect_codec_name<a::ga::RealGa>("ga_real");
    expect_codec_name<a::ga::BinaryGa>("ga_binary");
    expect_codec_name<a::ga::IntegerGa>("ga_integer");
    expect_codec_name<a::ga::AdaptiveRealGa>("ga_adaptive");
    // The saved text of an island type is the whole text of the type that runs on the islands, set
    // inside Islands<...>. The ga_real row ends in RealMutation>> and the islands_ga_real row in
    // RealMutation>>>, so the extra bracket at the end is meant. A change to the text of one of
    // the six genetic algorithm types has to be made in its island row too.
    expect_codec_name<a::islands::TreeGaIslands>("islands_ga_tree");
    expect_codec_name<a::islands::PermutationGaIslands>("islands_ga_permutation");
    expect_codec_name<a::islands::RealGaIslands>("islands_ga_real");
    expect_codec_name<a::islands::BinaryGaIslands>("islands_ga_binary");
    expect_codec_name<a::islands::IntegerGaIslands>("islands_ga_integer");
    expect_codec_name<a::islands::AdaptiveRealGaIslands>("islands_ga_adaptive");
    // The same wrapping around De, which has no arguments, so the text ends in De>>. It has its
    // own algorithm value, IslandsDe, because islands_ga_real is also Real with 0 objectives and
    // the triple would otherwise be the same.
    expect_codec_name<a::islands::DeIslands>("islands_de");

    // The tree form has a row for two objectives only, so it is checked with a single count. Going
    // through expect_front_codec_names would also ask for nsga2_tree_3 to nsga2_tree_6 and fail on
    // each as a missing row.
    expect_codec_name<multi::TreeNsga2>("nsga2_tree_2", 2);
    // From here on the argument is a family and not a full key, and the helper adds the underscore
    // and the count. Passing nsga2_permutation_2 by mistake would look for nsga2_permutation_2_2
    // and report that there is no such row.
    expect_front_codec_names<multi::PermutationNsga2>("nsga2_permutation");
    expect_front_codec_names<multi::RealNsga2>("nsga2_real");
    expect_front_codec_names<multi::BinaryNsga2>("nsga2_binary");
    expect_front_codec_names<multi::IntegerNsga2>("nsga2_integer");
    expect_front_codec_names<multi::AdaptiveRealNsga2>("nsga2_adaptive");
    // The operators named in the nsga3 rows are the same as in the nsga2 rows for the same genome,
    // so the texts differ only in the algorithm's path and class. A codec that was copied from
    // nsga2 and kept the old path would fail here on all five counts.
    expect_front_codec_names<multi::nsga3::PermutationNsga3>("nsga3_permutation");
    expect_front_codec_names<multi::nsga3::RealNsga3>("nsga3_real");
    expect_front_codec_names<multi::nsga3::BinaryNsga3>("nsga3_binary");
    expect_front_codec_names<multi::nsga3::IntegerNsga3>("nsga3_integer");
    expect_front_codec_names<multi::nsga3::AdaptiveRealNsga3>("nsga3_adaptive");
    expect_front_codec_names<multi::moead::PermutationMoead>("moead_permutation");
    // The family moead_real and the longer moead_real_de do not get in each other's way, because
    // the count follows the family at once: moead_real_2 is one key and moead_real_de_2 another.
    expect_front_codec_names<multi::moead::RealMoead>("moead_real");
    // A separate C++ type with the same genome and mutation as RealMoead. In the saved text the
    // two differ only in the crossover, which is
    // quorlane::multi::moead::DifferentialEvolutionCrossover here and
    // _quorlane::operators::RealCrossover there. This is the one crossover in the table that is
    // named under an algorithm's own path.
    expect_front_codec_names<multi::moead::RealDeMoead>("moead_real_de");
    expect_front_codec_names<multi::moead::BinaryMoead>("moead_binary");
    expect_front_codec_names<multi::moead::IntegerMoead>("moead_integer");
    expect_front_codec_names<multi::moead::AdaptiveRealMoead>("moead_adaptive");
    // The C++ types of spea2 and sms_emoa are taken from multi directly, while those of nsga3 and
    // moead come from a nested namespace. The saved text has a nested part for all of them,
    // quorlane::multi::spea2::Spea2 in this case, so the C++ nesting says nothing about the path
    // in the name.
    expect_front_codec_names<multi::PermutationSpea2>("spea2_permutation");
    expect_front_codec_names<multi::RealSpea2>("spea2_real");
    expect_front_codec_names<multi::BinarySpea2>("spea2_binary");
    expect_front_codec_names<multi::IntegerSpea2>("spea2_integer");
    expect_front_codec_names<multi::AdaptiveRealSpea2>("spea2_adaptive");
    // The saved path joins the words with an underscore in the module part and writes them
    // together in the class, sms_emoa::SmsEmoa. The key follows the module part, so the family
    // given here is sms_emoa_permutation.
    expect_front_codec_names<multi::PermutationSmsEmoa>("sms_emoa_permutation");
    expect_front_codec_names<multi::RealSmsEmoa>("sms_emoa_real");
    expect_front_codec_names<multi::BinarySmsEmoa>("sms_emoa_binary");
    expect_front_codec_names<multi::IntegerSmsEmoa>("sms_emoa_integer");
    // The adaptive family keeps to the short word adaptive in the key, while the C++ type says
    // AdaptiveReal and the saved text has quorlane::genome::adaptive::AdaptiveReal. The short form
    // is the one to use in a new key, as the other adaptive rows do.
    expect_front_codec_names<multi::AdaptiveRealSmsEmoa>("sms_emoa_adaptive");
}

}  // namespace
}  // namespace quorlane::checkpoint::saved_type_name_test
