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
#include "problems/description.hpp"
#include "problems/design.hpp"

namespace quorlane::py {
namespace {

// The multi-objective kinds in code order, and those of them that take no settings. Until
// the multi-objective descriptions have their reader, only the kinds without settings
// are read here (the tag alone, as an object or a one-element array); the others are
// answered as not available yet.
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
constexpr std::string_view fieldless_multi_objective_tags[] = {
    "schaffer1", "schaffer2", "poloni", "viennet1", "viennet2", "viennet3", "two_bar_truss", "multi_welded_beam",
    "disc_brake", "multi_speed_reducer", "four_bar_truss", "multi_car_side_impact", "rocket_injector",
    "vehicle_crashworthiness", "marine_design", "water_resource_planning", "bnh", "srn", "tnk", "osy", "constr",
    "ctp1", "ctp2", "ctp3", "ctp4", "ctp5", "ctp6", "ctp7", "ctp8",
};

bool listed(std::span<const std::string_view> tags, std::string_view tag) {
    for (std::string_view t : tags) {
        if (t == tag) return true;
    }
    return false;
}

// The multi-objective kind that a tag names: its text or its code.
std::optional<std::string_view> multi_objective_kind(const json::Value& tag) {
    if (tag.kind() == json::Value::Kind::String) {
        for (std::string_view t : multi_objective_tags) {
            if (t == tag.as_string()) return t;
        }
    }
    if (tag.kind() == json::Value::Kind::Unsigned && tag.as_unsigned() < std::size(multi_objective_tags)) {
        return multi_objective_tags[tag.as_unsigned()];
    }
    return std::nullopt;
}

struct MultiObjective {
    std::string_view tag;
    bool tag_only;  // the description holds nothing but its tag
};

// The multi-objective kind that a description names, and whether it holds nothing but the
// tag: an object with one "type", or an array of the tag and the kind's values.
std::optional<MultiObjective> identify_multi_objective(std::string_view text) {
    json::Value value;
    const json::ReadStatus read = json::read_text(text, false, [&](json::Source& source) -> json::ReadStatus {
        auto v = source.value();
        if (!v) return std::unexpected(std::move(v.error()));
        value = std::move(*v);
        return {};
    });
    if (!read) return std::nullopt;
    if (value.kind() == json::Value::Kind::Object) {
        const json::Value* tag = nullptr;
        std::size_t tags = 0;
        for (const json::Member& m : value.as_object()) {
            if (m.key == "type") {
                ++tags;
                tag = &m.value;
            }
        }
        if (tags != 1) return std::nullopt;
        const auto kind = multi_objective_kind(*tag);
        if (!kind) return std::nullopt;
        return MultiObjective{*kind, value.as_object().size() == 1};
    }
    if (value.kind() == json::Value::Kind::Array && !value.as_array().empty()) {
        const auto kind = multi_objective_kind(value.as_array().front());
        if (!kind) return std::nullopt;
        return MultiObjective{*kind, value.as_array().size() == 1};
    }
    return std::nullopt;
}

// The entry of the described problem, or null for a problem without a design; raises
// "invalid problem: {reason}" for a text that is no description.
const problems::DesignProblem* described_design(std::string_view text) {
    auto read = problems::read_problem_description(text);
    if (read) {
        const problems::Config& config = std::get<problems::Config>(*read);
        return problems::find_design_problem(config.kind().tag);
    }
    const std::optional<MultiObjective> multi = identify_multi_objective(text);
    if (!multi) raise_value_error("invalid problem: " + read.error().reason);
    if (!listed(fieldless_multi_objective_tags, multi->tag)) {
        raise_value_error(fmt::format("the multi-objective problem \"{}\" is not available yet", multi->tag));
    }
    if (!multi->tag_only) raise_value_error("invalid problem: " + read.error().reason);
    return problems::find_design_problem(multi->tag);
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
    // Only the first JSON value is read; what follows it is not examined.
    const problems::DesignProblem* design = described_design(text);
    if (design == nullptr) raise_value_error("only the problems with discrete variables have a design");
    const problems::DesignProblem& problem = *design;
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
