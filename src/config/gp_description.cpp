/*
 * Converts between config's plain records and gp's built sets, trees and generators, and wraps
 * both directions as JSON text. Going in, the text fills a record and from_raw or from_config
 * turns it into the gp object; going out, to_raw or to_config makes the record that the writer
 * takes. Built-in operations cross by number, the alternative's index in config being the code in
 * gp, and the kinds that carry a number are handled apart. Sets are validated as they are built,
 * whereas trees are carried over without a set to check them against.
 */
#include "config/gp_description.hpp"

#include "config/gp_reading.hpp"
#include "json/writer.hpp"

namespace quorlane::gp {

namespace {

config::Op to_config(const trees::Op& op) {
    if (const auto* m = std::get_if<Math>(&op)) {
        config::MathOp out;
        // emplace needs its index at compile time, so the fold tries 0 to 18 in turn and || stops
        // at the match: code 4 fails for I = 0 to 3, then emplaces alternative 4, "Aq". out starts
        // as alternative 0, so a code that matched none would come out as "Add"; a new code needs
        // a longer sequence.
        if (m->code == MathCode::Variable) {
            out.emplace<19>(m->variable);
        } else {
            // The unit kinds are alternatives 0 to 18 in code order.
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (void)((static_cast<std::size_t>(m->code) == I ? (out.template emplace<I>(), true) : false) || ...);
            }(std::make_index_sequence<19>{});
        }
        return out;
    }
    if (const auto* l = std::get_if<Logic>(&op)) {
        config::LogicOp out;
        if (l->code == LogicCode::Input) {
            out.emplace<6>(l->input);
        } else {
            // The same search over the six unit kinds, codes 0 to 5.
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (void)((static_cast<std::size_t>(l->code) == I ? (out.template emplace<I>(), true) : false) || ...);
            }(std::make_index_sequence<6>{});
        }
        return out;
    }
    return std::get<trees::User>(op).index;
}

trees::Op from_config(const config::Op& op) {
    if (const auto* m = std::get_if<config::MathOp>(&op)) {
        // The inverse of to_config: alternative 19 holds the variable's number, and a smaller
        // index is itself the code, so 5 becomes the code of "Neg".
        if (m->index() == 19) return Math::variable_number(std::get<19>(*m));
        return Math::of(static_cast<MathCode>(m->index()));
    }
    if (const auto* l = std::get_if<config::LogicOp>(&op)) {
        if (l->index() == 6) return Logic::input_number(std::get<6>(*l));
        return Logic::of(static_cast<LogicCode>(l->index()));
    }
    return trees::User{std::get<std::uint32_t>(op)};
}

}  // namespace

Result<GeneralSet> from_raw(config::RawPrimitiveSet raw) {
    std::vector<Primitive<trees::Op>> primitives;
    primitives.reserve(raw.primitives.size());
    // Type positions are wrapped as read, and the primitives are passed on in their order, because
    // tree nodes name a primitive by its position. raw was taken by value, so its names can be
    // moved out.
    for (auto& p : raw.primitives) {
        std::vector<Type> args;
        args.reserve(p.args.size());
        for (const auto a : p.args) args.push_back(Type{a});
        primitives.push_back({std::move(p.name), from_config(p.value), std::move(args), Type{p.returns}});
    }
    std::vector<std::pair<Type, Constants>> constants;
    for (const auto& [type, generator] : raw.constants) {
        // The first generator refused ends the build with its own error.
        auto made = Constants::from_raw(generator);
        if (!made) return fail(std::move(made.error()));
        constants.emplace_back(Type{type}, std::move(*made));
    }
    return GeneralSet::user(std::move(raw.types), std::move(primitives), std::move(constants), Type{raw.root});
}

config::RawConstants to_raw(const Constants& constants) {
    const auto& kind = constants.kind();
    // The kinds of Constants stand in the same order as those of RawConstants: uniform, integers,
    // choice, normal.
    switch (kind.index()) {
        case 0: {
            const auto& u = std::get<0>(kind);
            return config::raw::Uniform{u.low, u.high};
        }
        case 1: {
            const auto& i = std::get<1>(kind);
            return config::raw::Integers{i.low, i.high};
        }
        case 2: return std::get<2>(kind).values;
        default: {
            const auto& n = std::get<3>(kind);
            return config::raw::Normal{n.mean, n.deviation};
        }
    }
}

