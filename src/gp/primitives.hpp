#pragma once
// Primitive sets: the typed vocabulary of trees, checked once when built and then shared
// read-only (copies share one reference-counted body). `Tables` holds everything but the
// operations, so parsing, printing, walking and generating trees are compiled once for
// every operation type; `PrimitiveSet<Operation>` adds the operations.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "internal_failure.hpp"
#include "gp/constants.hpp"
#include "gp/operations.hpp"
#include "gp/tree.hpp"

namespace quorlane {
class StreamRng;
}

namespace quorlane::gp {

// The entry of the smallest-trees table for a type without a tree at that depth.
inline constexpr std::uint32_t no_tree = UINT32_MAX;
inline constexpr std::size_t max_types = std::size_t{1} << 16;
inline constexpr std::size_t max_primitives = std::size_t{1} << 24;

template <class Operation>
struct Primitive {
    std::string name;
    Operation value{};
    std::vector<Type> args;
    Type returns{};

    std::size_t arity() const { return args.size(); }
    friend bool operator==(const Primitive&, const Primitive&) = default;
};

namespace primitives {
// Nothing when `name` may name a primitive, else the reason.
std::optional<std::string> check_name(std::string_view name);
// Whether the whole text reads as a number of the tree text: an optional sign, digits with
// an optional point and exponent, or inf, infinity, nan in any case.
bool reads_as_number(std::string_view text);
// The number of such a text, correctly rounded.
std::optional<double> read_number(std::string_view text);
}  // namespace primitives

// A built-in operation's demand on a primitive's argument count, by primitive (none for
// user functions).
using Demands = std::vector<std::optional<Demanded>>;

class Tables {
public:
    // Everything of a set but the operations, checked in the constructor's order.
    static Result<Tables> build(std::vector<std::string> types, std::vector<std::string> names,
                                std::vector<std::vector<Type>> args, std::vector<Type> returns,
                                std::vector<std::pair<Type, Constants>> constants, Type root, const Demands& demands);

    // The smallest-trees table from its inputs, or the message of its size limit.
    static std::expected<std::pair<std::vector<std::uint32_t>, std::size_t>, std::string> build_smallest_trees(
        std::size_t types, std::span<const std::vector<Type>> args, std::span<const Type> returns,
        std::span<const std::vector<std::uint32_t>> terminals_by_type, std::span<const std::optional<std::size_t>> constant_slot);

    std::size_t type_count() const { return types_.size(); }
    const std::vector<std::string>& types() const { return types_; }
    // The type's name, or its message form when the set lacks it.
    std::string type_name(Type t) const;
    std::vector<std::string> type_names_of(std::span<const Type> list) const;
    std::size_t primitive_count() const { return names_.size(); }
    const std::string& name(std::uint32_t i) const { return names_.at(i); }
    const std::vector<Type>& args(std::uint32_t i) const { return args_.at(i); }
    std::size_t arity(std::uint32_t i) const { return args_.at(i).size(); }
    Type returns(std::uint32_t i) const { return returns_.at(i); }
    std::optional<std::uint32_t> index_of(std::string_view name) const;
    const std::vector<std::uint32_t>& terminals(Type t) const { return terminals_by_type_.at(t.index); }
    const std::vector<std::uint32_t>& functions(Type t) const { return functions_by_type_.at(t.index); }
    const Constants* constants_of(Type t) const;
    const std::vector<std::pair<Type, Constants>>& constants() const { return constants_; }
    Type root() const { return root_; }
    std::size_t signature_of(std::uint32_t i) const { return signature_of_.at(i); }
    const std::vector<std::vector<std::uint32_t>>& signature_groups() const { return signature_groups_; }
    std::size_t rows() const { return rows_; }
    // The fewest nodes of a tree of type t with depth at most d, or no_tree.
    std::uint32_t smallest(Type t, std::size_t d) const {
        const std::size_t row = d < rows_ ? d : rows_ - 1;
        return smallest_[row * types_.size() + t.index];
    }
    // The first depth with a tree of type t (0 when there is none).
    std::size_t lowest_depth(Type t) const;

    // Reads the text form (grammar, names, types and constants); InvalidGenome on failure.
    Result<Tree> parse(std::string_view text) const;
    // Appends a random tree of type `type` within `depth` and `budget` nodes.
    void random_tree(Type type, std::size_t depth, std::size_t budget, bool grow, bool function_first, StreamRng& rng,
                     std::vector<Node>& out) const;

private:
    Tables() = default;

