/*
 * Builds and checks primitive sets and answers lookups on them. A set has two halves: Tables,
 * which holds names, types and derived indexes whatever the kind of operation, and a list of
 * operations under the same primitive numbers. PrimitiveSet::user splits its primitives into these
 * columns, and Tables::build validates them and derives the name index, the smallest tree sizes
 * and the signature groups. math_set, to_math and to_general all go through user, so the sets they
 * return have passed the same checks.
 */
#include "gp/primitives.hpp"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

#include "gp/text.hpp"
#include "internal_failure.hpp"
#include "quoted.hpp"

namespace quorlane::gp {

namespace {

Error refuse(std::string reason) { return Error::invalid_setting("primitives", std::move(reason)); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result doesn't depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The sum is formed in 64 bits and can't wrap. Anything that reaches no_tree stays no_tree, so one
// argument that can't be made marks the whole function as impossible, and std::min still prefers
// any real size.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    const std::uint64_t s = std::uint64_t{a} + b;
    return s >= no_tree ? no_tree : static_cast<std::uint32_t>(s);
}

}  // namespace

std::string message_form(Type type) { return fmt::format("Type({})", type.index); }

namespace primitives {

// Accepts an optional sign followed by inf, infinity or nan in any case, or by a decimal number
// with an optional exponent. "1.", ".5" and "-2e3" pass; ".", "1e" and "0x10" don't. Names are
// refused by the same test, so widening it also forbids more names.
bool reads_as_number(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
    if (equal_ignoring_case(t, "inf") || equal_ignoring_case(t, "infinity") || equal_ignoring_case(t, "nan"))
        return true;
    std::size_t i = 0, digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // Counts the digits on both sides of the point together, so either side may be missing but not
    // both.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

std::optional<double> read_number(std::string_view text) {
    if (!reads_as_number(text)) return std::nullopt;
    // strtod rounds correctly, also to infinity and through the subnormals; the grammar
    // above has already refused everything it would read beyond the tree text's numbers.
    const std::string copy(text);
    // strtod needs a terminated string, which a view into a longer tree text isn't, hence the
    // copy.
    return std::strtod(copy.c_str(), nullptr);
}

// Returns the reason for a refusal, or nothing for a usable name. The characters barred here are
// those at which the tree reader ends a token, so a name that passes is read back whole.
std::optional<std::string> check_name(std::string_view name) {
    bool bad = name.empty();
    for (std::size_t i = 0; i < name.size() && !bad; ++i) {
        const char c = name[i];
        bad = c == '(' || c == ')' || c == ',' || whitespace_length(name, i) > 0;
    }
    if (bad)
        return fmt::format("the name {} must be non-empty, without whitespace, `(`, `)` or `,`", quoted(name));
    if (reads_as_number(name)) return fmt::format("the name {} reads as a number, which is how constants are written", quoted(name));
    return std::nullopt;
}

}  // namespace primitives

// Falls back to the numeric form for an index outside the set, where type_names_of throws instead.
std::string Tables::type_name(Type t) const {
    return t.index < types_.size() ? types_[t.index] : message_form(t);
}

std::vector<std::string> Tables::type_names_of(std::span<const Type> list) const {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const Type t : list) out.push_back(types_.at(t.index));
    return out;
}

std::optional<std::uint32_t> Tables::index_of(std::string_view name) const {
    const auto it = by_name_.find(name);
    if (it == by_name_.end()) return std::nullopt;
    return it->second;
}

// The slot is a position in constants_, so the pointer refers to an element of these tables and
// lives no longer than they do. It is null for a type without constants.
const Constants* Tables::constants_of(Type t) const {
    const auto& slot = constant_slot_.at(t.index);
    return slot ? &constants_[*slot].second : nullptr;
}

// Returns the first row in which the type has a tree. The 0 after the loop means that there is
// none at any depth, which build lets through only for types the root can't reach, so the result
// alone doesn't tell this from a terminal.
std::size_t Tables::lowest_depth(Type t) const {
    for (std::size_t d = 0; d < rows_; ++d)
        if (smallest(t, d) != no_tree) return d;
    return 0;
}

// Fills a table with one row per depth: entry d * types + t is the node count of the smallest tree
// of type t no deeper than d. Say A has a terminal and B only a function of two A's: row 0 is 1
// and no_tree, row 1 is 1 and 1 + 1 + 1 = 3, and the next row would be equal, so two rows are
// kept.
std::expected<std::pair<std::vector<std::uint32_t>, std::size_t>, std::string> Tables::build_smallest_trees(
    std::size_t types, std::span<const std::vector<Type>> args, std::span<const Type> returns,
    std::span<const std::vector<std::uint32_t>> terminals_by_type,
    std::span<const std::optional<std::size_t>> constant_slot) {
    std::vector<std::uint32_t> table(types);
    for (std::size_t t = 0; t < types; ++t)
        table[t] = !terminals_by_type[t].empty() || constant_slot[t] ? 1 : no_tree;
    std::size_t rows = 1;
    for (;;) {
        const std::size_t prev = (rows - 1) * types;
        // Starting from a copy of the previous row keeps the shallower trees in the running, so
        // entries never rise with depth. Costs are read from the previous row, not this one, or a
        // tree could come out deeper than its row allows.
        std::vector<std::uint32_t> row(table.begin() + static_cast<std::ptrdiff_t>(prev), table.end());
        for (std::size_t p = 0; p < args.size(); ++p) {
            if (args[p].empty()) continue;
            std::uint32_t cost = 1;
            for (const Type a : args[p]) cost = saturating_add(cost, table[prev + a.index]);
            auto& entry = row[returns[p].index];
            entry = std::min(entry, cost);
        }
        // Each row depends only on the one before it, so once two are equal all later ones would
        // be too.
        if (std::equal(row.begin(), row.end(), table.begin() + static_cast<std::ptrdiff_t>(prev))) break;
        // Tested before the row is added: with 4096 types, 4096 rows fit exactly and one more is
        // refused.
        if ((rows + 1) * types > (std::size_t{1} << 24))
            return std::unexpected(fmt::format(
                "the table of the smallest trees per type and depth would have more than 2^24 entries ({} types)",
                types));
        table.insert(table.end(), row.begin(), row.end());
        ++rows;
    }
    return std::pair{std::move(table), rows};
}

// The vectors args, returns and demands are read by primitive number alongside names and must be
// as long as it. Type indexes are checked first, because the later steps use them as subscripts
// without a test.
Result<Tables> Tables::build(std::vector<std::string> types, std::vector<std::string> names,
                             std::vector<std::vector<Type>> args, std::vector<Type> returns,
                             std::vector<std::pair<Type, Constants>> constants, Type root, const Demands& demands) {
    const std::size_t n = types.size();
    if (n == 0 || n > max_types) return fail(refuse(fmt::format("a set needs 1 to 2^16 types, got {}", n)));
    if (names.size() > max_primitives)
        return fail(refuse(fmt::format("a set has at most 2^24 primitives, got {}", names.size())));
    if (root.index >= n) return fail(refuse(fmt::format("the root type {} isn't a type of the set", message_form(root))));
    Tables t;
    for (std::size_t p = 0; p < names.size(); ++p) {
        for (const Type a : args[p])
            if (a.index >= n)
                return fail(refuse(fmt::format("`{}` has the type {}, which isn't a type of the set", names[p],
                                               message_form(a))));
        if (returns[p].index >= n)
            return fail(refuse(fmt::format("`{}` has the type {}, which isn't a type of the set", names[p],
                                           message_form(returns[p]))));
        if (auto reason = primitives::check_name(names[p])) return fail(refuse(std::move(*reason)));
        if (!t.by_name_.emplace(names[p], static_cast<std::uint32_t>(p)).second)
            return fail(refuse(fmt::format("the name `{}` is used twice", names[p])));
        // A built-in operation evaluates exactly its own number of arguments.
        if (demands[p] && demands[p]->arity != args[p].size())
            return fail(refuse(fmt::format("`{}` has {} arguments, but {} takes {}", names[p], args[p].size(),
                                           demands[p]->name, demands[p]->arity)));
    }
    {
        std::map<std::string_view, bool> seen;
        for (const auto& name : types)
            if (!seen.emplace(name, true).second)
                return fail(refuse(fmt::format("the type name `{}` is used twice", name)));
    }
    t.constant_slot_.assign(n, std::nullopt);
    for (std::size_t k = 0; k < constants.size(); ++k) {
        const Type ty = constants[k].first;
        if (ty.index >= n)
            return fail(refuse(fmt::format("constants of the type {}, which isn't a type of the set", message_form(ty))));
        if (t.constant_slot_[ty.index])
            return fail(refuse(fmt::format("the type `{}` is given constants twice", types[ty.index])));
        // Stores the position in constants, not the type, so the order of that vector must stay as
        // it is until it is moved into the tables.
        t.constant_slot_[ty.index] = k;
    }
    t.terminals_by_type_.assign(n, {});
    t.functions_by_type_.assign(n, {});
    for (std::size_t p = 0; p < names.size(); ++p)
        (args[p].empty() ? t.terminals_by_type_ : t.functions_by_type_)[returns[p].index].push_back(
            static_cast<std::uint32_t>(p));
    // Needs the terminals and constant slots filled in above, since the row for depth 0 is made
    // from them.
    auto table = build_smallest_trees(n, args, returns, t.terminals_by_type_, t.constant_slot_);
    if (!table) return fail(refuse(std::move(table.error())));
    t.smallest_ = std::move(table->first);
    t.rows_ = table->second;
    {
        std::map<std::pair<Type, std::vector<Type>>, std::size_t> groups;
        t.signature_of_.resize(names.size());
        for (std::size_t p = 0; p < names.size(); ++p) {
            // The current group count is offered as the number and used only if the signature is
            // new. With add and sub of two reals and neg of one, add opens group 0, sub joins it
            // and neg opens group 1. The argument list is part of the key, so terminals group by
            // return type alone.
            const auto [it, fresh] = groups.emplace(std::pair{returns[p], args[p]}, t.signature_groups_.size());
            if (fresh) t.signature_groups_.emplace_back();
            t.signature_groups_[it->second].push_back(static_cast<std::uint32_t>(p));
            t.signature_of_[p] = it->second;
        }
    }
    // Walks from the root type through the arguments of the functions that return each type. Only
    // types found this way must have a tree; an unreachable one may have none. Marking a type
    // before pushing it keeps cycles from looping forever.
    std::vector<bool> reachable(n, false);
    std::vector<std::uint16_t> stack{root.index};
    reachable[root.index] = true;
    while (!stack.empty()) {
        const std::uint16_t ty = stack.back();
        stack.pop_back();
        for (const std::uint32_t f : t.functions_by_type_[ty])
            for (const Type a : args[f])
                if (!reachable[a.index]) {
                    reachable[a.index] = true;
                    stack.push_back(a.index);
                }
    }
    std::string missing;
    for (std::size_t ty = 0; ty < n; ++ty) {
        if (!reachable[ty]) continue;
        bool some = false;
        for (std::size_t d = 0; d < t.rows_ && !some; ++d) some = t.smallest_[d * n + ty] != no_tree;
        if (some) continue;
        // Opens the bracket that the message below closes; the text stays empty when nothing is
        // missing.
        missing += missing.empty() ? "[" : ", ";
        missing += quoted(types[ty]);
    }
    if (!missing.empty())
        return fail(refuse(fmt::format(
            "no tree can be made of the types {}]: each needs a terminal, constants, or a function whose arguments "
            "can be made",
            missing)));
    // The moves come last because the checks and messages above still read these vectors.
    t.types_ = std::move(types);
    t.names_ = std::move(names);
    t.args_ = std::move(args);
    t.returns_ = std::move(returns);
    t.constants_ = std::move(constants);
    t.root_ = root;
    return t;
}

// Splits the primitives into parallel columns in their given order, so position i is the primitive
// number in both the tables and the operations. On a refusal the error of Tables::build is passed
// on unchanged.
template <class Operation>
Result<PrimitiveSet<Operation>> PrimitiveSet<Operation>::user(std::vector<std::string> types,
                                                              std::vector<Primitive<Operation>> primitives,
                                                              std::vector<std::pair<Type, Constants>> constants,
                                                              Type root) {
    std::vector<std::string> names;
    std::vector<std::vector<Type>> args;
    std::vector<Type> returns;
    std::vector<Operation> operations;
    Demands demands;
    names.reserve(primitives.size());
    for (auto& p : primitives) {
        // Must be read before p.value is moved from at the end of the loop body.
        demands.push_back(demanded_arity(p.value));
        names.push_back(std::move(p.name));
        args.push_back(std::move(p.args));
        returns.push_back(p.returns);
        operations.push_back(std::move(p.value));
    }
    auto tables = Tables::build(std::move(types), std::move(names), std::move(args), std::move(returns),
                                std::move(constants), root, demands);
    if (!tables) return fail(std::move(tables.error()));
    return PrimitiveSet(std::make_shared<const Body>(Body{std::move(*tables), std::move(operations)}));
}

template <class Operation>
std::vector<Primitive<Operation>> PrimitiveSet<Operation>::primitives() const {
    std::vector<Primitive<Operation>> out;
    out.reserve(primitive_count());
    for (std::uint32_t i = 0; i < primitive_count(); ++i) out.push_back(primitive(i));
    return out;
}

// The member templates are defined in this source file, so a further kind of operation needs its
// own instantiation here, as well as an overload of demanded_arity.
template class PrimitiveSet<Math>;
template class PrimitiveSet<Logic>;
template class PrimitiveSet<trees::Op>;

// Makes a set of the single type real, numbering functions first and variables after them: add,
// mul with x, y gives primitives 0 to 3, where y is primitive 3 but variable 1.
Result<PrimitiveSet<Math>> math_set(std::span<const Math> functions, std::span<const std::string> variables,
                                    std::optional<Constants> constants) {
    const Type real{0};
    std::vector<Primitive<Math>> prims;
    // Views of the constant name table and the caller's variables, not of the strings in prims,
    // whose characters may move when that vector grows. Functions and variables share the list, so
    // a variable called "add" clashes with the function.
    std::vector<std::string_view> noted;
    for (const Math f : functions) {
        if (f.code == MathCode::Variable) return fail(refuse("a variable isn't a function: name it among the variables"));
        noted.push_back(function_name(f.code));
        prims.push_back({std::string(function_name(f.code)), f, std::vector<Type>(arity(f.code), real), real});
    }
    for (std::size_t j = 0; j < variables.size(); ++j) {
        // Keeps the number within 16 bits before the cast: the last one allowed is 65535.
        if (j == max_types) return fail(refuse(fmt::format("at most {} variables", max_types)));
        noted.push_back(variables[j]);
        prims.push_back({variables[j], Math::variable_number(static_cast<std::uint16_t>(j)), {}, real});
    }
    if (variables.empty()) return fail(refuse("at least one variable"));
    std::sort(noted.begin(), noted.end());
    for (std::size_t i = 1; i < noted.size(); ++i)
        if (noted[i] == noted[i - 1]) return fail(refuse(fmt::format("the name {} is used twice", quoted(noted[i]))));
    std::vector<std::pair<Type, Constants>> pairs;
    if (constants) pairs.emplace_back(real, std::move(*constants));
    return PrimitiveSet<Math>::user({"real"}, std::move(prims), std::move(pairs), real);
}

// Gives nothing as soon as one operation is logic or a user function; otherwise primitive numbers,
// types and root carry over.
std::optional<PrimitiveSet<Math>> to_math(const PrimitiveSet<trees::Op>& set) {
    std::vector<Primitive<Math>> prims;
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i) {
        const auto* m = std::get_if<Math>(&set.operation(i));
        if (m == nullptr) return std::nullopt;
        const auto& t = set.tables();
        prims.push_back({t.name(i), *m, t.args(i), t.returns(i)});
    }
    // The generators are copied in type order.
    auto constants = set.constants();
    // Reordering is harmless to lookups, because building the new set assigns the constant slots
    // afresh by type.
    std::stable_sort(constants.begin(), constants.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto built = PrimitiveSet<Math>::user(set.types(), std::move(prims), std::move(constants), set.root());
    if (!built) return std::nullopt;
    return std::move(*built);
}

PrimitiveSet<trees::Op> to_general(const PrimitiveSet<Math>& set) {
    std::vector<Primitive<trees::Op>> prims;
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i) {
        const auto& t = set.tables();
        prims.push_back({t.name(i), trees::Op(set.operation(i)), t.args(i), t.returns(i)});
    }
    auto built = PrimitiveSet<trees::Op>::user(set.types(), std::move(prims), set.constants(), set.root());
    // The names, types and constants have already passed these checks, and a wrapped math
    // operation demands the same arity as before, so a refusal here would be an internal error and
    // not bad input.
    QUORLANE_ENSURE(built.has_value(), "a general copy of a valid set builds");
    return std::move(*built);
}

}  // namespace quorlane::gp
