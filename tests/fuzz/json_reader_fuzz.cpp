// libFuzzer target over the JSON reader: arbitrary bytes through the value reader, the
// compact writer and the declared readers (straight from the text and from a whole value),
// and through the GP readers: primitive-set and tree descriptions, the constants setting
// and the tree text parser.
// Any crash, sanitizer report or broken invariant below is a finding. Not part of the
// test suite: `make fuzz-json` builds and runs it with clang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/gp.hpp"
#include "config/gp_description.hpp"
#include "gp/representation.hpp"
#include "json/schema.hpp"
#include "run_example.hpp"

namespace fuzz {

using namespace quorlane::json;

// Add, Uniform and Op are fixtures for the declared readers: between them they cover a unit, two
// newtypes and a struct kind, with a small integer, doubles and nested tuples as payloads.
struct Add {};
struct Uniform {
    double low = 0;
    double high = 0;
};
constexpr auto json_schema(type_t<Uniform>) {
    return variant_record<Uniform>("Raw", "Uniform", field("low", &Uniform::low), field("high", &Uniform::high)).skipping_unknown();
}
struct Op : std::variant<Add, std::uint16_t, Uniform, std::vector<std::tuple<std::int64_t, std::string, bool>>> {
    using variant::variant;
};
// The four kinds stand in the order of Op's alternatives, so "Variable" goes with the
// std::uint16_t and "Rows" with the vector of tuples. Reorder both lists together.
constexpr auto json_schema(type_t<Op>) {
    return keyed<Op>(unit("Add"), newtype("Variable"), struct_kind("Uniform"), newtype("Rows"));
}

// Aborting makes libFuzzer record the input as a crash. Unlike assert, this stays active when
// NDEBUG is defined.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void check_error(const ReadError& e, std::string_view text) {
    check(!e.message.empty(), "a fault has a message");
    check(e.line <= text.size() + 1 && e.column <= text.size(), "a position lies within the text");
}

// `whole` is null when the text did not parse as a JSON value; the two readers that work from the
// text run regardless.
template <class T>
void read_all_ways(std::string_view text, const Value* whole) {
    if (auto r = read<T>(text); !r) {
        check_error(r.error(), text);
    } else {
        // What is written reads back to what was read.
        const std::string written = to_json(*r);
        auto again = read<T>(written);
        // check aborts on failure, so the dereference on the next line is reached only with a
        // value. Comparing the written texts also spares T an operator==.
        check(again.has_value(), "a written record reads back");
        check(to_json(*again) == written, "writing is stable");
    }
    if (auto r = read_first<T>(text); !r) check_error(r.error(), text);
    if (whole) {
        if (auto r = from_value<T>(*whole); !r) check(!r.error().has_position(), "no position inside a whole value");
    }
}

// A typed set with constants on both types: the tree text parser's fixture.
const quorlane::gp::GeneralSet& tree_set() {
    using namespace quorlane::gp;
    // Built on the first call and shared by every later input, so it must stay constant for a
    // finding to replay from its input alone.
    static const GeneralSet set = [] {
        // Type 0 and type 1 feed each other: "lt" turns two type 0 values into a type 1, which
        // "if" takes as its first argument.
        std::vector<Primitive<trees::Op>> p{
            {"add", Math::of(MathCode::Add), {Type{0}, Type{0}}, Type{0}},
            {"neg", Math::of(MathCode::Neg), {Type{0}}, Type{0}},
            {"x", Math::variable_number(0), {}, Type{0}},
            {"lt", trees::User{0}, {Type{0}, Type{0}}, Type{1}},
            {"if", trees::User{1}, {Type{1}, Type{0}, Type{0}}, Type{0}},
            {"yes", trees::User{2}, {}, Type{1}},
        };
        // 0.0 and -0.0 compare equal but differ in sign, so both are distinct cases for printing
        // and parsing.
        std::vector<std::pair<Type, Constants>> c{{Type{0}, *Constants::uniform(-1e300, 1e300)},
                                                  {Type{1}, *Constants::choice({0.0, -0.0, 1.0})}};
        return *GeneralSet::user({"real", "b\u00a0ool"}, std::move(p), std::move(c), Type{0});
    }();
    return set;
}

void gp_readers(std::string_view text) {
    using namespace quorlane::gp;
    if (auto set = parse_json(text)) {
        const std::string written = to_json(*set);
        auto again = parse_json(written);
        check(again.has_value() && *again == *set, "a written set reads back equal");
        check(to_json(*again) == written, "writing a set is stable");
    }
    if (auto tree = tree_from_json(text)) {
        bool finite = true;
        // For 1.5 the difference is 0; for an infinity or a NaN it is NaN, which never equals 0,
        // so `finite` turns false.
        for (const auto& node : tree->nodes)
            if (const auto* c = std::get_if<ConstantNode>(&node)) finite = finite && c->value - c->value == 0;
        auto again = tree_from_json(tree_to_json(*tree));
        // This holds in both directions: a tree with a non-finite constant must fail to read back,
        // since JSON has no number for it.
        check(again.has_value() == finite, "a written tree reads back when its constants are finite");
        // Without the guard, `again` would be dereferenced while empty.
        if (finite) check(*again == *tree, "a written tree reads back equal");
    }
    (void)quorlane::config::ConstantsConfig::from_json(text);
    const GeneralSet& set = tree_set();
    if (auto tree = set.parse(text)) {
        check(representation::validate(set, 1U << 24, 1U << 24, *tree).has_value(), "a parsed tree is valid");
        const std::string shown = display(set, tree->nodes);
        auto again = set.parse(shown);
        check(again.has_value() && *again == *tree, "a printed tree parses back equal");
        // Each level needs at least one node: "neg" of "neg" of "x" has three nodes and at most
        // three levels.
        check(Tree::depth(set, tree->nodes) <= tree->size(), "a tree is no deeper than its size");
    } else {
        check(tree.error().text().starts_with("at byte "), "a parse failure names its byte");
    }
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz;
    // The view borrows libFuzzer's buffer, which has no terminating zero, so readers must go by
    // its size.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = parse(text);
    if (value) {
        const std::string written = write(*value);
        auto again = parse(written);
        check(again.has_value(), "written text parses");
        check(write(*again) == written, "writing a value is stable");
    } else {
        check_error(value.error(), text);
    }
    // This points into `value`, which must outlive the calls below.
    const Value* whole = value ? &*value : nullptr;
    read_all_ways<quorlane::json::example::Run>(text, whole);
    read_all_ways<quorlane::json::example::Algorithm>(text, whole);
    read_all_ways<quorlane::json::example::Strategy>(text, whole);
    read_all_ways<std::vector<Op>>(text, whole);
    // This runs even when the text is not JSON, because the tree text parser has its own syntax.
    gp_readers(text);
    return 0;
}
