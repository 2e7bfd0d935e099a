/*
 * Turns a genome into the rounded design it stands for, using a constant table that pairs a
 * description tag with a gene count and a plain function. A caller finds the entry by its tag and
 * then runs the entry's function on a genome of that many genes.
 */
#include "problems/catalog/design.hpp"

#include <array>

#include "multi/problems/engineering.hpp"
#include "problems/engineering/members.hpp"

namespace quorlane::problems {
namespace {

std::vector<double> pressure_vessel(std::span<const double> genome) {
    // Only the pointer is handed on, so the genome must really hold its 4 genes.
    const auto d = engineering::PressureVessel::design(genome.data());
    return {d.begin(), d.end()};
}

// Both speed reducers round the number of teeth, the third gene.
std::vector<double> speed_reducer(std::span<const double> genome) {
    const auto d = engineering::SpeedReducer::design(genome.data());
    return {d.begin(), d.end()};
}

// The disc brake's fourth gene is its number of friction surfaces.
std::vector<double> disc_brake(std::span<const double> genome) {
    std::vector<double> d(genome.begin(), genome.end());
    d[3] = engineering::round_half_away(d[3]);
    return d;
}

// Both speed reducers share a function and a display name; the tag tells them apart.
constexpr std::array<DesignProblem, 4> table = {{
    {"pressure_vessel", "PressureVessel", 4, &pressure_vessel},
    {"speed_reducer", "SpeedReducer", 7, &speed_reducer},
    {"disc_brake", "DiscBrake", multi::problems::DiscBrake::ranges.size(), &disc_brake},
    {"multi_speed_reducer", "SpeedReducer", multi::problems::MultiSpeedReducer::ranges.size(), &speed_reducer},
}};

}  // namespace

std::span<const DesignProblem> design_problems() { return table; }

const DesignProblem* find_design_problem(std::string_view tag) {
    for (const DesignProblem& p : table) {
        // Points into the constant table, so it stays valid for the whole run.
        if (p.tag == tag) return &p;
    }
    return nullptr;
}

}  // namespace quorlane::problems
