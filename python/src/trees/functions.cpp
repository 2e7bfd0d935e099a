// The module's GP functions: checking, parsing and drawing trees of a GP description,
// and building primitive sets of the user's own primitives or of symbolic regression.

#include <Python.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "config/genome.hpp"
#include "config/text.hpp"
#include "json/read_error.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "rng/stream_rng.hpp"
#include "run/trees.hpp"
#include "settings.hpp"
#include "trees/trees.hpp"

namespace quorlane::py::trees {

// Both `gp_from_json` and a genome given as a Python record can go through this one conversion, so
// a description is held to the same rules as a run's.
std::expected<Gp, std::string> gp_from_python(const config::Gp& record) { return quorlane::run::gp_from_config(record); }

// Passes three gates in turn: the text has to read as a genome, the genome has to be a GP one, and
// its settings have to make a valid `Gp`. Each gate ends in `raise_value_error`, which doesn't
// return, so the dereferences after it are reached only with a value.
Gp gp_from_json(std::string_view description) {
    auto read = config::from_text<config::Genome>(description);
    if (!read) raise_value_error(fmt::format("invalid setting `genome`: {}", read.error().text()));
    // `get_if` gives null when the genome read is of another kind than GP. That is well-formed
    // input to the reader, so it needs its own refusal.
    const auto* record = std::get_if<config::Gp>(&*read);
    if (record == nullptr) raise_value_error("not a Gp");
    auto gp = gp_from_python(*record);
    if (!gp) raise_value_error(gp.error());
    return std::move(*gp);
}

namespace {

// A tree's nodes hold only primitive indexes, so the set they index is stored beside them in every
// wrapped tree.
Ref wrap_tree(gp::Tree tree, const Set& set) { return TreeType::wrap(TreeValue{std::move(tree), set}); }

// A random tree of the root type: the depth raised to the root type's least, the root a
// function whenever one fits.
gp::Tree draw(const Gp& gp, std::uint64_t depth, bool grow, StreamRng& rng) {
    const gp::Tables& set = gp.primitives().tables();
    gp::Tree tree;
    const std::uint64_t least = set.lowest_depth(set.root());
    // With a depth of 2 and a least depth of 3, `std::max` asks for 3, as no tree of the root type
    // could be finished at 2. The nodes are written into `tree.nodes`.
    set.random_tree(set.root(), std::max(depth, least), gp.max_size(), grow, true, rng, tree.nodes);
    return tree;
}

// The order of the names here fixes the indexes used with `Arguments`: `a.str(0)` is the first
// name listed. Reordering a signature means renumbering the reads in its function.
const Signature check_signature("gp_check()", {required("description")});
Ref gp_check(const Arguments& a) {
    (void)gp_from_json(a.str(0));
    return Ref::borrow(Py_None);
}

const Signature parse_signature("gp_parse()", {required("description"), required("text")});
// Both arguments are converted before the description is interpreted, so an argument of the wrong
// type is reported ahead of an invalid setting.
Ref gp_parse(const Arguments& a) {
    const std::string description = a.str(0);
    const std::string text = a.str(1);
    const Gp gp = gp_from_json(description);
    auto tree = gp.primitives().parse(text);
    if (!tree) raise_value_error(error_message(tree.error()));
    // Parsing knows only the primitive set. The limits belong to the `Gp`, so a text that parses
    // can still be refused here.
    if (auto ok = Gp::validate(gp, *tree); !ok) raise_value_error(error_message(ok.error()));
    return wrap_tree(std::move(*tree), gp.primitives());
}

const Signature validate_signature("gp_validate()", {required("description"), required("tree")});
Ref gp_validate(const Arguments& a) {
    const std::string description = a.str(0);
    // `instance` is called for its type check alone and its result is dropped; the comma operator
    // then hands the object itself on to `Shared`, which gives access to the tree inside.
    TreeType::Shared tree(a.convert(1, [](PyObject* o) { return (void)TreeType::instance(o), o; }));
    const Gp gp = gp_from_json(description);
    // This has to come before `Gp::validate`: the tree's indexes mean something only in its own
    // set, and validation would read them against the set of the `Gp`.
    if (!same_set(tree->set, gp.primitives())) raise_value_error("the tree is of another primitive set than the Gp's");
    if (auto ok = Gp::validate(gp, tree->tree); !ok) raise_value_error(error_message(ok.error()));
    return Ref::borrow(Py_None);
}

const Signature random_signature("gp_random_genome()", {required("description"), required("seed")});
Ref gp_random_genome(const Arguments& a) {
    const std::string description = a.str(0);
    const std::uint64_t seed = a.u64(1);
    const Gp gp = gp_from_json(description);
    // One generator serves both the choice of depth and method and the tree itself. The order of
    // these draws is part of what a seed means: swapping them or adding one gives other trees for
    // the same seed.
    StreamRng rng = StreamRng::seed_from_u64(seed);
    const auto [depth, grow] = gp::representation::Init::draw(gp.init(), rng);
    return wrap_tree(draw(gp, depth, grow, rng), gp.primitives());
}

// Lets `std::unordered_set` find repeated trees by their nodes. The set of primitives needn't be
// hashed, as the trees compared in one call all come from the same `Gp`.
struct NodesHash {
    std::size_t operator()(const gp::Tree& t) const { return static_cast<std::size_t>(tree_hash(t)); }
};

const Signature ramped_signature("gp_ramped_half_and_half()", {required("description"), required("count"), required("seed")});
// Works in two phases: the trees are drawn as plain C++ values with the interpreter lock released,
// then wrapped as Python objects once it is held again.
Ref gp_ramped_half_and_half(const Arguments& a) {
    const std::string description = a.str(0);
    const std::uint64_t count = a.u64(1);
    const std::uint64_t seed = a.u64(2);
    const Gp gp = gp_from_json(description);
    const Set set = gp.primitives();
    std::vector<gp::Tree> trees;
    // Carries an error message out of the block below, since a Python exception can't be raised
    // while the lock is released. Empty means that nothing was refused.
    std::string refusal;
    {
        // Until this goes out of scope, nothing may touch a Python object or call the Python C
        // API. The arguments were converted above for that reason.
        WithoutLock released;
        StreamRng rng = StreamRng::seed_from_u64(seed);
        // Checked before the two `reserve` calls, so that an excessive count is refused rather
        // than allocated for.
        if (auto ok = settings::check_at_most_2_24("count", count); !ok) {
            refusal = error_message(ok.error());
        } else {
            // Both ends of the depth range count: a low of 2 and a high of 6 give a range of 5.
            const std::uint64_t low = gp.init().low, range = gp.init().high - gp.init().low + 1;
            std::unordered_set<gp::Tree, NodesHash> seen;
            seen.reserve(count);
            trees.reserve(count);
            for (std::uint64_t i = 0; i < count; ++i) {
                // The depth cycles through the range, and the method changes after each full
                // cycle. With low 2 and range 5, trees 0 to 4 are full at depths 2 to 6 and trees
                // 5 to 9 use grow; tree 7 gets depth 2 + 7 % 5 = 4, and 7 / 5 = 1 is odd, so it is
                // a grow tree.
                const std::uint64_t depth = low + i % range;
                const bool grow = (i / range) % 2 == 1;
                gp::Tree tree = draw(gp, depth, grow, rng);
                // A repeat is redrawn with the same depth and method, which keeps the even
                // division. The bound of 100 makes the loop end when a small set has too few
                // distinct trees of that shape; the last draw is then kept, so the result still
                // has `count` trees.
                for (int again = 0; again < 100 && seen.contains(tree); ++again) tree = draw(gp, depth, grow, rng);
                // Inserted as a copy, because the next line moves the tree into the result.
                // Reversing the two lines would record a moved-from tree.
                seen.insert(tree);
                trees.push_back(std::move(tree));
            }
        }
    }
    // The lock is held again from here on, so raising and building Python objects are allowed.
    if (!refusal.empty()) raise_value_error(refusal);
    Ref list = Ref::steal(check(PyList_New(0)));
    for (gp::Tree& tree : trees) {
        Ref item = wrap_tree(std::move(tree), set);
        // `PyList_Append` takes a reference of its own, so `item` still releases the one it holds.
        // On failure Python's exception is already set, and `PythonError` only unwinds to the
        // caller.
        if (PyList_Append(list.get(), item.get()) != 0) throw PythonError{};
    }
    return list;
}

// Converts item by item and keeps the order, which matters to the callers: type positions are
// positions in this vector.
std::vector<std::string> strings(PyObject* o) {
    std::vector<std::string> out;
    for_each_item(o, "Sequence", [&](PyObject* item) { out.push_back(to_string(item)); });
    return out;
}

std::vector<std::uint64_t> integers(PyObject* o) {
    std::vector<std::uint64_t> out;
    for_each_item(o, "Sequence", [&](PyObject* item) { out.push_back(to_u64(item)); });
    return out;
}

// A function as Python gave it, its types still unchecked positions in the list of types.
// `user_primitives` turns them into `gp::Type` values later, when the number of types is known.
struct UserFunction {
    std::string name;
    std::vector<std::uint64_t> args;
    std::uint64_t returns = 0;
};

const Signature user_signature("user_primitives()", {required("types"), required("functions"), required("constants"),
                                                     required("root")});
// Reads all four arguments into plain C++ values first, then resolves the type positions, and
// lastly lets `Set::user` judge the whole. Errors of argument conversion therefore come before
// those about the set's content.
Ref user_primitives(const Arguments& a) {
    std::vector<std::string> types = a.convert(0, [](PyObject* o) { return strings(o); });
    std::vector<UserFunction> functions = a.convert(1, [](PyObject* o) {
        std::vector<UserFunction> out;
        for_each_item(o, "Sequence", [&](PyObject* item) {
            auto parts = tuple_items(item, 3, "PyTuple");
            out.push_back({to_string(parts[0]), integers(parts[1]), to_u64(parts[2])});
        });
        return out;
    });
    std::vector<std::pair<std::uint64_t, std::string>> constants = a.convert(2, [](PyObject* o) {
        std::vector<std::pair<std::uint64_t, std::string>> out;
        for_each_item(o, "Sequence", [&](PyObject* item) {
            auto parts = tuple_items(item, 2, "PyTuple");
            out.emplace_back(to_u64(parts[0]), to_string(parts[1]));
        });
        return out;
    });
    const std::uint64_t root = a.u64(3);
    // A type position beyond what a set can hold is refused by the set's own check of the
    // number of types, which the positions can't reach otherwise.
    auto type_of = [&](std::uint64_t position) {
        // The comparison is made on the full 64-bit position, before the cast to 16 bits: 65536
        // would otherwise turn into type 0 unnoticed.
        if (position >= types.size())
            raise_value_error(fmt::format("invalid setting `primitives`: no type {}", position));
        return gp::Type{static_cast<std::uint16_t>(position)};
    };
    if (types.size() > gp::max_types) {
        // Called with the types alone, only to obtain the set's own message. `types` is copied
        // here, as the code below still needs it.
        auto refused = Set::user(types, {}, {}, gp::Type{0});
        if (!refused) raise_value_error(error_message(refused.error()));
    }
    std::vector<gp::Primitive<gp::trees::Op>> primitives;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        std::vector<gp::Type> args;
        for (std::uint64_t t : functions[i].args) args.push_back(type_of(t));
        // The index is stored in 32 bits just below, so it must fit before the cast.
        if (i >= (std::uint64_t{1} << 32)) raise_value_error("invalid setting `primitives`: too many");
        const gp::Type returns = type_of(functions[i].returns);
        // A user's function has no built-in operation: its `User` value records only its position
        // in `functions`. The name and argument types are moved, as they aren't read again.
        primitives.push_back({std::move(functions[i].name), gp::trees::Op{gp::trees::User{static_cast<std::uint32_t>(i)}},
                              std::move(args), returns});
    }
    std::vector<std::pair<gp::Type, gp::Constants>> made_constants;
    for (const auto& [type, text] : constants) {
        const gp::Type t = type_of(type);
        auto c = config::ConstantsConfig::from_json(text);
        if (!c) raise_value_error(c.error());
        made_constants.emplace_back(t, std::move(*c));
    }
    // Has to be resolved before the call below, which moves `types` away: `type_of` compares
    // against `types.size()` and would refuse valid positions afterwards. For the same reason it
    // can't be written inside that call's argument list.
    const gp::Type root_type = type_of(root);
    auto set = Set::user(std::move(types), std::move(primitives), std::move(made_constants), root_type);
    if (!set) raise_value_error(error_message(set.error()));
    return PrimitiveSetType::wrap(std::move(*set));
}

const Signature regression_signature("regression_primitives()", {required("functions"), required("variables"),
                                                                 optional("constants", true)});
Ref regression_primitives(const Arguments& a) {
    const std::vector<std::string> names = a.convert(0, [](PyObject* o) { return strings(o); });
    const std::vector<std::string> variables = a.convert(1, [](PyObject* o) { return strings(o); });
    std::optional<std::string> constants_text;
    // Left unset when the argument isn't given, and the set is then built without constants.
    if (a.given(2)) constants_text = a.str(2);
    std::vector<gp::Math> functions;
    for (const std::string& name : names) {
        // Names are looked up one by one, so the first unknown name in the list is the one
        // reported.
        auto op = gp::math_function_index(name);
        if (!op) raise_value_error(error_message(gp::unknown_function(name)));
        functions.push_back(*op);
    }
    std::optional<gp::Constants> constants;
    if (constants_text) {
        auto c = config::ConstantsConfig::from_json(*constants_text);
        if (!c) raise_value_error(c.error());
        constants = std::move(*c);
    }
    auto set = gp::math_set(functions, variables, std::move(constants));
    if (!set) raise_value_error(error_message(set.error()));
    // `math_set` gives a set over `gp::Math` operations, while the Python class holds sets over
    // the module's common operation type; `op_set` converts between them.
    return PrimitiveSetType::wrap(op_set(*set));
}

}  // namespace

