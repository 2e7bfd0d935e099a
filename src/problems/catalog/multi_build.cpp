// The checks of multi-objective descriptions, their objective counts, and the builders
// of the problems that have landed, per compiled objective count.

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "multi/problems/cdtlz.hpp"
#include "multi/problems/classic.hpp"
#include "multi/problems/ctp.hpp"
#include "multi/problems/das_cmop.hpp"
#include "multi/problems/dcdtlz.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/dtlz_constrained.hpp"
#include "multi/problems/dtlz_variants.hpp"
#include "multi/problems/engineering.hpp"
#include "multi/problems/mw.hpp"
#include "multi/problems/wfg.hpp"
#include "multi/problems/zdt.hpp"
#include "problems/catalog/description.hpp"
#include "settings.hpp"

namespace quorlane::problems {
namespace {

namespace rec = multi_kind_record;
namespace mp = multi::problems;
using mp::DcBase;
using mp::DcFamily;
using Message = std::optional<std::string>;

// The messages below spell this limit as 2^24 by hand, so a change of settings::max_count needs
// those texts changed too.
constexpr std::uint64_t max_genes = settings::max_count;

// Like the other checks here, returns nothing when the value is accepted and the text of the
// refusal otherwise. Both limits are inclusive: a minimum of 1 refuses 0 and accepts 1.
Message check_count(std::string_view name, std::uint64_t value, std::uint64_t minimum, std::string_view what) {
    if (value < minimum) return fmt::format("{} needs at least {} {}, not {}", name, minimum, what, value);
    if (value > max_genes) return fmt::format("{} takes at most {} (2^24) {}, not {}", name, max_genes, what, value);
    return std::nullopt;
}

// Infinity would pass the comparison alone, hence the test for finiteness; zero and NaN are
// refused as well.
bool finite_positive(double value) { return std::isfinite(value) && value > 0; }

// The upper limit of 6 matches the objective counts that build is instantiated for at the end of
// this file.
Message check_objectives(std::uint64_t objectives, std::uint64_t least, std::string_view family) {
    if (objectives < least || objectives > 6)
        return fmt::format("{} takes {} to 6 objectives in Python, not {}", family, least, objectives);
    return std::nullopt;
}

Message check_variables(std::optional<std::uint64_t> variables, std::uint64_t minimum, std::string_view name) {
    // An absent count needs no check, because build fills in default_variables, which lies above
    // the minimum for these kinds: with 3 objectives DTLZ1 needs 3 variables and gets 7 by
    // default.
    if (!variables) return std::nullopt;
    return check_count(name, *variables, minimum, "variables");
}

// The objectives are checked first, since their number then serves as the least number of
// variables. Kinds without a scaling factor pass an empty one, which skips the last check.
Message check_dtlz(std::uint64_t objectives, std::optional<std::uint64_t> variables, std::optional<double> factor) {
    if (auto refused = check_objectives(objectives, 2, "DTLZ")) return refused;
    if (auto refused = check_variables(variables, objectives, "DTLZ with this many objectives")) return refused;
    if (factor && !finite_positive(*factor))
        return "a scaling factor is finite and positive, not " + float_display(*factor);
    return std::nullopt;
}

// Whether the paper gives the kind's radius for M objectives.
bool paper_radius(MultiCode code, std::uint64_t objectives) {
    // C2-DTLZ2 can go without a given radius at any count. The other radius kinds can do so for 3
    // or 5 objectives only, so C1-DTLZ3 with 4 objectives needs one in its description.
    if (code == MultiCode::c2_dtlz2) return true;
    return objectives == 3 || objectives == 5;
}

// The same range as check_objectives with a least count of 2, worded for the constrained family.
Message check_constrained_dtlz(std::uint64_t objectives, std::optional<std::uint64_t> variables) {
    if (objectives < 2 || objectives > 6)
        return fmt::format("the constrained DTLZ problems take 2 to 6 objectives in Python, not {}", objectives);
    return check_variables(variables, objectives, "a DTLZ problem with this many objectives");
}

// A given radius is judged by itself, whatever the paper has. Without one the paper must cover
// this count, because radius_problem then creates the problem without passing a radius.
Message check_radius(std::string_view name, MultiCode code, std::uint64_t objectives, std::optional<double> radius) {
    if (radius) {
        if (!finite_positive(*radius)) return fmt::format("{} needs a finite radius above 0, not {}", name, float_display(*radius));
        return std::nullopt;
    }
    if (!paper_radius(code, objectives))
        return fmt::format("{} has no radius for {} objectives in the paper: give one", name, objectives);
    return std::nullopt;
}

// An absent a or b is accepted here; dc_dtlz_problem puts its defaults in their place.
Message check_dc_dtlz(std::string_view name, const rec::DcDtlz& record) {
    if (auto refused = check_constrained_dtlz(record.objectives, record.variables)) return refused;
    if (record.a && !finite_positive(*record.a))
        return fmt::format("{} needs a finite a above 0, not {}", name, float_display(*record.a));
    // Both ends are excluded, so -1 and 1 are refused. The condition states what is allowed and
    // negates it, so that NaN is refused too.
    if (record.b && !(std::isfinite(*record.b) && *record.b > -1 && *record.b < 1))
        return fmt::format("{} needs a b between -1 and 1, not {}", name, float_display(*record.b));
    return std::nullopt;
}

Message check_difficulty(std::string_view name, const std::optional<std::array<double, 3>>& difficulty) {
    if (!difficulty) return std::nullopt;
    for (double level : *difficulty) {
        // Written as a negated range so that NaN is refused: both comparisons are false for it,
        // and a test for level < 0 or level > 1 would let it through. The first level out of range
        // is the one reported.
        if (!(level >= 0 && level <= 1))
            return fmt::format("{}'s difficulty levels are in [0, 1], not {}", name, float_display(level));
    }
    return std::nullopt;
}

// Gives 4 for 2 objectives, 4 for 3, 6 for 4 and 10 for 6, each a multiple of objectives − 1 as
// check_wfg demands of a given position. The check and build both call this, so the size that is
// checked is the size that is built.
std::uint64_t wfg_default_position(std::uint64_t objectives) { return objectives == 2 ? 4 : 2 * (objectives - 1); }

Message check_wfg(std::string_view name, const rec::Wfg& record, bool even) {
    const std::uint64_t m = record.objectives;
    // Has to come before the position check, whose remainder by m - 1 would divide by zero for one
    // objective.
    if (m < 2 || m > 6) return fmt::format("WFG takes 2 to 6 objectives in Python, not {}", m);
    // Zero is a multiple of everything, so it is refused by a test of its own. With 3 objectives
    // the step is 2: positions 2, 4 and 6 pass, 3 does not.
    if (record.position && (*record.position == 0 || *record.position % (m - 1) != 0))
        return fmt::format("{} needs a positive multiple of {} (objectives − 1) position parameters, not {}", name,
                           m - 1, *record.position);
    if (record.distance == 0) return fmt::format("{} needs at least 1 distance parameter", name);
    if (even && record.distance % 2 != 0)
        return fmt::format("{} needs an even number of distance parameters, not {}", name, record.distance);
    std::uint64_t total = 0;
    // Both numbers come from the description and may be huge. A wrapped sum could look small: a
    // distance of 2^64 − 1 with position 2 would give 1. On overflow the total is set to the
    // largest value, which the limit below then refuses.
    if (__builtin_add_overflow(record.distance, record.position.value_or(wfg_default_position(m)), &total))
        total = std::numeric_limits<std::uint64_t>::max();
    if (total > max_genes)
        return fmt::format("{} takes at most {} (2^24) position and distance parameters together, not {}", name,
                           max_genes, total);
    return std::nullopt;
}

// Both ends are included, and the answer rests on the order of the enumerators: a kind inserted
// between first and last joins the range without any change here.
bool in(MultiCode code, MultiCode first, MultiCode last) { return code >= first && code <= last; }

// The default number of variables of a scalable kind for M objectives.
std::uint64_t default_variables(MultiCode code, std::uint64_t m) {
    // For 3 objectives this gives 7 variables for DTLZ1, 22 for DTLZ7, 15 for MW4, 30 for DTLZ8
    // and 12 for kinds in the default branch, such as DTLZ2. A new kind with another rule needs
    // its own case, or it silently gets m + 9.
    switch (code) {
        case MultiCode::dtlz1:
        case MultiCode::scaled_dtlz1:
        case MultiCode::inverted_dtlz1:
        case MultiCode::c1_dtlz1:
        case MultiCode::c3_dtlz1:
        case MultiCode::c3_dtlz4:
        case MultiCode::dc1_dtlz1:
        case MultiCode::dc2_dtlz1:
        case MultiCode::dc3_dtlz1: return m + 4;
        case MultiCode::dtlz7: return m + 19;
        case MultiCode::mw4:
        case MultiCode::mw8:
        case MultiCode::mw14: return m + 12;
        case MultiCode::dtlz8:
        case MultiCode::dtlz9: return 10 * m;
        default: return m + 9;
    }
}

// A problem for M objectives; a problem of another objective count is a broken
// precondition, found after the problem's own checks ran in its constructor.
template <std::size_t M, class P>
BuiltMultiProblem<M> boxed(P problem) {
    // build is compiled for each M with all its cases, including problems whose own count differs
    // from M. The compile-time branch drops the boxing for those, which would not compile, and
    // leaves a failure at run time in its place.
    if constexpr (P::objective_count != M) {
        internal_failure("the number of objectives is the problem's");
    } else if constexpr (std::is_base_of_v<mp::MultiProblem<Binary, M>, P>) {
        // The caller does not name the genome type; the base class of P decides whether the
        // problem is boxed as binary or as real.
        return mp::BoxedMultiProblem<Binary, M>(std::make_unique<P>(std::move(problem)));
    } else {
        return mp::BoxedMultiProblem<Real, M>(std::make_unique<P>(std::move(problem)));
    }
}

// C1-DTLZ3, C2-DTLZ2 and convex C2-DTLZ2: the given radius, or the paper's.
template <std::size_t M, class P>
BuiltMultiProblem<M> radius_problem(MultiCode code, const rec::Shape& data) {
    // Relies on check_shape at the start of build: std::get throws if the record is of another
    // shape.
    const auto& r = std::get<rec::Radius>(data);
    const std::uint64_t variables = r.variables.value_or(default_variables(code, M));
    // Two factories rather than a default value, since the paper's radius is known to the problem
    // class and not here.
    if (r.radius) return boxed<M>(P::with_radius(variables, *r.radius));
    return boxed<M>(P::create(variables));
}

template <std::size_t M>
BuiltMultiProblem<M> dc_dtlz_problem(MultiCode code, std::string_view name, const rec::DcDtlz& r) {
    // The six kinds are combinations of two choices, the base problem and the constraint family.
    // DC2-DTLZ3, for example, has dtlz1 false and the family Dc2, and the two DC3 kinds are what
    // remains in the last branch below.
    const bool dtlz1 = code == MultiCode::dc1_dtlz1 || code == MultiCode::dc2_dtlz1 || code == MultiCode::dc3_dtlz1;
    const DcFamily family = code == MultiCode::dc1_dtlz1 || code == MultiCode::dc1_dtlz3   ? DcFamily::Dc1
                            : code == MultiCode::dc2_dtlz1 || code == MultiCode::dc2_dtlz3 ? DcFamily::Dc2
                                                                                           : DcFamily::Dc3;
    // DC2-DTLZ1 is the one kind with a default b of 0.9; the others take 0.5. The default a is 3.0
    // for all six.
    const double b = r.b.value_or(code == MultiCode::dc2_dtlz1 ? 0.9 : 0.5);
    return boxed<M>(mp::dcdtlz::DcDtlz<M>::create(name, dtlz1 ? DcBase::Dtlz1 : DcBase::Dtlz3, family,
                                                  r.variables.value_or(default_variables(code, M)), r.a.value_or(3.0),
                                                  b));
}

// A DAS-CMOP problem with the given difficulty, or its default.
template <std::size_t M, class P>
BuiltMultiProblem<M> das_cmop_problem(const rec::Shape& data) {
    const auto& r = std::get<rec::DasCmop>(data);
    std::optional<mp::das_cmop::Difficulty> difficulty;
    // The three levels are handed over by position, so their order in the description is the order
    // of the Difficulty members. If they are absent, the empty optional goes to create, which
    // settles the default.
    if (r.difficulty) difficulty = mp::das_cmop::Difficulty{(*r.difficulty)[0], (*r.difficulty)[1], (*r.difficulty)[2]};
    return boxed<M>(P::create(r.variables, difficulty));
}

}  // namespace

void MultiConfig::check_shape() const {
    // Compares the variant's index with the shape's number, so the alternatives of the record
    // variant and the enumerators of MultiShape must stay in the same order. The std::get calls in
    // validate and build rest on this.
    QUORLANE_ENSURE(data.index() == static_cast<std::size_t>(kind().shape),
                    "a multi-objective description's record is of its kind's shape");
}

std::uint64_t MultiConfig::objective_count() const {
    // Zero in the kind table marks a kind whose count is set by the description; any other value
    // is the fixed count.
    if (kind().objectives != 0) return kind().objectives;
    return std::visit(
        [](const auto& record) -> std::uint64_t {
            // Decided at compile time for each record type: one with an objectives member returns
            // it, and the others fail, since a kind of such a shape should have its count in the
            // table.
            if constexpr (requires { record.objectives; }) return record.objectives;
            else internal_failure("a scalable kind's record holds its objectives");
        },
        data);
}

// Returns the first refusal, or nothing if the description is acceptable. A record of the wrong
// shape is not a refusal but a broken precondition, caught by check_shape before any std::get.
std::optional<std::string> MultiConfig::validate() const {
    check_shape();
    const MultiKind& k = kind();
    const std::string_view name = k.name;
    switch (k.shape) {
        case MultiShape::variables: {
            const std::uint64_t n = std::get<rec::Variables>(data).variables;
            // These two go by short names in their messages, and their least counts differ: 1
            // variable is enough for FON, while KUR needs 2.
            if (code == MultiCode::fonseca_fleming) return check_count("FON", n, 1, "variables");
            if (code == MultiCode::kursawe) return check_count("KUR", n, 2, "variables");
            // The scalable MW4 and MW8 are not caught by this range, because their records have
            // another shape and take another case of the switch.
            if (in(code, MultiCode::mw1, MultiCode::mw13)) return check_count("MW", n, 3, "variables");
            return check_count(name, n, 2, "variables");
        }
        case MultiShape::zdt5: {
            const auto& r = std::get<rec::Zdt5>(data);
            if (auto refused = check_count("ZDT5", r.first_bits, 1, "bits in x₁")) return refused;
            if (auto refused = check_count("ZDT5", r.substrings, 1, "substrings")) return refused;
            std::uint64_t bits = 0;
            // The genome is x₁ followed by 5 bits for each substring: 30 first bits and 10
            // substrings make 80. Each step is tested for overflow before its result is used, as a
            // wrapped product or sum could fall under the limit.
            if (__builtin_mul_overflow(r.substrings, std::uint64_t{5}, &bits) ||
                __builtin_add_overflow(bits, r.first_bits, &bits) || bits > max_genes)
                return std::string("ZDT5's genome has at most 2^24 bits");
            return std::nullopt;
        }
        case MultiShape::scalable: {
            const auto& r = std::get<rec::Scalable>(data);
            // The range has to hold DTLZ1 to DTLZ7 and nothing else; DTLZ8 and DTLZ9 are tested on
            // their own below, with their own names in the messages.
            if (in(code, MultiCode::dtlz1, MultiCode::dtlz7)) {
                if (auto refused = check_objectives(r.objectives, 2, "DTLZ")) return refused;
                return check_variables(r.variables, r.objectives, "DTLZ with this many objectives");
            }
            // No factor belongs to these kinds, so the empty one leaves just the limits on
            // objectives and variables.
            if (code == MultiCode::convex_dtlz2 || code == MultiCode::inverted_dtlz1)
                return check_dtlz(r.objectives, r.variables, std::nullopt);
            if (code == MultiCode::mw4 || code == MultiCode::mw8 || code == MultiCode::mw14) {
                if (auto refused = check_objectives(r.objectives, 2, "MW")) return refused;
                // These need one variable more than there are objectives: with 3 objectives at
                // least 4.
                return check_variables(r.variables, r.objectives + 1, "MW with this many objectives");
            }
            if (code == MultiCode::dtlz8) {
                // Starts at 3, unlike the other scalable kinds, because build has no DTLZ8 for 2
                // objectives.
                if (auto refused = check_objectives(r.objectives, 3, "DTLZ8")) return refused;
                return check_variables(r.variables, r.objectives, "DTLZ8 with this many objectives");
            }
            if (code == MultiCode::dtlz9) {
                if (auto refused = check_objectives(r.objectives, 2, "DTLZ9")) return refused;
                return check_variables(r.variables, r.objectives, "DTLZ9 with this many objectives");
            }
            return check_constrained_dtlz(r.objectives, r.variables);  // C1-DTLZ1, C3-DTLZ1, C3-DTLZ4
        }
        case MultiShape::scaled: {
            const auto& r = std::get<rec::Scaled>(data);
            return check_dtlz(r.objectives, r.variables, r.factor);
        }
        case MultiShape::wfg:
            // The last argument demands an even number of distance parameters, which applies to
            // WFG2 and WFG3 alone.
            return check_wfg(name, std::get<rec::Wfg>(data), code == MultiCode::wfg2 || code == MultiCode::wfg3);
        case MultiShape::radius: {
            const auto& r = std::get<rec::Radius>(data);
            // The count is settled before the radius, so that an impossible number of objectives
            // is reported as such and not as a radius missing from the paper.
            if (auto refused = check_constrained_dtlz(r.objectives, r.variables)) return refused;
            return check_radius(name, code, r.objectives, r.radius);
        }
        case MultiShape::dc_dtlz: return check_dc_dtlz(name, std::get<rec::DcDtlz>(data));
        case MultiShape::das_cmop: {
            const auto& r = std::get<rec::DasCmop>(data);
            // DAS-CMOP7 to 9 need at least 3 variables, the other six at least 2. Here the number
            // of variables is a required member, so it is checked without a default.
            const std::uint64_t least = in(code, MultiCode::das_cmop7, MultiCode::das_cmop9) ? 3 : 2;
            if (auto refused = check_count(name, r.variables, least, "variables")) return refused;
            return check_difficulty(name, r.difficulty);
        }
        case MultiShape::fieldless: return std::nullopt;
    }
    // The switch has no default branch, so a compiler that warns about unhandled enumerators
    // points here when a shape is added. This line is reached only by a value that is none of the
    // listed shapes.
    internal_failure("every multi-objective shape is checked");
}

// An explicit list, so a new kind counts as unavailable until it is added. It has to agree with
// the cases of build: a kind listed here without a case there would be announced as available and
// then end in an internal failure.
bool MultiConfig::available() const {
    switch (code) {
        case MultiCode::zdt1:
        case MultiCode::zdt2:
        case MultiCode::zdt3:
        case MultiCode::zdt4:
        case MultiCode::zdt6:
        case MultiCode::zdt5:
        case MultiCode::dtlz1:
        case MultiCode::dtlz2:
        case MultiCode::dtlz3:
        case MultiCode::dtlz4:
        case MultiCode::dtlz5:
        case MultiCode::dtlz6:
        case MultiCode::dtlz7:
        case MultiCode::convex_dtlz2:
        case MultiCode::scaled_dtlz1:
        case MultiCode::scaled_dtlz2:
        case MultiCode::inverted_dtlz1:
        case MultiCode::wfg1:
        case MultiCode::wfg2:
        case MultiCode::wfg3:
        case MultiCode::wfg4:
        case MultiCode::wfg5:
        case MultiCode::wfg6:
        case MultiCode::wfg7:
        case MultiCode::wfg8:
        case MultiCode::wfg9:
        case MultiCode::schaffer1:
        case MultiCode::schaffer2:
        case MultiCode::fonseca_fleming:
        case MultiCode::kursawe:
        case MultiCode::poloni:
        case MultiCode::viennet1:
        case MultiCode::viennet2:
        case MultiCode::viennet3:
        case MultiCode::bnh:
        case MultiCode::srn:
        case MultiCode::tnk:
        case MultiCode::osy:
        case MultiCode::constr:
        case MultiCode::c1_dtlz1:
        case MultiCode::c1_dtlz3:
        case MultiCode::c2_dtlz2:
        case MultiCode::convex_c2_dtlz2:
        case MultiCode::c3_dtlz1:
        case MultiCode::c3_dtlz4:
        case MultiCode::dtlz8:
        case MultiCode::dtlz9:
        case MultiCode::dc1_dtlz1:
        case MultiCode::dc1_dtlz3:
        case MultiCode::dc2_dtlz1:
        case MultiCode::dc2_dtlz3:
        case MultiCode::dc3_dtlz1:
        case MultiCode::dc3_dtlz3:
        case MultiCode::ctp1:
        case MultiCode::ctp2:
        case MultiCode::ctp3:
        case MultiCode::ctp4:
        case MultiCode::ctp5:
        case MultiCode::ctp6:
        case MultiCode::ctp7:
        case MultiCode::ctp8:
        case MultiCode::mw1:
        case MultiCode::mw2:
        case MultiCode::mw3:
        case MultiCode::mw5:
        case MultiCode::mw6:
        case MultiCode::mw7:
        case MultiCode::mw9:
        case MultiCode::mw10:
        case MultiCode::mw11:
        case MultiCode::mw12:
        case MultiCode::mw13:
        case MultiCode::mw4:
        case MultiCode::mw8:
        case MultiCode::mw14:
        case MultiCode::two_bar_truss:
        case MultiCode::multi_welded_beam:
        case MultiCode::disc_brake:
        case MultiCode::multi_speed_reducer:
        case MultiCode::four_bar_truss:
        case MultiCode::multi_car_side_impact:
        case MultiCode::rocket_injector:
        case MultiCode::vehicle_crashworthiness:
        case MultiCode::marine_design:
        case MultiCode::water_resource_planning:
        case MultiCode::das_cmop1:
        case MultiCode::das_cmop2:
        case MultiCode::das_cmop3:
        case MultiCode::das_cmop4:
        case MultiCode::das_cmop5:
        case MultiCode::das_cmop6:
        case MultiCode::das_cmop7:
        case MultiCode::das_cmop8:
        case MultiCode::das_cmop9: return true;
        default: return false;
    }
}

std::string multi_not_available(const MultiConfig& config) {
    // Names the kind by its tag, the word used in descriptions, rather than by its display name.
    return fmt::format("the problem \"{}\" is not available yet", config.kind().tag);
}

template <std::size_t M>
BuiltMultiProblem<M> MultiConfig::build() const {
    // Only the shape is checked here, so the values should have passed validate. M must equal
    // objective_count(): boxed catches a mismatch for kinds with a fixed count, but for scalable
    // kinds M simply takes the place of the record's objectives, which are not read.
    check_shape();
    // A lambda, so that the record is fetched only in the cases that call it; fetching it up front
    // would throw for each kind of another shape.
    const auto scalable_variables = [&]() -> std::uint64_t {
        const auto& r = std::get<rec::Scalable>(data);
        return r.variables.value_or(default_variables(code, M));
    };
    const auto fixed_variables = [&] { return std::get<rec::Variables>(data).variables; };
    // The member number is a template parameter of the WFG problem and can't be an ordinary
    // argument, hence a lambda with a template parameter of its own.
    const auto wfg = [&]<int Member>() {
        const auto& r = std::get<rec::Wfg>(data);
        return boxed<M>(mp::wfg::Problem<Member, M>::create(r.position.value_or(wfg_default_position(M)), r.distance));
    };
    // A kind added here also belongs in available(), and its default number of variables in
    // default_variables if it is scalable.
    switch (code) {
        case MultiCode::zdt1: return boxed<M>(mp::Zdt1::create(fixed_variables()));
        case MultiCode::zdt2: return boxed<M>(mp::Zdt2::create(fixed_variables()));
        case MultiCode::zdt3: return boxed<M>(mp::Zdt3::create(fixed_variables()));
        case MultiCode::zdt4: return boxed<M>(mp::Zdt4::create(fixed_variables()));
        case MultiCode::zdt6: return boxed<M>(mp::Zdt6::create(fixed_variables()));
        case MultiCode::zdt5: {
            const auto& r = std::get<rec::Zdt5>(data);
            return boxed<M>(mp::Zdt5::create(r.first_bits, r.substrings));
        }
        case MultiCode::dtlz1: return boxed<M>(mp::Dtlz1<M>::create(scalable_variables()));
        case MultiCode::dtlz2: return boxed<M>(mp::Dtlz2<M>::create(scalable_variables()));
        case MultiCode::dtlz3: return boxed<M>(mp::Dtlz3<M>::create(scalable_variables()));
        case MultiCode::dtlz4: return boxed<M>(mp::Dtlz4<M>::create(scalable_variables()));
        case MultiCode::dtlz5: return boxed<M>(mp::Dtlz5<M>::create(scalable_variables()));
        case MultiCode::dtlz6: return boxed<M>(mp::Dtlz6<M>::create(scalable_variables()));
        case MultiCode::dtlz7: return boxed<M>(mp::Dtlz7<M>::create(scalable_variables()));
        case MultiCode::convex_dtlz2: return boxed<M>(mp::ConvexDtlz2<M>::create(scalable_variables()));
        case MultiCode::inverted_dtlz1: return boxed<M>(mp::InvertedDtlz1<M>::create(scalable_variables()));
        case MultiCode::scaled_dtlz1: {
            const auto& r = std::get<rec::Scaled>(data);
            // The same default that default_variables gives for this kind, written out here: 7
            // variables for 3 objectives.
            auto problem = mp::ScaledDtlz1<M>::create(r.variables.value_or(M + 4));
            // The factor is set in either case, with the class's own default standing in for an
            // absent one.
            return boxed<M>(problem.with_factor(r.factor.value_or(mp::ScaledDtlz1<M>::default_factor)));
        }
        case MultiCode::scaled_dtlz2: {
            const auto& r = std::get<rec::Scaled>(data);
            // For 3 objectives the default is 12 variables, as in the default branch of
            // default_variables.
            auto problem = mp::ScaledDtlz2<M>::create(r.variables.value_or(M + 9));
            return boxed<M>(problem.with_factor(r.factor.value_or(mp::ScaledDtlz2<M>::default_factor)));
        }
        // The word template is required because the lambda's type depends on M; without it the <
        // would be parsed as a comparison.
        case MultiCode::wfg1: return wfg.template operator()<1>();
        case MultiCode::wfg2: return wfg.template operator()<2>();
        case MultiCode::wfg3: return wfg.template operator()<3>();
        case MultiCode::wfg4: return wfg.template operator()<4>();
        case MultiCode::wfg5: return wfg.template operator()<5>();
        case MultiCode::wfg6: return wfg.template operator()<6>();
        case MultiCode::wfg7: return wfg.template operator()<7>();
        case MultiCode::wfg8: return wfg.template operator()<8>();
        case MultiCode::wfg9: return wfg.template operator()<9>();
        case MultiCode::schaffer1: return boxed<M>(mp::Schaffer1());
        case MultiCode::schaffer2: return boxed<M>(mp::Schaffer2());
        case MultiCode::fonseca_fleming: return boxed<M>(mp::FonsecaFleming::create(fixed_variables()));
        case MultiCode::kursawe: return boxed<M>(mp::Kursawe::create(fixed_variables()));
        case MultiCode::poloni: return boxed<M>(mp::Poloni());
        case MultiCode::viennet1: return boxed<M>(mp::Viennet1());
        case MultiCode::viennet2: return boxed<M>(mp::Viennet2());
        case MultiCode::viennet3: return boxed<M>(mp::Viennet3());
        case MultiCode::bnh: return boxed<M>(mp::Bnh());
        case MultiCode::srn: return boxed<M>(mp::Srn());
        case MultiCode::tnk: return boxed<M>(mp::Tnk());
        case MultiCode::osy: return boxed<M>(mp::Osy());
        case MultiCode::constr: return boxed<M>(mp::Constr());
        case MultiCode::ctp1: return boxed<M>(mp::Ctp1());
        case MultiCode::ctp2: return boxed<M>(mp::Ctp2());
        case MultiCode::ctp3: return boxed<M>(mp::Ctp3());
        case MultiCode::ctp4: return boxed<M>(mp::Ctp4());
        case MultiCode::ctp5: return boxed<M>(mp::Ctp5());
        case MultiCode::ctp6: return boxed<M>(mp::Ctp6());
        case MultiCode::ctp7: return boxed<M>(mp::Ctp7());
        case MultiCode::ctp8: return boxed<M>(mp::Ctp8());
        case MultiCode::mw1: return boxed<M>(mp::Mw1::create(fixed_variables()));
        case MultiCode::mw2: return boxed<M>(mp::Mw2::create(fixed_variables()));
        case MultiCode::mw3: return boxed<M>(mp::Mw3::create(fixed_variables()));
        case MultiCode::mw5: return boxed<M>(mp::Mw5::create(fixed_variables()));
        case MultiCode::mw6: return boxed<M>(mp::Mw6::create(fixed_variables()));
        case MultiCode::mw7: return boxed<M>(mp::Mw7::create(fixed_variables()));
        case MultiCode::mw9: return boxed<M>(mp::Mw9::create(fixed_variables()));
        case MultiCode::mw10: return boxed<M>(mp::Mw10::create(fixed_variables()));
        case MultiCode::mw11: return boxed<M>(mp::Mw11::create(fixed_variables()));
        case MultiCode::mw12: return boxed<M>(mp::Mw12::create(fixed_variables()));
        case MultiCode::mw13: return boxed<M>(mp::Mw13::create(fixed_variables()));
        case MultiCode::mw4: return boxed<M>(mp::Mw4<M>::create(scalable_variables()));
        case MultiCode::mw8: return boxed<M>(mp::Mw8<M>::create(scalable_variables()));
        case MultiCode::mw14: return boxed<M>(mp::Mw14<M>::create(scalable_variables()));
        case MultiCode::c1_dtlz1: return boxed<M>(mp::cdtlz::C1Dtlz1<M>::create(scalable_variables()));
        // The three radius kinds pass the whole variant on; the helper picks out the record and
        // chooses between the given radius and the paper's.
        case MultiCode::c1_dtlz3: return radius_problem<M, mp::cdtlz::C1Dtlz3<M>>(code, data);
        case MultiCode::c2_dtlz2: return radius_problem<M, mp::cdtlz::C2Dtlz2<M>>(code, data);
        case MultiCode::convex_c2_dtlz2: return radius_problem<M, mp::cdtlz::ConvexC2Dtlz2<M>>(code, data);
        case MultiCode::c3_dtlz1: return boxed<M>(mp::cdtlz::C3Dtlz1<M>::create(scalable_variables()));
        case MultiCode::c3_dtlz4: return boxed<M>(mp::cdtlz::C3Dtlz4<M>::create(scalable_variables()));
        case MultiCode::dtlz8:
            // Must be decided at compile time: with an ordinary if, DTLZ8 for 2 objectives would
            // still be instantiated when M is 2. A description with that count is refused earlier
            // by validate.
            if constexpr (M < 3) internal_failure("DTLZ8 needs at least 3 objectives");
            else return boxed<M>(mp::dtlz_constrained::Dtlz8<M>::create(scalable_variables()));
        case MultiCode::dtlz9: return boxed<M>(mp::dtlz_constrained::Dtlz9<M>::create(scalable_variables()));
        case MultiCode::dc1_dtlz1:
        case MultiCode::dc1_dtlz3:
        case MultiCode::dc2_dtlz1:
        case MultiCode::dc2_dtlz3:
        case MultiCode::dc3_dtlz1:
        // One class covers the six kinds, so the code goes along for the helper to split, and the
        // name for the problem to carry.
        case MultiCode::dc3_dtlz3: return dc_dtlz_problem<M>(code, kind().name, std::get<rec::DcDtlz>(data));
        case MultiCode::two_bar_truss: return boxed<M>(mp::TwoBarTruss());
        case MultiCode::multi_welded_beam: return boxed<M>(mp::MultiWeldedBeam());
        case MultiCode::disc_brake: return boxed<M>(mp::DiscBrake());
        case MultiCode::multi_speed_reducer: return boxed<M>(mp::MultiSpeedReducer());
        case MultiCode::four_bar_truss: return boxed<M>(mp::FourBarTruss());
        case MultiCode::multi_car_side_impact: return boxed<M>(mp::MultiCarSideImpact());
        case MultiCode::rocket_injector: return boxed<M>(mp::RocketInjector());
        case MultiCode::vehicle_crashworthiness: return boxed<M>(mp::VehicleCrashworthiness());
        case MultiCode::marine_design: return boxed<M>(mp::MarineDesign());
        case MultiCode::water_resource_planning: return boxed<M>(mp::WaterResourcePlanning());
        // Each DAS-CMOP kind has its own class, while the record and the handling of its
        // difficulty are shared.
        case MultiCode::das_cmop1: return das_cmop_problem<M, mp::DasCmop1>(data);
        case MultiCode::das_cmop2: return das_cmop_problem<M, mp::DasCmop2>(data);
        case MultiCode::das_cmop3: return das_cmop_problem<M, mp::DasCmop3>(data);
        case MultiCode::das_cmop4: return das_cmop_problem<M, mp::DasCmop4>(data);
        case MultiCode::das_cmop5: return das_cmop_problem<M, mp::DasCmop5>(data);
        case MultiCode::das_cmop6: return das_cmop_problem<M, mp::DasCmop6>(data);
        case MultiCode::das_cmop7: return das_cmop_problem<M, mp::DasCmop7>(data);
        case MultiCode::das_cmop8: return das_cmop_problem<M, mp::DasCmop8>(data);
        case MultiCode::das_cmop9: return das_cmop_problem<M, mp::DasCmop9>(data);
        // Reached by kinds that available() denies, so callers should ask that first and report
        // multi_not_available themselves; here it counts as a broken precondition.
        default: internal_failure(multi_not_available(*this));
    }
}

template <std::size_t M>
MultiSummary MultiConfig::summary_of() const {
    // Builds the problem in full just to question it, so the summary can't drift from what build
    // delivers, at the price of a construction for each call.
    BuiltMultiProblem<M> built = build<M>();
    return std::visit(
        [](const auto& problem) {
            // What the box points to has the interface type, not the concrete problem, so a plain
            // comparison with the binary interface is enough once const and the reference are
            // stripped.
            const bool bits = std::is_same_v<std::remove_cvref_t<decltype(*problem)>, mp::MultiProblem<Binary, M>>;
            return MultiSummary{problem->name(), problem->bounds().len(), bits};
        },
        built);
}

// Turns a count known at run time into the template argument. The cases must match the
// instantiations at the end of the file; any other count gives nothing instead of failing.
std::optional<MultiSummary> MultiConfig::summary_for(std::uint64_t objectives) const {
    switch (objectives) {
        case 2: return summary_of<2>();
        case 3: return summary_of<3>();
        case 4: return summary_of<4>();
        case 5: return summary_of<5>();
        case 6: return summary_of<6>();
        default: return std::nullopt;
    }
}

// Meant for a description that validate has accepted. A count outside 2 to 6 is therefore an
// internal failure here, where summary_for just returns nothing.
MultiSummary MultiConfig::summary() const {
    const std::uint64_t count = objective_count();
    std::optional<MultiSummary> summary = summary_for(count);
    if (!summary) internal_failure(fmt::format("checked: {}", count));
    return *summary;
}

// The templates are defined in this source file, so other files can link only against the versions
// instantiated here.
#define QUORLANE_MULTI_BUILD(M)                                 \
    template BuiltMultiProblem<M> MultiConfig::build<M>() const; \
    template MultiSummary MultiConfig::summary_of<M>() const;
// Raising the limit above 6 takes a line here, a case in summary_for, and new bounds in
// check_objectives, check_constrained_dtlz and check_wfg together with their messages.
QUORLANE_MULTI_BUILD(2)
QUORLANE_MULTI_BUILD(3)
QUORLANE_MULTI_BUILD(4)
QUORLANE_MULTI_BUILD(5)
QUORLANE_MULTI_BUILD(6)
#undef QUORLANE_MULTI_BUILD

}  // namespace quorlane::problems
