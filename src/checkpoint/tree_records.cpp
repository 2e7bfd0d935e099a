/*
 * Writes the tree representation, tree genomes and tree operators of a run to a payload and reads
 * them back. Each `put` has a `take` that must consume the same values in the same order, since a
 * variant is stored as its number and followed by whatever that alternative holds. The small
 * helpers in the unnamed namespace handle types, operations, primitives and constant generators,
 * and the representation's record is assembled from them. Reading rebuilds the set, the
 * representation and a weighted mutation mix through their own builders, and a builder's failure
 * becomes a rejected decode. Trees are read without the representation at hand, so `fits` compares
 * the two afterwards.
 */
#include "checkpoint/tree_records.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorlane::checkpoint {

// The lines after a TAKE dereference the bound name with no test of their own, so they rely on the
// macro to leave the function when the read fails.
#define TAKE QUORLANE_TAKE

namespace {

using gp::Constants;
using gp::Type;
using Op = gp::trees::Op;

// The cast to 16 bits relies on the read holding the value to Width::U16. Whether the index names
// a type of the set can't be told here, as no set is at hand.
Decoded<Type> take_type(PayloadReader& in) {
    TAKE(index, in.take_varint(Width::U16));
    return Type{static_cast<std::uint16_t>(*index)};
}

// The first number is the alternative's position in the variant, which take_operation expects as 0
// for Math, 1 for Logic and 2 for User. Reordering the alternatives would therefore change the
// meaning of stored states.
void put_operation(PayloadWriter& out, const Op& op) {
    out.put_variant(static_cast<std::uint32_t>(op.index()));
    if (const auto* m = std::get_if<gp::Math>(&op)) {
        out.put_variant(static_cast<std::uint32_t>(m->code));
        // The operand follows the code for this one case; the reader makes the same test, and the
        // two must change together or every later value is read from the wrong place.
        if (m->code == gp::MathCode::Variable) out.put_varint(m->variable);
    } else if (const auto* l = std::get_if<gp::Logic>(&op)) {
        out.put_variant(static_cast<std::uint32_t>(l->code));
        if (l->code == gp::LogicCode::Input) out.put_varint(l->input);
    } else {
        out.put_varint(std::get<gp::trees::User>(op).index);
    }
}

// Reverses put_operation. For example, kind 1, then the code of Input, then 3 gives a Logic
// operation whose input is 3, while kind 2 followed by 7 gives User 7.
Decoded<Op> take_operation(PayloadReader& in) {
    TAKE(kind, in.take_variant());
    if (*kind == 0) {
        TAKE(code, in.take_variant());
        // Tested before the cast, so a stored number at or past the count of codes never becomes
        // an enum value.
        if (*code >= gp::math_codes) return reject();
        gp::Math m = gp::Math::of(static_cast<gp::MathCode>(*code));
        if (m.code == gp::MathCode::Variable) {
            TAKE(variable, in.take_varint(Width::U16));
            m.variable = static_cast<std::uint16_t>(*variable);
        }
        return Op(m);
    }
    if (*kind == 1) {
        TAKE(code, in.take_variant());
        if (*code >= gp::logic_codes) return reject();
        gp::Logic l = gp::Logic::of(static_cast<gp::LogicCode>(*code));
        if (l.code == gp::LogicCode::Input) {
            TAKE(input, in.take_varint(Width::U16));
            l.input = static_cast<std::uint16_t>(*input);
        }
        return Op(l);
    }
    if (*kind == 2) {
        TAKE(index, in.take_varint(Width::U32));
        return Op(gp::trees::User{static_cast<std::uint32_t>(*index)});
    }
    return reject();
}

void put_primitive(PayloadWriter& out, const gp::Primitive<Op>& p) {
    out.put_string(p.name);
    put_operation(out, p.value);
    out.put_seq(p.args.size());
    for (Type t : p.args) out.put_varint(t.index);
    out.put_varint(p.returns.index);
}

// Reads the name, operation, argument types and return type in the order put_primitive wrote them.
// The argument count comes first in its list, so a primitive without arguments is stored as a zero
// count.
Decoded<gp::Primitive<Op>> take_primitive(PayloadReader& in) {
    gp::Primitive<Op> p;
    TAKE(name, in.take_string());
    p.name = std::move(*name);
    TAKE(value, take_operation(in));
    p.value = *value;
    if (auto ok = in.take_seq_into(p.args, take_type); !ok) return reject(ok.error());
    TAKE(returns, take_type(in));
    p.returns = *returns;
    return p;
}

// The position of the generator's kind selects the branch in take_constants: 0 uniform, 1
// integers, 2 choice, 3 normal. A new kind needs a branch in both functions, because the last
// `else` here assumes Normal and std::get throws on anything else.
void put_constants(PayloadWriter& out, const Constants& constants) {
    const Constants::Kind& kind = constants.kind();
    out.put_variant(static_cast<std::uint32_t>(kind.index()));
    if (const auto* u = std::get_if<Constants::Uniform>(&kind)) {
        out.put_f64(u->low);
        out.put_f64(u->high);
    } else if (const auto* i = std::get_if<Constants::Integers>(&kind)) {
        // Integer bounds may be negative, and zigzag coding keeps small ones short: -3 maps to 5
        // and 3 maps to 6.
        out.put_zigzag(i->low);
        out.put_zigzag(i->high);
    } else if (const auto* c = std::get_if<Constants::Choice>(&kind)) {
        out.put_seq(c->values.size());
        for (double v : c->values) out.put_f64(v);
    } else {
        const auto& n = std::get<Constants::Normal>(kind);
        out.put_f64(n.mean);
        out.put_f64(n.deviation);
    }
}

// Turns a builder's result into a decode result. The builder's own error is dropped and a plain
// rejection takes its place.
Decoded<Constants> admitted(Result<Constants> built) {
    if (!built) return reject();
    return std::move(*built);
}

// Through the generators' own checks, as the settings build them.
Decoded<Constants> take_constants(PayloadReader& in) {
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: {
        TAKE(low, in.take_f64());
        TAKE(high, in.take_f64());
        return admitted(Constants::uniform(*low, *high));
    }
    case 1: {
        TAKE(low, in.take_zigzag());
        TAKE(high, in.take_zigzag());
        return admitted(Constants::integers(*low, *high));
    }
    case 2: {
        TAKE(values, in.take_f64_seq());
        return admitted(Constants::choice(std::move(*values)));
    }
    case 3: {
        TAKE(mean, in.take_f64());
        TAKE(deviation, in.take_f64());
        return admitted(Constants::normal(*mean, *deviation));
    }
    default: return reject();
    }
}

