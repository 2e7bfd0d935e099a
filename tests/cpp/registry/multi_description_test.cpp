/*
 * Follows a multi-objective description from its JSON text to the built problem:
 * read_problem_config settles the shape, validate then judges the values, and parse_problem or
 * build makes the problem. Tests whose texts must be readable go through read_multi, while the
 * refusals call the reader directly. The later tests start from the registry rows for 2 to 6
 * objectives and compare their order, names and default sizes with the problems built from them.
 * Messages are mostly compared whole, so their wording and number formats are part of what is
 * fixed here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "multi/problems/dtlz_variants.hpp"
#include "problems/catalog/build.hpp"
#include "problems/catalog/description.hpp"
#include "problems/catalog/multi_registry.hpp"

namespace quorlane::problems::multi_description_test {
namespace {

namespace rec = multi_kind_record;
// This is the wording Rust's serde uses for an untagged enum. It names no key and no cause, so the
// refusal cases below can only show that a text is refused, not why.
const std::string untagged = "invalid problem `.`: data did not match any variant of untagged enum Config";

// Reads a text that must be a multi-objective description and hands back its record. The streamed
// read.error() is evaluated only when the expectation fails, so a successful read is never asked
// for its error.
MultiConfig read_multi(const std::string& text) {
    auto read = read_problem_config(text);
    EXPECT_TRUE(read) << text << ": " << read.error();
    // Alternative 1 of the variant is the multi-objective record and 0 the single-objective one. A
    // failed read also ends here and so reports twice.
    if (!read || read->index() != 1) {
        ADD_FAILURE() << text << " is no multi-objective description";
        // A gtest ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and an empty record lets the caller go on.
        return MultiConfig{};
    }
    return std::get<MultiConfig>(std::move(*read));
}

// The position of a kind is also its numeric tag: AcceptedForms reads {"type": 5} as zdt5 and
// {"type": 93} as das_cmop9. A kind inserted in the middle would change the meaning of the numbers
// after it, which the sampled positions would show.
TEST(MultiDescription, TheKindsListIsTheTagOrder) {
    EXPECT_EQ(multi_kinds[0].tag, "zdt1");
    EXPECT_EQ(multi_kinds[5].tag, "zdt5");
    EXPECT_EQ(multi_kinds[26].tag, "schaffer1");
    EXPECT_EQ(multi_kinds[49].tag, "ctp1");
    EXPECT_EQ(multi_kinds[77].tag, "dtlz8");
    EXPECT_EQ(multi_kinds[93].tag, "das_cmop9");
    std::size_t variables_only = 0, scalable = 0, fieldless = 0;
    for (const MultiKind& kind : multi_kinds) {
        // A tag known to both lists would make a description ambiguous. That is why the welded
        // beam appears here as multi_welded_beam, next to the single-objective welded_beam.
        EXPECT_FALSE(description_code(kind.tag).has_value()) << kind.tag << " is also a single-objective tag";
        // The comparison gives a bool, which adds 1 for a match and 0 otherwise.
        variables_only += kind.shape == MultiShape::variables;
        scalable += kind.shape == MultiShape::scalable;
        fieldless += kind.shape == MultiShape::fieldless;
    }
    EXPECT_EQ(variables_only, 18u);
    EXPECT_EQ(scalable, 17u);
    EXPECT_EQ(fieldless, 29u);
}

// Pairs of texts that must mean the same. In an object the order of the keys is free and a
// nullable key may be left out; the array form goes by position and needs its nulls, so ["dtlz2",
// 3, null] is read while ["dtlz2", 3] is refused in the next test. Whole numbers are taken for
// real fields, so -2 becomes -2.0. Size limits play no part in reading: 18446744073709551615
// objectives are accepted here and left to validate.
TEST(MultiDescription, AcceptedForms) {
    struct Case {
        std::string text, same_as;
    } cases[] = {
        {R"({"type": "zdt1", "variables": 30})", R"({"type":"zdt1","variables":30})"},
        {R"(["zdt1", 30])", R"({"type":"zdt1","variables":30})"},
        {R"({"variables": 30, "type": "zdt1"})", R"({"type":"zdt1","variables":30})"},
        {R"({"type": "dtlz2", "objectives": 3})", R"({"type":"dtlz2","objectives":3,"variables":null})"},
        {R"(["dtlz2", 3, null])", R"({"type":"dtlz2","objectives":3,"variables":null})"},
        {R"({"type": "dtlz2", "objectives": 3, "variables": null})", R"({"type":"dtlz2","objectives":3,"variables":null})"},
        {R"({"type": "wfg4", "objectives": 3, "distance": 20})",
         R"({"type":"wfg4","objectives":3,"position":null,"distance":20})"},
        {R"({"type": "das_cmop1", "variables": 30, "difficulty": [0.5, 0.5, 0.5]})",
         R"({"type":"das_cmop1","variables":30,"difficulty":[0.5,0.5,0.5]})"},
        {R"({"type": "das_cmop1", "variables": 30, "difficulty": null})",
         R"({"type":"das_cmop1","variables":30,"difficulty":null})"},
        {R"({"type": "c2_dtlz2", "objectives": 3, "radius": 0.5})",
         R"({"type":"c2_dtlz2","objectives":3,"variables":null,"radius":0.5})"},
        {R"({"type": "ctp1"})", R"({"type":"ctp1"})"},
        {R"(["ctp1"])", R"({"type":"ctp1"})"},
        {R"({"type": "zdt5", "first_bits": 30, "substrings": 10})", R"({"type":"zdt5","first_bits":30,"substrings":10})"},
        {R"({"type": 5, "first_bits": 30, "substrings": 10})", R"({"type":"zdt5","first_bits":30,"substrings":10})"},
        {R"({"type": 93, "variables": 30})", R"({"type":"das_cmop9","variables":30,"difficulty":null})"},
        {R"({"type": "dc1_dtlz1", "objectives": 3, "a": -2, "b": 7})",
         R"({"type":"dc1_dtlz1","objectives":3,"variables":null,"a":-2.0,"b":7.0})"},
        {R"({"type": "dtlz1", "objectives": 18446744073709551615, "variables": 0})",
         R"({"type":"dtlz1","objectives":18446744073709551615,"variables":0})"},
        {R"({"type": "multi_welded_beam"})", R"({"type":"multi_welded_beam"})"},
    };
    for (const Case& c : cases) {
        const MultiConfig read = read_multi(c.text);
        const MultiConfig expected = read_multi(c.same_as);
        // Both texts are read and written out again, so what is compared is their meaning. The
        // writer's output is not compared with same_as itself, whose spelling may therefore differ
        // from it.
        EXPECT_EQ(problem_config_json(ProblemConfig(read)), problem_config_json(ProblemConfig(expected))) << c.text;
    }
    // The single-objective welded beam keeps its own tag.
    auto single = read_problem_config(R"({"type": "welded_beam"})");
    ASSERT_TRUE(single);
    // Index 0 is the counterpart of the index 1 that read_multi insists on.
    EXPECT_EQ(single->index(), 0u);
}

TEST(MultiDescription, EveryRefusalIsTheUntaggedMessage) {
    const char* texts[] = {
        R"({"type": "zdt1"})",
        R"(["zdt1"])",
        R"(["zdt1", 30, 1])",
        R"({"type": "zdt1", "variables": 30.0})",
        R"({"type": "zdt1", "variables": -1})",
        R"({"type": "zdt1", "variables": "30"})",
        R"({"type": "zdt1", "variables": null})",
        R"({"type": "zdt1", "Variables": 30})",
        R"({"type": "zdt1", "variable": 30})",
        R"({"type": "zdt1", "variables": 30, "variables": 30})",
        R"({"type": "dtlz2", "objectives": 3, "variables": null, "variables": 12})",
        R"(["dtlz2", 3])",
        R"({"type": "wfg4", "objectives": 3, "position": 4})",
        R"({"type": "das_cmop1", "variables": 30, "difficulty": [0.5, 0.5]})",
        R"({"type": "das_cmop1", "variables": 30, "difficulty": [0.5, 0.5, 0.5, 0.5]})",
        R"({"type": "das_cmop1", "variables": 30, "difficulty": 0.5})",
        R"({"type": "das_cmop1", "variables": 30, "difficulty": [0.5, "a", 0.5]})",
        R"({"type": "c2_dtlz2", "objectives": 3, "radius": "0.5"})",
        R"({"type": "ctp1", "variables": 10})",
        R"({"type": "zdt5", "variables": 80})",
        R"({"type": 94})",
        R"({"type": "zdt7", "variables": 3})",
        R"({"type": true})",
        R"({"objectives": 3})",
        R"(5)",
    };
    for (const char* text : texts) {
        auto read = read_problem_config(text);
        // The next line asks for the error, which only a failed read has, so an accepted text ends
        // the test here.
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), untagged) << text;
    }
}

// Every family's checks, in their order, with the number formats of the messages.
TEST(MultiDescription, ValidationMessages) {
    // The upper limits count derived sizes. A ZDT5 substring takes 5 bits, so 16777215 + 5 * 1 =
    // 16777220 is over 2^24 = 16777216. WFG5 with three objectives has 4 position parameters by
    // default, and 4 + 16777213 = 16777217 is one too many. For the largest 64-bit position plus 1
    // the message shows 18446744073709551615: the sum must stop at the maximum, since wrapping
    // round to 0 would pass the limit.
    struct Case {
        // Where a text breaks several rules, message is that of the first check. Nine objectives
        // with radius 0 are reported for the objectives, one variable with difficulty [2, 2, 2]
        // for the variables, and [0.5, 1.5, 2] for 1.5. Reals are printed in short form: 10.0 as
        // 10 and -0.0 as -0.
        std::string text, message;
    } cases[] = {
        {R"({"type": "dtlz2", "objectives": 7})", "DTLZ takes 2 to 6 objectives in Python, not 7"},
        {R"({"type": "dtlz2", "objectives": 1})", "DTLZ takes 2 to 6 objectives in Python, not 1"},
        {R"({"type": "dtlz1", "objectives": 3, "variables": 2})",
         "DTLZ with this many objectives needs at least 3 variables, not 2"},
        {R"({"type": "dtlz1", "objectives": 3, "variables": 16777217})",
         "DTLZ with this many objectives takes at most 16777216 (2^24) variables, not 16777217"},
        {R"({"type": "dtlz8", "objectives": 2})", "DTLZ8 takes 3 to 6 objectives in Python, not 2"},
        {R"({"type": "dtlz8", "objectives": 4, "variables": 3})",
         "DTLZ8 with this many objectives needs at least 4 variables, not 3"},
        {R"({"type": "dtlz9", "objectives": 7})", "DTLZ9 takes 2 to 6 objectives in Python, not 7"},
        {R"({"type": "zdt1", "variables": 1})", "ZDT1 needs at least 2 variables, not 1"},
        {R"({"type": "zdt6", "variables": 16777217})", "ZDT6 takes at most 16777216 (2^24) variables, not 16777217"},
        {R"({"type": "zdt5", "first_bits": 0, "substrings": 1})", "ZDT5 needs at least 1 bits in x₁, not 0"},
        {R"({"type": "zdt5", "first_bits": 1, "substrings": 0})", "ZDT5 needs at least 1 substrings, not 0"},
        {R"({"type": "zdt5", "first_bits": 16777215, "substrings": 1})", "ZDT5's genome has at most 2^24 bits"},
        {R"({"type": "zdt5", "first_bits": 1, "substrings": 16777216})", "ZDT5's genome has at most 2^24 bits"},
        {R"({"type": "wfg1", "objectives": 3, "position": 3, "distance": 2})",
         "WFG1 needs a positive multiple of 2 (objectives − 1) position parameters, not 3"},
        {R"({"type": "wfg1", "objectives": 3, "position": 0, "distance": 2})",
         "WFG1 needs a positive multiple of 2 (objectives − 1) position parameters, not 0"},
        {R"({"type": "wfg2", "objectives": 3, "distance": 3})", "WFG2 needs an even number of distance parameters, not 3"},
        {R"({"type": "wfg3", "objectives": 2, "distance": 5})", "WFG3 needs an even number of distance parameters, not 5"},
        {R"({"type": "wfg1", "objectives": 3, "distance": 0})", "WFG1 needs at least 1 distance parameter"},
        {R"({"type": "wfg9", "objectives": 1, "distance": 2})", "WFG takes 2 to 6 objectives in Python, not 1"},
        {R"({"type": "wfg5", "objectives": 3, "distance": 16777213})",
         "WFG5 takes at most 16777216 (2^24) position and distance parameters together, not 16777217"},
        {R"({"type": "wfg5", "objectives": 2, "position": 18446744073709551615, "distance": 1})",
         "WFG5 takes at most 16777216 (2^24) position and distance parameters together, not 18446744073709551615"},
        {R"({"type": "fonseca_fleming", "variables": 0})", "FON needs at least 1 variables, not 0"},
        {R"({"type": "kursawe", "variables": 1})", "KUR needs at least 2 variables, not 1"},
        {R"({"type": "convex_dtlz2", "objectives": 6, "variables": 5})",
         "DTLZ with this many objectives needs at least 6 variables, not 5"},
        {R"({"type": "inverted_dtlz1", "objectives": 0})", "DTLZ takes 2 to 6 objectives in Python, not 0"},
        {R"({"type": "scaled_dtlz1", "objectives": 3, "factor": -1})", "a scaling factor is finite and positive, not -1"},
        {R"({"type": "scaled_dtlz2", "objectives": 3, "factor": 0})", "a scaling factor is finite and positive, not 0"},
        {R"({"type": "scaled_dtlz2", "objectives": 3, "factor": -0.0})", "a scaling factor is finite and positive, not -0"},
        {R"({"type": "scaled_dtlz2", "objectives": 3, "factor": 10.0, "variables": 1})",
         "DTLZ with this many objectives needs at least 3 variables, not 1"},
        {R"({"type": "c1_dtlz1", "objectives": 7})",
         "the constrained DTLZ problems take 2 to 6 objectives in Python, not 7"},
        {R"({"type": "c3_dtlz4", "objectives": 4, "variables": 3})",
         "a DTLZ problem with this many objectives needs at least 4 variables, not 3"},
        {R"({"type": "c1_dtlz3", "objectives": 4})", "C1-DTLZ3 has no radius for 4 objectives in the paper: give one"},
        {R"({"type": "convex_c2_dtlz2", "objectives": 2})",
         "convex C2-DTLZ2 has no radius for 2 objectives in the paper: give one"},
        {R"({"type": "c2_dtlz2", "objectives": 3, "radius": 0})", "C2-DTLZ2 needs a finite radius above 0, not 0"},
        {R"({"type": "c1_dtlz3", "objectives": 9, "radius": 0})",
         "the constrained DTLZ problems take 2 to 6 objectives in Python, not 9"},
        {R"({"type": "dc2_dtlz1", "objectives": 3, "b": 1})", "DC2-DTLZ1 needs a b between -1 and 1, not 1"},
        {R"({"type": "dc2_dtlz1", "objectives": 3, "a": 0})", "DC2-DTLZ1 needs a finite a above 0, not 0"},
        {R"({"type": "dc3_dtlz3", "objectives": 3, "a": 0, "b": 5})", "DC3-DTLZ3 needs a finite a above 0, not 0"},
        {R"({"type": "dc1_dtlz3", "objectives": 3, "b": -1})", "DC1-DTLZ3 needs a b between -1 and 1, not -1"},
        {R"({"type": "dc3_dtlz1", "objectives": 3, "b": 10.0})", "DC3-DTLZ1 needs a b between -1 and 1, not 10"},
        {R"({"type": "dc2_dtlz3", "objectives": 3, "a": -2.5})", "DC2-DTLZ3 needs a finite a above 0, not -2.5"},
        {R"({"type": "c1_dtlz3", "objectives": 3, "radius": -0.0})", "C1-DTLZ3 needs a finite radius above 0, not -0"},
        {R"({"type": "dc1_dtlz1", "objectives": 1})",
         "the constrained DTLZ problems take 2 to 6 objectives in Python, not 1"},
        {R"({"type": "das_cmop1", "variables": 30, "difficulty": [0.5, 1.5, 2]})",
         "DAS-CMOP1's difficulty levels are in [0, 1], not 1.5"},
        {R"({"type": "das_cmop4", "variables": 30, "difficulty": [-0.25, 0, 0]})",
         "DAS-CMOP4's difficulty levels are in [0, 1], not -0.25"},
        {R"({"type": "das_cmop7", "variables": 2})", "DAS-CMOP7 needs at least 3 variables, not 2"},
        {R"({"type": "das_cmop6", "variables": 1, "difficulty": [2, 2, 2]})", "DAS-CMOP6 needs at least 2 variables, not 1"},
        {R"({"type": "mw1", "variables": 2})", "MW needs at least 3 variables, not 2"},
        {R"({"type": "mw4", "objectives": 3, "variables": 3})",
         "MW with this many objectives needs at least 4 variables, not 3"},
        {R"({"type": "mw14", "objectives": 7})", "MW takes 2 to 6 objectives in Python, not 7"},
    };
    for (const Case& c : cases) {
        const MultiConfig config = read_multi(c.text);
        // An empty result means the record is valid. Replacing it with "accepted" makes a rule
        // that did not fire show up as a readable mismatch.
        EXPECT_EQ(config.validate().value_or("accepted"), c.message) << c.text;
        // The same text taken the whole way must stop at the same message, which shows that
        // parse_problem passes on validate's answer and not the general reading error.
        auto built = parse_problem(c.text);
        ASSERT_FALSE(built) << c.text;
        EXPECT_EQ(built.error(), c.message) << c.text;
    }
}

// JSON has no infinities or NaN; records made in code do.
TEST(MultiDescription, NonFiniteValuesInMessages) {
    // NaN needs cases of its own because every ordered comparison with it is false: a check
    // written as value <= 0 would let it through.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // validate returns an optional, and an empty one is unequal to any string, so an accepted
    // record fails here as well.
    EXPECT_EQ(MultiConfig::create(MultiCode::scaled_dtlz1, rec::Scaled{3, std::nullopt, inf}).validate(),
              "a scaling factor is finite and positive, not inf");
    EXPECT_EQ(MultiConfig::create(MultiCode::scaled_dtlz2, rec::Scaled{3, std::nullopt, nan}).validate(),
              "a scaling factor is finite and positive, not NaN");
    EXPECT_EQ(MultiConfig::create(MultiCode::c2_dtlz2, rec::Radius{3, std::nullopt, -inf}).validate(),
              "C2-DTLZ2 needs a finite radius above 0, not -inf");
    EXPECT_EQ(MultiConfig::create(MultiCode::dc1_dtlz1, rec::DcDtlz{3, std::nullopt, nan, std::nullopt}).validate(),
              "DC1-DTLZ1 needs a finite a above 0, not NaN");
    // The a is a valid 10 here, so that the message can only come from the check of b.
    EXPECT_EQ(MultiConfig::create(MultiCode::dc1_dtlz1, rec::DcDtlz{3, std::nullopt, 10.0, nan}).validate(),
              "DC1-DTLZ1 needs a b between -1 and 1, not NaN");
    EXPECT_EQ(MultiConfig::create(MultiCode::das_cmop2, rec::DasCmop{3, std::array{0.0, nan, 0.0}}).validate(),
              "DAS-CMOP2's difficulty levels are in [0, 1], not NaN");
}

// Values on the accepted side of the limits tested above. 2^24 variables are still allowed, and
// 16777211 + 5 bits make exactly 2^24 for ZDT5. The difficulty levels 0 and 1 are both inside
// their range, whereas b must stay strictly between -1 and 1, hence -0.999. An odd distance is
// refused for WFG2 and WFG3 but fine for WFG1, and C1-DTLZ3 has a default radius for 5 objectives
// though none for 4.
TEST(MultiDescription, AcceptedValuesAndTheKindsNotYetBuilt) {
    struct Case {
        std::string text;
        // Tells whether parse_problem is expected to build the kind; the values themselves must
        // pass validate in either case.
        bool landed;
    } cases[] = {
        {R"({"type": "dtlz1", "objectives": 3, "variables": 16777216})", true},
        {R"({"type": "wfg1", "objectives": 3, "distance": 3})", true},
        {R"({"type": "c1_dtlz3", "objectives": 5})", true},
        {R"({"type": "convex_c2_dtlz2", "objectives": 3})", true},
        {R"({"type": "c2_dtlz2", "objectives": 6})", true},
        {R"({"type": "das_cmop1", "variables": 2, "difficulty": [0, 0, 1]})", true},
        {R"({"type": "dc1_dtlz1", "objectives": 2, "a": 1e-300, "b": -0.999})", true},
        {R"({"type": "schaffer1"})", true},
        {R"({"type": "ctp3"})", true},
        {R"({"type": "mw14", "objectives": 6})", true},
        {R"({"type": "two_bar_truss"})", true},
        {R"({"type": "zdt5", "first_bits": 16777211, "substrings": 1})", true},
    };
    for (const Case& c : cases) {
        const MultiConfig config = read_multi(c.text);
        EXPECT_FALSE(config.validate().has_value()) << c.text;
        auto built = parse_problem(c.text);
        if (c.landed) {
            // Streaming the error is harmless for a built problem, as the message is only
            // evaluated on failure.
            ASSERT_TRUE(built) << c.text << ": " << built.error();
            EXPECT_TRUE(built->multi_objective());
        } else {
            ASSERT_FALSE(built) << c.text;
            EXPECT_EQ(built.error(), "the problem \"" + std::string(config.kind().tag) + "\" is not available yet");
        }
    }
}

// The count comes from the record where the kind has an objectives key, and from the kind where it
// is fixed, as with the 3 of viennet2. It does not depend on validate: DTLZ2 with 9 objectives
// answers 9, although validation stops at 6.
TEST(MultiDescription, ObjectiveCounts) {
    struct Case {
        std::string text;
        std::uint64_t objectives;
    } cases[] = {
        {R"({"type": "viennet2"})", 3},
        {R"({"type": "water_resource_planning"})", 5},
        {R"({"type": "kursawe", "variables": 3})", 2},
        {R"({"type": "das_cmop8", "variables": 3})", 3},
        {R"({"type": "dtlz2", "objectives": 9})", 9},
        {R"({"type": "wfg2", "objectives": 4, "distance": 2})", 4},
        {R"({"type": "zdt5", "first_bits": 1, "substrings": 1})", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(read_multi(c.text).objective_count(), c.objectives) << c.text;
}

// Defaults of unset keys that depend on the objective count.
TEST(MultiDescription, DefaultsByObjectiveCount) {
    // Sizes are taken from the summary of the record, so no problem has to be built for them.
    const auto summary = [](const std::string& text) { return read_multi(text).summary(); };
    // The default number of genes is M + k - 1, with k = 10 for DTLZ2, 5 for DTLZ1 and 20 for
    // DTLZ7: 3 + 10 - 1 = 12, 5 + 5 - 1 = 9 and 2 + 20 - 1 = 21. The inverted and convex forms use
    // the k of their base problem, giving 6 + 5 - 1 = 10 and 4 + 10 - 1 = 13.
    EXPECT_EQ(summary(R"({"type": "dtlz2", "objectives": 3})").genes, 12u);
    EXPECT_EQ(summary(R"({"type": "dtlz1", "objectives": 5})").genes, 9u);
    EXPECT_EQ(summary(R"({"type": "dtlz7", "objectives": 2})").genes, 21u);
    EXPECT_EQ(summary(R"({"type": "inverted_dtlz1", "objectives": 6})").genes, 10u);
    EXPECT_EQ(summary(R"({"type": "convex_dtlz2", "objectives": 4})").genes, 13u);
    // A given number of variables replaces the default, here at the smallest value allowed, one
    // per objective.
    EXPECT_EQ(summary(R"({"type": "dtlz4", "objectives": 4, "variables": 4})").genes, 4u);
    const MultiSummary zdt5 = summary(R"({"type": "zdt5", "first_bits": 30, "substrings": 10})");
    EXPECT_EQ(zdt5.name, "ZDT5");
    // 30 bits for the first variable and 10 substrings of 5 bits: 30 + 5 * 10 = 80.
    EXPECT_EQ(zdt5.genes, 80u);
    EXPECT_TRUE(zdt5.bit_string);
    EXPECT_FALSE(summary(R"({"type": "zdt1", "variables": 30})").bit_string);

    // The number of objectives is a template argument, so it has to be written out to match the
    // text. The result stays in a local because the raw pointer taken from it below does not own
    // the problem.
    const auto factor6 = read_multi(R"({"type": "scaled_dtlz1", "objectives": 6})").build<6>();
    // The factor is not part of the general interface, so the concrete type is needed. A null
    // pointer here means that the record built some other problem.
    const auto* scaled6 = dynamic_cast<const multi::problems::ScaledDtlz1<6>*>(std::get<0>(factor6).get());
    ASSERT_NE(scaled6, nullptr);
    // The default factor depends on the objective count and the kind: 3 for Scaled DTLZ1 with 6
    // objectives, 10 for Scaled DTLZ2 with 5.
    EXPECT_EQ(scaled6->factor(), 3.0);
    EXPECT_EQ(scaled6->variables(), 10u);
    const auto factor5 = read_multi(R"({"type": "scaled_dtlz2", "objectives": 5})").build<5>();
    const auto* scaled5 = dynamic_cast<const multi::problems::ScaledDtlz2<5>*>(std::get<0>(factor5).get());
    ASSERT_NE(scaled5, nullptr);
    EXPECT_EQ(scaled5->factor(), 10.0);
    const auto given = read_multi(R"({"type": "scaled_dtlz2", "objectives": 5, "factor": 2.5})").build<5>();
    EXPECT_EQ(dynamic_cast<const multi::problems::ScaledDtlz2<5>*>(std::get<0>(given).get())->factor(), 2.5);
}

// A mismatch between the template argument and the record's objective count is a mistake of the
// caller, not of the description. It therefore throws InternalFailure and does not come back as a
// validation message.
TEST(MultiDescription, ABuildForAnotherObjectiveCountIsABrokenInvariant) {
    const MultiConfig viennet = read_multi(R"({"type": "viennet2"})");
    try {
        (void)viennet.build<2>();
        // Only reached if the build did not throw.
        ADD_FAILURE() << "built VNT2 for 2 objectives";
    } catch (const InternalFailure& failure) {
        // Looks for the sentence inside what(), so that other text around it does not matter.
        EXPECT_NE(std::string(failure.what()).find("the number of objectives is the problem's"), std::string::npos);
    }
    // Alternative 0 is the one that the std::get<0> calls above read.
    EXPECT_EQ(viennet.build<3>().index(), 0u);
}

// Goes through the registry for each objective count in three steps: the descriptions from
// multi_registry_rows, the names, and the problems built by multi_registry. All follow one order,
// so an index found in the names also holds for the built problems.
TEST(MultiRegistry, RowsAndLandedNames) {
    // Indexed by m - 2, since the registry starts at two objectives.
    const std::size_t rows[] = {79, 47, 35, 38, 35};
    for (std::uint64_t m = 2; m <= 6; ++m) EXPECT_EQ(multi_registry_rows(m).size(), rows[m - 2]) << m;

    const std::vector<MultiConfig> two = multi_registry_rows(2);
    // Kinds with a fixed objective count come before the scalable ones, so DTLZ1 stands at 45 for
    // two objectives, at 10 for three and at 0 for four, where no fixed kind exists. Without ZDT5
    // the first five places hold ZDT1 to ZDT4 and ZDT6, which puts SCH1 at 5.
    EXPECT_EQ(two[0].kind().name, "ZDT1");
    EXPECT_EQ(two[5].kind().name, "SCH1");
    EXPECT_EQ(two[45].kind().name, "DTLZ1");
    EXPECT_EQ(two[73].kind().name, "DC1-DTLZ1");
    EXPECT_EQ(two[78].kind().name, "DC3-DTLZ3");
    const std::vector<MultiConfig> three = multi_registry_rows(3);
    EXPECT_EQ(three[3].kind().name, "DAS-CMOP7");
    EXPECT_EQ(multi_registry_rows(5)[0].kind().name, "WaterResourcePlanning");
    EXPECT_EQ(multi_registry_rows(4)[0].kind().name, "DTLZ1");
    for (std::uint64_t m = 2; m <= 6; ++m) {
        for (const MultiConfig& row : multi_registry_rows(m)) {
            // The rows need to be valid and made for exactly m objectives, because a build for
            // another count throws.
            EXPECT_FALSE(row.validate().has_value()) << row.kind().tag << " for " << m;
            EXPECT_EQ(row.objective_count(), m) << row.kind().tag;
            // ZDT5 has a bit string as its genome, while the registry's problems are described by
            // real bounds.
            EXPECT_NE(row.code, MultiCode::zdt5);
        }
    }
    const std::vector<std::string_view> landed2 = {
        "ZDT1", "ZDT2", "ZDT3", "ZDT4", "ZDT6", "SCH1", "SCH2", "FON", "KUR", "POL", "BNH", "SRN", "TNK", "OSY", "CONSTR",
        "CTP1", "CTP2", "CTP3", "CTP4", "CTP5", "CTP6", "CTP7", "CTP8", "MW1", "MW2", "MW3", "MW5", "MW6", "MW7", "MW9",
        "MW10", "MW11", "MW12", "MW13", "DAS-CMOP1", "DAS-CMOP2", "DAS-CMOP3", "DAS-CMOP4", "DAS-CMOP5", "DAS-CMOP6",
        "TwoBarTruss", "WeldedBeam", "DiscBrake", "SpeedReducer", "FourBarTruss", "DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4", "DTLZ5", "DTLZ6", "DTLZ7", "Convex DTLZ2", "Scaled DTLZ1", "Scaled DTLZ2",
        "Inverted DTLZ1", "WFG1", "WFG2", "WFG3", "WFG4", "WFG5", "WFG6", "WFG7", "WFG8", "WFG9", "MW4", "MW8", "MW14",
        "C1-DTLZ1", "C2-DTLZ2", "C3-DTLZ1", "C3-DTLZ4", "DTLZ9", "DC1-DTLZ1", "DC1-DTLZ3", "DC2-DTLZ1", "DC2-DTLZ3", "DC3-DTLZ1",
        "DC3-DTLZ3"};
    // The whole lists are compared, so a swap of two names fails as much as a missing one.
    EXPECT_EQ(multi_registry_names(2), landed2);
    const std::vector<std::string_view> landed3 = {"VNT1", "VNT2", "VNT3", "DAS-CMOP7", "DAS-CMOP8", "DAS-CMOP9",
                                                   "CarSideImpact", "RocketInjector", "VehicleCrashworthiness",
                                                   "MarineDesign", "DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4", "DTLZ5",
                                                   "DTLZ6", "DTLZ7", "Convex DTLZ2", "Scaled DTLZ1", "Scaled DTLZ2",
                                                   "Inverted DTLZ1", "WFG1", "WFG2", "WFG3", "WFG4", "WFG5",
                                                   "WFG6", "WFG7", "WFG8", "WFG9", "MW4", "MW8", "MW14", "C1-DTLZ1", "C1-DTLZ3", "C2-DTLZ2",
                                                   "convex C2-DTLZ2", "C3-DTLZ1", "C3-DTLZ4", "DTLZ8", "DTLZ9",
                                                   "DC1-DTLZ1", "DC1-DTLZ3", "DC2-DTLZ1", "DC2-DTLZ3", "DC3-DTLZ1",
                                                   "DC3-DTLZ3"};
    EXPECT_EQ(multi_registry_names(3), landed3);

    // The built problems carry the names and the registry's parameters.
    const auto built2 = multi_registry<2>();
    // Equal sizes are required first, since the loop uses one index for both lists.
    ASSERT_EQ(built2.size(), landed2.size());
    for (std::size_t i = 0; i < built2.size(); ++i) EXPECT_EQ(built2[i]->name(), landed2[i]);
    // The places 0, 3 and 7 are ZDT1, ZDT4 and FON in the list of names above.
    EXPECT_EQ(built2[0]->bounds().len(), 30u);
    EXPECT_EQ(built2[3]->bounds().len(), 10u);
    EXPECT_EQ(built2[7]->bounds().len(), 3u);
    const auto built6 = multi_registry<6>();
    EXPECT_EQ(built6[8]->name(), "Scaled DTLZ1");
    EXPECT_EQ(built6[8]->bounds().len(), 10u);
    const auto built5 = multi_registry<5>();
    // The same Scaled DTLZ1 as place 8 for six objectives, moved by one because
    // WaterResourcePlanning comes first here. Its size is 5 + 5 - 1 = 9.
    EXPECT_EQ(built5[9]->bounds().len(), 9u);
    EXPECT_EQ(built5[0]->name(), "WaterResourcePlanning");
    EXPECT_EQ(built5[0]->bounds().len(), 3u);
    // WFG: k = 4 for two objectives, 2(M - 1) above, and 20 distance genes.
    EXPECT_EQ(built2[56]->name(), "WFG1");
    // 4 + 20 = 24. For six objectives WFG9 has 2 * 5 + 20 = 30, and place 13 for four objectives
    // is WFG3 with 2 * 3 + 20 = 26.
    EXPECT_EQ(built2[56]->bounds().len(), 24u);
    EXPECT_EQ(built6[19]->name(), "WFG9");
    EXPECT_EQ(built6[19]->bounds().len(), 30u);
    EXPECT_EQ(multi_registry<4>()[13]->bounds().len(), 26u);
    // The constrained rows' defaults: sizes and radii.
    const auto built3 = multi_registry<3>();
    // Looks a problem up by name, so that these checks do not depend on places. It returns a
    // reference into the given list, which must outlive its use. An unknown name throws and fails
    // the test.
    const auto find = [](const auto& problems, std::string_view name) -> const auto& {
        for (const auto& p : problems)
            if (p->name() == name) return *p;
        throw std::out_of_range(std::string(name));
    };
    // Again M + k - 1 with the k of the base problem: 3 + 5 - 1 = 7 and 3 + 10 - 1 = 12. DTLZ8 and
    // DTLZ9 instead take ten genes per objective, 30 for three and 60 for six.
    EXPECT_EQ(find(built3, "C1-DTLZ1").bounds().len(), 7u);
    EXPECT_EQ(find(built3, "C1-DTLZ3").bounds().len(), 12u);
    EXPECT_EQ(find(built3, "DTLZ8").bounds().len(), 30u);
    EXPECT_EQ(find(built6, "DTLZ9").bounds().len(), 60u);
    EXPECT_EQ(find(built6, "DC1-DTLZ3").bounds().len(), 15u);
    EXPECT_EQ(find(built2, "DC2-DTLZ1").bounds().len(), 6u);
    // DAS-CMOP: 30 variables; the engineering designs their fixed genes.
    EXPECT_EQ(find(built2, "DAS-CMOP4").bounds().len(), 30u);
    EXPECT_EQ(find(built2, "DAS-CMOP4").constraint_count(), 11u);
    EXPECT_EQ(find(built3, "DAS-CMOP9").bounds().len(), 30u);
    EXPECT_EQ(find(built3, "DAS-CMOP9").constraint_count(), 7u);
    EXPECT_EQ(find(built2, "SpeedReducer").bounds().len(), 7u);
    EXPECT_EQ(find(built3, "MarineDesign").constraint_count(), 9u);
    // C2-DTLZ2 for three objectives takes the radius 0.4: a point of the sphere 0.45 from
    // (1, 0, 0) and far from the other corners and the centre is infeasible.
    std::vector<double> x(12, 0.5);
    // A zero first angle makes the third objective 0, so the point moves on the arc between (1, 0,
    // 0) and (0, 1, 0).
    x[0] = 0.0;
    // Two points of the unit circle an angle t apart are 2 * sin(t / 2) from each other, so t = 2
    // * asin(0.225) gives 0.45, just over the radius 0.4. The division turns the angle into a
    // gene, as DTLZ2 multiplies its genes by pi / 2.
    x[1] = (2 * std::asin(0.225)) / (M_PI / 2);
    EXPECT_GT(find(built3, "C2-DTLZ2").evaluate(x).violation, 0.0);
    // Eight genes are the default 4 + 5 - 1, and at 0.5 g is zero. The temporary registry lives
    // until the end of this statement, and auto copies the inequalities out of it.
    const auto dc2 = find(multi_registry<4>(), "DC2-DTLZ1").constraints(std::vector<double>(8, 0.5)).inequalities;
    // Written as 0.9 - 1 because the comparison is exact and that difference is not the same
    // double as -0.1.
    EXPECT_EQ(dc2, (std::vector<double>{0.9 - 1, 0.9 - 1})) << "b = 0.9";
}

}  // namespace
}  // namespace quorlane::problems
