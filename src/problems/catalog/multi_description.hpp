#pragma once
// The description of a built-in multi-objective problem as read from JSON: one of 94
// kinds tagged by "type", each a record of one of nine shapes. Reading checks shapes and
// types only; `validate` checks the values once after reading, and `build` makes the
// problem for a compiled objective count (2 to 6) with the defaults of unset keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "genome/binary.hpp"
#include "genome/real.hpp"
#include "multi/problems/problems.hpp"

namespace quorlane::problems {

// What a multi-objective kind's record holds; the order is that of multi_kind::Shape's
// alternatives.
enum class MultiShape : std::uint8_t {
    variables,  // "variables"
    zdt5,       // "first_bits", "substrings"
    scalable,   // "objectives", an optional "variables"
    scaled,     // "objectives", optional "variables" and "factor"
    wfg,        // "objectives", an optional "position", "distance"
    radius,     // "objectives", optional "variables" and "radius"
    dc_dtlz,    // "objectives", optional "variables", "a" and "b"
    das_cmop,   // "variables", an optional "difficulty"
    fieldless,  // nothing but "type"
};

// The kinds in code order, as (tag, name in messages, shape, objective count, problem
// name); an objective count of 0 marks a scalable kind, whose record gives it.
#define QUORLANE_MULTI_KINDS(X) \
    X(zdt1, Zdt1, variables, 2, "ZDT1") \
    X(zdt2, Zdt2, variables, 2, "ZDT2") \
    X(zdt3, Zdt3, variables, 2, "ZDT3") \
    X(zdt4, Zdt4, variables, 2, "ZDT4") \
    X(zdt6, Zdt6, variables, 2, "ZDT6") \
    X(zdt5, Zdt5, zdt5, 2, "ZDT5") \
    X(dtlz1, Dtlz1, scalable, 0, "DTLZ1") \
    X(dtlz2, Dtlz2, scalable, 0, "DTLZ2") \
    X(dtlz3, Dtlz3, scalable, 0, "DTLZ3") \
    X(dtlz4, Dtlz4, scalable, 0, "DTLZ4") \
    X(dtlz5, Dtlz5, scalable, 0, "DTLZ5") \
    X(dtlz6, Dtlz6, scalable, 0, "DTLZ6") \
    X(dtlz7, Dtlz7, scalable, 0, "DTLZ7") \
    X(convex_dtlz2, ConvexDtlz2, scalable, 0, "Convex DTLZ2") \
    X(scaled_dtlz1, ScaledDtlz1, scaled, 0, "Scaled DTLZ1") \
    X(scaled_dtlz2, ScaledDtlz2, scaled, 0, "Scaled DTLZ2") \
    X(inverted_dtlz1, InvertedDtlz1, scalable, 0, "Inverted DTLZ1") \
    X(wfg1, Wfg1, wfg, 0, "WFG1") \
    X(wfg2, Wfg2, wfg, 0, "WFG2") \
    X(wfg3, Wfg3, wfg, 0, "WFG3") \
    X(wfg4, Wfg4, wfg, 0, "WFG4") \
    X(wfg5, Wfg5, wfg, 0, "WFG5") \
    X(wfg6, Wfg6, wfg, 0, "WFG6") \
    X(wfg7, Wfg7, wfg, 0, "WFG7") \
    X(wfg8, Wfg8, wfg, 0, "WFG8") \
    X(wfg9, Wfg9, wfg, 0, "WFG9") \
    X(schaffer1, Schaffer1, fieldless, 2, "SCH1") \
    X(schaffer2, Schaffer2, fieldless, 2, "SCH2") \
    X(fonseca_fleming, FonsecaFleming, variables, 2, "FON") \
    X(kursawe, Kursawe, variables, 2, "KUR") \
    X(poloni, Poloni, fieldless, 2, "POL") \
    X(viennet1, Viennet1, fieldless, 3, "VNT1") \
    X(viennet2, Viennet2, fieldless, 3, "VNT2") \
    X(viennet3, Viennet3, fieldless, 3, "VNT3") \
    X(two_bar_truss, TwoBarTruss, fieldless, 2, "TwoBarTruss") \
    X(multi_welded_beam, MultiWeldedBeam, fieldless, 2, "WeldedBeam") \
    X(disc_brake, DiscBrake, fieldless, 2, "DiscBrake") \
    X(multi_speed_reducer, MultiSpeedReducer, fieldless, 2, "SpeedReducer") \
    X(four_bar_truss, FourBarTruss, fieldless, 2, "FourBarTruss") \
    X(multi_car_side_impact, MultiCarSideImpact, fieldless, 3, "CarSideImpact") \
    X(rocket_injector, RocketInjector, fieldless, 3, "RocketInjector") \
    X(vehicle_crashworthiness, VehicleCrashworthiness, fieldless, 3, "VehicleCrashworthiness") \
    X(marine_design, MarineDesign, fieldless, 3, "MarineDesign") \
    X(water_resource_planning, WaterResourcePlanning, fieldless, 5, "WaterResourcePlanning") \
    X(bnh, Bnh, fieldless, 2, "BNH") \
    X(srn, Srn, fieldless, 2, "SRN") \
    X(tnk, Tnk, fieldless, 2, "TNK") \
    X(osy, Osy, fieldless, 2, "OSY") \
    X(constr, Constr, fieldless, 2, "CONSTR") \
    X(ctp1, Ctp1, fieldless, 2, "CTP1") \
    X(ctp2, Ctp2, fieldless, 2, "CTP2") \
    X(ctp3, Ctp3, fieldless, 2, "CTP3") \
    X(ctp4, Ctp4, fieldless, 2, "CTP4") \
    X(ctp5, Ctp5, fieldless, 2, "CTP5") \
    X(ctp6, Ctp6, fieldless, 2, "CTP6") \
    X(ctp7, Ctp7, fieldless, 2, "CTP7") \
    X(ctp8, Ctp8, fieldless, 2, "CTP8") \
    X(c1_dtlz1, C1Dtlz1, scalable, 0, "C1-DTLZ1") \
    X(c1_dtlz3, C1Dtlz3, radius, 0, "C1-DTLZ3") \
    X(c2_dtlz2, C2Dtlz2, radius, 0, "C2-DTLZ2") \
    X(convex_c2_dtlz2, ConvexC2Dtlz2, radius, 0, "convex C2-DTLZ2") \
    X(c3_dtlz1, C3Dtlz1, scalable, 0, "C3-DTLZ1") \
    X(c3_dtlz4, C3Dtlz4, scalable, 0, "C3-DTLZ4") \
    X(mw1, Mw1, variables, 2, "MW1") \
    X(mw2, Mw2, variables, 2, "MW2") \
    X(mw3, Mw3, variables, 2, "MW3") \
    X(mw4, Mw4, scalable, 0, "MW4") \
    X(mw5, Mw5, variables, 2, "MW5") \
    X(mw6, Mw6, variables, 2, "MW6") \
    X(mw7, Mw7, variables, 2, "MW7") \
    X(mw8, Mw8, scalable, 0, "MW8") \
    X(mw9, Mw9, variables, 2, "MW9") \
    X(mw10, Mw10, variables, 2, "MW10") \
    X(mw11, Mw11, variables, 2, "MW11") \
    X(mw12, Mw12, variables, 2, "MW12") \
    X(mw13, Mw13, variables, 2, "MW13") \
    X(mw14, Mw14, scalable, 0, "MW14") \
    X(dtlz8, Dtlz8, scalable, 0, "DTLZ8") \
    X(dtlz9, Dtlz9, scalable, 0, "DTLZ9") \
    X(dc1_dtlz1, Dc1Dtlz1, dc_dtlz, 0, "DC1-DTLZ1") \
    X(dc1_dtlz3, Dc1Dtlz3, dc_dtlz, 0, "DC1-DTLZ3") \
    X(dc2_dtlz1, Dc2Dtlz1, dc_dtlz, 0, "DC2-DTLZ1") \
    X(dc2_dtlz3, Dc2Dtlz3, dc_dtlz, 0, "DC2-DTLZ3") \
    X(dc3_dtlz1, Dc3Dtlz1, dc_dtlz, 0, "DC3-DTLZ1") \
    X(dc3_dtlz3, Dc3Dtlz3, dc_dtlz, 0, "DC3-DTLZ3") \
    X(das_cmop1, DasCmop1, das_cmop, 2, "DAS-CMOP1") \
    X(das_cmop2, DasCmop2, das_cmop, 2, "DAS-CMOP2") \
    X(das_cmop3, DasCmop3, das_cmop, 2, "DAS-CMOP3") \
    X(das_cmop4, DasCmop4, das_cmop, 2, "DAS-CMOP4") \
    X(das_cmop5, DasCmop5, das_cmop, 2, "DAS-CMOP5") \
    X(das_cmop6, DasCmop6, das_cmop, 2, "DAS-CMOP6") \
    X(das_cmop7, DasCmop7, das_cmop, 3, "DAS-CMOP7") \
    X(das_cmop8, DasCmop8, das_cmop, 3, "DAS-CMOP8") \
    X(das_cmop9, DasCmop9, das_cmop, 3, "DAS-CMOP9")

// The code of a kind: its position in the list, which a description may also give as
// its "type".
enum class MultiCode : std::uint8_t {
#define QUORLANE_MULTI_CODE(tag, record, shape, objectives, name) tag,
    QUORLANE_MULTI_KINDS(QUORLANE_MULTI_CODE)
#undef QUORLANE_MULTI_CODE
};

struct MultiKind {
    std::string_view tag;     // the "type" value
    std::string_view record;  // the kind's name in messages, "struct variant MultiConfig::{record}"
    MultiShape shape;
    std::uint8_t objectives;  // 0 for a scalable kind
    std::string_view name;    // the built problem's name
};

inline constexpr std::array multi_kinds = {
#define QUORLANE_MULTI_ROW(tag, record, shape, objectives, name) \
    MultiKind{#tag, #record, MultiShape::shape, objectives, name},
    QUORLANE_MULTI_KINDS(QUORLANE_MULTI_ROW)
#undef QUORLANE_MULTI_ROW
};

inline constexpr std::size_t multi_kind_count = multi_kinds.size();
static_assert(multi_kind_count == 94);

constexpr const MultiKind& multi_kind(MultiCode code) { return multi_kinds[static_cast<std::size_t>(code)]; }

constexpr std::optional<MultiCode> multi_code(std::string_view tag) {
    for (std::size_t code = 0; code < multi_kind_count; ++code) {
        if (multi_kinds[code].tag == tag) return static_cast<MultiCode>(code);
    }
    return std::nullopt;
}

// The records of the shapes.
namespace multi_kind_record {

struct Variables {
    std::uint64_t variables = 0;
};
struct Zdt5 {
    std::uint64_t first_bits = 0;
    std::uint64_t substrings = 0;
};
struct Scalable {
    std::uint64_t objectives = 0;
    std::optional<std::uint64_t> variables;
};
struct Scaled {
    std::uint64_t objectives = 0;
    std::optional<std::uint64_t> variables;
    std::optional<double> factor;
};
struct Wfg {
    std::uint64_t objectives = 0;
    std::optional<std::uint64_t> position;
    std::uint64_t distance = 0;
};
struct Radius {
    std::uint64_t objectives = 0;
    std::optional<std::uint64_t> variables;
    std::optional<double> radius;
};
struct DcDtlz {
    std::uint64_t objectives = 0;
    std::optional<std::uint64_t> variables;
    std::optional<double> a;
    std::optional<double> b;
};
struct DasCmop {
    std::uint64_t variables = 0;
    std::optional<std::array<double, 3>> difficulty;
};
struct Fieldless {};

// Alternative i is the record of MultiShape i.
using Shape = std::variant<Variables, Zdt5, Scalable, Scaled, Wfg, Radius, DcDtlz, DasCmop, Fieldless>;

}  // namespace multi_kind_record

// The problem a description builds for M objectives: real-coded, or ZDT5 on bit strings.
template <std::size_t M>
using BuiltMultiProblem =
    std::variant<multi::problems::BoxedMultiProblem<Real, M>, multi::problems::BoxedMultiProblem<Binary, M>>;

// What a run checks of a problem before any algorithm is built.
struct MultiSummary {
    std::string_view name;
    std::uint64_t genes = 0;  // variables, or bits for ZDT5
    bool bit_string = false;
};

// A multi-objective description: the kind's code and the record of its shape.
struct MultiConfig {
    MultiCode code = MultiCode::zdt1;
    multi_kind_record::Shape data;

    template <class Record>
    static MultiConfig create(MultiCode code, Record record) {
        MultiConfig config{code, multi_kind_record::Shape(std::move(record))};
        config.check_shape();
        return config;
    }

    const MultiKind& kind() const { return multi_kind(code); }
    // Throws the internal failure when the record is not of the kind's shape.
    void check_shape() const;

    // The first failing check of the values, or none.
    std::optional<std::string> validate() const;
    // The objectives field of a scalable kind as written; the fixed count otherwise.
    std::uint64_t objective_count() const;
    // Whether the kind's problem is built in this version.
    bool available() const;
    // The problem for M objectives. Needs an accepted, available description whose
    // objective count is M; anything else is a broken invariant.
    template <std::size_t M>
    BuiltMultiProblem<M> build() const;
    // Name, genome length and genome kind of an accepted, available description.
    MultiSummary summary() const;
    template <std::size_t M>
    MultiSummary summary_of() const;
    std::optional<MultiSummary> summary_for(std::uint64_t objectives) const;
};

#define QUORLANE_MULTI_BUILD_EXTERN(M)                                 \
    extern template BuiltMultiProblem<M> MultiConfig::build<M>() const; \
    extern template MultiSummary MultiConfig::summary_of<M>() const;
QUORLANE_MULTI_BUILD_EXTERN(2)
QUORLANE_MULTI_BUILD_EXTERN(3)
QUORLANE_MULTI_BUILD_EXTERN(4)
QUORLANE_MULTI_BUILD_EXTERN(5)
QUORLANE_MULTI_BUILD_EXTERN(6)
#undef QUORLANE_MULTI_BUILD_EXTERN

// "the problem \"{tag}\" is not available yet"
std::string multi_not_available(const MultiConfig& config);

}  // namespace quorlane::problems
