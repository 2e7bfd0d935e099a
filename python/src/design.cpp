// design(problem, genome): the design variables a genome stands for, for the built-in
// problems whose formulas round some of their genes.

#include <Python.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "json/source.hpp"
#include "json/value.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problems/design.hpp"

namespace quorlane::py {
namespace {

// The kinds of the problem descriptions, in code order: single-objective first, then
// multi-objective. Only their tags matter here: the four problems with a design have no
// settings, and every other kind has no design whatever its settings.
constexpr std::string_view single_objective_tags[] = {
    "sphere", "axis_parallel_ellipsoid", "schwefel_1_2", "rastrigin", "rosenbrock", "ackley", "griewank",
    "schwefel_2_26", "levy", "zakharov", "styblinski_tang", "michalewicz", "himmelblau", "branin",
    "goldstein_price", "six_hump_camel", "hartmann3", "hartmann6", "shekel5", "shekel7", "shekel10", "easom",
    "eggholder", "schaffer_f6", "schwefel_2_21", "schwefel_2_22", "dixon_price", "trid", "powell", "beale",
    "booth", "matyas", "bohachevsky1", "bohachevsky2", "bohachevsky3", "three_hump_camel", "langermann",
    "shekel_foxholes", "kowalik", "sum_of_different_powers", "step", "quartic", "penalized1", "penalized2",
    "high_conditioned_elliptic", "bent_cigar", "discus", "different_powers", "buche_rastrigin",
    "non_continuous_rastrigin", "weierstrass", "katsuura", "happy_cat", "hg_bat", "schaffer_f7",
    "rotated_hyper_ellipsoid", "shifted", "rotated", "g01", "g02", "g03", "g04", "g05", "g06", "g07", "g08",
    "g09", "g10", "g11", "g12", "g13", "g14", "g15", "g16", "g17", "g18", "g19", "g20", "g21", "g22", "g23",
    "g24", "welded_beam", "welded_beam_ragsdell", "pressure_vessel", "tension_compression_spring",
    "speed_reducer", "gear_train", "three_bar_truss", "cantilever_beam", "car_side_impact", "one_max",
    "leading_ones", "trap", "royal_road", "nk_landscape", "knapsack", "knapsack_items",
};
constexpr std::string_view multi_objective_tags[] = {
    "zdt1", "zdt2", "zdt3", "zdt4", "zdt6", "zdt5", "dtlz1", "dtlz2", "dtlz3", "dtlz4", "dtlz5", "dtlz6",
    "dtlz7", "convex_dtlz2", "scaled_dtlz1", "scaled_dtlz2", "inverted_dtlz1", "wfg1", "wfg2", "wfg3", "wfg4",
    "wfg5", "wfg6", "wfg7", "wfg8", "wfg9", "schaffer1", "schaffer2", "fonseca_fleming", "kursawe", "poloni",
    "viennet1", "viennet2", "viennet3", "two_bar_truss", "multi_welded_beam", "disc_brake",
    "multi_speed_reducer", "four_bar_truss", "multi_car_side_impact", "rocket_injector",
    "vehicle_crashworthiness", "marine_design", "water_resource_planning", "bnh", "srn", "tnk", "osy", "constr",
    "ctp1", "ctp2", "ctp3", "ctp4", "ctp5", "ctp6", "ctp7", "ctp8", "c1_dtlz1", "c1_dtlz3", "c2_dtlz2",
    "convex_c2_dtlz2", "c3_dtlz1", "c3_dtlz4", "mw1", "mw2", "mw3", "mw4", "mw5", "mw6", "mw7", "mw8", "mw9",
    "mw10", "mw11", "mw12", "mw13", "mw14", "dtlz8", "dtlz9", "dc1_dtlz1", "dc1_dtlz3", "dc2_dtlz1",
    "dc2_dtlz3", "dc3_dtlz1", "dc3_dtlz3", "das_cmop1", "das_cmop2", "das_cmop3", "das_cmop4", "das_cmop5",
    "das_cmop6", "das_cmop7", "das_cmop8", "das_cmop9",
};

bool listed(std::span<const std::string_view> tags, std::string_view tag) {
    for (std::string_view t : tags) {
        if (t == tag) return true;
    }
    return false;
}

// The kinds a description's tag can name, single-objective first: a tag is a kind's
// text or its code in either list.
std::vector<std::string_view> candidate_kinds(const json::Value& tag) {
    std::vector<std::string_view> kinds;
    if (tag.kind() == json::Value::Kind::String) {
        const std::string& text = tag.as_string();
        if (listed(single_objective_tags, text) || listed(multi_objective_tags, text)) kinds.push_back(text);
    } else if (tag.kind() == json::Value::Kind::Unsigned) {
        const std::uint64_t code = tag.as_unsigned();
        if (code < std::size(single_objective_tags)) kinds.push_back(single_objective_tags[code]);
        if (code < std::size(multi_objective_tags)) kinds.push_back(multi_objective_tags[code]);
    }
    return kinds;
}

struct Description {
    const problems::DesignProblem* design = nullptr;  // null: a problem without a design
};

// What a description names: an object with one "type" and the kind's keys, or an
// array of the tag and the kind's values in order. Absent when it names no problem.
std::optional<Description> identify(const json::Value& value) {
    const json::Value* tag = nullptr;
    std::size_t settings = 0;
    if (value.kind() == json::Value::Kind::Object) {
        std::size_t tags = 0;
        for (const json::Member& m : value.as_object()) {
            if (m.key == "type") {
                ++tags;
                tag = &m.value;
            }
        }
        if (tags != 1) return std::nullopt;
        settings = value.as_object().size() - 1;
    } else if (value.kind() == json::Value::Kind::Array && !value.as_array().empty()) {
        tag = &value.as_array().front();
        settings = value.as_array().size() - 1;
    } else {
        return std::nullopt;
    }
    for (std::string_view kind : candidate_kinds(*tag)) {
        const problems::DesignProblem* design = problems::find_design_problem(kind);
        if (design == nullptr) return Description{nullptr};
        // The problems with a design take no settings: anything more does not fit.
        if (settings == 0) return Description{design};
    }
    return std::nullopt;
}

const Signature design_sig("design()", {required("problem"), required("genome")});

Ref design_body(const Arguments& args) {
    const std::string text = args.str(0);
    std::vector<double> genome;
    {
        const ArrayView<double> view = args.convert(1, [](PyObject* o) { return f64_array(o, 1); });
        genome.reserve(view.size());
        for (std::size_t i = 0; i < view.size(); ++i) genome.push_back(view[i]);
    }
    json::Value value;
    // Only the first JSON value is read; what follows it is not examined.
    const json::ReadStatus read = json::read_text(text, false, [&](json::Source& source) -> json::ReadStatus {
        auto v = source.value();
        if (!v) return std::unexpected(std::move(v.error()));
        value = std::move(*v);
        return {};
    });
    if (!read) raise_value_error("invalid problem: " + read.error().text());
    const std::optional<Description> described = identify(value);
    if (!described) raise_value_error("invalid problem: data did not match any variant of untagged enum Config");
    if (described->design == nullptr) raise_value_error("only the problems with discrete variables have a design");
    const problems::DesignProblem& problem = *described->design;
    if (genome.size() != problem.genes) {
        raise_value_error(
            fmt::format("{} takes genomes of {} genes, not {}", problem.name, problem.genes, genome.size()));
    }
    return to_array(problem.design(genome));
}

}  // namespace

QUORLANE_FUNCTION(design, design_sig, design_body,
                  "design(problem, genome)\n--\n\n"
                  "The design variables of `genome` for a problem with discrete variables that its genome rounds: "
                  "the pressure vessel, the speed reducers and the disc brake.");

}  // namespace quorlane::py
