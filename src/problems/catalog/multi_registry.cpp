/*
 * Builds the ordered list of multi-objective problem descriptions for one objective count, and
 * from it the problem names or the built problems. Two constant tables feed multi_registry_rows:
 * one for problems whose objective count belongs to their kind, one for families that take the
 * count as a parameter. It filters both, turns each kept code into a MultiConfig through a switch
 * on the kind's shape, and appends the second table after the first. Names and problems both start
 * from those rows and skip unavailable ones, so entry i of one list matches entry i of the other.
 */
#include "problems/catalog/multi_registry.hpp"

#include <array>

#include "internal_failure.hpp"

namespace quorlane::problems {
namespace {

namespace rec = multi_kind_record;
using C = MultiCode;

// The problems of one objective count, in registry order, with their variables (0 for
// none).
struct FixedRow {
    MultiCode code;
    std::uint64_t variables;
};

constexpr std::array fixed_rows = {
    FixedRow{C::zdt1, 30}, FixedRow{C::zdt2, 30}, FixedRow{C::zdt3, 30}, FixedRow{C::zdt4, 10},
    FixedRow{C::zdt6, 10}, FixedRow{C::schaffer1, 0}, FixedRow{C::schaffer2, 0}, FixedRow{C::fonseca_fleming, 3},
    FixedRow{C::kursawe, 3}, FixedRow{C::poloni, 0}, FixedRow{C::bnh, 0}, FixedRow{C::srn, 0},
    FixedRow{C::tnk, 0}, FixedRow{C::osy, 0}, FixedRow{C::constr, 0}, FixedRow{C::ctp1, 0},
    FixedRow{C::ctp2, 0}, FixedRow{C::ctp3, 0}, FixedRow{C::ctp4, 0}, FixedRow{C::ctp5, 0},
    FixedRow{C::ctp6, 0}, FixedRow{C::ctp7, 0}, FixedRow{C::ctp8, 0}, FixedRow{C::mw1, 15},
    FixedRow{C::mw2, 15}, FixedRow{C::mw3, 15}, FixedRow{C::mw5, 15}, FixedRow{C::mw6, 15},
    FixedRow{C::mw7, 15}, FixedRow{C::mw9, 15}, FixedRow{C::mw10, 15}, FixedRow{C::mw11, 15},
    FixedRow{C::mw12, 15}, FixedRow{C::mw13, 15}, FixedRow{C::das_cmop1, 30}, FixedRow{C::das_cmop2, 30},
    FixedRow{C::das_cmop3, 30}, FixedRow{C::das_cmop4, 30}, FixedRow{C::das_cmop5, 30}, FixedRow{C::das_cmop6, 30},
    FixedRow{C::two_bar_truss, 0}, FixedRow{C::multi_welded_beam, 0}, FixedRow{C::disc_brake, 0},
    FixedRow{C::multi_speed_reducer, 0}, FixedRow{C::four_bar_truss, 0},
    FixedRow{C::viennet1, 0}, FixedRow{C::viennet2, 0}, FixedRow{C::viennet3, 0}, FixedRow{C::das_cmop7, 30},
    FixedRow{C::das_cmop8, 30}, FixedRow{C::das_cmop9, 30}, FixedRow{C::multi_car_side_impact, 0},
    FixedRow{C::rocket_injector, 0}, FixedRow{C::vehicle_crashworthiness, 0}, FixedRow{C::marine_design, 0},
    FixedRow{C::water_resource_planning, 0},
};
// The array size is deduced from the initializer, so this catches a row dropped or added by
// accident, though not one swapped for another. Adding a problem on purpose means changing this
// number too.
static_assert(fixed_rows.size() == 56);

// The scalable families, then DC-DTLZ, in registry order.
constexpr std::array scalable_rows = {
    C::dtlz1, C::dtlz2, C::dtlz3, C::dtlz4, C::dtlz5, C::dtlz6, C::dtlz7, C::convex_dtlz2,
    C::scaled_dtlz1, C::scaled_dtlz2, C::inverted_dtlz1, C::wfg1, C::wfg2, C::wfg3, C::wfg4, C::wfg5,
    C::wfg6, C::wfg7, C::wfg8, C::wfg9, C::mw4, C::mw8, C::mw14, C::c1_dtlz1,
    C::c1_dtlz3, C::c2_dtlz2, C::convex_c2_dtlz2, C::c3_dtlz1, C::c3_dtlz4, C::dtlz8, C::dtlz9,
    C::dc1_dtlz1, C::dc1_dtlz3, C::dc2_dtlz1, C::dc2_dtlz3, C::dc3_dtlz1, C::dc3_dtlz3,
};

// Listed for M: C1-DTLZ3 and convex C2-DTLZ2 only where the paper gives a radius, DTLZ8
// from 3 objectives.
bool listed(MultiCode code, std::uint64_t m) {
    // Of the 37 scalable codes, M = 2 keeps 34, M = 4 and M = 6 keep 35, and M = 3 and M = 5 keep
    // them all.
    if (code == C::c1_dtlz3 || code == C::convex_c2_dtlz2) return m == 3 || m == 5;
    if (code == C::dtlz8) return m >= 3;
    return true;
}

// The shape picks the record type, and the row's variable count goes only into the shapes that
// hold one. A fieldless kind drops it, which is why those rows carry 0.
MultiConfig fixed_description(const FixedRow& row) {
    switch (multi_kind(row.code).shape) {
        case MultiShape::variables: return MultiConfig::create(row.code, rec::Variables{row.variables});
        case MultiShape::das_cmop: return MultiConfig::create(row.code, rec::DasCmop{row.variables, std::nullopt});
        case MultiShape::fieldless: return MultiConfig::create(row.code, rec::Fieldless{});
        default: internal_failure("a registry row of one objective count has no objectives field");
    }
}

MultiConfig scalable_description(MultiCode code, std::uint64_t m) {
    switch (multi_kind(code).shape) {
        case MultiShape::scalable: return MultiConfig::create(code, rec::Scalable{m, std::nullopt});
        case MultiShape::scaled: return MultiConfig::create(code, rec::Scaled{m, std::nullopt, std::nullopt});
        // The 20 is the same for every M; the other optional fields are left unset.
        case MultiShape::wfg: return MultiConfig::create(code, rec::Wfg{m, std::nullopt, 20});
        case MultiShape::radius: return MultiConfig::create(code, rec::Radius{m, std::nullopt, std::nullopt});
        case MultiShape::dc_dtlz: return MultiConfig::create(code, rec::DcDtlz{m, std::nullopt, std::nullopt, std::nullopt});
        default: internal_failure("a scalable registry row has an objectives field");
    }
}

}  // namespace

std::vector<MultiConfig> multi_registry_rows(std::uint64_t objectives) {
    // The same range as the explicit instantiations at the end of the file; widening one means
    // widening the other.
    QUORLANE_ENSURE(objectives >= 2 && objectives <= 6, "the registry has 2 to 6 objectives");
    std::vector<MultiConfig> rows;
    for (const FixedRow& row : fixed_rows) {
        // The count comes from the kind and not from the table, so rows of different counts can
        // share it. M = 5 takes one row here, and with 37 scalable rows gives 38.
        if (multi_kind(row.code).objectives == objectives) rows.push_back(fixed_description(row));
    }
    for (MultiCode code : scalable_rows) {
        if (listed(code, objectives)) rows.push_back(scalable_description(code, objectives));
    }
    return rows;
}

std::vector<std::string_view> multi_registry_names(std::uint64_t objectives) {
    std::vector<std::string_view> names;
    // The rows die when the loop ends, so the returned views depend on kind names that outlive
    // them.
    for (const MultiConfig& row : multi_registry_rows(objectives)) {
        if (row.available()) names.push_back(row.kind().name);
    }
    return names;
}

template <std::size_t M>
std::vector<multi::problems::BoxedMultiProblem<Real, M>> multi_registry() {
    std::vector<multi::problems::BoxedMultiProblem<Real, M>> problems;
    for (MultiConfig& row : multi_registry_rows(M)) {
        if (!row.available()) continue;
        // Checked before building, so a bad table entry is reported as a broken registry row. A
        // false result from validate means the description is valid.
        QUORLANE_ENSURE(!row.validate(), "a registry row is a valid description");
        problems.push_back(std::get<0>(row.template build<M>()));
    }
    return problems;
}

// The template body is visible only here, so another file can use just these five values of M.
template std::vector<multi::problems::BoxedMultiProblem<Real, 2>> multi_registry<2>();
template std::vector<multi::problems::BoxedMultiProblem<Real, 3>> multi_registry<3>();
template std::vector<multi::problems::BoxedMultiProblem<Real, 4>> multi_registry<4>();
template std::vector<multi::problems::BoxedMultiProblem<Real, 5>> multi_registry<5>();
template std::vector<multi::problems::BoxedMultiProblem<Real, 6>> multi_registry<6>();

}  // namespace quorlane::problems
