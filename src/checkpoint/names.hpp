/*
 * Spells out 164 compile-time strings that identify saved states and gathers them in one array.
 * Each text wraps an algorithm path, with any genome, operator and objective-count arguments, in
 * the same 33-character opening and a closing bracket. The assertion after each string checks its
 * length during compilation, so nothing here runs. In the five multi-objective families the last
 * argument is the objective count, which the state's records depend on because they store no
 * count. A new name needs its string, its assertion, an entry in the array and a larger array
 * size.
 */
#pragma once
// The saved type names: the text a checkpoint carries in its type-name field, one per
// saved algorithm type. They are part of the file format, so each is written out whole
// and its length pinned; a reader accepts only its own name, byte for byte.

#include <array>
#include <string_view>

namespace quorlane::checkpoint::names {

// The opening `_quorlane::checkpoint::Saved<'_, ` is 33 characters with its trailing space and is
// the same in all the names, so two names differ only after it. The text is data and not a C++
// type expression: the `'_` belongs to it, and so does the underscore that stands before some
// paths and not before others. Changing either makes a different name.
inline constexpr std::string_view moead_permutation_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>";
// 186 is 33 for the opening, 29 for `quorlane::multi::moead::Moead`, 42 for the genome path, 37
// and 35 for the two operators, 9 for the inner brackets, three comma-and-space pairs and the
// digit, and 1 for the last bracket. The size of a string_view made from a literal leaves out the
// terminating zero.
static_assert(moead_permutation_2.size() == 186);
// Within a run of five names the digit before `>>` is the one difference. It matters beyond the
// name, because the reader's objective count comes from it. A stored evaluation is that many f64
// values followed by a violation, so with 3 objectives it takes 4 numbers and with 2 it takes 3.
// Reading with the wrong count would shift everything that follows.
inline constexpr std::string_view moead_permutation_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>";
// The length equals that of the 2-objective name because the counts 2 to 6 are all one character.
// The assertion therefore notices a lost or added character, but a wrong digit, or two names of
// equal length exchanged, still compiles.
static_assert(moead_permutation_3.size() == 186);
// As an inline constexpr variable this is one object across the translation units that include the
// header, and its size is a constant expression, which the static_assert after it requires.
inline constexpr std::string_view moead_permutation_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>";
static_assert(moead_permutation_4.size() == 186);
inline constexpr std::string_view moead_permutation_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>";
static_assert(moead_permutation_5.size() == 186);
// Six is the largest count named here and agrees with the range of 2 to 6 that reading the
// objective senses admits. A count of two digits would make the text one character longer, so its
// assertion would need 187 in place of 186.
inline constexpr std::string_view moead_permutation_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>";
static_assert(moead_permutation_6.size() == 186);
// This name and moead_real_2 have the same genome and the same mutation, so the crossover argument
// is what separates them. The payloads differ as well: the breeding record here holds f, cr, a
// prepared sampler and the repair choice in the crossover's place. Taking one name for the other
// would read those bytes as a different record.
inline constexpr std::string_view moead_real_de_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 2>>";
// 188 is 19 more than the 169 of moead_real_2. The crossover path
// `quorlane::multi::moead::DifferentialEvolutionCrossover` has 54 characters, against 35 for
// `_quorlane::operators::RealCrossover`, and the rest of the text is equal.
static_assert(moead_real_de_2.size() == 188);
// The crossover path starts with `quorlane` and no underscore, while the mutation path after it
// starts with `_quorlane`. Making the two alike would change the length by one and stop the build.
inline constexpr std::string_view moead_real_de_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 3>>";
static_assert(moead_real_de_3.size() == 188);
inline constexpr std::string_view moead_real_de_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 4>>";
static_assert(moead_real_de_4.size() == 188);
inline constexpr std::string_view moead_real_de_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 5>>";
static_assert(moead_real_de_5.size() == 188);
// The five names with this crossover stand before the five with RealCrossover, and the array at
// the end lists them in the same order. Keeping the two sequences alike makes it easy to compare
// them and spot an entry left out.
inline constexpr std::string_view moead_real_de_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, quorlane::multi::moead::DifferentialEvolutionCrossover, _quorlane::operators::RealMutation, 6>>";
static_assert(moead_real_de_6.size() == 188);
// Real genomes have two runs of names in this family, ten names in all, where the other genomes
// have five each.
inline constexpr std::string_view moead_real_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>";
// 169 is 33 for the opening, 29 for the algorithm path, 28 for `quorlane::genome::real::Real`, 35
// and 34 for the operators, 9 for the inner punctuation and digit, and 1 for the last bracket.
static_assert(moead_real_2.size() == 169);
inline constexpr std::string_view moead_real_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>";
static_assert(moead_real_3.size() == 169);
inline constexpr std::string_view moead_real_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>";
static_assert(moead_real_4.size() == 169);
inline constexpr std::string_view moead_real_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>";
static_assert(moead_real_5.size() == 169);
inline constexpr std::string_view moead_real_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>";
static_assert(moead_real_6.size() == 169);
// Two styles of path meet in this name. The crossover lies under `_quorlane::operators::`, with an
// underscore and a plural, and the mutation under `quorlane::operator::mutate::`, with neither.
// Both spellings are part of the saved text, so neither may be brought into line with the other.
inline constexpr std::string_view moead_binary_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>";
// 174 is 5 more than the real name: the genome path has 32 characters against 28, and the mutation
// path 35 against 34. The crossover path is 35 in both, although the operator is a different one.
static_assert(moead_binary_2.size() == 174);
inline constexpr std::string_view moead_binary_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>";
static_assert(moead_binary_3.size() == 174);
inline constexpr std::string_view moead_binary_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>";
static_assert(moead_binary_4.size() == 174);
inline constexpr std::string_view moead_binary_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>";
static_assert(moead_binary_5.size() == 174);
inline constexpr std::string_view moead_binary_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>";
static_assert(moead_binary_6.size() == 174);
// ListCrossover also appears in the binary and adaptive names, so the crossover argument does not
// tell which genome a state holds. The genome path and the mutation do.
inline constexpr std::string_view moead_integer_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>";
// 184 is 10 more than the binary name: 2 from the genome path, `integer::Integer` against
// `binary::Binary`, and 8 from the mutation, `UniformMutation` against `BitFlip`.
static_assert(moead_integer_2.size() == 184);
inline constexpr std::string_view moead_integer_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>";
static_assert(moead_integer_3.size() == 184);
inline constexpr std::string_view moead_integer_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>";
static_assert(moead_integer_4.size() == 184);
inline constexpr std::string_view moead_integer_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>";
static_assert(moead_integer_5.size() == 184);
inline constexpr std::string_view moead_integer_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>";
static_assert(moead_integer_6.size() == 184);
// The genome path does not repeat one word here as `binary::Binary` or `real::Real` do: it is
// `adaptive::AdaptiveReal`. A name put together from a single genome word would therefore come out
// wrong for this run.
inline constexpr std::string_view moead_adaptive_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>";
// 195 is 33 for the opening, 29 for the algorithm, 40 for the genome, 35 for the crossover, 48 for
// the mutation, 9 for the inner punctuation and digit, and 1 for the last bracket. It is the
// greatest length in this family.
static_assert(moead_adaptive_2.size() == 195);
inline constexpr std::string_view moead_adaptive_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>";
static_assert(moead_adaptive_3.size() == 195);
inline constexpr std::string_view moead_adaptive_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>";
static_assert(moead_adaptive_4.size() == 195);
inline constexpr std::string_view moead_adaptive_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>";
static_assert(moead_adaptive_5.size() == 195);
inline constexpr std::string_view moead_adaptive_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::moead::Moead<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>";
static_assert(moead_adaptive_6.size() == 195);
// Among the multi-objective families this is the one name with a tree genome, and it exists for 2
// objectives alone, so this family has 26 names where the three after it have 25. The genome
// argument is itself a template, `Gp<_quorlane::trees::Op>`, so a closing bracket occurs in the
// middle of the text and does not mark the end of the arguments.
inline constexpr std::string_view nsga2_tree_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::gp::representation::Gp<_quorlane::trees::Op>, _quorlane::trees::TreeCrossover, _quorlane::trees::TreeMutate, 2>>";
// 185 is 33 for the opening, 29 for the algorithm path, 54 for the genome with its own argument,
// 31 and 28 for the two tree operators, 9 for the inner punctuation and digit, and 1 for the last
// bracket.
static_assert(nsga2_tree_2.size() == 185);
// After the family path the text is the same as in moead_permutation_2: genome, crossover,
// mutation and count stand in the same places. That holds for the five genomes the two families
// share, apart from the differential-evolution run.
inline constexpr std::string_view nsga2_permutation_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>";
// 186 as in moead_permutation_2, since `nsga2::Nsga2` and `moead::Moead` have equally many
// letters. A length does not identify a family, so names have to be compared as whole texts.
static_assert(nsga2_permutation_2.size() == 186);
// The family's own digit 2 occurs twice in the path and stays, while the last argument becomes 3.
// A replacement of every 2 in the text would damage the family path and leave the length
// unchanged.
inline constexpr std::string_view nsga2_permutation_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>";
static_assert(nsga2_permutation_3.size() == 186);
inline constexpr std::string_view nsga2_permutation_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>";
static_assert(nsga2_permutation_4.size() == 186);
inline constexpr std::string_view nsga2_permutation_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>";
static_assert(nsga2_permutation_5.size() == 186);
inline constexpr std::string_view nsga2_permutation_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>";
static_assert(nsga2_permutation_6.size() == 186);
// This family has no differential-evolution run, so real genomes appear with RealCrossover alone
// and have five names, against ten under Moead.
inline constexpr std::string_view nsga2_real_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>";
// The five texts of this run differ in one digit, so a change to any path in them moves all five
// pinned lengths by the same amount.
static_assert(nsga2_real_2.size() == 169);
inline constexpr std::string_view nsga2_real_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>";
static_assert(nsga2_real_3.size() == 169);
inline constexpr std::string_view nsga2_real_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>";
static_assert(nsga2_real_4.size() == 169);
inline constexpr std::string_view nsga2_real_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>";
static_assert(nsga2_real_5.size() == 169);
inline constexpr std::string_view nsga2_real_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>";
static_assert(nsga2_real_6.size() == 169);
// The constant's own name is a short handle for C++ code and is not saved. Renaming nsga2_binary_2
// would leave the format as it is, whereas editing the quoted text changes which checkpoints are
// accepted.
inline constexpr std::string_view nsga2_binary_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>";
static_assert(nsga2_binary_2.size() == 174);
inline constexpr std::string_view nsga2_binary_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>";
static_assert(nsga2_binary_3.size() == 174);
inline constexpr std::string_view nsga2_binary_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>";
static_assert(nsga2_binary_4.size() == 174);
inline constexpr std::string_view nsga2_binary_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>";
static_assert(nsga2_binary_5.size() == 174);
inline constexpr std::string_view nsga2_binary_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>";
static_assert(nsga2_binary_6.size() == 174);
// Compared with nsga2_binary_2 two arguments change together, the genome and the mutation. A text
// with the integer genome and BitFlip would be 176 characters long and fail the assertion of 184.
inline constexpr std::string_view nsga2_integer_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>";
static_assert(nsga2_integer_2.size() == 184);
inline constexpr std::string_view nsga2_integer_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>";
static_assert(nsga2_integer_3.size() == 184);
inline constexpr std::string_view nsga2_integer_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>";
static_assert(nsga2_integer_4.size() == 184);
inline constexpr std::string_view nsga2_integer_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>";
static_assert(nsga2_integer_5.size() == 184);
inline constexpr std::string_view nsga2_integer_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>";
static_assert(nsga2_integer_6.size() == 184);
// The text contains four spaces, one after `'_,` and one after each of the three commas between
// the arguments. They count as characters of the name: without one of them the length would be 194
// and the build would stop.
inline constexpr std::string_view nsga2_adaptive_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>";
static_assert(nsga2_adaptive_2.size() == 195);
inline constexpr std::string_view nsga2_adaptive_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>";
static_assert(nsga2_adaptive_3.size() == 195);
inline constexpr std::string_view nsga2_adaptive_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>";
static_assert(nsga2_adaptive_4.size() == 195);
inline constexpr std::string_view nsga2_adaptive_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>";
static_assert(nsga2_adaptive_5.size() == 195);
inline constexpr std::string_view nsga2_adaptive_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga2::Nsga2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>";
static_assert(nsga2_adaptive_6.size() == 195);
// The family digit appears in both halves of `nsga3::Nsga3`, so this text differs from
// nsga2_permutation_2 in two characters. If one of them were left at 2 the length would still be
// 186, the assertion would pass, and the name would match neither family.
inline constexpr std::string_view nsga3_permutation_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>";
// With no tree genome in this family, its list starts at the permutation names, and the lengths of
// its five runs are 186, 169, 174, 184 and 195.
static_assert(nsga3_permutation_2.size() == 186);
inline constexpr std::string_view nsga3_permutation_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>";
static_assert(nsga3_permutation_3.size() == 186);
inline constexpr std::string_view nsga3_permutation_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>";
static_assert(nsga3_permutation_4.size() == 186);
inline constexpr std::string_view nsga3_permutation_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>";
static_assert(nsga3_permutation_5.size() == 186);
inline constexpr std::string_view nsga3_permutation_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>";
static_assert(nsga3_permutation_6.size() == 186);
// The operators follow the genome in a fixed order, crossover and then mutation. Exchanging
// `RealCrossover` and `RealMutation` would keep the length at 169, so the assertion cannot show
// such a slip.
inline constexpr std::string_view nsga3_real_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>";
static_assert(nsga3_real_2.size() == 169);
// The count also sets the size of a record of one point per objective. With 3 objectives that
// record is 3 points of 3 numbers, 9 f64 values, and with 2 it is 4. It carries no count of its
// own, so the digit in the name is what makes it readable.
inline constexpr std::string_view nsga3_real_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>";
static_assert(nsga3_real_3.size() == 169);
inline constexpr std::string_view nsga3_real_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>";
static_assert(nsga3_real_4.size() == 169);
inline constexpr std::string_view nsga3_real_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>";
static_assert(nsga3_real_5.size() == 169);
inline constexpr std::string_view nsga3_real_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>";
static_assert(nsga3_real_6.size() == 169);
// Adjacent string pieces are not used for these texts: each literal stands on one line however
// long it is, so a search for a name taken from a checkpoint finds it here whole.
inline constexpr std::string_view nsga3_binary_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>";
static_assert(nsga3_binary_2.size() == 174);
inline constexpr std::string_view nsga3_binary_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>";
static_assert(nsga3_binary_3.size() == 174);
inline constexpr std::string_view nsga3_binary_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>";
static_assert(nsga3_binary_4.size() == 174);
inline constexpr std::string_view nsga3_binary_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>";
static_assert(nsga3_binary_5.size() == 174);
inline constexpr std::string_view nsga3_binary_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>";
static_assert(nsga3_binary_6.size() == 174);
// `integer::Integer` is written in lower case first and then with a capital. The comparison is
// byte for byte, so a difference in case makes another name although the length of 184 stays the
// same.
inline constexpr std::string_view nsga3_integer_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>";
static_assert(nsga3_integer_2.size() == 184);
inline constexpr std::string_view nsga3_integer_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>";
static_assert(nsga3_integer_3.size() == 184);
inline constexpr std::string_view nsga3_integer_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>";
static_assert(nsga3_integer_4.size() == 184);
inline constexpr std::string_view nsga3_integer_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>";
static_assert(nsga3_integer_5.size() == 184);
inline constexpr std::string_view nsga3_integer_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>";
static_assert(nsga3_integer_6.size() == 184);
// The genome path and the mutation path both mention adaptation but in different forms,
// `AdaptiveReal` and `SelfAdaptiveMutation`. They are separate arguments and neither can be
// derived from the other.
inline constexpr std::string_view nsga3_adaptive_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>";
static_assert(nsga3_adaptive_2.size() == 195);
inline constexpr std::string_view nsga3_adaptive_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>";
static_assert(nsga3_adaptive_3.size() == 195);
inline constexpr std::string_view nsga3_adaptive_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>";
static_assert(nsga3_adaptive_4.size() == 195);
inline constexpr std::string_view nsga3_adaptive_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>";
static_assert(nsga3_adaptive_5.size() == 195);
inline constexpr std::string_view nsga3_adaptive_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::nsga3::Nsga3<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>";
static_assert(nsga3_adaptive_6.size() == 195);
// `spea2::Spea2` again has five letters on each side, so this family repeats the lengths of Nsga3
// genome by genome, from 186 here to 195 for the adaptive run.
inline constexpr std::string_view spea2_permutation_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>";
static_assert(spea2_permutation_2.size() == 186);
inline constexpr std::string_view spea2_permutation_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>";
static_assert(spea2_permutation_3.size() == 186);
inline constexpr std::string_view spea2_permutation_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>";
static_assert(spea2_permutation_4.size() == 186);
inline constexpr std::string_view spea2_permutation_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>";
static_assert(spea2_permutation_5.size() == 186);
inline constexpr std::string_view spea2_permutation_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>";
static_assert(spea2_permutation_6.size() == 186);
// Apart from the family path this text equals nsga2_real_2, and the digit 2 ends both family
// names. The letters before it, `spea` and `nsga`, are the whole difference between the two.
inline constexpr std::string_view spea2_real_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>";
static_assert(spea2_real_2.size() == 169);
inline constexpr std::string_view spea2_real_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>";
static_assert(spea2_real_3.size() == 169);
inline constexpr std::string_view spea2_real_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>";
static_assert(spea2_real_4.size() == 169);
inline constexpr std::string_view spea2_real_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>";
static_assert(spea2_real_5.size() == 169);
inline constexpr std::string_view spea2_real_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>";
static_assert(spea2_real_6.size() == 169);
// The count in the text and the number at the end of the constant's name have to agree. The
// compiler does not compare them: spea2_binary_2 holding the text for 3 objectives would still be
// 174 characters long.
inline constexpr std::string_view spea2_binary_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>";
static_assert(spea2_binary_2.size() == 174);
inline constexpr std::string_view spea2_binary_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>";
static_assert(spea2_binary_3.size() == 174);
inline constexpr std::string_view spea2_binary_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>";
static_assert(spea2_binary_4.size() == 174);
inline constexpr std::string_view spea2_binary_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>";
static_assert(spea2_binary_5.size() == 174);
inline constexpr std::string_view spea2_binary_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>";
static_assert(spea2_binary_6.size() == 174);
// A copy of the nsga3 run with the family replaced gives this run, provided both `nsga3` and
// `Nsga3` are changed. Changing one of them leaves the length at 184.
inline constexpr std::string_view spea2_integer_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>";
static_assert(spea2_integer_2.size() == 184);
inline constexpr std::string_view spea2_integer_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>";
static_assert(spea2_integer_3.size() == 184);
inline constexpr std::string_view spea2_integer_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>";
static_assert(spea2_integer_4.size() == 184);
inline constexpr std::string_view spea2_integer_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>";
static_assert(spea2_integer_5.size() == 184);
inline constexpr std::string_view spea2_integer_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>";
static_assert(spea2_integer_6.size() == 184);
inline constexpr std::string_view spea2_adaptive_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>";
static_assert(spea2_adaptive_2.size() == 195);
inline constexpr std::string_view spea2_adaptive_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>";
static_assert(spea2_adaptive_3.size() == 195);
inline constexpr std::string_view spea2_adaptive_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>";
static_assert(spea2_adaptive_4.size() == 195);
inline constexpr std::string_view spea2_adaptive_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>";
static_assert(spea2_adaptive_5.size() == 195);
// The last of the 25 names of this family. The family after it has a longer path, so its pinned
// lengths are not copies of the ones above.
inline constexpr std::string_view spea2_adaptive_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::spea2::Spea2<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>";
static_assert(spea2_adaptive_6.size() == 195);
// The family path here is `sms_emoa::SmsEmoa`: an underscore in the first half and none in the
// second. The halves have 8 and 7 characters, against 5 and 5 in the other four multi-objective
// families.
inline constexpr std::string_view sms_emoa_permutation_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 2>>";
// 191 is the 186 of the other permutation names plus 5, the extra length of the family path: 15
// characters against 10. The same 5 is added in each run of this family.
static_assert(sms_emoa_permutation_2.size() == 191);
inline constexpr std::string_view sms_emoa_permutation_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 3>>";
static_assert(sms_emoa_permutation_3.size() == 191);
inline constexpr std::string_view sms_emoa_permutation_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 4>>";
static_assert(sms_emoa_permutation_4.size() == 191);
inline constexpr std::string_view sms_emoa_permutation_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 5>>";
static_assert(sms_emoa_permutation_5.size() == 191);
inline constexpr std::string_view sms_emoa_permutation_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation, 6>>";
static_assert(sms_emoa_permutation_6.size() == 191);
inline constexpr std::string_view sms_emoa_real_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 2>>";
// 174 is 169 plus 5. That is also the length of the binary names in the other four multi-objective
// families, so an equal length does not even mean an equal genome.
static_assert(sms_emoa_real_2.size() == 174);
inline constexpr std::string_view sms_emoa_real_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 3>>";
static_assert(sms_emoa_real_3.size() == 174);
inline constexpr std::string_view sms_emoa_real_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 4>>";
static_assert(sms_emoa_real_4.size() == 174);
inline constexpr std::string_view sms_emoa_real_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 5>>";
static_assert(sms_emoa_real_5.size() == 174);
inline constexpr std::string_view sms_emoa_real_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::real::Real, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation, 6>>";
static_assert(sms_emoa_real_6.size() == 174);
inline constexpr std::string_view sms_emoa_binary_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 2>>";
// 179 is the 174 of the other binary names plus 5 for the longer family path.
static_assert(sms_emoa_binary_2.size() == 179);
inline constexpr std::string_view sms_emoa_binary_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 3>>";
static_assert(sms_emoa_binary_3.size() == 179);
inline constexpr std::string_view sms_emoa_binary_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 4>>";
static_assert(sms_emoa_binary_4.size() == 179);
inline constexpr std::string_view sms_emoa_binary_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 5>>";
static_assert(sms_emoa_binary_5.size() == 179);
inline constexpr std::string_view sms_emoa_binary_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::binary::Binary, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip, 6>>";
static_assert(sms_emoa_binary_6.size() == 179);
inline constexpr std::string_view sms_emoa_integer_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 2>>";
// 189 is 184 plus 5, and of the 48 characters around the integer genome, its operators and the
// family, 34 belong to the opening and the last bracket and 14 are the nearby punctuation and
// prefix.
static_assert(sms_emoa_integer_2.size() == 189);
inline constexpr std::string_view sms_emoa_integer_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 3>>";
static_assert(sms_emoa_integer_3.size() == 189);
inline constexpr std::string_view sms_emoa_integer_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 4>>";
static_assert(sms_emoa_integer_4.size() == 189);
inline constexpr std::string_view sms_emoa_integer_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 5>>";
static_assert(sms_emoa_integer_5.size() == 189);
inline constexpr std::string_view sms_emoa_integer_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::integer::Integer, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation, 6>>";
static_assert(sms_emoa_integer_6.size() == 189);
inline constexpr std::string_view sms_emoa_adaptive_2 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 2>>";
// 200 is 195 plus 5 and is the greatest length among the multi-objective names.
static_assert(sms_emoa_adaptive_2.size() == 200);
inline constexpr std::string_view sms_emoa_adaptive_3 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 3>>";
static_assert(sms_emoa_adaptive_3.size() == 200);
inline constexpr std::string_view sms_emoa_adaptive_4 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 4>>";
static_assert(sms_emoa_adaptive_4.size() == 200);
inline constexpr std::string_view sms_emoa_adaptive_5 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 5>>";
static_assert(sms_emoa_adaptive_5.size() == 200);
// This ends the 131 multi-objective names: 30 for Moead, 26 for Nsga2 and 25 for each of the other
// three families. The 33 names that follow carry no objective count.
inline constexpr std::string_view sms_emoa_adaptive_6 =
    "_quorlane::checkpoint::Saved<'_, quorlane::multi::sms_emoa::SmsEmoa<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation, 6>>";
static_assert(sms_emoa_adaptive_6.size() == 200);
// The argument is the path of another algorithm that also has a name of its own, first_order. The
// inner path appears without a second `Saved<'_, `, because one wrapper covers the whole state.
inline constexpr std::string_view continuation_first_order =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::continuation::Continuation<quorlane::algorithm::first_order::FirstOrder>>";
// 127 is the 78 of first_order plus 49: 47 characters for
// `quorlane::algorithm::continuation::Continuation` and 2 for the brackets around its argument.
static_assert(continuation_first_order.size() == 127);
inline constexpr std::string_view continuation_mma =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::continuation::Continuation<quorlane::algorithm::mma::Mma>>";
// 112 is the 63 of mma plus the same 49. If the text of the inner algorithm changes, the wrapped
// name and its length have to change with it.
static_assert(continuation_mma.size() == 112);
inline constexpr std::string_view continuation_lbfgsb =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::continuation::Continuation<quorlane::algorithm::lbfgsb::Lbfgsb>>";
// 118 is the 69 of lbfgsb plus 49.
static_assert(continuation_lbfgsb.size() == 118);
// These names take two arguments, the genome and the mutation. There is no crossover and no
// objective count, so the text ends with the mutation path and `>>`.
inline constexpr std::string_view local_search_permutation =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::permutation::Permutation, _quorlane::operators::OrderMutation>>";
// 161 is 33 for the opening, 46 for `quorlane::algorithm::local_search::LocalSearch`, 42 for the
// genome, 35 for the mutation, 4 for the inner brackets with one comma and space, and 1 for the
// last bracket.
static_assert(local_search_permutation.size() == 161);
inline constexpr std::string_view local_search_real =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::real::Real, _quorlane::operators::RealMutation>>";
// 146 is 15 less than the permutation name: the genome path is 14 characters shorter and the
// mutation path 1 shorter.
static_assert(local_search_real.size() == 146);
inline constexpr std::string_view local_search_binary =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::binary::Binary, quorlane::operator::mutate::BitFlip>>";
// 151 is 5 more than the real name, 4 from the genome path and 1 from the mutation path.
static_assert(local_search_binary.size() == 151);
inline constexpr std::string_view local_search_integer =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::integer::Integer, quorlane::operator::mutate::UniformMutation>>";
// 161 equals the permutation length by coincidence: genome and mutation add up to 34 + 43 = 77
// here and to 42 + 35 = 77 there.
static_assert(local_search_integer.size() == 161);
inline constexpr std::string_view local_search_adaptive =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::local_search::LocalSearch<quorlane::genome::adaptive::AdaptiveReal, quorlane::operator::mutate::SelfAdaptiveMutation>>";
// 172 comes from a genome of 40 and a mutation of 48 characters, 88 together, plus the 84 that the
// five names of this group have in common.
static_assert(local_search_adaptive.size() == 172);
// The text agrees with that of bo for its first 60 characters, up to and including `Bo`. There it
// goes on with `<` and a genome, where bo has its final `>`. A comparison that stopped at the
// algorithm path would take the two for the same name.
inline constexpr std::string_view bo_integer =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::bo::Bo<quorlane::genome::integer::Integer>>";
// 97 is the 61 of bo plus 36: 34 for `quorlane::genome::integer::Integer` and 2 for its brackets.
static_assert(bo_integer.size() == 97);
// These names have four arguments, in the order genome, selection, crossover, mutation. The
// selection, `_quorlane::operators::AnySelect`, is the same in all six, so it is no help in
// telling them apart.
inline constexpr std::string_view ga_tree =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::gp::representation::Gp<_quorlane::trees::Op>, _quorlane::operators::AnySelect, _quorlane::trees::TreeCrossover, _quorlane::trees::TreeMutate>>";
// 213 is 33 for the opening, 27 for the algorithm path, 54 for the tree genome, 31 for the
// selection, 31 and 28 for the tree operators, 8 for the inner brackets and three comma-and-space
// pairs, and 1 for the last bracket.
static_assert(ga_tree.size() == 213);
inline constexpr std::string_view ga_permutation =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::permutation::Permutation, _quorlane::operators::AnySelect, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation>>";
// 214 is just one more than the tree name although three arguments differ: the genome is 12
// shorter, the crossover 6 longer and the mutation 7 longer.
static_assert(ga_permutation.size() == 214);
inline constexpr std::string_view ga_real =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::real::Real, _quorlane::operators::AnySelect, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation>>";
// 197 is 28 more than nsga2_real_2. The selection with its comma and space adds 33, the algorithm
// path is 2 shorter, and the missing objective count with its comma and space takes off 3.
static_assert(ga_real.size() == 197);
inline constexpr std::string_view ga_binary =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::binary::Binary, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip>>";
// 202 is 174 plus the same 28 that separates these names from the Nsga2 names of equal genome and
// operators.
static_assert(ga_binary.size() == 202);
inline constexpr std::string_view ga_integer =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::integer::Integer, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation>>";
static_assert(ga_integer.size() == 212);
inline constexpr std::string_view ga_adaptive =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation>>";
// 223 is 195 plus 28, the greatest length of these six.
static_assert(ga_adaptive.size() == 223);
// The whole path of ga_tree, with its four arguments, is nested as one argument, so the text ends
// in three closing brackets. An edit to one of the six texts above has to be repeated in its
// counterpart here, and the compiler does not tie the two together.
inline constexpr std::string_view islands_ga_tree =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::gp::representation::Gp<_quorlane::trees::Op>, _quorlane::operators::AnySelect, _quorlane::trees::TreeCrossover, _quorlane::trees::TreeMutate>>>";
// 252 is the 213 of ga_tree plus 39: 37 for `quorlane::algorithm::islands::Islands` and 2 for its
// brackets. The same 39 separates each name of this group from the name of the algorithm inside
// it.
static_assert(islands_ga_tree.size() == 252);
inline constexpr std::string_view islands_ga_permutation =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::permutation::Permutation, _quorlane::operators::AnySelect, _quorlane::operators::OrderCrossovers, _quorlane::operators::OrderMutation>>>";
// 253 is 214 plus 39.
static_assert(islands_ga_permutation.size() == 253);
inline constexpr std::string_view islands_ga_real =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::real::Real, _quorlane::operators::AnySelect, _quorlane::operators::RealCrossover, _quorlane::operators::RealMutation>>>";
// 236 is 197 plus 39.
static_assert(islands_ga_real.size() == 236);
inline constexpr std::string_view islands_ga_binary =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::binary::Binary, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::BitFlip>>>";
// 241 is 202 plus 39.
static_assert(islands_ga_binary.size() == 241);
inline constexpr std::string_view islands_ga_integer =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::integer::Integer, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::UniformMutation>>>";
// 251 is 212 plus 39. It is one below the tree name's 252, so neighbouring lengths in this group
// are close and a pin copied from the wrong entry is easy to miss until the build fails.
static_assert(islands_ga_integer.size() == 251);
inline constexpr std::string_view islands_ga_adaptive =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::ga::Ga<quorlane::genome::adaptive::AdaptiveReal, _quorlane::operators::AnySelect, _quorlane::operators::ListCrossover, quorlane::operator::mutate::SelfAdaptiveMutation>>>";
// 262 is 223 plus 39 and is the longest name of all, which gives the upper bound for a buffer
// meant to hold any of them.
static_assert(islands_ga_adaptive.size() == 262);
// The wrapped algorithm has no arguments of its own here, so the text ends in two closing brackets
// where the six names before it end in three.
inline constexpr std::string_view islands_de =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::islands::Islands<quorlane::algorithm::de::De>>";
// 100 is the 61 of de plus 39.
static_assert(islands_de.size() == 100);
// The path goes straight from `quorlane` to `neat`, without the `algorithm` part that the other
// ungrouped names after it have.
inline constexpr std::string_view neat =
    "_quorlane::checkpoint::Saved<'_, quorlane::neat::Neat>";
// 54 is 33 for the opening, 20 for `quorlane::neat::Neat` and 1 for the last bracket. It is the
// shortest of the names.
static_assert(neat.size() == 54);
// The same path is also nested in continuation_first_order. The two are separate saved types, and
// the comparison of whole texts keeps a wrapped state from being read as a bare one.
inline constexpr std::string_view first_order =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::first_order::FirstOrder>";
static_assert(first_order.size() == 78);
inline constexpr std::string_view nelder_mead =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::nelder_mead::NelderMead>";
// 78 as for first_order: `nelder_mead::NelderMead` and `first_order::FirstOrder` both have 11 and
// 10 characters around the colons.
static_assert(nelder_mead.size() == 78);
inline constexpr std::string_view bo =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::bo::Bo>";
// 61 is 33 for the opening, 27 for the path and 1 for the last bracket. The names de and es have
// the same length and differ from this one only in the letters around the last pair of colons.
static_assert(bo.size() == 61);
inline constexpr std::string_view de =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::de::De>";
static_assert(de.size() == 61);
inline constexpr std::string_view es =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::es::Es>";
static_assert(es.size() == 61);
inline constexpr std::string_view mma =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::mma::Mma>";
// 63 is 2 more than the three names before it, one character more on each side of the last pair of
// colons. The name pso has the same shape and length.
static_assert(mma.size() == 63);
inline constexpr std::string_view pso =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::pso::Pso>";
static_assert(pso.size() == 63);
inline constexpr std::string_view cmaes =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::cmaes::Cmaes>";
// 67 is 33 for the opening, 21 for `quorlane::algorithm::`, 12 for `cmaes::Cmaes` and 1 for the
// last bracket.
static_assert(cmaes.size() == 67);
inline constexpr std::string_view lbfgsb =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::lbfgsb::Lbfgsb>";
// 69 is 2 more than cmaes, since `lbfgsb::Lbfgsb` has 6 letters on each side against 5.
static_assert(lbfgsb.size() == 69);
// As with `sms_emoa::SmsEmoa`, the first half has an underscore that the second half drops, so the
// halves are 7 and 6 characters long.
inline constexpr std::string_view open_es =
    "_quorlane::checkpoint::Saved<'_, quorlane::algorithm::open_es::OpenEs>";
// A constant added here does not enter the array below by itself. If the array's size were raised
// without a new entry, the last element would be an empty string_view and the code would still
// compile. With an entry but the old size of 164, the compiler refuses the extra initialiser.
static_assert(open_es.size() == 70);

// Every name, multi-objective families first, in the order of the format's list.
inline constexpr std::array<std::string_view, 164> all = {
    moead_permutation_2,
    moead_permutation_3,
    moead_permutation_4,
    moead_permutation_5,
    moead_permutation_6,
    moead_real_de_2,
    moead_real_de_3,
    moead_real_de_4,
    moead_real_de_5,
    moead_real_de_6,
    moead_real_2,
    moead_real_3,
    moead_real_4,
    moead_real_5,
    moead_real_6,
    moead_binary_2,
    moead_binary_3,
    moead_binary_4,
    moead_binary_5,
    moead_binary_6,
    moead_integer_2,
    moead_integer_3,
    moead_integer_4,
    moead_integer_5,
    moead_integer_6,
    moead_adaptive_2,
    moead_adaptive_3,
    moead_adaptive_4,
    moead_adaptive_5,
    moead_adaptive_6,
    nsga2_tree_2,
    nsga2_permutation_2,
    nsga2_permutation_3,
    nsga2_permutation_4,
    nsga2_permutation_5,
    nsga2_permutation_6,
    nsga2_real_2,
    nsga2_real_3,
    nsga2_real_4,
    nsga2_real_5,
    nsga2_real_6,
    nsga2_binary_2,
    nsga2_binary_3,
    nsga2_binary_4,
    nsga2_binary_5,
    nsga2_binary_6,
    nsga2_integer_2,
    nsga2_integer_3,
    nsga2_integer_4,
    nsga2_integer_5,
    nsga2_integer_6,
    nsga2_adaptive_2,
    nsga2_adaptive_3,
    nsga2_adaptive_4,
    nsga2_adaptive_5,
    nsga2_adaptive_6,
    nsga3_permutation_2,
    nsga3_permutation_3,
    nsga3_permutation_4,
    nsga3_permutation_5,
    nsga3_permutation_6,
    nsga3_real_2,
    nsga3_real_3,
    nsga3_real_4,
    nsga3_real_5,
    nsga3_real_6,
    nsga3_binary_2,
    nsga3_binary_3,
    nsga3_binary_4,
    nsga3_binary_5,
    nsga3_binary_6,
    nsga3_integer_2,
    nsga3_integer_3,
    nsga3_integer_4,
    nsga3_integer_5,
    nsga3_integer_6,
    nsga3_adaptive_2,
    nsga3_adaptive_3,
    nsga3_adaptive_4,
    nsga3_adaptive_5,
    nsga3_adaptive_6,
    spea2_permutation_2,
    spea2_permutation_3,
    spea2_permutation_4,
    spea2_permutation_5,
    spea2_permutation_6,
    spea2_real_2,
    spea2_real_3,
    spea2_real_4,
    spea2_real_5,
    spea2_real_6,
    spea2_binary_2,
    spea2_binary_3,
    spea2_binary_4,
    spea2_binary_5,
    spea2_binary_6,
    spea2_integer_2,
    spea2_integer_3,
    spea2_integer_4,
    spea2_integer_5,
    spea2_integer_6,
    spea2_adaptive_2,
    spea2_adaptive_3,
    spea2_adaptive_4,
    spea2_adaptive_5,
    spea2_adaptive_6,
    sms_emoa_permutation_2,
    sms_emoa_permutation_3,
    sms_emoa_permutation_4,
    sms_emoa_permutation_5,
    sms_emoa_permutation_6,
    sms_emoa_real_2,
    sms_emoa_real_3,
    sms_emoa_real_4,
    sms_emoa_real_5,
    sms_emoa_real_6,
    sms_emoa_binary_2,
    sms_emoa_binary_3,
    sms_emoa_binary_4,
    sms_emoa_binary_5,
    sms_emoa_binary_6,
    sms_emoa_integer_2,
    sms_emoa_integer_3,
    sms_emoa_integer_4,
    sms_emoa_integer_5,
    sms_emoa_integer_6,
    sms_emoa_adaptive_2,
    sms_emoa_adaptive_3,
    sms_emoa_adaptive_4,
    sms_emoa_adaptive_5,
    sms_emoa_adaptive_6,
    continuation_first_order,
    continuation_mma,
    continuation_lbfgsb,
    local_search_permutation,
    local_search_real,
    local_search_binary,
    local_search_integer,
    local_search_adaptive,
    bo_integer,
    ga_tree,
    ga_permutation,
    ga_real,
    ga_binary,
    ga_integer,
    ga_adaptive,
    islands_ga_tree,
    islands_ga_permutation,
    islands_ga_real,
    islands_ga_binary,
    islands_ga_integer,
    islands_ga_adaptive,
    islands_de,
    neat,
    first_order,
    nelder_mead,
    bo,
    de,
    es,
    mma,
    pso,
    cmaes,
    lbfgsb,
    open_es,
};

}  // namespace quorlane::checkpoint::names