Decoded<std::pair<Type, Constants>> take_type_constants(PayloadReader& in) {
    TAKE(type, take_type(in));
    TAKE(constants, take_constants(in));
    return std::pair<Type, Constants>(*type, std::move(*constants));
}

}  // namespace

// The representation.

void Record<TreeRepresentation>::put(PayloadWriter& out, const TreeRepresentation& gp) {
    // Type names go first because the primitives, the constants and the root refer to types by
    // index. The set comes before the initialisation and the limits, which is the order `take`
    // needs to build it.
    const auto& set = gp.primitives();
    out.put_seq(set.types().size());
    for (const std::string& name : set.types()) out.put_string(name);
    const auto primitives = set.primitives();
    out.put_seq(primitives.size());
    for (const auto& p : primitives) put_primitive(out, p);
    out.put_seq(set.constants().size());
    for (const auto& [type, constants] : set.constants()) {
        out.put_varint(type.index);
        put_constants(out, constants);
    }
    out.put_varint(set.root().index);
    out.put_variant(static_cast<std::uint32_t>(gp.init().method));
    out.put_varint(gp.init().low);
    out.put_varint(gp.init().high);
    out.put_varint(gp.max_depth());
    out.put_varint(gp.max_size());
}

Decoded<TreeRepresentation> Record<TreeRepresentation>::take(PayloadReader& in) {
    std::vector<std::string> types;
    std::vector<gp::Primitive<Op>> primitives;
    std::vector<std::pair<Type, Constants>> constants;
    if (auto ok = in.take_seq_into(types, [](PayloadReader& r) { return r.take_string(); }); !ok)
        return reject(ok.error());
    if (auto ok = in.take_seq_into(primitives, take_primitive); !ok) return reject(ok.error());
    if (auto ok = in.take_seq_into(constants, take_type_constants); !ok) return reject(ok.error());
    TAKE(root, take_type(in));
    // The builder gets all four parts at once, since the type indices in the last three have
    // meaning only beside the list of types. The vectors are moved and must not be used below this
    // line.
    auto set = gp::PrimitiveSet<Op>::user(std::move(types), std::move(primitives), std::move(constants), *root);
    if (!set) return reject();
    TAKE(method, in.take_variant());
    // Methods 0, 1 and 2 pass and 3 or more is refused, before the number is cast to the enum.
    // Adding a method means raising this bound.
    if (*method > 2) return reject();
    TAKE(low, in.take_varint(Width::U64));
    TAKE(high, in.take_varint(Width::U64));
    TAKE(max_depth, in.take_varint(Width::U64));
    TAKE(max_size, in.take_varint(Width::U64));
    const gp::representation::Init init{static_cast<gp::representation::Init::Method>(*method), *low, *high};
    // The limits are passed on as read; their ranges and how they agree with the set are left to
    // `create`, whose failure rejects the record.
    auto gp = TreeRepresentation::create(std::move(*set), init, *max_depth, *max_size);
    if (!gp) return reject();
    return std::move(*gp);
}

// The tree genome.

void Record<gp::Tree>::put(PayloadWriter& out, const gp::Tree& tree) {
    // The tree is stored as its flat node list in the order held, with tag 0 for a primitive's
    // index and tag 1 for a constant's type and value. No depth or shape is written.
    out.put_seq(tree.nodes.size());
    for (const gp::Node& node : tree.nodes) {
        if (const auto* p = std::get_if<gp::PrimitiveNode>(&node)) {
            out.put_variant(0);
            out.put_varint(p->index);
        } else {
            const auto& c = std::get<gp::ConstantNode>(node);
            out.put_variant(1);
            out.put_varint(c.ty.index);
            out.put_f64(c.value);
        }
    }
}

