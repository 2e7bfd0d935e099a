/*
 * Maps the JSON of genetic programming settings to records and back: primitive sets, constant
 * generators, tree initialisations and trees. Schemas for the small types feed a few larger
 * descriptions, and the read_part and write_part pairs hand these to the json library. Reading a
 * generator or a set for a run also tries to build the gp object, so bad values are reported while
 * the reader still stands at them. The constants setting has its own entry, from_json, which reads
 * the text, gives errors a position and then checks the values.
 */
#include "config/gp.hpp"

#include <algorithm>

#include "config/gp_description.hpp"
#include "config/gp_reading.hpp"

namespace quorlane::config {

using json::field;
using json::newtype;
using json::struct_kind;
using json::type_t;
using json::unit;
using json::usize;

// The order of names is the contract: each stands at the index of its alternative in MathOp, which
// is also its operation code. "Aq" is fifth, so index 4 and code 4; "Variable" is last, at 19, and
// carries a number. Moving a name would give stored sets another meaning without a compile error.
constexpr auto json_schema(type_t<MathOp>) {
    return json::keyed<MathOp>(unit("Add"), unit("Sub"), unit("Mul"), unit("Div"), unit("Aq"), unit("Neg"), unit("Inv"),
                               unit("Square"), unit("Cube"), unit("Sin"), unit("Cos"), unit("Exp"), unit("Log"),
                               unit("Sqrt"), unit("Tanh"), unit("Abs"), unit("ProtectedDiv"), unit("ProtectedLog"),
                               unit("ProtectedSqrt"), newtype("Variable"));
}
constexpr auto json_schema(type_t<LogicOp>) {
    return json::keyed<LogicOp>(unit("And"), unit("Or"), unit("Nand"), unit("Nor"), unit("Not"), unit("If"),
                                newtype("Input"));
}
constexpr auto json_schema(type_t<Op>) { return json::keyed<Op>(newtype("Math"), newtype("Logic"), newtype("User")); }

constexpr auto json_schema(type_t<Primitive>) {
    return json::record<Primitive>("Primitive", field("name", &Primitive::name), field("value", &Primitive::value),
                                   field("args", &Primitive::args), field("returns", &Primitive::returns))
        .skipping_unknown();
}

namespace raw {
constexpr auto json_schema(type_t<Uniform>) {
    return json::variant_record<Uniform>("Raw", "Uniform", field("low", &Uniform::low), field("high", &Uniform::high))
        .skipping_unknown();
}
constexpr auto json_schema(type_t<Integers>) {
    return json::variant_record<Integers>("Raw", "Integers", field("low", &Integers::low),
                                          field("high", &Integers::high))
        .skipping_unknown();
}
constexpr auto json_schema(type_t<Normal>) {
    return json::variant_record<Normal>("Raw", "Normal", field("mean", &Normal::mean),
                                        field("deviation", &Normal::deviation))
        .skipping_unknown();
}
}  // namespace raw

namespace {
// "Choice" is a newtype because its alternative is a bare vector of numbers, while the other three
// are records with named keys.
constexpr auto raw_constants = json::keyed<RawConstants>(struct_kind("Uniform"), struct_kind("Integers"),
                                                         newtype("Choice"), struct_kind("Normal"));

// A generator is checked as soon as it has been read, so the message points at it.
json::ReadStatus read_raw_constants(json::Source& source, RawConstants& out) {
    // The read must come first, as from_raw needs a filled record. What from_raw builds is dropped
    // and only its verdict counts; the generators are built again when the whole set is made.
    if (auto read = json::read_as(source, out, raw_constants); !read) return read;
    if (auto made = gp::Constants::from_raw(out); !made) return std::unexpected(source.fail(made.error().message()));
    return {};
}
void write_raw_constants(json::Writer& writer, const RawConstants& value) {
    json::write_as(writer, value, raw_constants);
}
}  // namespace

// A custom schema puts the check wherever a RawConstants is read as a field, such as in each pair
// of a set's constants.
constexpr auto json_schema(type_t<RawConstants>) { return json::custom<RawConstants>(read_raw_constants, write_raw_constants); }

namespace init {
constexpr auto json_schema(type_t<Full>) {
    return json::variant_record<Full>("Init", "Full", field("depths", &Full::depths, usize));
}
constexpr auto json_schema(type_t<Grow>) {
    return json::variant_record<Grow>("Init", "Grow", field("depths", &Grow::depths, usize));
}
constexpr auto json_schema(type_t<RampedHalfAndHalf>) {
    return json::variant_record<RampedHalfAndHalf>("Init", "RampedHalfAndHalf",
                                                   field("depths", &RampedHalfAndHalf::depths, usize));
}
}  // namespace init

namespace node {
constexpr auto json_schema(type_t<Constant>) {
    return json::variant_record<Constant>("Node", "Constant", field("ty", &Constant::ty),
                                          field("value", &Constant::value))
        .skipping_unknown();
}
}  // namespace node

// A primitive node is just a number, its position in the set, while a constant node is a record
// with a type and a value.
constexpr auto json_schema(type_t<Node>) { return json::keyed<Node>(newtype("Primitive"), struct_kind("Constant")); }

namespace {
constexpr auto raw_description =
    json::record<RawPrimitiveSet>("Raw", field("types", &RawPrimitiveSet::types),
                                  field("primitives", &RawPrimitiveSet::primitives),
                                  field("constants", &RawPrimitiveSet::constants), field("root", &RawPrimitiveSet::root))
        .skipping_unknown();
// The three kinds share the single key "depths", so only the tag, matched by position, tells them
// apart.
constexpr auto init_description = json::tagged<Init>("Init", "full", "grow", "ramped_half_and_half");
constexpr auto tree_description = json::record<Tree>("Tree", field("nodes", &Tree::nodes)).skipping_unknown();
}  // namespace

json::ReadStatus read_part(json::Source& source, RawPrimitiveSet& out) {
    return json::read_as(source, out, raw_description);
}
void write_part(json::Writer& writer, const RawPrimitiveSet& value) { json::write_as(writer, value, raw_description); }

namespace constants_config {
constexpr auto json_schema(type_t<Uniform>) {
    return json::variant_record<Uniform>("ConstantsConfig", "Uniform", field("low", &Uniform::low),
                                         field("high", &Uniform::high));
}
constexpr auto json_schema(type_t<Integers>) {
    return json::variant_record<Integers>("ConstantsConfig", "Integers", field("low", &Integers::low),
                                          field("high", &Integers::high));
}
constexpr auto json_schema(type_t<Choice>) {
    return json::variant_record<Choice>("ConstantsConfig", "Choice", field("values", &Choice::values));
}
constexpr auto json_schema(type_t<Normal>) {
    return json::variant_record<Normal>("ConstantsConfig", "Normal", field("mean", &Normal::mean),
                                        field("deviation", &Normal::deviation));
}
}  // namespace constants_config

namespace {
// The place of a tag in this list is the index that ConstantsConfig::check switches on.
constexpr auto constants_config_description =
    json::tagged<ConstantsConfig>("ConstantsConfig", "uniform", "integers", "choice", "normal");
}  // namespace

json::ReadStatus read_part(json::Source& source, ConstantsConfig& out) {
    return json::read_as(source, out, constants_config_description);
}
void write_part(json::Writer& writer, const ConstantsConfig& value) {
    json::write_as(writer, value, constants_config_description);
}

Result<gp::Constants> ConstantsConfig::check(const ConstantsConfig& config) {
    // The index follows the alternatives of ConstantsConfig, and default stands for 3, Normal. A
    // kind added at the end would land there too and std::get<3> would throw, so it needs a case
    // of its own.
    switch (config.index()) {
        case 0: {
            const auto& u = std::get<0>(config);
            return gp::Constants::uniform(u.low, u.high);
        }
        case 1: {
            const auto& i = std::get<1>(config);
            return gp::Constants::integers(i.low, i.high);
        }
        case 2: return gp::Constants::choice(std::get<2>(config).values);
        default: {
            const auto& n = std::get<3>(config);
            return gp::Constants::normal(n.mean, n.deviation);
        }
    }
}

std::expected<gp::Constants, std::string> ConstantsConfig::from_json(std::string_view text) {
    ConstantsConfig config;
    auto read = json::read_text(text, true, [&](json::Source& source) { return read_part(source, config); });
    if (!read) {
        // The kind's record is filled from the value read as a whole: its faults get the
        // point where the reader stopped, the end of that value.
        json::ReadError error = std::move(read.error());
        if (!error.has_position()) {
            std::size_t end = text.find_last_not_of(" \t\r\n");
            end = end == std::string_view::npos ? 0 : end;
            const std::size_t line_start = text.rfind('\n', end);
            error.line = 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            error.column = line_start == std::string_view::npos ? end + 1 : end - line_start;
        }
        return std::unexpected("invalid setting `constants`: " + error.text());
    }
    // A refused generator has no position to add, so its message goes out unchanged.
    auto made = check(config);
    if (!made) return std::unexpected(made.error().message());
    return std::move(*made);
}

json::ReadStatus read_part(json::Source& source, Init& out) { return json::read_as(source, out, init_description); }
void write_part(json::Writer& writer, const Init& value) { json::write_as(writer, value, init_description); }

json::ReadStatus read_part(json::Source& source, Tree& out) { return json::read_as(source, out, tree_description); }
void write_part(json::Writer& writer, const Tree& value) { json::write_as(writer, value, tree_description); }

}  // namespace quorlane::config

namespace quorlane::gp {

// Reads the raw description and then builds the set from it, so a fault in the set is reported
// through source.fail where the reader stands after the record. out is assigned only when both
// steps succeed and is left untouched otherwise.
json::ReadStatus read_part(json::Source& source, PrimitiveSet<trees::Op>& out) {
    config::RawPrimitiveSet raw;
    if (auto read = config::read_part(source, raw); !read) return read;
    auto set = from_raw(std::move(raw));
    if (!set) return std::unexpected(source.fail(set.error().message()));
    out = std::move(*set);
    return {};
}

// Goes by way of to_raw, so the text has the same form that read_part takes.
void write_part(json::Writer& writer, const PrimitiveSet<trees::Op>& value) { config::write_part(writer, to_raw(value)); }

}  // namespace quorlane::gp