    std::vector<std::string> types_;
    std::vector<std::string> names_;
    std::vector<std::vector<Type>> args_;
    std::vector<Type> returns_;
    std::vector<std::pair<Type, Constants>> constants_;
    Type root_{};
    std::map<std::string, std::uint32_t, std::less<>> by_name_;
    std::vector<std::vector<std::uint32_t>> terminals_by_type_;
    std::vector<std::vector<std::uint32_t>> functions_by_type_;
    std::vector<std::optional<std::size_t>> constant_slot_;
    std::vector<std::uint32_t> smallest_;  // rows_ rows of one entry per type
    std::size_t rows_ = 0;
    std::vector<std::vector<std::uint32_t>> signature_groups_;
    std::vector<std::size_t> signature_of_;
};

template <class Operation>
class PrimitiveSet;

// The math set over the type "real": the functions, then one terminal per variable.
Result<PrimitiveSet<Math>> math_set(std::span<const Math> functions, std::span<const std::string> variables,
                                    std::optional<Constants> constants);
// The same set over math operations, or none when a primitive holds another operation.
std::optional<PrimitiveSet<Math>> to_math(const PrimitiveSet<trees::Op>& set);

template <class Operation>
class PrimitiveSet {
public:
    using Op = Operation;

    // No set yet: only a place that a reader fills; every lookup on it is a broken invariant.
    PrimitiveSet() = default;

    // The set, or an invalid setting "primitives" with the first failed check.
    static Result<PrimitiveSet> user(std::vector<std::string> types, std::vector<Primitive<Operation>> primitives,
                                     std::vector<std::pair<Type, Constants>> constants, Type root);

    const Tables& tables() const { return body().tables; }
    operator const Tables&() const { return body().tables; }  // NOLINT: a set is its tables

    const Operation& operation(std::uint32_t i) const { return body().operations.at(i); }
    std::size_t primitive_count() const { return body().operations.size(); }
    Primitive<Operation> primitive(std::uint32_t i) const {
        const auto& t = tables();
        return Primitive<Operation>{t.name(i), operation(i), t.args(i), t.returns(i)};
    }
    // The primitives as given, for writing the description.
    std::vector<Primitive<Operation>> primitives() const;
    const std::vector<std::string>& types() const { return tables().types(); }
    const std::vector<std::pair<Type, Constants>>& constants() const { return tables().constants(); }
    Type root() const { return tables().root(); }

    static Result<PrimitiveSet<Math>> math(std::span<const Math> functions, std::span<const std::string> variables,
                                           std::optional<Constants> constants) {
        return math_set(functions, variables, std::move(constants));
    }
    static std::optional<PrimitiveSet<Math>> to_math(const PrimitiveSet<trees::Op>& set) { return gp::to_math(set); }

    Result<Tree> parse(std::string_view text) const { return tables().parse(text); }
    void random_tree(Type type, std::size_t depth, std::size_t budget, bool grow, bool function_first,
                     StreamRng& rng, std::vector<Node>& out) const {
        tables().random_tree(type, depth, budget, grow, function_first, rng, out);
    }

    // Equal descriptions: types, primitives, constants and root.
    friend bool operator==(const PrimitiveSet& a, const PrimitiveSet& b) {
        if (a.body_ == b.body_) return true;
        if (!a.body_ || !b.body_) return false;
        return (a.types() == b.types() && a.primitives() == b.primitives() &&
                                      a.constants() == b.constants() && a.root() == b.root());
    }

private:
    struct Body {
        Tables tables;
        std::vector<Operation> operations;
    };
    explicit PrimitiveSet(std::shared_ptr<const Body> body) : body_(std::move(body)) {}
    const Body& body() const {
        if (!body_) [[unlikely]] internal_failure("a built primitive set");
        return *body_;
    }
    std::shared_ptr<const Body> body_;
};

extern template class PrimitiveSet<Math>;
extern template class PrimitiveSet<Logic>;
extern template class PrimitiveSet<trees::Op>;

// The same set over the general operation; cannot fail.
PrimitiveSet<trees::Op> to_general(const PrimitiveSet<Math>& set);

}  // namespace quorlane::gp
