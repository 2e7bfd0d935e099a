#include "config/gp.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

using json::field;
using json::newtype;
using json::struct_kind;
using json::type_t;
using json::unit;
using json::usize;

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

constexpr auto json_schema(type_t<RawConstants>) {
    return json::keyed<RawConstants>(struct_kind("Uniform"), struct_kind("Integers"), newtype("Choice"),
                                     struct_kind("Normal"));
}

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

constexpr auto json_schema(type_t<Node>) { return json::keyed<Node>(newtype("Primitive"), struct_kind("Constant")); }

namespace {
constexpr auto raw_description =
    json::record<RawPrimitiveSet>("Raw", field("types", &RawPrimitiveSet::types),
                                  field("primitives", &RawPrimitiveSet::primitives),
                                  field("constants", &RawPrimitiveSet::constants), field("root", &RawPrimitiveSet::root))
        .skipping_unknown();
constexpr auto init_description = json::tagged<Init>("Init", "full", "grow", "ramped_half_and_half");
constexpr auto tree_description = json::record<Tree>("Tree", field("nodes", &Tree::nodes)).skipping_unknown();
}  // namespace

json::ReadStatus read_part(json::Source& source, RawPrimitiveSet& out) {
    return json::read_as(source, out, raw_description);
}
void write_part(json::Writer& writer, const RawPrimitiveSet& value) { json::write_as(writer, value, raw_description); }

json::ReadStatus read_part(json::Source& source, Init& out) { return json::read_as(source, out, init_description); }
void write_part(json::Writer& writer, const Init& value) { json::write_as(writer, value, init_description); }

json::ReadStatus read_part(json::Source& source, Tree& out) { return json::read_as(source, out, tree_description); }
void write_part(json::Writer& writer, const Tree& value) { json::write_as(writer, value, tree_description); }

}  // namespace quorlane::config