Decoded<gp::Tree> Record<gp::Tree>::take(PayloadReader& in) {
    gp::Tree tree;
    auto take_node = [](PayloadReader& r) -> Decoded<gp::Node> {
        TAKE(index, r.take_variant());
        if (*index == 0) {
            // The index is held to 32 bits but not compared with the number of primitives. An
            // empty node list is likewise accepted here.
            TAKE(primitive, r.take_varint(Width::U32));
            return gp::Node::primitive(static_cast<std::uint32_t>(*primitive));
        }
        if (*index == 1) {
            TAKE(type, take_type(r));
            TAKE(value, r.take_f64());
            return gp::Node::constant(*type, *value);
        }
        return reject();
    };
    if (auto ok = in.take_seq_into(tree.nodes, take_node); !ok) return reject(ok.error());
    return tree;
}

// The reason given by `validate` is discarded, as callers need just a yes or no.
bool fits(const TreeRepresentation& kind, const gp::Tree& tree) {
    return static_cast<bool>(TreeRepresentation::validate(kind, tree));
}

// The tree operators.

void Record<gp::TreeCrossover>::put(PayloadWriter& out, const gp::TreeCrossover& crossover) {
    out.put_variant(static_cast<std::uint32_t>(crossover.index()));
    // The other two crossovers have no settings, so their tag is the whole record.
    if (const auto* s = std::get_if<gp::SubtreeCrossover>(&crossover)) out.put_f64(s->internal_rate);
}

Decoded<gp::TreeCrossover> Record<gp::TreeCrossover>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: {
        TAKE(rate, in.take_f64());
        return gp::TreeCrossover(gp::SubtreeCrossover{*rate});
    }
    case 1: return gp::TreeCrossover(gp::OnePointCrossover{});
    case 2: return gp::TreeCrossover(gp::NoCrossover{});
    default: return reject();
    }
}

// Hoist and shrink mutations fall through the chain and write nothing after the tag. The tags are
// variant positions, matched by the case numbers in `take`.
void Record<gp::GpMutation>::put(PayloadWriter& out, const gp::GpMutation& mutation) {
    out.put_variant(static_cast<std::uint32_t>(mutation.index()));
    if (const auto* s = std::get_if<gp::SubtreeMutation>(&mutation)) out.put_varint(s->max_depth);
    else if (const auto* p = std::get_if<gp::PointMutation>(&mutation)) Record<op::MutationAmount>::put(out, p->amount);
    else if (const auto* c = std::get_if<gp::ConstantMutation>(&mutation)) out.put_f64(c->sigma);
}

Decoded<gp::GpMutation> Record<gp::GpMutation>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: {
        TAKE(max_depth, in.take_varint(Width::U64));
        return gp::GpMutation(gp::SubtreeMutation{*max_depth});
    }
    case 1: {
        TAKE(amount, Record<op::MutationAmount>::take(in));
        return gp::GpMutation(gp::PointMutation{*amount});
    }
    case 2: return gp::GpMutation(gp::HoistMutation{});
    case 3: return gp::GpMutation(gp::ShrinkMutation{});
    case 4: {
        TAKE(sigma, in.take_f64());
        return gp::GpMutation(gp::ConstantMutation{*sigma});
    }
    default: return reject();
    }
}

// Tag 0 is a single mutation and tag 1 a weighted mix, stored as the mutations followed by their
// weights.
void Record<gp::TreeMutate>::put(PayloadWriter& out, const gp::TreeMutate& mutate) {
    out.put_variant(static_cast<std::uint32_t>(mutate.index()));
    if (const auto* single = std::get_if<gp::GpMutation>(&mutate)) {
        Record<gp::GpMutation>::put(out, *single);
        return;
    }
    const auto& mix = std::get<gp::Mutations>(mutate);
    put_seq<gp::GpMutation>(out, mix.mutations);
    out.put_seq(mix.weights.size());
    for (double w : mix.weights) out.put_f64(w);
}

Decoded<gp::TreeMutate> Record<gp::TreeMutate>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    if (*index == 0) {
        TAKE(single, Record<gp::GpMutation>::take(in));
        return gp::TreeMutate(std::move(*single));
    }
    if (*index != 1) return reject();
    std::vector<gp::GpMutation> mutations;
    if (auto ok = take_seq(in, mutations); !ok) return reject(ok.error());
    TAKE(weights, in.take_f64_seq());
    // Weights belong to mutations by position, so three mutations with two weights are refused
    // before the mix is built.
    if (weights->size() != mutations.size()) return reject();
    auto mix = gp::TreeMutate::mix(std::move(mutations), std::move(*weights));
    if (!mix) return reject();
    return std::move(*mix);
}

}  // namespace quorlane::checkpoint
