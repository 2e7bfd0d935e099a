/*
 * Turns one compile-time table of problem kinds into the types that hold a description. A row's
 * shape picks a record type, and the record types in row order become the alternatives of the
 * variant under Config. A row's position is therefore table index, template argument and variant
 * index at once, so moving a row changes its code everywhere. ProblemConfig wraps Config, and the
 * wrapper records own a ProblemConfig in turn, so descriptions can nest. Text enters through
 * read_problem_config, while description_code leads from a tag to its position.
 */
#pragma once
// The description of a built-in single-objective problem as read from JSON: a choice of
// 98 kinds tagged by "type", each a record of the kind's keys. Reading checks shapes and
// types only and fills no default; the builder (problems/build.hpp) checks the values
// and makes the problem.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "problems/binary/knapsack.hpp"
#include "problems/binary/nk_landscape.hpp"

namespace quorlane::problems {

// What a kind's record holds.
enum class DescriptionShape : std::uint8_t {
    dimensions,      // "dimensions"
    fieldless,       // nothing but "type"
    tolerance,       // an optional "tolerance"
    quartic,         // "dimensions" and "noisy"
    wrapper,         // "problem" and "seed"
    bits,            // "bits"
    trap,            // "blocks", "k", "a", "b", "z"
    royal_road,      // "blocks", "block_size", "hierarchical"
    nk_landscape,    // "n", "k", "neighborhood", "seed"
    knapsack,        // "class", "items", "range", "instance", "instances", "seed"
    knapsack_items,  // "weights", "profits", "capacity"
};

// One row of the table below. Both views point at string literals, so a row owns nothing and can
// be used in constant expressions, as KindOf and the tag list of the JSON schema do.
struct DescriptionKind {
    std::string_view tag;     // the "type" value
    std::string_view record;  // the kind's name in messages, "struct variant Config::{record}"
    // Decides the C++ type of the kind's variant alternative, and through that type the JSON keys
    // that are read for it.
    DescriptionShape shape;
};

// Must equal the number of rows. One row too many fails to compile, but one too few does not: the
// array would end in a value-initialized row, whose shape is `dimensions`, the enumerator of value
// zero.
inline constexpr std::size_t description_kind_count = 98;

// The kinds in declaration order; a kind's position is its code.
inline constexpr std::array<DescriptionKind, description_kind_count> description_kinds = {{
    {"sphere", "Sphere", DescriptionShape::dimensions},  // 0
    {"axis_parallel_ellipsoid", "AxisParallelEllipsoid", DescriptionShape::dimensions},  // 1
    {"schwefel_1_2", "Schwefel12", DescriptionShape::dimensions},  // 2
    {"rastrigin", "Rastrigin", DescriptionShape::dimensions},  // 3
    {"rosenbrock", "Rosenbrock", DescriptionShape::dimensions},  // 4
    {"ackley", "Ackley", DescriptionShape::dimensions},  // 5
    {"griewank", "Griewank", DescriptionShape::dimensions},  // 6
    {"schwefel_2_26", "Schwefel226", DescriptionShape::dimensions},  // 7
    {"levy", "Levy", DescriptionShape::dimensions},  // 8
    {"zakharov", "Zakharov", DescriptionShape::dimensions},  // 9
    {"styblinski_tang", "StyblinskiTang", DescriptionShape::dimensions},  // 10
    {"michalewicz", "Michalewicz", DescriptionShape::dimensions},  // 11
    {"himmelblau", "Himmelblau", DescriptionShape::fieldless},  // 12
    {"branin", "Branin", DescriptionShape::fieldless},  // 13
    {"goldstein_price", "GoldsteinPrice", DescriptionShape::fieldless},  // 14
    {"six_hump_camel", "SixHumpCamel", DescriptionShape::fieldless},  // 15
    {"hartmann3", "Hartmann3", DescriptionShape::fieldless},  // 16
    {"hartmann6", "Hartmann6", DescriptionShape::fieldless},  // 17
    {"shekel5", "Shekel5", DescriptionShape::fieldless},  // 18
    {"shekel7", "Shekel7", DescriptionShape::fieldless},  // 19
    {"shekel10", "Shekel10", DescriptionShape::fieldless},  // 20
    {"easom", "Easom", DescriptionShape::fieldless},  // 21
    {"eggholder", "Eggholder", DescriptionShape::fieldless},  // 22
    {"schaffer_f6", "SchafferF6", DescriptionShape::fieldless},  // 23
    {"schwefel_2_21", "Schwefel221", DescriptionShape::dimensions},  // 24
    {"schwefel_2_22", "Schwefel222", DescriptionShape::dimensions},  // 25
    {"dixon_price", "DixonPrice", DescriptionShape::dimensions},  // 26
    {"trid", "Trid", DescriptionShape::dimensions},  // 27
    {"powell", "Powell", DescriptionShape::dimensions},  // 28
    {"beale", "Beale", DescriptionShape::fieldless},  // 29
    {"booth", "Booth", DescriptionShape::fieldless},  // 30
    {"matyas", "Matyas", DescriptionShape::fieldless},  // 31
    {"bohachevsky1", "Bohachevsky1", DescriptionShape::fieldless},  // 32
    {"bohachevsky2", "Bohachevsky2", DescriptionShape::fieldless},  // 33
    {"bohachevsky3", "Bohachevsky3", DescriptionShape::fieldless},  // 34
    {"three_hump_camel", "ThreeHumpCamel", DescriptionShape::fieldless},  // 35
    {"langermann", "Langermann", DescriptionShape::fieldless},  // 36
    {"shekel_foxholes", "ShekelFoxholes", DescriptionShape::fieldless},  // 37
    {"kowalik", "Kowalik", DescriptionShape::fieldless},  // 38
    {"sum_of_different_powers", "SumOfDifferentPowers", DescriptionShape::dimensions},  // 39
    {"step", "Step", DescriptionShape::dimensions},  // 40
    {"quartic", "Quartic", DescriptionShape::quartic},  // 41
    {"penalized1", "Penalized1", DescriptionShape::dimensions},  // 42
    {"penalized2", "Penalized2", DescriptionShape::dimensions},  // 43
    {"high_conditioned_elliptic", "HighConditionedElliptic", DescriptionShape::dimensions},  // 44
    {"bent_cigar", "BentCigar", DescriptionShape::dimensions},  // 45
    {"discus", "Discus", DescriptionShape::dimensions},  // 46
    {"different_powers", "DifferentPowers", DescriptionShape::dimensions},  // 47
    {"buche_rastrigin", "BucheRastrigin", DescriptionShape::dimensions},  // 48
    {"non_continuous_rastrigin", "NonContinuousRastrigin", DescriptionShape::dimensions},  // 49
    {"weierstrass", "Weierstrass", DescriptionShape::dimensions},  // 50
    {"katsuura", "Katsuura", DescriptionShape::dimensions},  // 51
    {"happy_cat", "HappyCat", DescriptionShape::dimensions},  // 52
    {"hg_bat", "HgBat", DescriptionShape::dimensions},  // 53
    {"schaffer_f7", "SchafferF7", DescriptionShape::dimensions},  // 54
    {"rotated_hyper_ellipsoid", "RotatedHyperEllipsoid", DescriptionShape::dimensions},  // 55
    {"shifted", "Shifted", DescriptionShape::wrapper},  // 56
    {"rotated", "Rotated", DescriptionShape::wrapper},  // 57
    {"g01", "G01", DescriptionShape::fieldless},  // 58
    {"g02", "G02", DescriptionShape::fieldless},  // 59
    {"g03", "G03", DescriptionShape::tolerance},  // 60
    {"g04", "G04", DescriptionShape::fieldless},  // 61
    {"g05", "G05", DescriptionShape::tolerance},  // 62
    {"g06", "G06", DescriptionShape::fieldless},  // 63
    {"g07", "G07", DescriptionShape::fieldless},  // 64
    {"g08", "G08", DescriptionShape::fieldless},  // 65
    {"g09", "G09", DescriptionShape::fieldless},  // 66
    {"g10", "G10", DescriptionShape::fieldless},  // 67
    {"g11", "G11", DescriptionShape::tolerance},  // 68
    {"g12", "G12", DescriptionShape::fieldless},  // 69
    {"g13", "G13", DescriptionShape::tolerance},  // 70
    {"g14", "G14", DescriptionShape::tolerance},  // 71
    {"g15", "G15", DescriptionShape::tolerance},  // 72
    {"g16", "G16", DescriptionShape::fieldless},  // 73
    {"g17", "G17", DescriptionShape::tolerance},  // 74
    {"g18", "G18", DescriptionShape::fieldless},  // 75
    {"g19", "G19", DescriptionShape::fieldless},  // 76
    {"g20", "G20", DescriptionShape::tolerance},  // 77
    {"g21", "G21", DescriptionShape::tolerance},  // 78
    {"g22", "G22", DescriptionShape::tolerance},  // 79
    {"g23", "G23", DescriptionShape::tolerance},  // 80
    {"g24", "G24", DescriptionShape::fieldless},  // 81
    {"welded_beam", "WeldedBeam", DescriptionShape::fieldless},  // 82
    {"welded_beam_ragsdell", "WeldedBeamRagsdell", DescriptionShape::fieldless},  // 83
    {"pressure_vessel", "PressureVessel", DescriptionShape::fieldless},  // 84
    {"tension_compression_spring", "TensionCompressionSpring", DescriptionShape::fieldless},  // 85
    {"speed_reducer", "SpeedReducer", DescriptionShape::fieldless},  // 86
    {"gear_train", "GearTrain", DescriptionShape::fieldless},  // 87
    {"three_bar_truss", "ThreeBarTruss", DescriptionShape::fieldless},  // 88
    {"cantilever_beam", "CantileverBeam", DescriptionShape::fieldless},  // 89
    {"car_side_impact", "CarSideImpact", DescriptionShape::fieldless},  // 90
    {"one_max", "OneMax", DescriptionShape::bits},  // 91
    {"leading_ones", "LeadingOnes", DescriptionShape::bits},  // 92
    {"trap", "Trap", DescriptionShape::trap},  // 93
    {"royal_road", "RoyalRoad", DescriptionShape::royal_road},  // 94
    {"nk_landscape", "NkLandscape", DescriptionShape::nk_landscape},  // 95
    {"knapsack", "Knapsack", DescriptionShape::knapsack},  // 96
    {"knapsack_items", "KnapsackItems", DescriptionShape::knapsack_items},  // 97
}};

// Declared early because Wrapper points to a ProblemConfig, which itself contains Config and so
// every Wrapper.
struct ProblemConfig;

namespace config_kind {

// The body does not use Code; the parameter makes each kind a type of its own. Sphere is
// Dimensions<0> and rastrigin Dimensions<3>, so the type alone tells them apart, which std::get by
// type and the variant's converting constructor need. The JSON schema also uses it to find the
// record name.
template <std::size_t Code>
struct Dimensions {
    std::uint64_t dimensions = 0;
};
// Carries no data: the type itself is the whole description, as Fieldless<12> is himmelblau.
template <std::size_t Code>
struct Fieldless {};
template <std::size_t Code>
struct Tolerance {
    // Empty when no tolerance was given, which keeps that case distinct from an explicit 0.
    std::optional<double> tolerance;
};
// Needs no Code because a single row, 41, has the quartic shape. A second row of that shape would
// put the same type into the variant twice, and access by type would no longer compile; the record
// would then have to become a template like Dimensions. The same holds for the other records
// without a Code.
struct Quartic {
    std::uint64_t dimensions = 0;
    bool noisy = false;
};
// "shifted" and "rotated": the wrapped description, owned.
template <std::size_t Code>
struct Wrapper {
    // The pointer breaks the cycle of types: a ProblemConfig held by value would have to contain
    // itself. It also makes the record, and with it Config, movable but not copyable. It is null
    // in a default-constructed record.
    std::unique_ptr<ProblemConfig> problem;
    std::uint64_t seed = 0;
};
template <std::size_t Code>
struct Bits {
    std::uint64_t bits = 0;
};
struct Trap {
    std::uint64_t blocks = 0;
    std::uint64_t k = 0;
    // Like the two members after it, empty when not given, so that a builder can tell a missing
    // value from a zero.
    std::optional<double> a;
    std::optional<double> b;
    std::optional<std::uint64_t> z;
};
struct RoyalRoad {
    std::uint64_t blocks = 0;
    std::uint64_t block_size = 0;
    bool hierarchical = false;
};
struct NkLandscape {
    std::uint64_t n = 0;
    std::uint64_t k = 0;
    binary::Neighborhood neighborhood = binary::Neighborhood::adjacent;
    std::uint64_t seed = 0;
};
struct Knapsack {
    // Named `kind` because `class` is a C++ keyword. It is a tagged choice of its own, nested
    // inside this record.
    binary::KnapsackClassConfig kind;  // the key "class"
    std::uint64_t items = 0;
    std::uint64_t range = 0;
    std::uint64_t instance = 0;
    std::uint64_t instances = 0;
    std::uint64_t seed = 0;
};
// The two lists are separate vectors, and neither the record nor its schema ties their lengths
// together.
struct KnapsackItems {
    std::vector<std::uint64_t> weights;
    std::vector<std::uint64_t> profits;
    std::uint64_t capacity = 0;
};

// Maps a code to its record type. The default argument looks the shape up in the table, so callers
// write KindOf<Code> alone: code 60 has shape `tolerance` and gives Tolerance<60>, code 93 gives
// Trap. The primary template has no body, so a new shape without a specialization stops the build.
template <std::size_t Code, DescriptionShape Shape = description_kinds[Code].shape>
struct KindOf;
template <std::size_t C> struct KindOf<C, DescriptionShape::dimensions> { using type = Dimensions<C>; };
template <std::size_t C> struct KindOf<C, DescriptionShape::fieldless> { using type = Fieldless<C>; };
template <std::size_t C> struct KindOf<C, DescriptionShape::tolerance> { using type = Tolerance<C>; };
// The code is dropped here, as in the other specializations that name a plain struct, because one
// row alone has the shape.
template <std::size_t C> struct KindOf<C, DescriptionShape::quartic> { using type = Quartic; };
template <std::size_t C> struct KindOf<C, DescriptionShape::wrapper> { using type = Wrapper<C>; };
template <std::size_t C> struct KindOf<C, DescriptionShape::bits> { using type = Bits<C>; };
template <std::size_t C> struct KindOf<C, DescriptionShape::trap> { using type = Trap; };
template <std::size_t C> struct KindOf<C, DescriptionShape::royal_road> { using type = RoyalRoad; };
template <std::size_t C> struct KindOf<C, DescriptionShape::nk_landscape> { using type = NkLandscape; };
template <std::size_t C> struct KindOf<C, DescriptionShape::knapsack> { using type = Knapsack; };
template <std::size_t C> struct KindOf<C, DescriptionShape::knapsack_items> { using type = KnapsackItems; };

template <std::size_t Code>
using Kind = typename KindOf<Code>::type;

// Needs no definition, since it is only named inside decltype to spell the variant type. The pack
// expands in ascending order, which is what puts the record of code i at alternative i.
template <std::size_t... C>
std::variant<Kind<C>...> all_kinds(std::index_sequence<C...>);

}  // namespace config_kind

// A single-objective description: alternative i is the kind of code i.
// Its special members visit all the kinds; they are defined once, in description.cpp.
struct Config : decltype(config_kind::all_kinds(std::make_index_sequence<description_kind_count>{})) {
    using variant::variant;
    Config() noexcept;
    // Ownership of a wrapped description passes along with the move. There is no copy, because the
    // Wrapper alternatives hold a unique_ptr.
    Config(Config&& other) noexcept;
    Config& operator=(Config&& other) noexcept;
    // ProblemConfig is still incomplete at this point, and the deleter of Wrapper's unique_ptr
    // needs the complete type, so the definition belongs after both types.
    ~Config();

    // Relies on alternative order being row order. The variant must hold a value: the index of a
    // valueless one is variant_npos, far past the end of the table.
    const DescriptionKind& kind() const { return description_kinds[index()]; }
};

// Any problem description. Multi-objective descriptions join as a second alternative,
// tried when a text is no single-objective description.
struct ProblemConfig : std::variant<Config> {
    using variant::variant;
};

// The code of the kind with this tag, or none.
constexpr std::optional<std::size_t> description_code(std::string_view tag) {
    // A linear scan that compares whole tags with case, so "g03" gives 60 and "G03" gives none.
    // The first match wins, so a repeated tag would leave its later row out of reach.
    for (std::size_t code = 0; code < description_kind_count; ++code) {
        if (description_kinds[code].tag == tag) return code;
    }
    return std::nullopt;
}

// Reads the first JSON value of the text as a description; the text after it is not
// examined. A failure reads "invalid problem `{key path}`: {reason}", the reason of a
// well-formed value that is no description being "data did not match any variant of
// untagged enum Config".
std::expected<ProblemConfig, std::string> read_problem_config(std::string_view text);

}  // namespace quorlane::problems