// In these docstrings, the part up to `--` is what CPython takes as the function's text signature.
// It is not derived from the `Signature` object, so the two have to be changed together.
QUORLANE_FUNCTION(user_primitives, user_signature, user_primitives,
                  "user_primitives(types, functions, constants, root)\n--\n\n"
                  "A set of the user's own primitives: the types by name, the functions and terminals as `(name, "
                  "argument types, return type)`, with types by position in `types`, the constants of types as "
                  "`(type, JSON description of the constants)`, and the root type (docs/genetic-programming.md).");
QUORLANE_FUNCTION(gp_check, check_signature, gp_check,
                  "gp_check(description)\n--\n\nChecks the description of a `gp` genome (docs/genetic-programming.md): "
                  "a ValueError naming the setting if it's wrong.");
QUORLANE_FUNCTION(gp_ramped_half_and_half, ramped_signature, gp_ramped_half_and_half,
                  "gp_ramped_half_and_half(description, count, seed)\n--\n\n"
                  "`count` trees of ramped half-and-half from `seed`: the representation's depths divided evenly "
                  "among the depths and the full and grow methods, without duplicates.");
QUORLANE_FUNCTION(gp_random_genome, random_signature, gp_random_genome,
                  "gp_random_genome(description, seed)\n--\n\nA random tree of the representation's initialization, "
                  "from `seed`.");
QUORLANE_FUNCTION(gp_validate, validate_signature, gp_validate,
                  "gp_validate(description, tree)\n--\n\nChecks that `tree` is a tree of the representation: of its "
                  "set and within its limits.");
QUORLANE_FUNCTION(gp_parse, parse_signature, gp_parse,
                  "gp_parse(description, text)\n--\n\nThe tree written in `text`, checked against the "
                  "representation's limits.");
QUORLANE_FUNCTION(regression_primitives, regression_signature, regression_primitives,
                  "regression_primitives(functions, variables, constants=None)\n--\n\n"
                  "A primitive set of symbolic regression: the functions by name, the variables, and the constants "
                  "(a JSON description, docs/genetic-programming.md) or none.");

}  // namespace quorlane::py::trees
