/*
 * Describes five Python classes as plain structs, each of which ClassType turns into a type: the
 * struct names the C++ value an instance holds, its name, module and docstring, whether it can be
 * subclassed, and a `members` function that fills in methods, properties and slots. The fitness
 * values pair a core, which does the scoring, with the trees::Set that trees are checked against.
 * tree_for makes that check before a tree reaches a core. WithSize holds a problem taken from one
 * of the other fitness classes and a reference to that object.
 */
#pragma once
// The class descriptions of the tree fitness classes, shared by their source files.

#include <Python.h>

#include <memory>

#include "gp/regression_problems.hpp"
#include "lib/class_type.hpp"
#include "lib/ref.hpp"
#include "tree_problems/tree_problems.hpp"

namespace quorlane::py::tree_problems {

struct SampleClass {
    using Value = gp::Sample;
    static constexpr const char* name = "Sample";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc = "Sample(x, y)\n--\n\nPoints and their targets, for symbolic regression "
                                       "(docs/genetic-programming.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using SampleType = ClassType<SampleClass>;

struct DatasetClass {
    using Value = gp::Dataset;
    static constexpr const char* name = "Dataset";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "Dataset(training, test=None)\n--\n\nA training sample, and a test sample the search never sees "
        "(docs/genetic-programming.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using DatasetType = ClassType<DatasetClass>;

struct RegressionValue {
    gp::Regression core;
    // The set as Python sees it, kept beside the core's own typed one: tree_for compares a tree's
    // set with it, and the `primitives` property returns it. Both must describe the same
    // primitives, so they are set together when the value is built.
    trees::Set set;
};

struct RegressionClass {
    using Value = RegressionValue;
    static constexpr const char* name = "Regression";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "Regression(primitives, dataset, *, metric=\"rmse\", linear_scaling=True)\n--\n\nThe fitness of symbolic "
        "regression: the error of a tree on the training sample (docs/genetic-programming.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using RegressionType = ClassType<RegressionClass>;

struct RegressionProblemValue {
    gp::RegressionProblem problem;
    trees::Set set;
};

struct RegressionProblemClass {
    using Value = RegressionProblemValue;
    static constexpr const char* name = "RegressionProblem";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "RegressionProblem(name)\n--\n\nA benchmark of symbolic regression by its name, \"Koza-1\" to \"Koza-3\" "
        "and\n\"Nguyen-1\" to \"Nguyen-12\" (docs/genetic-programming.md).";
    // An instance of a Python subclass can carry attributes, among them a WithSize that wraps it;
    // that is the cycle WithSize is traversed for.
    static constexpr bool subclassable = true;
    static void members(ClassMembers& m);
};
using RegressionProblemType = ClassType<RegressionProblemClass>;

struct BooleanProblemValue {
    gp::BooleanProblem core;
    // Made from the core's primitives in boolean_new, before the core is moved in here.
    trees::Set set;
};

struct BooleanProblemClass {
    using Value = BooleanProblemValue;
    static constexpr const char* name = "BooleanProblem";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "BooleanProblem(kind, size)\n--\n\nA Boolean problem: the multiplexer (\"multiplexer\", with its address "
        "bits) or even\nparity (\"even_parity\", with its inputs) (docs/genetic-programming.md).";
    static constexpr bool subclassable = true;
    static void members(ClassMembers& m);
};
using BooleanProblemType = ClassType<BooleanProblemClass>;

struct WithSizeValue {
    // Has its with_size mark set, and is complete without `fitness`: it goes on scoring after the
    // reference below is cleared.
    TreeProblem problem;
    Ref fitness;  // the wrapped object; cleared by the cycle collector
};

struct WithSizeClass {
    using Value = WithSizeValue;
    static constexpr const char* name = "WithSize";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "WithSize(fitness)\n--\n\nA fitness of trees with the size as a second objective: `(fitness, number of "
        "nodes)`, both\nminimized, for NSGA-II (docs/genetic-programming.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using WithSizeType = ClassType<WithSizeClass>;

// The check of every method that takes a tree: a tree of the held set.
const trees::TreeValue& tree_for(const Arguments& a, std::size_t i, const trees::Set& set);

}  // namespace quorlane::py::tree_problems
