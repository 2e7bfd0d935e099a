/*
 * Checks the path from JSON text to a problem description and on to a built problem.
 * read_problem_config only matches the text against the form of each kind, so it accepts values
 * that no problem could use; parse_problem also builds, and that is where sizes and settings are
 * judged. Texts that match no kind share one fixed message, while broken JSON gets a message with
 * a key and a position. The tests go from accepted spellings and the values read from them,
 * through refusals, to built names and repeatable results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problems/binary/knapsack.hpp"
#include "problems/binary/nk_landscape.hpp"
#include "problems/binary/trap.hpp"
#include "problems/catalog/build.hpp"
#include "problems/catalog/description.hpp"
#include "problems/rotated.hpp"
#include "problems/shifted.hpp"

namespace quorlane::problems::description_test {
namespace {

namespace ck = config_kind;
// The tag must be one that a kind has, since the lookup's result is dereferenced without a check.
constexpr DescriptionCode code(std::string_view tag) { return *description_code(tag); }
// The one answer to well-formed JSON that fits no kind. It names neither the kind nor the key at
// fault, so tests that expect it can't tell which rule a text broke.
const std::string untagged = "invalid problem `.`: data did not match any variant of untagged enum Config";

// For tests that expect the text to be readable. A failure is recorded without ending the test,
// and an empty Config is returned so that the remaining rows of a table still run.
Config read_config(const std::string& text) {
    auto read = read_problem_config(text);
    // The streamed part is evaluated only when the check fails, so error() isn't called on a
    // successful read.
    EXPECT_TRUE(read) << text << ": " << read.error();
    if (!read) return Config{};
    // Throws if the text was read as something other than a single Config.
    return std::get<Config>(std::move(*read));
}

// Reading checks form, not sense: one_max with 0 bits, a trap with k = 0 and an item list with no
// weights but one profit are all read here, and such values are refused only on building. Key
// order doesn't matter, and text after the closing brace is ignored.
TEST(ProblemDescription, AcceptedForms) {
    // The tolerance of g03 may be missing or null in an object, but the array form has to spell
    // out the null, since its length must match.
    struct Case {
        std::string text;
        DescriptionCode kind;
    } cases[] = {
        {R"({"type": "sphere", "dimensions": 10})", code("sphere")},
        {R"(["sphere", 10])", code("sphere")},
        {R"({"dimensions": 10, "type": "sphere"})", code("sphere")},
        {R"({"type": 0, "dimensions": 10})", code("sphere")},
        {R"({"type": "sphere", "dimensions": 10} and then anything)", code("sphere")},
        {R"({"type": "himmelblau"})", code("himmelblau")},
        {R"(["himmelblau"])", code("himmelblau")},
        {R"({"type": "g03"})", code("g03")},
        {R"({"type": "g03", "tolerance": null})", code("g03")},
        {R"(["g03", null])", code("g03")},
        {R"({"type": "quartic", "dimensions": 4, "noisy": true})", code("quartic")},
        {R"({"type": "gear_train"})", code("gear_train")},
        {R"({"type": "car_side_impact"})", code("car_side_impact")},
        {R"({"type": "one_max", "bits": 0})", code("one_max")},
        {R"({"type": "trap", "blocks": 10, "k": 0})", code("trap")},
        {R"({"type": "royal_road", "blocks": 8, "block_size": 8, "hierarchical": true})", code("royal_road")},
        {R"({"type": "knapsack_items", "weights": [], "profits": [2], "capacity": 1})", code("knapsack_items")},
        {R"({"type": "shifted", "problem": {"type": "one_max", "bits": 8}, "seed": 1})", code("shifted")},
        {R"(["rotated", ["shifted", ["sphere", 3], 1], 2])", code("rotated")},
    };
    for (const Case& c : cases) EXPECT_EQ(read_config(c.text).code, c.kind) << c.text;
}

// The three spellings of a description: the object form tagged by name, the object form
// tagged by the kind's code, and the positional array (tag first, then the values in key
// order). Each row reads to the same description as its object form by name.
TEST(ProblemDescription, CodeTagsAndArraysReadAsTheNamedForm) {
    // In the trap row the values after the tag 93 go to blocks, k, a, b and z in turn: 3, 4, 1, 2,
    // 3. Forms can be mixed, as in the rotated row, where an object holds its inner problem as the
    // array [4, 2].
    struct Case {
        std::string text;
        std::string named;  // the same description, object form by name
    } cases[] = {
        {R"({"type": 0, "dimensions": 3})", R"({"type": "sphere", "dimensions": 3})"},
        {R"([0, 3])", R"({"type": "sphere", "dimensions": 3})"},
        {R"(["sphere", 3])", R"({"type": "sphere", "dimensions": 3})"},
        {R"({"type": 12})", R"({"type": "himmelblau"})"},
        {R"([12])", R"({"type": "himmelblau"})"},
        {R"({"type": 41, "dimensions": 5, "noisy": true})", R"({"type": "quartic", "dimensions": 5, "noisy": true})"},
        {R"(["quartic", 5, false])", R"({"type": "quartic", "dimensions": 5, "noisy": false})"},
        {R"([60, 0.5])", R"({"type": "g03", "tolerance": 0.5})"},
        {R"({"type": 57, "problem": [4, 2], "seed": 9})",
         R"({"type": "rotated", "problem": {"type": "rosenbrock", "dimensions": 2}, "seed": 9})"},
        {R"([93, 3, 4, 1, 2, 3])", R"({"type": "trap", "blocks": 3, "k": 4, "a": 1, "b": 2, "z": 3})"},
        {R"([97, [1, 2], [3, 4], 2])", R"({"type": "knapsack_items", "weights": [1, 2], "profits": [3, 4], "capacity": 2})"},
    };
    for (const Case& c : cases) {
        auto read = read_problem_config(c.text);
        auto named = read_problem_config(c.named);
        ASSERT_TRUE(read && named) << c.text;
        // Both descriptions are written back to JSON and the texts compared, which covers the kind
        // and its values at once, nested problems included.
        EXPECT_EQ(problem_config_json(*read), problem_config_json(*named)) << c.text;
    }
    // An array that matches no kind is refused like any other value that is no description.
    const char* refused[] = {
        R"(["sphere"])", R"(["sphere", 3, 4])", R"([0])", R"([98, 3])", R"(["nope", 3])", R"([12, 1])",
        R"([[0], 3])", R"(["rotated", ["sphere", 3]])", R"([-1, 3])", R"([0.0, 3])",
    };
    // The length must be exact, so a sphere with no value or with two is refused, as is himmelblau
    // with one. The tag has to be a known name or a whole code: 97 is a kind but 98 is not, and
    // 0.0 is refused although it equals the sphere's code 0.
    for (const char* text : refused) {
        auto read = read_problem_config(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), untagged) << text;
    }
}

TEST(ProblemDescription, ReadValues) {
    const Config sphere = read_config(R"(["sphere", 10])");
    EXPECT_EQ(std::get<ck::Dimensions>(sphere.data).dimensions, 10u);
    // A missing tolerance stays unset at this stage; the default is filled in when the problem is
    // built.
    EXPECT_EQ(std::get<ck::Tolerance>(read_config(R"({"type": "g03"})").data).tolerance, std::nullopt);
    // A whole number is accepted where a real one is wanted. The reverse doesn't hold: 10.0 is
    // refused as a count of dimensions.
    EXPECT_EQ(std::get<ck::Tolerance>(read_config(R"({"type": "g03", "tolerance": 1})").data).tolerance, 1.0);

    // The null values keep the later positions in place, so 7 lands in b while a and z stay unset.
    // The record is held by value because the Config it comes from is a temporary that ends with
    // this statement.
    const auto trap = std::get<ck::Trap>(read_config(R"(["trap", 10, 5, null, 7, null])").data);
    EXPECT_EQ(trap.blocks, 10u);
    EXPECT_EQ(trap.k, 5u);
    EXPECT_EQ(trap.a, std::nullopt);
    EXPECT_EQ(trap.b, 7.0);
    EXPECT_EQ(trap.z, std::nullopt);
    // In the object form optional keys can simply be left out, here b and z.
    EXPECT_EQ(std::get<ck::Trap>(read_config(R"({"type": "trap", "blocks": 1, "k": 2, "a": 1})").data).a, 1.0);

    // An option without values can also be written as an object with one key and null, which reads
    // the same as the plain string.
    const auto nk = std::get<ck::NkLandscape>(
        read_config(R"({"type": "nk_landscape", "n": 20, "k": 3, "neighborhood": {"random": null}, "seed": 5})").data);
    EXPECT_EQ(nk.neighborhood, binary::Neighborhood::random);
    EXPECT_EQ(nk.seed, 5u);

    // The class has the same two forms as a problem, and here it is an array: the tag, then v = 2,
    // m = 10 and the distribution.
    const auto knapsack = std::get<ck::Knapsack>(read_config(
        R"({"type": "knapsack", "class": ["spanner", 2, 10, "weakly_correlated"], "items": 100, "range": 1000,
            "instance": 1, "instances": 100, "seed": 1})").data);
    const auto& spanner = std::get<binary::knapsack_class::Spanner>(knapsack.kind);
    EXPECT_EQ(spanner.v, 2u);
    EXPECT_EQ(spanner.m, 10u);
    EXPECT_EQ(spanner.distribution, binary::KnapsackClassName::weakly_correlated);
    EXPECT_EQ(knapsack.items, 100u);
    // The same field in its object form, with the class's own type key next to its values.
    const auto circle = std::get<ck::Knapsack>(read_config(
        R"({"type": "knapsack", "class": {"type": "circle", "numerator": 2, "denominator": 3}, "items": 100,
            "range": 1000, "instance": 1, "instances": 100, "seed": 1})").data);
    EXPECT_EQ(std::get<binary::knapsack_class::Circle>(circle.kind).denominator, 3u);

    // The second weight is 2^64 − 1, too large for a signed integer and not exact as a double, so
    // it arrives intact only if read as an unsigned integer.
    const auto items = std::get<ck::KnapsackItems>(
        read_config(R"({"type": "knapsack_items", "weights": [1, 18446744073709551615], "profits": [2, 3], "capacity": 4})").data);
    EXPECT_EQ(items.weights, (std::vector<std::uint64_t>{1, 18446744073709551615u}));

    const auto wrapped = std::get<ck::Wrapper>(
        read_config(R"({"type": "shifted", "problem": {"type": "rastrigin", "dimensions": 10}, "seed": 7})").data);
    EXPECT_EQ(wrapped.seed, 7u);
    // The wrapped problem is a full description of its own, held through a pointer, so its kind is
    // read from a second Config.
    EXPECT_EQ(std::get<Config>(*wrapped.problem).code, code("rastrigin"));
}

// Each text is well-formed JSON that no kind accepts, and the reasons fall into groups: a key
// missing, unknown or given twice, a value of the wrong type, a tag in the wrong case, or a bare
// value in place of an object or array. A knapsack class must be tagged even if it has no values,
// so the plain string "uncorrelated" fails, while a neighborhood may be a plain string.
TEST(ProblemDescription, RefusedDescriptions) {
    const char* texts[] = {
        R"({"type": "sphere"})",
        R"({"type": "sphere", "dimensions": 10.0})",
        R"({"type": "sphere", "dimensions": -1})",
        R"({"type": "sphere", "dimensions": "5"})",
        R"({"type": "sphere", "dimensions": null})",
        R"({"type": "sphere", "dimensions": 10, "seed": 1})",
        R"({"type": "sphere", "dimensions": 3, "dimensions": 4})",
        R"({"type": "Sphere", "dimensions": 5})",
        R"({"type": "himmelblau", "dimensions": 2})",
        R"(["himmelblau", 2])",
        R"(["g03"])",
        R"({"type": "quartic", "dimensions": 4})",
        R"({"type": 98})",
        R"({"type": "0"})",
        R"({"type": 26, "dimensions": 1.5})",
        R"("sphere")",
        "5",
        "null",
        "[]",
        "{}",
        R"(["trap", 10, 5])",
        R"({"type": "trap", "blocks": 10, "k": 5, "z": 2.0})",
        R"({"type": "royal_road", "blocks": 8, "block_size": 8})",
        R"({"type": "nk_landscape", "n": 20, "k": 3, "neighborhood": "Adjacent", "seed": 5})",
        R"({"type": "nk_landscape", "n": 20, "k": 3, "neighborhood": "random"})",
        R"({"type": "knapsack", "class": "uncorrelated", "items": 50, "range": 1000, "instance": 1, "instances": 100,
            "seed": 3})",
        R"({"type": "knapsack", "class": {"type": "uncorrelated", "d": 1}, "items": 50, "range": 1000, "instance": 1,
            "instances": 100, "seed": 3})",
        R"({"type": "knapsack", "class": {"type": "spanner", "v": 2, "m": 10}, "items": 50, "range": 1000,
            "instance": 1, "instances": 100, "seed": 3})",
        R"({"type": "knapsack", "class": {"type": "pisinger"}, "items": 50, "range": 1000, "instance": 1,
            "instances": 100, "seed": 3})",
        R"({"type": "knapsack_items", "weights": [1.5], "profits": [2], "capacity": 1})",
        R"({"type": "shifted", "problem": {"type": "sphere"}, "seed": 1})",
        R"({"type": "rotated", "problem": {"type": "sphere", "dimensions": 3}})",
    };
    for (const char* text : texts) {
        auto read = read_problem_config(text);
        ASSERT_FALSE(read) << text;
        // A fault inside a wrapped problem or a class gives this same message, with no path to the
        // inner key.
        EXPECT_EQ(read.error(), untagged) << text;
    }
}

TEST(ProblemDescription, SyntaxFaultsKeepTheirPlace) {
    // The value after the last key is missing, so the JSON itself is broken and the message names
    // that key instead of the root.
    auto read = read_problem_config(R"({"type": "sphere", "dimensions": })");
    ASSERT_FALSE(read);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The column is left out of the comparison.
    EXPECT_EQ(read.error().rfind("invalid problem `dimensions`: expected value at line 1 column ", 0), 0u) << read.error();
    // An ordinary string, so that \n is a real line break and the stray comma after 3 falls on the
    // second line.
    auto nested = read_problem_config("{\"type\": \"shifted\",\n \"problem\": [\"sphere\", 3,], \"seed\": 1}");
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().rfind("invalid problem `problem`: ", 0), 0u) << nested.error();
    // Lines are counted across the whole text, not from the start of the inner problem.
    EXPECT_NE(nested.error().find(" at line 2 column "), std::string::npos) << nested.error();
}

// The multi-objective alternative gives its name through its summary and the others through a
// pointer. The view may point into the built problem, so keep that alive while comparing.
std::string_view name_of(const BuiltProblem& built) {
    return std::visit(
        [](const auto& p) -> std::string_view {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(p)>, CheckedMultiConfig>) return p.summary().name;
            else return p->name();
        },
        built);
}

// Runs reading and building in one call. The wrapped sphere shows that wrappers pass on the inner
// name, the two royal roads that the hierarchical flag alone decides between R2 and R1, and the
// last row that a reading failure comes through with its message unchanged.
TEST(ProblemDescription, TextsBuildTheirProblems) {
    // Several texts that read without complaint in AcceptedForms are refused here, among them
    // one_max with 0 bits and the trap with k = 0. The circle's denominator of 70000 is above the
    // limit of 2^16 = 65536.
    struct Case {
        std::string text;
        std::string outcome;  // the problem's name, or the message
    } cases[] = {
        {R"({"type": "rosenbrock", "dimensions": 2})", "Rosenbrock"},
        {R"(["schwefel_1_2", 3])", "Schwefel1_2"},
        {R"({"type": "gear_train"})", "GearTrain"},
        {R"({"type": "g22", "tolerance": 0})", "G22"},
        {R"({"type": "royal_road", "blocks": 1, "block_size": 8, "hierarchical": true})", "RoyalRoadR2"},
        {R"({"type": "royal_road", "blocks": 4096, "block_size": 4096, "hierarchical": false})", "RoyalRoadR1"},
        {R"({"type": "nk_landscape", "n": 1, "k": 0, "neighborhood": "adjacent", "seed": 0})", "NkLandscape"},
        {R"({"type": "knapsack", "class": ["profit_ceiling", 3], "items": 5, "range": 50, "instance": 2,
             "instances": 3, "seed": 4})", "Knapsack"},
        {R"({"type": "knapsack_items", "weights": [1, 2], "profits": [3, 4], "capacity": 2})", "Knapsack"},
        {R"({"type": "rotated", "problem": {"type": "shifted", "problem": {"type": "sphere", "dimensions": 4},
             "seed": 2}, "seed": 3})", "Sphere"},
        {R"({"type": "sphere", "dimensions": 0})", "Sphere needs at least 1 dimensions, not 0"},
        {R"({"type": "rosenbrock", "dimensions": 1})", "Rosenbrock needs at least 2 dimensions, not 1"},
        {R"({"type": "sphere", "dimensions": 16777217})", "Sphere takes at most 16777216 (2^24) dimensions, not 16777217"},
        {R"({"type": "powell", "dimensions": 2})", "Powell needs at least 4 dimensions, not 2"},
        {R"({"type": "powell", "dimensions": 6})", "Powell needs a multiple of 4 dimensions, not 6"},
        {R"({"type": "g03", "tolerance": -1})", "the equality tolerance is a finite number of at least 0, not -1"},
        {R"({"type": "one_max", "bits": 0})", "OneMax needs at least 1 bits, not 0"},
        {R"({"type": "trap", "blocks": 3, "k": 1})", "invalid setting `k`: a block has at least 2 bits, not 1"},
        {R"({"type": "trap", "blocks": 10, "k": 0})", "invalid setting `k`: a block has at least 2 bits, not 0"},
        {R"({"type": "trap", "blocks": 3, "k": 4, "z": 4, "a": 9, "b": 1})",
         "invalid setting `z`: must be between 1 and k − 1 = 3, got 4"},
        {R"({"type": "royal_road", "blocks": 4097, "block_size": 4096, "hierarchical": false})",
         "RoyalRoad takes at most 16777216 (2^24) bits, not 16781312"},
        {R"({"type": "royal_road", "blocks": 6, "block_size": 4, "hierarchical": true})",
         "a hierarchical royal road needs a power of 2 blocks, not 6"},
        {R"({"type": "nk_landscape", "n": 5, "k": 5, "neighborhood": "adjacent", "seed": 0})",
         "invalid setting `k`: must be below n = 5, got 5"},
        {R"({"type": "knapsack", "class": {"type": "circle", "numerator": 2, "denominator": 70000}, "items": 5,
             "range": 50, "instance": 1, "instances": 1, "seed": 4})",
         "invalid setting `class`: circle(d) needs d's numerator and denominator from 1 to 2^16"},
        {R"({"type": "knapsack_items", "weights": [1, 2, 3], "profits": [1, 2], "capacity": 1})",
         "invalid setting `profits`: must have a profit per item, 3, got 2"},
        {R"({"type": "shifted", "problem": {"type": "one_max", "bits": 8}, "seed": 1})",
         "Shifted wraps a single-objective problem on real genomes"},
        {R"({"type": "shifted", "problem": {"type": "sphere", "dimensions": 0}, "seed": 1})",
         "Sphere needs at least 1 dimensions, not 0"},
        {R"({"type": "sphere"})", untagged},
    };
    for (const Case& c : cases) {
        auto built = parse_problem(c.text);
        // The outcome column doesn't say which sort it holds. A row that expects a message but
        // builds still fails, because the problem's name won't equal that message.
        if (built) EXPECT_EQ(name_of(*built), c.outcome) << c.text;
        else EXPECT_EQ(built.error(), c.outcome) << c.text;
    }
}

// A description with its seed must fix the problem completely, so parsing the same text twice has
// to give identical random tables and matrices.
TEST(ProblemDescription, SameTextSameProblem) {
    const std::string nk = R"({"type": "nk_landscape", "n": 12, "k": 3, "neighborhood": "random", "seed": 9})";
    const auto a = parse_problem(nk), b = parse_problem(nk);
    ASSERT_TRUE(a && b);
    // These references point into a and b, which have to outlive them.
    const auto& la = dynamic_cast<const binary::NkLandscape&>(*std::get<BoxedBinaryProblem>(*a));
    const auto& lb = dynamic_cast<const binary::NkLandscape&>(*std::get<BoxedBinaryProblem>(*b));
    EXPECT_EQ(la.neighbors(), lb.neighbors());
    EXPECT_EQ(la.contributions(), lb.contributions());
    const auto r1 = parse_problem(R"({"type": "rotated", "problem": ["sphere", 6], "seed": 3})");
    const auto r2 = parse_problem(R"({"type": "rotated", "problem": ["sphere", 6], "seed": 3})");
    ASSERT_TRUE(r1 && r2);
    // The entries are compared exactly, without a tolerance, so even a difference from rounding
    // between the two builds would fail.
    EXPECT_EQ(dynamic_cast<const Rotated&>(*std::get<BoxedProblem>(*r1)).matrix(),
              dynamic_cast<const Rotated&>(*std::get<BoxedProblem>(*r2)).matrix());
}

}  // namespace
}  // namespace quorlane::problems
