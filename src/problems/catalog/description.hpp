#pragma once
// Folder problems/catalog/ (layer 3, ingredients): every built-in problem by its
// description, single- and multi-objective: the descriptions, their reading and the
// building of a problem from one. Uses problems/ and multi/problems/, which never use it.
//
// The description of a built-in single-objective problem as read from JSON: one of 98
// kinds tagged by "type", each a record of the kind's keys. A description is its kind's
// code and the record of the kind's shape: the 98 kinds share 11 shapes. Reading checks
// shapes and types only and fills no default; the builder (problems/catalog/build.hpp) checks the
// values and makes the problem.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "problems/binary/knapsack.hpp"
#include "problems/binary/nk_landscape.hpp"
#include "problems/catalog/multi_description.hpp"

namespace quorlane::problems {

// What a kind's record holds; the order is that of config_kind::Shape's alternatives.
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

// The kinds in code order, as (tag, name in messages, shape): the one list that the code
// enumeration and the table below are made of.
#define QUORLANE_DESCRIPTION_KINDS(X) \
    X(sphere, Sphere, dimensions) \
    X(axis_parallel_ellipsoid, AxisParallelEllipsoid, dimensions) \
    X(schwefel_1_2, Schwefel12, dimensions) \
    X(rastrigin, Rastrigin, dimensions) \
    X(rosenbrock, Rosenbrock, dimensions) \
    X(ackley, Ackley, dimensions) \
    X(griewank, Griewank, dimensions) \
    X(schwefel_2_26, Schwefel226, dimensions) \
    X(levy, Levy, dimensions) \
    X(zakharov, Zakharov, dimensions) \
    X(styblinski_tang, StyblinskiTang, dimensions) \
    X(michalewicz, Michalewicz, dimensions) \
    X(himmelblau, Himmelblau, fieldless) \
    X(branin, Branin, fieldless) \
    X(goldstein_price, GoldsteinPrice, fieldless) \
    X(six_hump_camel, SixHumpCamel, fieldless) \
    X(hartmann3, Hartmann3, fieldless) \
    X(hartmann6, Hartmann6, fieldless) \
    X(shekel5, Shekel5, fieldless) \
    X(shekel7, Shekel7, fieldless) \
    X(shekel10, Shekel10, fieldless) \
    X(easom, Easom, fieldless) \
    X(eggholder, Eggholder, fieldless) \
    X(schaffer_f6, SchafferF6, fieldless) \
    X(schwefel_2_21, Schwefel221, dimensions) \
    X(schwefel_2_22, Schwefel222, dimensions) \
    X(dixon_price, DixonPrice, dimensions) \
    X(trid, Trid, dimensions) \
    X(powell, Powell, dimensions) \
    X(beale, Beale, fieldless) \
    X(booth, Booth, fieldless) \
    X(matyas, Matyas, fieldless) \
    X(bohachevsky1, Bohachevsky1, fieldless) \
    X(bohachevsky2, Bohachevsky2, fieldless) \
    X(bohachevsky3, Bohachevsky3, fieldless) \
    X(three_hump_camel, ThreeHumpCamel, fieldless) \
    X(langermann, Langermann, fieldless) \
    X(shekel_foxholes, ShekelFoxholes, fieldless) \
    X(kowalik, Kowalik, fieldless) \
    X(sum_of_different_powers, SumOfDifferentPowers, dimensions) \
    X(step, Step, dimensions) \
    X(quartic, Quartic, quartic) \
    X(penalized1, Penalized1, dimensions) \
    X(penalized2, Penalized2, dimensions) \
    X(high_conditioned_elliptic, HighConditionedElliptic, dimensions) \
    X(bent_cigar, BentCigar, dimensions) \
    X(discus, Discus, dimensions) \
    X(different_powers, DifferentPowers, dimensions) \
    X(buche_rastrigin, BucheRastrigin, dimensions) \
    X(non_continuous_rastrigin, NonContinuousRastrigin, dimensions) \
    X(weierstrass, Weierstrass, dimensions) \
    X(katsuura, Katsuura, dimensions) \
    X(happy_cat, HappyCat, dimensions) \
    X(hg_bat, HgBat, dimensions) \
    X(schaffer_f7, SchafferF7, dimensions) \
    X(rotated_hyper_ellipsoid, RotatedHyperEllipsoid, dimensions) \
    X(shifted, Shifted, wrapper) \
    X(rotated, Rotated, wrapper) \
    X(g01, G01, fieldless) \
    X(g02, G02, fieldless) \
    X(g03, G03, tolerance) \
    X(g04, G04, fieldless) \
    X(g05, G05, tolerance) \
    X(g06, G06, fieldless) \
    X(g07, G07, fieldless) \
    X(g08, G08, fieldless) \
    X(g09, G09, fieldless) \
    X(g10, G10, fieldless) \
    X(g11, G11, tolerance) \
    X(g12, G12, fieldless) \
    X(g13, G13, tolerance) \
    X(g14, G14, tolerance) \
    X(g15, G15, tolerance) \
    X(g16, G16, fieldless) \
    X(g17, G17, tolerance) \
    X(g18, G18, fieldless) \
    X(g19, G19, fieldless) \
    X(g20, G20, tolerance) \
    X(g21, G21, tolerance) \
    X(g22, G22, tolerance) \
    X(g23, G23, tolerance) \
    X(g24, G24, fieldless) \
    X(welded_beam, WeldedBeam, fieldless) \
    X(welded_beam_ragsdell, WeldedBeamRagsdell, fieldless) \
    X(pressure_vessel, PressureVessel, fieldless) \
    X(tension_compression_spring, TensionCompressionSpring, fieldless) \
    X(speed_reducer, SpeedReducer, fieldless) \
    X(gear_train, GearTrain, fieldless) \
    X(three_bar_truss, ThreeBarTruss, fieldless) \
    X(cantilever_beam, CantileverBeam, fieldless) \
    X(car_side_impact, CarSideImpact, fieldless) \
    X(one_max, OneMax, bits) \
    X(leading_ones, LeadingOnes, bits) \
    X(trap, Trap, trap) \
    X(royal_road, RoyalRoad, royal_road) \
    X(nk_landscape, NkLandscape, nk_landscape) \
    X(knapsack, Knapsack, knapsack) \
    X(knapsack_items, KnapsackItems, knapsack_items)

// The code of a kind: its position in the list, which a description may also give as
// its "type". Enumerators are named by the tags.
enum class DescriptionCode : std::uint8_t {
#define QUORLANE_DESCRIPTION_CODE(tag, record, shape) tag,
    QUORLANE_DESCRIPTION_KINDS(QUORLANE_DESCRIPTION_CODE)
#undef QUORLANE_DESCRIPTION_CODE
};

struct DescriptionKind {
    std::string_view tag;     // the "type" value
    std::string_view record;  // the kind's name in messages, "struct variant Config::{record}"
    DescriptionShape shape;
};

inline constexpr std::array description_kinds = {
#define QUORLANE_DESCRIPTION_ROW(tag, record, shape) DescriptionKind{#tag, #record, DescriptionShape::shape},
    QUORLANE_DESCRIPTION_KINDS(QUORLANE_DESCRIPTION_ROW)
#undef QUORLANE_DESCRIPTION_ROW
};

inline constexpr std::size_t description_kind_count = description_kinds.size();
static_assert(description_kind_count == 98);

constexpr const DescriptionKind& description_kind(DescriptionCode code) {
    return description_kinds[static_cast<std::size_t>(code)];
}

// The code of the kind with this tag, or none.
constexpr std::optional<DescriptionCode> description_code(std::string_view tag) {
    for (std::size_t code = 0; code < description_kind_count; ++code) {
        if (description_kinds[code].tag == tag) return static_cast<DescriptionCode>(code);
    }
    return std::nullopt;
}

struct ProblemConfig;

// The records of the shapes.
namespace config_kind {

struct Dimensions {
    std::uint64_t dimensions = 0;
};
struct Fieldless {};
struct Tolerance {
    std::optional<double> tolerance;
};
struct Quartic {
    std::uint64_t dimensions = 0;
    bool noisy = false;
};
// "shifted" and "rotated": the wrapped description, owned.
struct Wrapper {
    std::unique_ptr<ProblemConfig> problem;
    std::uint64_t seed = 0;
};
struct Bits {
    std::uint64_t bits = 0;
};
struct Trap {
    std::uint64_t blocks = 0;
    std::uint64_t k = 0;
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
    binary::KnapsackClassConfig kind;  // the key "class"
    std::uint64_t items = 0;
    std::uint64_t range = 0;
    std::uint64_t instance = 0;
    std::uint64_t instances = 0;
    std::uint64_t seed = 0;
};
struct KnapsackItems {
    std::vector<std::uint64_t> weights;
    std::vector<std::uint64_t> profits;
    std::uint64_t capacity = 0;
};

// Alternative i is the record of DescriptionShape i.
using Shape = std::variant<Dimensions, Fieldless, Tolerance, Quartic, Wrapper, Bits, Trap, RoyalRoad, NkLandscape,
                           Knapsack, KnapsackItems>;

}  // namespace config_kind

// A single-objective description: the kind's code and the record of its shape. The
// record's alternative is always the one of the kind's shape (`create` and the reader
// keep it so).
struct Config {
    DescriptionCode code = DescriptionCode::sphere;
    config_kind::Shape data;