config::RawPrimitiveSet to_raw(const GeneralSet& set) {
    config::RawPrimitiveSet raw;
    raw.types = set.types();
    const Tables& t = set;
    // Index order makes entry i of the record primitive i of the set, the number that tree nodes
    // hold.
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i) {
        config::Primitive p;
        p.name = t.name(i);
        p.value = to_config(set.operation(i));
        for (const Type a : t.args(i)) p.args.push_back(a.index);
        p.returns = t.returns(i).index;
        raw.primitives.push_back(std::move(p));
    }
    for (const auto& [type, generator] : set.constants()) raw.constants.emplace_back(type.index, to_raw(generator));
    raw.root = set.root().index;
    return raw;
}

Tree from_config(const config::Tree& tree) {
    Tree out;
    out.nodes.reserve(tree.nodes.size());
    for (const auto& node : tree.nodes) {
        // The position is not compared with a set here, so one beyond the set's size passes
        // through.
        if (const auto* p = std::get_if<std::uint32_t>(&node)) out.nodes.push_back(Node::primitive(*p));
        else {
            const auto& c = std::get<config::node::Constant>(node);
            out.nodes.push_back(Node::constant(Type{c.ty}, c.value));
        }
    }
    return out;
}

config::Tree to_config(const Tree& tree) {
    config::Tree out;
    out.nodes.reserve(tree.nodes.size());
    for (const auto& node : tree.nodes) {
        if (const auto* p = std::get_if<PrimitiveNode>(&node)) out.nodes.emplace_back(p->index);
        else {
            const auto& c = std::get<ConstantNode>(node);
            out.nodes.emplace_back(config::node::Constant{c.ty.index, c.value});
        }
    }
    return out;
}

std::string to_json(const GeneralSet& set) {
    json::Writer writer;
    config::write_part(writer, to_raw(set));
    return writer.take();
}

std::string to_json(const PrimitiveSet<Math>& set) { return to_json(to_general(set)); }

std::expected<GeneralSet, std::string> parse_json(std::string_view text) {
    config::RawPrimitiveSet raw;
    // With false the read may stop at the end of the object. If the set is invalid and stray text
    // follows it, the caller hears of the set and not of the stray text.
    auto read = json::read_text(text, false, [&](json::Source& source) { return config::read_part(source, raw); });
    if (!read) return std::unexpected(read.error().text());
    auto set = from_raw(std::move(raw));
    if (!set) return std::unexpected(set.error().message());
    // Only now the rest of the text: a set that fails to build reports that first.
    config::RawPrimitiveSet again;
    // raw has been moved from, so this pass fills a fresh record that is then dropped; it matters
    // only for what follows the object.
    auto whole = json::read_text(text, true, [&](json::Source& source) { return config::read_part(source, again); });
    if (!whole) return std::unexpected(whole.error().text());
    return std::move(*set);
}

std::string tree_to_json(const Tree& tree) {
    json::Writer writer;
    config::write_part(writer, to_config(tree));
    return writer.take();
}

std::expected<Tree, std::string> tree_from_json(std::string_view text) {
    config::Tree tree;
    auto read = json::read_text(text, true, [&](json::Source& source) { return config::read_part(source, tree); });
    if (!read) return std::unexpected(read.error().text());
    return from_config(tree);
}

// A member of Constants, defined beside the other readings of a description.
Result<Constants> Constants::from_raw(const config::RawConstants& raw) {
    // Used twice for a set inside a run: when a generator is read, to report a fault at its place,
    // and when from_raw builds the set. default is index 3, normal.
    switch (raw.index()) {
        case 0: {
            const auto& u = std::get<0>(raw);
            return uniform(u.low, u.high);
        }
        case 1: {
            const auto& i = std::get<1>(raw);
            return integers(i.low, i.high);
        }
        case 2: return choice(std::get<2>(raw));
        default: {
            const auto& n = std::get<3>(raw);
            return normal(n.mean, n.deviation);
        }
    }
}

}  // namespace quorlane::gp
