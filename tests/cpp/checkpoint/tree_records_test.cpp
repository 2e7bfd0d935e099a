/*
 * Checks how the records behind tree runs turn into bytes and back: representations, trees,
 * members, crossovers, mutations and breeding. One test starts from handwritten bytes, mostly a
 * base representation with one field changed, and expects either the same bytes again or a given
 * error. Two others start from objects and compare encodings, since doubles such as NaN and -0.0
 * cannot be told apart by ==. The last shows that decoding a tree and fitting it to a
 * representation are separate checks. It decodes the same base bytes as the table, so a change to
 * them moves the expectations of both.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "checkpoint/multi_records.hpp"
#include "checkpoint/tree_records.hpp"
#include "payload_bytes.hpp"
#include "record_probe.hpp"

namespace quorlane::checkpoint::tree_records_test {
namespace {

using E = PayloadError;
using B = std::vector<std::uint8_t>;
using Op = gp::trees::Op;
using TreeMember = Individual<gp::Tree, MultiFitness>;
using TreeBreeding = multi::Breeding<TreeRepresentation, gp::TreeCrossover, gp::TreeMutate>;

// The copy is cut to its first n bytes, so n must not exceed the size: a larger n would pad with
// zeros that read as data. The table cuts the 49 base bytes at 40. Types take 6, primitives 18 and
// constants start at 24, with the high bound in bytes 35 to 42, so five of its eight bytes are
// left.
B prefix(B bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
}
// The length goes in front as a single byte, so this suits short names only: the cast keeps just
// the low eight bits of the size. "add" becomes 03 followed by its three letters.
B text(std::string_view s) {
    B out{static_cast<std::uint8_t>(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

using record_probe::Outcome;
using record_probe::Probe;

// Tree members hold two objectives.
template <class T>
Probe probe() {
    // The count must agree with the evaluated member row, where tag 01 is followed by two
    // objective values, 0.5 and 3.0, then one more double, 0.0, and the age 2.
    return record_probe::probe<T>(2);
}

// A representation's bytes, field by field, so that a row changes one field: the type
// "real"; add(real, real) and the variable x; uniform constants in [-1, 1]; root real;
// ramped half-and-half over depths 1 to 2; max_depth 5, max_size 31.
struct Repr {
    // A count comes first, then the names. A type has no number of its own: other fields refer to
    // it by its position here, so 00 elsewhere means "real".
    B types = cat({{0x01}, text("real")});
    // After the count, each primitive is its name, its operation, the number of arguments, their
    // types and the return type. For add that is 00 00 for the operation, 02 arguments, 00 00 for
    // their types and 00 returned. For x the operation is 00 13 00, variable number 0, and the
    // next 00 says it takes no argument, which makes it a terminal.
    B primitives = cat({{0x02}, text("add"), {0x00, 0x00, 0x02, 0x00, 0x00, 0x00},  //
                        text("x"), {0x00, 0x13, 0x00, 0x00, 0x00}});
    // One entry: type 00, then variant 00 for uniform, then the low and high bounds. The rows use
    // 01 for integers, 02 for a choice and 03 for normal constants, and 04 is refused.
    B constants = cat({{0x01, 0x00, 0x00}, f64(-1.0), f64(1.0)});
    // A varint position in the type list, bounded to 16 bits. FF FF 03 is 127 + 127 * 128 + 3 *
    // 16384 = 65535, which reads well and is then refused as a type the set lacks. With 04 as the
    // third byte the value passes 65535, and the reading itself fails with UnterminatedVarint.
    B root{0x00};
    // 01 is grow and 02 is ramped half-and-half; 03 is the first value refused.
    B init{0x02};
    // The smallest depth comes before the largest. The pair must be in order and stay within
    // max_depth, so 03 02 and 01 06 are both refused against a max_depth of 5.
    B depths{0x01, 0x02};
    // Also a varint, accepted up to 2^24: 80 80 80 08 is 8 * 2^21 = 2^24, and the same bytes
    // starting with 81 are one more and refused.
    B max_depth{0x05};
    // Must be at least 1. As the last field it also serves for the cut row: a lone 80 promises
    // another byte that never comes, hence EndOfPayload.
    B max_size{0x1F};

    // The order is the one the record is read in, so it must not change. One row relies on it by
    // stopping right after a bad constants entry: it expects RecordRejected, where a reader that
    // went on to the missing root would report EndOfPayload.
    B bytes() const { return cat({types, primitives, constants, root, init, depths, max_depth, max_size}); }
};

// Each call starts from a new base, so a change made for one row cannot reach another. Fields are
// replaced as raw bytes, with nothing adjusted: a change that alters a list must also write its
// count.
Repr with(std::function<void(Repr&)> change) {
    Repr r;
    change(r);
    return r;
}
// One constants entry of type 0.
B one_constants(B record) { return cat({{0x01, 0x00}, record}); }

// The primitive x of another operation.
B x_as(B operation) { return cat({{0x01}, text("x"), operation, {0x00, 0x00}}); }

// Every byte example of the tree records: what decodes (and encodes back to the same
// bytes, or to `canonical`), and each refusal with its kind.
TEST(TreeRecords, ByteTable) {
    // Each row gives a name, the record type to try, the bytes and the expected error, with
    // nullopt for bytes that must decode. Many rows come in pairs on both sides of a limit, so
    // keep both when a limit moves. The error kind matters too: RecordRejected is for values that
    // were read but are not allowed, the other kinds for bytes that cannot be read. In the row
    // naming a primitive as a number, index 2 is the letter x, after the count and the name's
    // length.
    const record_probe::ByteRow rows[] = {
        // the representation
        {"the base representation", probe<TreeRepresentation>(), Repr().bytes(), std::nullopt},
        {"integer constants -1 and 1 are the varints 1 and 2", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants({0x01, 0x01, 0x02}); }).bytes(), std::nullopt},
        {"integer constants at -2^53 and 2^53", probe<TreeRepresentation>(),
         with([](Repr& r) {
             // Integers are stored zigzag, so that small negative values stay short: n >= 0
             // becomes 2n and n < 0 becomes -2n - 1. Thus -2^53 becomes 2^54 - 1, which is 54 one
             // bits: seven bytes of FF carry 49 and 1F the last five. 2^53 becomes 2^54, which is
             // 20 (hex) shifted by 49. The leading 01 is the integers variant.
             r.constants = one_constants({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F,  //
                                          0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20});
         }).bytes(),
         std::nullopt},
        {"integer constants up to 2^53 + 1", probe<TreeRepresentation>(),
         with([](Repr& r) {
             // The low bound 01 is -1. The high bound holds 2 from its first byte and 2^54 from
             // its last, and (2^54 + 2) / 2 is 2^53 + 1, one past the largest bound accepted.
             r.constants = one_constants({0x01, 0x01, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20});
         }).bytes(),
         E::RecordRejected},
        {"normal constants of deviation 0", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants(cat({{0x03}, f64(0.0), f64(0.0)})); }).bytes(),
         E::RecordRejected},
        {"normal constants of deviation 1", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants(cat({{0x03}, f64(0.5), f64(1.0)})); }).bytes(),
         std::nullopt},
        {"uniform constants from 1 to 0", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants(cat({{0x00}, f64(1.0), f64(0.0)})); }).bytes(),
         E::RecordRejected},
        {"a choice of no value", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants({0x02, 0x00}); }).bytes(), E::RecordRejected},
        {"a choice holding NaN", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants(cat({{0x02, 0x01}, f64(std::nan(""))})); }).bytes(),
         E::RecordRejected},
        {"a choice of two values", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants(cat({{0x02, 0x02}, f64(0.5), f64(-2.0)})); }).bytes(),
         std::nullopt},
        {"constants variant 4", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = one_constants(cat({{0x04}, f64(0.0), f64(1.0)})); }).bytes(),
         E::RecordRejected},
        {"a refused constants record stops the reading before the root", probe<TreeRepresentation>(),
         cat({Repr().types, Repr().primitives, one_constants(cat({{0x03}, f64(0.0), f64(0.0)}))}),
         E::RecordRejected},
        {"constants of a type the set lacks", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = cat({{0x01, 0x01, 0x00}, f64(-1.0), f64(1.0)}); }).bytes(),
         E::RecordRejected},
        {"constants given twice for one type", probe<TreeRepresentation>(),
         with([](Repr& r) { r.constants = cat({{0x02, 0x00, 0x00}, f64(-1.0), f64(1.0), {0x00, 0x01, 0x01, 0x02}}); })
             .bytes(),
         E::RecordRejected},
        {"a primitive name used twice", probe<TreeRepresentation>(),
         with([](Repr& r) {
             // The two entries differ in their variable number, 0 and 1, so the shared name is the
             // only thing wrong.
             r.primitives = cat({{0x02}, text("x"), {0x00, 0x13, 0x00, 0x00, 0x00}, text("x"),
                                 {0x00, 0x13, 0x01, 0x00, 0x00}});
         }).bytes(),
         E::RecordRejected},
        {"a primitive named as a number", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x00, 0x13, 0x00}); r.primitives[2] = '1'; }).bytes(),
         E::RecordRejected},
        {"a primitive returning a type the set lacks", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = cat({{0x01}, text("x"), {0x00, 0x13, 0x00, 0x00, 0x01}}); }).bytes(),
         E::RecordRejected},
        {"the root type 65535 is no type of the set", probe<TreeRepresentation>(),
         with([](Repr& r) { r.root = {0xFF, 0xFF, 0x03}; }).bytes(), E::RecordRejected},
        {"a root type of a third byte 4", probe<TreeRepresentation>(),
         with([](Repr& r) { r.root = {0xFF, 0xFF, 0x04}; }).bytes(), E::UnterminatedVarint},
        {"no type", probe<TreeRepresentation>(), with([](Repr& r) { r.types = {0x00}; }).bytes(), E::RecordRejected},
        {"a type name used twice", probe<TreeRepresentation>(),
         with([](Repr& r) { r.types = cat({{0x02}, text("real"), text("real")}); }).bytes(), E::RecordRejected},
        {"a type name that is not UTF-8", probe<TreeRepresentation>(),
         with([](Repr& r) { r.types = {0x01, 0x01, 0xFF}; }).bytes(), E::InvalidUtf8},
        {"a root type without any tree", probe<TreeRepresentation>(),
         with([](Repr& r) {
             // Type 1 is now a valid root, but add and x return type 0 and the only constants are
             // of type 0, so no tree could have a bool at its root.
             r.types = cat({{0x02}, text("real"), text("bool")});
             r.root = {0x01};
         }).bytes(),
         E::RecordRejected},
        {"operation kind 3", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x03, 0x00}); }).bytes(), E::RecordRejected},
        {"math operation 20", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x00, 0x14}); }).bytes(), E::RecordRejected},
        {"logic operation 7", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x01, 0x07}); }).bytes(), E::RecordRejected},
        {"a logic input as the terminal", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x01, 0x06, 0xFF, 0xFF, 0x03}); }).bytes(), std::nullopt},
        {"a user terminal of number 2^32 - 1", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}); }).bytes(), std::nullopt},
        {"a user number of a fifth byte 16", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}); }).bytes(),
         E::UnterminatedVarint},
        {"a built-in operation of the wrong arity", probe<TreeRepresentation>(),
         with([](Repr& r) { r.primitives = x_as({0x00, 0x00}); }).bytes(), E::RecordRejected},
        {"init kind 3", probe<TreeRepresentation>(), with([](Repr& r) { r.init = {0x03}; }).bytes(),
         E::RecordRejected},
        {"grow", probe<TreeRepresentation>(), with([](Repr& r) { r.init = {0x01}; }).bytes(), std::nullopt},
        {"max_size 0", probe<TreeRepresentation>(), with([](Repr& r) { r.max_size = {0x00}; }).bytes(),
         E::RecordRejected},
        {"depths 3 to 2", probe<TreeRepresentation>(), with([](Repr& r) { r.depths = {0x03, 0x02}; }).bytes(),
         E::RecordRejected},
        {"depths beyond max_depth", probe<TreeRepresentation>(),
         with([](Repr& r) { r.depths = {0x01, 0x06}; }).bytes(), E::RecordRejected},
        {"max_depth 2^24", probe<TreeRepresentation>(),
         with([](Repr& r) { r.max_depth = {0x80, 0x80, 0x80, 0x08}; }).bytes(), std::nullopt},
        {"max_depth 2^24 + 1", probe<TreeRepresentation>(),
         with([](Repr& r) { r.max_depth = {0x81, 0x80, 0x80, 0x08}; }).bytes(), E::RecordRejected},
        {"a representation cut inside max_size", probe<TreeRepresentation>(),
         with([](Repr& r) { r.max_size = {0x80}; }).bytes(), E::EndOfPayload},
        {"a representation cut inside the constants' high", probe<TreeRepresentation>(),
         prefix(Repr().bytes(), 40), E::EndOfPayload},

        // tree genomes
        {"a tree of no node", probe<gp::Tree>(), {0x00}, std::nullopt},
        {"add(x, 0.5)", probe<gp::Tree>(), cat({{0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00}, f64(0.5)}), std::nullopt},
        {"foreign primitives and broken arities are the state checks' business", probe<gp::Tree>(),
         {0x02, 0x00, 0x63, 0x00, 0x00}, std::nullopt},
        {"the largest constant type", probe<gp::Tree>(), cat({{0x01, 0x01, 0xFF, 0xFF, 0x03}, f64(-0.0)}),
         std::nullopt},
        {"a constant type of a third byte 4", probe<gp::Tree>(), cat({{0x01, 0x01, 0x80, 0x80, 0x04}, f64(0.0)}),
         E::UnterminatedVarint},
        {"the largest primitive index", probe<gp::Tree>(), {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, std::nullopt},
        {"a primitive index of a fifth byte 16", probe<gp::Tree>(), {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x10},
         E::UnterminatedVarint},
        {"node variant 2", probe<gp::Tree>(), {0x01, 0x02}, E::RecordRejected},
        {"a constant cut inside its value", probe<gp::Tree>(), {0x01, 0x01, 0x00, 0x00, 0x00, 0x00}, E::EndOfPayload},
        {"more nodes announced than follow", probe<gp::Tree>(), {0x03, 0x00, 0x00}, E::EndOfPayload},

        // tree members of two objectives
        {"an unevaluated member: the byte after the tag is the age", probe<TreeMember>(),
         {0x01, 0x00, 0x01, 0x00, 0x07}, std::nullopt},
        {"an evaluated member", probe<TreeMember>(), cat({{0x01, 0x00, 0x01, 0x01}, f64(0.5), f64(3.0), f64(0.0), {0x02}}),
         std::nullopt},
        {"fitness tag 02", probe<TreeMember>(), {0x01, 0x00, 0x01, 0x02, 0x00}, E::InvalidOptionTag},

        // tree crossovers
        {"subtree crossover", probe<gp::TreeCrossover>(), cat({{0x00}, f64(0.9)}), std::nullopt},
        {"an internal rate of 1.5 is taken as stored", probe<gp::TreeCrossover>(), cat({{0x00}, f64(1.5)}),
         std::nullopt},
        {"an internal rate of NaN is taken as stored", probe<gp::TreeCrossover>(), cat({{0x00}, f64(std::nan(""))}),
         std::nullopt},
        {"one-point crossover", probe<gp::TreeCrossover>(), {0x01}, std::nullopt},
        {"no crossover", probe<gp::TreeCrossover>(), {0x02}, std::nullopt},
        {"crossover variant 3", probe<gp::TreeCrossover>(), {0x03}, E::RecordRejected},
        {"an internal rate cut short", probe<gp::TreeCrossover>(), {0x00, 0x00, 0x00, 0x00}, E::EndOfPayload},

        // tree mutations
        {"subtree mutation of max_depth 0", probe<gp::GpMutation>(), {0x00, 0x00}, std::nullopt},
        {"point mutation of 3 nodes", probe<gp::GpMutation>(), {0x01, 0x01, 0x03}, std::nullopt},
        {"point mutation at rate 0.5", probe<gp::GpMutation>(), {0x01, 0x00, 0x02}, std::nullopt},
        {"point mutation whose amount is variant 2", probe<gp::GpMutation>(), {0x01, 0x02, 0x03}, E::RecordRejected},
        {"hoist", probe<gp::GpMutation>(), {0x02}, std::nullopt},
        {"shrink", probe<gp::GpMutation>(), {0x03}, std::nullopt},
        {"constant mutation of sigma -1 is taken as stored", probe<gp::GpMutation>(), cat({{0x04}, f64(-1.0)}),
         std::nullopt},
        {"a sigma cut short", probe<gp::GpMutation>(), {0x04, 0x00}, E::EndOfPayload},
        {"mutation variant 5", probe<gp::GpMutation>(), {0x05}, E::RecordRejected},
        {"a single mutation", probe<gp::TreeMutate>(), {0x00, 0x02}, std::nullopt},
        {"tree mutate variant 2", probe<gp::TreeMutate>(), {0x02}, E::RecordRejected},
        {"a mix weighted -0.0 and 1", probe<gp::TreeMutate>(), cat({{0x01, 0x02, 0x02, 0x03, 0x02}, f64(-0.0), f64(1.0)}),
         std::nullopt},
        {"two mutations and three weights", probe<gp::TreeMutate>(),
         cat({{0x01, 0x02, 0x02, 0x03, 0x03}, f64(1.0), f64(1.0), f64(1.0)}), E::RecordRejected},
        {"weights 0 and 0", probe<gp::TreeMutate>(), cat({{0x01, 0x02, 0x02, 0x03, 0x02}, f64(0.0), f64(0.0)}),
         E::RecordRejected},
        {"a weight of -1e-300", probe<gp::TreeMutate>(), cat({{0x01, 0x02, 0x02, 0x03, 0x02}, f64(-1e-300), f64(1.0)}),
         E::RecordRejected},
        {"a NaN weight", probe<gp::TreeMutate>(), cat({{0x01, 0x02, 0x02, 0x03, 0x02}, f64(1.0), f64(std::nan(""))}),
         E::RecordRejected},
        {"an infinite weight", probe<gp::TreeMutate>(), cat({{0x01, 0x02, 0x02, 0x03, 0x02}, f64(HUGE_VAL), f64(1.0)}),
         E::RecordRejected},
        {"weights whose total overflows", probe<gp::TreeMutate>(),
         cat({{0x01, 0x02, 0x02, 0x03, 0x02}, f64(1.5e308), f64(1.5e308)}), E::RecordRejected},
        {"an empty mix", probe<gp::TreeMutate>(), {0x01, 0x00, 0x00}, E::RecordRejected},
        {"a mix with a refused member", probe<gp::TreeMutate>(), {0x01, 0x01, 0x07}, E::RecordRejected},

        // the breeding record of tree NSGA-II
        {"tree breeding", probe<TreeBreeding>(), cat({Repr().bytes(), {0x01, 0x00, 0x02, 0x01, 0x02, 0x00}}),
         std::nullopt},
        {"tree breeding whose last byte is 02", probe<TreeBreeding>(),
         cat({Repr().bytes(), {0x01, 0x00, 0x02, 0x01, 0x02, 0x02}}), E::InvalidBool},
        {"tree breeding cut before its last byte", probe<TreeBreeding>(),
         cat({Repr().bytes(), {0x01, 0x00, 0x02, 0x01, 0x02}}), E::EndOfPayload},
        {"tree breeding over a refused representation", probe<TreeBreeding>(),
         cat({with([](Repr& r) { r.init = {0x03}; }).bytes(), {0x01, 0x00, 0x02, 0x01, 0x02, 0x00}}),
         E::RecordRejected},
    };
    // In the mix rows, 01 02 02 03 02 reads as the mix variant, two mutations, hoist, shrink and
    // two weights, with the weights following as doubles. Weights must be finite and not below
    // zero, and their total must be finite and above zero. -0.0 passes, as it is not less than
    // zero, while 1.5e308 twice fails because the sum overflows.
    record_probe::check_byte_rows(rows);
}

// Used on the original and on the decoded copy, so that the two can be compared byte for byte.
B encoded_repr(const TreeRepresentation& gp) {
    PayloadWriter out;
    Record<TreeRepresentation>::put(out, gp);
    return out.take();
}

// A representation of every operation kind and every constants kind, over three types,
// comes back equal, and encodes to the same bytes again.
TEST(TreeRecords, RepresentationRoundTrip) {
    using gp::Constants;
    using gp::Type;
    using P = gp::Primitive<Op>;
    // The numbers are positions in the name list handed to the set below, so the two must be kept
    // in the same order.
    const Type real{0}, boolean{1}, index{2};
    // Math, logic and user operations each appear once with arguments and once as a terminal.
    // 65535 is the largest 16-bit input number, and 4000000000 does not fit a signed 32-bit
    // integer. "pick" takes an argument of each type, so mixed argument types are covered as well.
    std::vector<P> primitives{
        {"add", gp::Math::of(gp::MathCode::Add), {real, real}, real},
        {"x", gp::Math::variable_number(3), {}, real},
        {"and", gp::Logic::of(gp::LogicCode::And), {boolean, boolean}, boolean},
        {"a", gp::Logic::input_number(65535), {}, boolean},
        {"pick", gp::trees::User{4000000000u}, {boolean, real, index}, real},
        {"k", gp::trees::User{0}, {}, index},
    };
    // Integers, normal and choice are covered here, and uniform by the base bytes of the table.
    // The entries are not in type order. 5e-324 is the smallest positive double, so it is still a
    // valid deviation where 0 is refused, and the choice holds both 0.0 and -0.0, which compare
    // equal but have different bits.
    std::vector<std::pair<Type, Constants>> constants{
        {index, *Constants::integers(-(std::int64_t{1} << 53), 7)},
        {real, *Constants::normal(-0.0, 5e-324)},
        {boolean, *Constants::choice({0.0, 1.0, -0.0})},
    };
    auto set = gp::PrimitiveSet<Op>::user({"real", "bool", "index"}, primitives, constants, real);
    ASSERT_TRUE(set) << set.error().message();
    // The set is passed as an lvalue on each pass, not moved, because all three methods need it.
    for (auto method : {gp::representation::Init::Method::Full, gp::representation::Init::Method::Grow,
                        gp::representation::Init::Method::RampedHalfAndHalf}) {
        // 300 does not fit the seven bits of one varint byte, so max_size is written as AC 02
        // here, unlike the single bytes of the base.
        auto gp = TreeRepresentation::create(*set, {method, 1, 3}, 17, 300);
        ASSERT_TRUE(gp) << gp.error().message();
        const B bytes = encoded_repr(*gp);
        PayloadReader in(bytes);
        auto back = Record<TreeRepresentation>::take(in);
        ASSERT_TRUE(back);
        // Without this, a reading that stopped before the end would go unnoticed.
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_TRUE(*back == *gp);
        EXPECT_EQ(back->init(), gp->init());
        EXPECT_EQ(back->max_depth(), 17u);
        EXPECT_EQ(back->max_size(), 300u);
        // The check that sees the bits: a -0.0 that came back as 0.0 would still compare equal as
        // a double.
        EXPECT_EQ(encoded_repr(*back), bytes);
    }
}

// The same steps as encoded_repr, for whichever type has a Record.
template <class T>
B encoded(const T& value) {
    PayloadWriter out;
    Record<T>::put(out, value);
    return out.take();
}

// Each tree operator record read back from its own bytes encodes to the same bytes, so
// its variant and every field, f64 bits included, came back unchanged.
TEST(TreeRecords, OperatorsRoundTripBitExact) {
    // The exponent bits are all ones and the fraction is not zero, so this is a NaN; its highest
    // fraction bit is clear and its low bits hold 0x123. A codec that did arithmetic on the value
    // or wrote a standard NaN would change those bits. bit_cast sets them exactly.
    const double odd_nan = std::bit_cast<double>(std::uint64_t{0x7FF4000000000123});
    // All five kinds of mutation are here. The point mutation comes twice, once by count and once
    // by rate, and the constant mutation twice, for the NaN and for -0.0. The weights and
    // positions used further down depend on this order and on the length of seven.
    std::vector<gp::GpMutation> singles{
        gp::SubtreeMutation{std::numeric_limits<std::uint64_t>::max()},
        gp::PointMutation{op::MutationAmount::count(3)},
        gp::PointMutation{op::MutationAmount::rate(op::RateSampler::create(0.1))},
        gp::HoistMutation{},
        gp::ShrinkMutation{},
        gp::ConstantMutation{odd_nan},
        gp::ConstantMutation{-0.0},
    };
    std::vector<gp::TreeMutate> mutates;
    for (const auto& m : singles) mutates.emplace_back(m);
    // There must be one weight for each mutation, so a new entry in singles needs a weight here
    // too. The total is about 10.5, finite and above zero, so the mix is accepted even with -0.0,
    // 0.0 and 1e-300 in it.
    mutates.emplace_back(gp::Mutations{singles, {-0.0, 1.0, 2.5, 0.0, 1e-300, 3.0, 4.0}});
    for (std::size_t i = 0; i < singles.size(); ++i) {
        const B bytes = encoded(singles[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(probe<gp::GpMutation>()(bytes).again, bytes);
    }
    // Entries 0 to 6 are the single mutations wrapped as a TreeMutate, and 7 is the mix, which is
    // how to read the traced number on a failure.
    for (std::size_t i = 0; i < mutates.size(); ++i) {
        const B bytes = encoded(mutates[i]);
        SCOPED_TRACE(i);
        const Outcome back = probe<gp::TreeMutate>()(bytes);
        EXPECT_FALSE(back.error);
        EXPECT_EQ(back.again, bytes);
    }
    // The NaN and -0.0 rates are not refused, because a crossover's rate is taken as stored.
    const gp::TreeCrossover crossovers[] = {gp::SubtreeCrossover{odd_nan}, gp::SubtreeCrossover{-0.0},
                                            gp::OnePointCrossover{}, gp::NoCrossover{}};
    for (const auto& c : crossovers) {
        const B bytes = encoded(c);
        EXPECT_EQ(probe<gp::TreeCrossover>()(bytes).again, bytes);
    }
    // The mix keeps its order and its weights' bits.
    const B mix = encoded(mutates.back());
    // The mix is decoded once more to look inside it, which the comparison of bytes cannot do.
    PayloadReader in(mix);
    auto back = Record<gp::TreeMutate>::take(in);
    ASSERT_TRUE(back);
    const auto& weights = std::get<gp::Mutations>(*back).weights;
    // Stops the test here on a wrong length, since the next lines index into the mix.
    ASSERT_EQ(weights.size(), 7u);
    // -0.0 == 0.0 is true, so only the sign bit shows that the weight kept its form.
    EXPECT_TRUE(std::signbit(weights[0]));
    // Position 5 holds variant 4, the constant mutation, because the two point mutations fill
    // positions 1 and 2 and push the later kinds one place on.
    EXPECT_EQ(std::get<gp::Mutations>(*back).mutations[5].index(), 4u);
}

// The state checks' test of a stored tree: a genome of the representation, nothing less.
TEST(TreeRecords, FitsIsTheRepresentationsCheck) {
    // Reading the base bytes gives the limits used below: primitive 0 is add, 1 is x, the
    // constants lie in [-1, 1], and depth stops at 5 and size at 31.
    const B base = Repr().bytes();
    PayloadReader reader(base);
    auto gp = Record<TreeRepresentation>::take(reader);
    ASSERT_TRUE(gp);
    // Wraps the nodes without checking them, so broken trees can be built. Nodes come parent
    // first, each followed by its arguments.
    auto tree = [](std::vector<gp::Node> nodes) { return gp::Tree{std::move(nodes)}; };
    const auto add = gp::Node::primitive(0), x = gp::Node::primitive(1);
    // add asks for two reals, x gives the first and 0.5 the second, so the tree ends exactly at
    // its last node.
    EXPECT_TRUE(fits(*gp, tree({add, x, gp::Node::constant({0}, 0.5)})));
    // The table decodes a tree of no node without error; it is refused only here.
    EXPECT_FALSE(fits(*gp, tree({})));
    EXPECT_FALSE(fits(*gp, tree({gp::Node::primitive(2)})));            // no such primitive
    EXPECT_FALSE(fits(*gp, tree({add, x})));                             // an argument missing
    EXPECT_FALSE(fits(*gp, tree({x, x})));                               // a node past the end
    EXPECT_FALSE(fits(*gp, tree({gp::Node::constant({0}, 2.0)})));       // outside [-1, 1]
    EXPECT_FALSE(fits(*gp, tree({gp::Node::constant({1}, 0.0)})));       // a type the set lacks
    // Each add has x as its first argument and the next add as its second, and the last add gets
    // two x. That makes 13 nodes, well under the 31 allowed, so depth alone causes the refusal.
    // The root counts as depth 0, which puts the arguments of the sixth add at depth 6.
    std::vector<gp::Node> deep;
    for (int i = 0; i < 6; ++i) deep.push_back(add), deep.push_back(x);  // depth 6 > max_depth 5
    deep.push_back(x);
    EXPECT_FALSE(fits(*gp, tree(deep)));
}

}  // namespace
}  // namespace quorlane::checkpoint::tree_records_test