    // Defined in description.cpp, where the wrapped description is complete: instantiated
    // here, the record variant's destructor would destroy an incomplete ProblemConfig.
    Config() noexcept;
    Config(DescriptionCode code, config_kind::Shape data) noexcept;
    Config(Config&& other) noexcept;
    Config& operator=(Config&& other) noexcept;
    ~Config();

    // The description of a kind with its record; the record must be of the kind's shape.
    template <class Record>
    static Config create(DescriptionCode code, Record record) {
        Config config(code, config_kind::Shape(std::move(record)));
        config.check_shape();
        return config;
    }

    const DescriptionKind& kind() const { return description_kind(code); }
    // Throws the internal failure when the record is not of the kind's shape.
    void check_shape() const;
};

// Any problem description: a multi-objective description is tried when a text is no
// single-objective one.
struct ProblemConfig : std::variant<Config, MultiConfig> {
    using variant::variant;
};

// Why a text is no description: the key path of the fault and its reason, the reason of a
// well-formed value that is no description being "data did not match any variant of
// untagged enum Config".
struct DescriptionFault {
    std::string path;
    std::string reason;
};

// Reads the first JSON value of the text as a description; the text after it is not
// examined.
std::expected<ProblemConfig, DescriptionFault> read_problem_description(std::string_view text);

// The same, a failure reading "invalid problem `{key path}`: {reason}".
std::expected<ProblemConfig, std::string> read_problem_config(std::string_view text);

// The compact JSON object of a description, tagged by name; it reads back to the same.
std::string problem_config_json(const ProblemConfig& config);

}  // namespace quorlane::problems
