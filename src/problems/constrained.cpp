/*
 * Holds the fixed table of constrained problems, looks entries up and builds problems from them.
 * Each entry carries a pointer to an instance of make_cec or make_engineering, so a caller goes
 * from a name or tag to an entry, and through its make to a new problem that the caller owns. The
 * table is constant with static storage, so the spans and entry pointers handed out stay valid
 * while the program runs. The integer gear train is built apart, since its boxed type differs.
 */
#include "problems/constrained.hpp"

#include <array>
#include <memory>

#include "problems/cec2006/g01_g06.hpp"
#include "problems/cec2006/g07_g12.hpp"
#include "problems/cec2006/g13_g18.hpp"
#include "problems/cec2006/g19_g24.hpp"
#include "problems/engineering/gear_train.hpp"
#include "problems/engineering/members.hpp"

namespace quorlane::problems {
namespace {

template <class F>
BoxedProblem make_cec(double tolerance) {
    // The untaken branch is discarded at compile time, so a member without a tolerance needs no
    // constructor that takes one.
    if constexpr (cec2006::Member<F>::has_tolerance) {
        return std::make_unique<cec2006::Member<F>>(tolerance);
    } else {
        return std::make_unique<cec2006::Member<F>>();
    }
}

// The unused parameter gives these instances the signature that ConstrainedFunction::make points
// to.
template <class F>
BoxedProblem make_engineering(double) {
    return std::make_unique<engineering::Member<F>>();
}

// The size is written out: a missing row would leave a last entry with a null make, and one too
// many does not compile. make_cec never reads the flag, so keep it in step with has_tolerance by
// hand.
constexpr std::array<ConstrainedFunction, 32> constrained_catalogue = {{
    {"G01", "g01", false, &make_cec<cec2006::G01>},
    {"G02", "g02", false, &make_cec<cec2006::G02>},
    {"G03", "g03", true, &make_cec<cec2006::G03>},
    {"G04", "g04", false, &make_cec<cec2006::G04>},
    {"G05", "g05", true, &make_cec<cec2006::G05>},
    {"G06", "g06", false, &make_cec<cec2006::G06>},
    {"G07", "g07", false, &make_cec<cec2006::G07>},
    {"G08", "g08", false, &make_cec<cec2006::G08>},
    {"G09", "g09", false, &make_cec<cec2006::G09>},
    {"G10", "g10", false, &make_cec<cec2006::G10>},
    {"G11", "g11", true, &make_cec<cec2006::G11>},
    {"G12", "g12", false, &make_cec<cec2006::G12>},
    {"G13", "g13", true, &make_cec<cec2006::G13>},
    {"G14", "g14", true, &make_cec<cec2006::G14>},
    {"G15", "g15", true, &make_cec<cec2006::G15>},
    {"G16", "g16", false, &make_cec<cec2006::G16>},
    {"G17", "g17", true, &make_cec<cec2006::G17>},
    {"G18", "g18", false, &make_cec<cec2006::G18>},
    {"G19", "g19", false, &make_cec<cec2006::G19>},
    {"G20", "g20", true, &make_cec<cec2006::G20>},
    {"G21", "g21", true, &make_cec<cec2006::G21>},
    {"G22", "g22", true, &make_cec<cec2006::G22>},
    {"G23", "g23", true, &make_cec<cec2006::G23>},
    {"G24", "g24", false, &make_cec<cec2006::G24>},
    {"WeldedBeam", "welded_beam", false, &make_engineering<engineering::WeldedBeam>},
    {"WeldedBeamRagsdell", "welded_beam_ragsdell", false, &make_engineering<engineering::WeldedBeamRagsdell>},
    {"PressureVessel", "pressure_vessel", false, &make_engineering<engineering::PressureVessel>},
    {"TensionCompressionSpring", "tension_compression_spring", false,
     &make_engineering<engineering::TensionCompressionSpring>},
    {"SpeedReducer", "speed_reducer", false, &make_engineering<engineering::SpeedReducer>},
    {"ThreeBarTruss", "three_bar_truss", false, &make_engineering<engineering::ThreeBarTruss>},
    {"CantileverBeam", "cantilever_beam", false, &make_engineering<engineering::CantileverBeam>},
    {"CarSideImpact", "car_side_impact", false, &make_engineering<engineering::CarSideImpact>},
}};

}  // namespace

std::span<const ConstrainedFunction> constrained_functions() { return constrained_catalogue; }

// Compares exactly, case included, in table order: "G03" and "g03" give the same entry, while
// "gear_train" gives null because it has no row.
const ConstrainedFunction* find_constrained_function(std::string_view name_or_tag) {
    for (const ConstrainedFunction& entry : constrained_catalogue) {
        if (entry.name == name_or_tag || entry.tag == name_or_tag) return &entry;
    }
    return nullptr;
}

BoxedProblem make_default(const ConstrainedFunction& entry) { return entry.make(cec2006::default_tolerance); }

BoxedIntegerProblem make_gear_train() { return std::make_unique<engineering::GearTrain>(); }

}  // namespace quorlane::problems
