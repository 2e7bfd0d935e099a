// Records and choices declared with the schema templates (the worked example of
// run_example.hpp): keys, kinds, forms, messages, positions and key paths.

#include <gtest/gtest.h>

#include <string>

#include "fault.hpp"
#include "json/real_text.hpp"
#include "run_example.hpp"

namespace quorlane::json::example::record_test {
namespace {

using testing::describe;
using testing::read_fault;
using testing::fault_of;

// These four texts are valid values for the four keys of a run, and RunForms builds its inputs
// from them. The expected positions there come from size(), so a text may change length freely.
// The tag_last text in RunForms repeats the same numbers by hand (length 8, parents 1, offspring
// 2), so a changed value must be changed there too.
const std::string genome = R"({"type": "binary", "length": 8})";
const std::string algorithm = R"({"type": "es", "parents": 1, "offspring": 2})";
const std::string objectives = R"(["minimize"])";
const std::string stop = R"({"generations": 10})";

// The pieces are pasted in as they stand, without quoting or checks, so a caller can pass any JSON
// text. The closing brace is the last character, which lets a caller work out a column after it
// from size().
std::string run_text(const std::string& g, const std::string& a, const std::string& o, const std::string& s) {
    return "{\"genome\": " + g + ", \"algorithm\": " + a + ", \"objectives\": " + o + ", \"stop\": " + s + "}";
}

TEST(JsonRecords, WorkedExampleReadsAndWritesBack) {
    // The input mixes the accepted spellings on purpose: a name as a string and as {"maximize":
    // null}, a kind as an object and as an array with its tag first, and a tag by position.
    // "type": 0 picks es, and "type": 1 inside the decomposition picks pbi. The outer "type" comes
    // after "islands", so the members must be held until the kind is known.
    const std::string text = R"({
        "objectives": ["minimize", {"maximize": null}],
        "algorithm": {"islands": [{"type": 0, "parents": 5, "offspring": 35, "keep": {"point": {}}},
                                  ["moead", {"type": 1, "theta": 5}, null],
                                  {"type": "de", "strategy": [0.2, 1]}],
                      "type": "islands"},
        "genome": ["real", [[-5.5, 5.5], [0, 1]]],
        "stop": {"generations": 100, "target": null}
    })";
    auto run = read<example::Run>(text);
    // The assertion stops the test here on a fault, since the lines below dereference the result.
    ASSERT_TRUE(run.has_value()) << describe(run.error());

    example::Run expected;
    expected.genome = Real{{{-5.5, 5.5}, {0.0, 1.0}}};
    Islands islands;
    islands.islands.push_back(Es{5, 35, Keep::Point});
    // The text gives null as the third element, yet 20 is expected: null leaves the default of
    // that member in place.
    islands.islands.push_back(Moead{Decomposition(Pbi{5.0}), 20});
    // The strategy is an array of two numbers, which reads as CurrentToPBest with p 0.2 and
    // archive 1. The two keys missing from the text stay unset.
    islands.islands.push_back(De{std::nullopt, Strategy(CurrentToPBest{0.2, 1.0}), std::nullopt});
    expected.algorithm = std::move(islands);
    expected.objectives = {Objective::Minimize, Objective::Maximize};
    expected.stop.generations = 100;
    EXPECT_TRUE(*run == expected);

    // Written compactly, keys in declaration order, "type" first, unset keys as null; and read back.
    const std::string written = to_json(*run);
    // The written text does not repeat the input's spelling. Arrays and numeric tags come out as
    // objects with a named "type", {"point": {}} becomes "point", and whole reals gain ".0", so
    // theta 5 is written 5.0 while parents stays 5. The strategy has no "type" because an untagged
    // choice is known by its keys alone.
    EXPECT_EQ(written,
              R"({"genome":{"type":"real","bounds":[[-5.5,5.5],[0.0,1.0]]},)"
              R"("algorithm":{"type":"islands","islands":[{"type":"es","parents":5,"offspring":35,"keep":"point"},)"
              R"({"type":"moead","decomposition":{"type":"pbi","theta":5.0},"neighbours":20},)"
              R"({"type":"de","population_size":null,"strategy":{"p":0.2,"archive":1.0},"parallel_breeding":null}],)"
              R"("seed":null},"objectives":["minimize","maximize"],)"
              R"("stop":{"generations":100,"evaluations":null,"target":null,"seconds":null,"stagnation":null}})");
    auto again = read<example::Run>(written);
    ASSERT_TRUE(again.has_value()) << describe(again.error());
    EXPECT_TRUE(*again == expected);

    // In byte order every record's keys are sorted, "type" among them (after "seed", before
    // a later key or last), down through lists, untagged forms and nested choices; the
    // values are the same, and the text reads back to the same run.
    const std::string sorted = to_json(*run, KeyOrder::Bytes);
    // Sorting moves keys and leaves list elements alone: the three islands, the bounds pairs and
    // the two objectives stay in their order, since there the order is part of the value.
    EXPECT_EQ(sorted,
              R"({"algorithm":{"islands":[{"keep":"point","offspring":35,"parents":5,"type":"es"},)"
              R"({"decomposition":{"theta":5.0,"type":"pbi"},"neighbours":20,"type":"moead"},)"
              R"({"parallel_breeding":null,"population_size":null,"strategy":{"archive":1.0,"p":0.2},"type":"de"}],)"
              R"("seed":null,"type":"islands"},"genome":{"bounds":[[-5.5,5.5],[0.0,1.0]],"type":"real"},)"
              R"("objectives":["minimize","maximize"],)"
              R"("stop":{"evaluations":null,"generations":100,"seconds":null,"stagnation":null,"target":null}})");
    auto from_sorted = read<example::Run>(sorted);
    ASSERT_TRUE(from_sorted.has_value()) << describe(from_sorted.error());
    EXPECT_TRUE(*from_sorted == expected);
}

// Each expected string has the form "message @line:column [path]", where the path "." means the
// top value. Columns count from 1, and the empty text gives column 0. The whole string is
// compared, so a change to a message, a position or a path shows up here.
TEST(JsonRecords, RunFaults) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // A fault about a key is placed at the key's closing quote: in {"seed": 1} the quote after
    // seed is column 7. An unknown key is part of the path, as in [seed], while a duplicate key
    // leaves the path at the enclosing object, as in [.] for a second "stop". Missing keys are
    // noticed at the closing brace, so {} gives 1:2. For a record in array form, the first element
    // too many is the place: the 6 in "stop" stands at column 26.
    const Case cases[] = {
        {"{}", "missing field `genome` @1:2 [.]"},
        {"", "EOF while parsing a value @1:0 [.]"},
        {"5", "invalid type: integer `5`, expected struct Run @1:1 [.]"},
        {R"({"seed": 1})", "unknown field `seed`, expected one of `genome`, `algorithm`, `objectives`, `stop` @1:7 [seed]"},
        {R"({"stop": {}, "stop": {}})", "duplicate field `stop` @1:19 [.]"},
        {R"({"stop": {"generations": 1.5}})", "invalid type: floating point `1.5`, expected u64 @1:28 [stop.generations]"},
        {R"({"stop": {"generations": 1, "generations": 2}})", "duplicate field `generations` @1:41 [stop]"},
        {R"({"stop": {"time": 1}})", "unknown field `time`, expected one of `generations`, `evaluations`, `target`, `seconds`, `stagnation` @1:16 [stop.time]"},
        {R"({"stop": []})", "invalid length 0, expected struct Stop with 5 elements @1:11 [stop]"},
        {R"({"stop": [1, 2, 3, 4, 5, 6]})", "trailing characters @1:26 [stop]"},
        {R"({"stop": 3})", "invalid type: integer `3`, expected struct Stop @1:10 [stop]"},
        {R"({"objectives": ["min"]})", "unknown variant `min`, expected `maximize` or `minimize` @1:21 [objectives[0]]"},
        {R"({"objectives": "minimize"})", "invalid type: string \"minimize\", expected a sequence @1:25 [objectives]"},
        {R"({"objectives": [{"minimize": {}}]})", "invalid type: map, expected unit @1:29 [objectives[0].minimize]"},
        {R"({"objectives": [{}]})", "expected value @1:18 [objectives[0]]"},
        {R"({"objectives": [{"minimize": null, "maximize": null}]})", "expected value @1:34 [objectives[0]]"},
        {R"({"objectives": [1]})", "expected value @1:17 [objectives[0]]"},
        {R"({"objectives": [{"minimize": nul}]})", "expected ident @1:33 [objectives[0].minimize]"},
        {R"({"objectives": [{"Minimize": null}]})", "unknown variant `Minimize`, expected `maximize` or `minimize` @1:27 [objectives[0]]"},
        {R"({"objectives": [{"minimize" null}]})", "expected `:` @1:29 [objectives[0]]"},
        {R"({"objectives": [{1: null}]})", "key must be a string @1:18 [objectives[0]]"},
        // The tag is looked up as soon as it is read; it must be a string at the top.
        {R"({"genome": {"type": "Real"}})", "unknown variant `Real`, expected `binary` or `real` @1:26 [genome.type]"},
        {R"({"genome": {"type": 0, "length": 8}})", "invalid type: integer `0`, expected variant identifier @1:21 [genome.type]"},
        {R"({"genome": [0, 8]})", "invalid type: integer `0`, expected variant identifier @1:13 [genome[0]]"},
        {R"({"genome": {"type": "bogus", "length": x}})", "unknown variant `bogus`, expected `binary` or `real` @1:27 [genome.type]"},
        {R"({"genome": []})", "missing field `type` @1:13 [genome]"},
        {R"({"genome": "binary"})", "invalid type: string \"binary\", expected internally tagged enum Genome @1:19 [genome]"},
        {R"({"genome": {"length": 8}})", "missing field `type` @1:24 [genome]"},
        {R"({"genome": {"type": "binary", "type": "binary"}})", "duplicate field `type` @1:36 [genome]"},
        // Faults found while filling a kind carry the choice's path and take their position
        // after the choice: the white space after its brace, or the enclosing object's brace.
        {R"({"genome": {"type": "binary", "length": -1} , "stop": {}})", "invalid value: integer `-1`, expected usize @1:44 [genome]"},
        {"{\"genome\": {\"type\": \"binary\", \"length\": -1}\n}", "invalid value: integer `-1`, expected usize @2:1 [genome]"},
        {R"({"genome": {"type": "binary", "bounds": []}})", "unknown field `bounds`, expected `length` @1:44 [genome]"},
        {R"({"genome": {"type": "binary"}})", "missing field `length` @1:30 [genome]"},
        {R"({"genome": ["binary"]})", "invalid length 0, expected struct variant Genome::Binary with 1 element @1:22 [genome]"},
        {R"({"genome": ["real", [], 5]})", "invalid length 2, expected 1 element in sequence @1:27 [genome]"},
        {R"({"genome": ["real", [[0, 1.5, 2]]]})", "invalid length 3, expected 2 elements in sequence @1:35 [genome]"},
        {R"({"genome": ["real", [[0]]]})", "invalid length 1, expected a tuple of size 2 @1:27 [genome]"},
        {R"({"genome": ["real", 5]})", "invalid type: integer `5`, expected a sequence @1:23 [genome]"},
        {R"({"genome": ["real", [5]]})", "invalid type: integer `5`, expected a tuple of size 2 @1:25 [genome]"},
        {R"({"genome": ["real", [[0, null]]]})", "invalid type: null, expected f64 @1:33 [genome]"},
        // Syntax faults inside a choice keep the full path.
        {R"({"algorithm": {"type": "moead", "decomposition": {"type": "pbi", "theta": x}}})", "expected value @1:75 [algorithm.decomposition.theta]"},
        {R"({"algorithm": ["islands", [{"type": "es"}, [1, ]]]})", "trailing comma @1:48 [algorithm[1][1]]"},
    };
    // The input is printed with a failed comparison, because the fault text alone would not tell
    // which case it came from.
    for (const Case& c : cases) EXPECT_EQ(read_fault<example::Run>(c.text), c.fault) << c.text;
}

TEST(JsonRecords, RunForms) {
    // This object form, keys in declaration order and tags first, is the reference that the
    // positional and tag-last forms are compared with.
    auto object = read<example::Run>(run_text(genome, algorithm, objectives, stop));
    ASSERT_TRUE(object.has_value()) << describe(object.error());
    // Positional: the same four values in declaration order.
    auto positional = read<example::Run>("[" + genome + ", " + algorithm + ", " + objectives + ", " + stop + "]");
    ASSERT_TRUE(positional.has_value()) << describe(positional.error());
    EXPECT_TRUE(*object == *positional);
    // "type" anywhere among the members.
    auto tag_last = read<example::Run>(run_text(R"({"length": 8, "type": "binary"})", R"({"parents": 1, "offspring": 2, "type": "es"})",
                                       objectives, stop));
    ASSERT_TRUE(tag_last.has_value()) << describe(tag_last.error());
    EXPECT_TRUE(*object == *tag_last);

    // An array must supply all four values, and the shortage is found at the closing bracket. That
    // bracket is the last character, so its column equals size().
    const std::string short_text = "[" + genome + ", " + algorithm + ", " + objectives + "]";
    EXPECT_EQ(read_fault<example::Run>(short_text),
              "invalid length 3, expected struct Run with 4 elements @1:" + std::to_string(short_text.size()) + " [.]");
    // The text ends in "1]", so the extra value stands one column before the end, at size() - 1.
    const std::string long_text = "[" + genome + ", " + algorithm + ", " + objectives + ", " + stop + ", 1]";
    EXPECT_EQ(read_fault<example::Run>(long_text), "trailing characters @1:" + std::to_string(long_text.size() - 1) + " [.]");
    // The run ends at column size(), the space takes the next one, and x stands at size() + 2.
    EXPECT_EQ(read_fault<example::Run>(run_text(genome, algorithm, objectives, stop) + " x"),
              "trailing characters @1:" + std::to_string(run_text(genome, algorithm, objectives, stop).size() + 2) + " [.]");
    // read_first stops after the first complete value, so the same text that read rejects is
    // accepted here.
    EXPECT_EQ(fault_of(read_first<example::Run>(run_text(genome, algorithm, objectives, stop) + " x")), "ok");

    // Without "stop" the object can only be judged when it closes, so the fault is placed at the
    // final brace, at size().
    const std::string no_stop = "{\"genome\": " + genome + ", \"algorithm\": " + algorithm + ", \"objectives\": " + objectives + "}";
    EXPECT_EQ(read_fault<example::Run>(no_stop), "missing field `stop` @1:" + std::to_string(no_stop.size()) + " [.]");

    // An empty list of objectives is a valid value, and a null target reads the same as a target
    // left out.
    auto stops = read<example::Run>(run_text(genome, algorithm, "[]", R"({"generations": 100, "target": null})"));
    ASSERT_TRUE(stops.has_value());
    EXPECT_EQ(stops->stop.generations, 100u);
    EXPECT_FALSE(stops->stop.target.has_value());
    EXPECT_TRUE(stops->objectives.empty());
}

// Kinds read from the collected value, at the top (no position, path ".").
TEST(JsonRecords, AlgorithmKinds) {
    struct Case {
        // The text is a whole algorithm, not a member of a run, so faults found while filling the
        // kind have no outer path and no enclosing text to take a position from. They read @0:0
        // [.].
        const char* text;
        const char* fault;
    };
    // The array form must hold a place for each key, even for one that the object form may leave
    // out: {"type": "de"} is accepted but ["de"] has length 0 instead of 3, and ["es", 1, 2] fails
    // for want of a null at the end. Lengths do not count the tag, so ["es", 1, 2, null, 4] has
    // length 4. A fault in the top tag itself is found while reading the text and keeps its
    // position: "GA" closes at column 13.
    const Case cases[] = {
        {R"(["es", 1, 2, null])", "ok"},
        {R"({"type": "es", "parents": 1, "offspring": 2, "extra": 1})", "unknown field `extra`, expected one of `parents`, `offspring`, `keep` @0:0 [.]"},
        {R"({"type": "es"})", "missing field `parents` @0:0 [.]"},
        {R"({"type": "es", "parent": 1})", "unknown field `parent`, expected one of `parents`, `offspring`, `keep` @0:0 [.]"},
        {R"({"type": "es", "parents": 1, "parents": 1, "offspring": 2})", "duplicate field `parents` @0:0 [.]"},
        {R"(["es"])", "invalid length 0, expected struct variant Algorithm::Es with 3 elements @0:0 [.]"},
        {R"(["es", 1, 2, null, 4])", "invalid length 4, expected 3 elements in sequence @0:0 [.]"},
        {R"(["es", 1, 2])", "invalid length 2, expected struct variant Algorithm::Es with 3 elements @0:0 [.]"},
        {R"({"type": "de"})", "ok"},
        {R"(["de"])", "invalid length 0, expected struct De with 3 elements @0:0 [.]"},
        {R"(["de", null, null, null])", "ok"},
        {R"({"type": "de", "population_size": 2.5})", "invalid type: floating point `2.5`, expected usize @0:0 [.]"},
        {R"({"type": "GA"})", "unknown variant `GA`, expected one of `es`, `islands`, `moead`, `de` @1:13 [type]"},
        {R"("es")", "invalid type: string \"es\", expected internally tagged enum Algorithm @1:4 [.]"},
        {R"(null)", "invalid type: null, expected internally tagged enum Algorithm @1:4 [.]"},
        // Nested choices are read from the collected value: a tag may be a position there.
        {R"({"type": "islands", "islands": [{"type": 0, "parents": 1, "offspring": 2}, {"type": 2}]})", "ok"},
        {R"({"type": "islands", "islands": [{"type": 4}]})", "invalid value: integer `4`, expected variant index 0 <= i < 4 @0:0 [.]"},
        {R"({"type": "islands", "islands": [{"type": -1}]})", "invalid type: integer `-1`, expected variant identifier @0:0 [.]"},
        {R"({"type": "islands", "islands": [{"type": 1.0}]})", "invalid type: floating point `1.0`, expected variant identifier @0:0 [.]"},
        {R"({"type": "islands", "islands": [{"type": "moead"}, {"parents": 1}]})", "missing field `type` @0:0 [.]"},
        {R"({"type": "islands", "islands": [[]]})", "missing field `type` @0:0 [.]"},
        {R"({"type": "islands", "islands": [5]})", "invalid type: integer `5`, expected internally tagged enum Algorithm @0:0 [.]"},
        // A fieldless kind takes nothing besides its tag.
        {R"({"type": "moead", "decomposition": {"type": "tchebycheff"}})", "ok"},
        {R"({"type": "moead", "decomposition": ["tchebycheff"]})", "ok"},
        {R"({"type": "moead", "decomposition": {"type": "tchebycheff", "theta": 1}})", "unknown field `theta`, there are no fields @0:0 [.]"},
        {R"({"type": "moead", "decomposition": ["tchebycheff", 1]})", "invalid length 1, expected 0 elements in sequence @0:0 [.]"},
        {R"({"type": "moead", "decomposition": {"type": "pbi"}})", "missing field `theta` @0:0 [.]"},
        {R"({"type": "moead", "decomposition": ["pbi", 1, 2]})", "invalid length 2, expected 1 element in sequence @0:0 [.]"},
        {R"({"type": "moead", "decomposition": {"type": "pbi", "theta": 1, "type": 1}})", "duplicate field `type` @0:0 [.]"},
        {R"({"type": "moead", "decomposition": null, "neighbours": null})", "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_fault<Algorithm>(c.text), c.fault) << c.text;

    // A tag given as a number counts from 0 in the order es, islands, moead, de, so 2 picks moead,
    // and inside it 0 picks tchebycheff. The second island is positional all the way down: the
    // decomposition ["pbi", 2] comes first, then 7 for the neighbours.
    auto nested = read<Algorithm>(R"({"type": "islands", "islands": [{"type": 2, "decomposition": {"type": 0}}, ["moead", ["pbi", 2], 7]]})");
    ASSERT_TRUE(nested.has_value()) << describe(nested.error());
    // The reference points into nested, which must stay alive while the islands are compared.
    const auto& islands = std::get<Islands>(*nested).islands;
    // The size is asserted because the next lines index both elements.
    ASSERT_EQ(islands.size(), 2u);
    EXPECT_TRUE(islands[0] == Algorithm(Moead{Decomposition(Tchebycheff{}), 20}));  // stored default kept
    EXPECT_TRUE(islands[1] == Algorithm(Moead{Decomposition(Pbi{2.0}), 7}));
}

TEST(JsonRecords, UntaggedChoice) {
    struct Case {
        const char* strategy;
        const char* read;  // the kind read, or the fault
    };
    // The kinds are tried in turn and the first that fits wins. [0.2, 1] would fit either two-key
    // record, so order decides it. With object members the keys decide: "p" leads to one record
    // and "max_p" to the other, and giving both fits neither because each rejects the key it does
    // not know. When all fail, their own faults are dropped for a single message about the choice.
    const Case cases[] = {
        {R"("rand1")", "name 0"},
        {R"({"best1": null})", "name 1"},
        {R"({"p": 0.1, "archive": 2})", "pbest 0.1 2.0"},
        {R"([0.2, 1])", "pbest 0.2 1.0"},  // an array of two numbers is always the first record
        {R"({"archive": 1, "max_p": 0.2})", "random-p 0.2 1.0"},
        // Inside an untagged choice a name in object form takes null only.
        {R"({"best1": {}})", "data did not match any variant of untagged enum Strategy"},
        {R"({"best1": 1})", "data did not match any variant of untagged enum Strategy"},
        {R"("Rand1")", "data did not match any variant of untagged enum Strategy"},
        {R"({"p": 0.1})", "data did not match any variant of untagged enum Strategy"},
        {R"({"p": 0.1, "max_p": 0.1, "archive": 1})", "data did not match any variant of untagged enum Strategy"},
        {R"([0.2, 1, 3])", "data did not match any variant of untagged enum Strategy"},
        {R"(7)", "data did not match any variant of untagged enum Strategy"},
    };
    for (const Case& c : cases) {
        // The strategy is spliced in as the last member, so the final brace closes the algorithm
        // object.
        auto de = read<Algorithm>(std::string(R"({"type": "de", "strategy": )") + c.strategy + "}");
        std::string got;
        if (!de) {
            // Only the message is compared, and the lack of a position is checked on its own in
            // the next line.
            got = de.error().message;
            EXPECT_FALSE(de.error().has_position());
        } else {
            // A strategy must be set here, so no case in this list may be null; the unset strategy
            // has its own check after the loop.
            const Strategy& s = *std::get<De>(*de).strategy;
            // At most one of the three tests matches, as the variant holds one kind. Should none
            // match, got stays empty and the comparison fails.
            if (auto* name = std::get_if<StrategyName>(&s)) got = "name " + std::to_string(static_cast<int>(*name));
            if (auto* p = std::get_if<CurrentToPBest>(&s)) got = "pbest " + format_real(p->p) + " " + format_real(p->archive);
            if (auto* r = std::get_if<CurrentToPBestRandomP>(&s))
                got = "random-p " + format_real(r->max_p) + " " + format_real(r->archive);
        }
        EXPECT_EQ(got, c.read) << c.strategy;
    }
    // Here null belongs to the optional member and means unset. The choice itself has no null
    // form, so the bare text "null" read as a Strategy below matches nothing.
    auto unset = read<Algorithm>(R"({"type": "de", "strategy": null})");
    ASSERT_TRUE(unset.has_value());
    EXPECT_FALSE(std::get<De>(*unset).strategy.has_value());

    // Read straight from a text of its own: syntax faults keep their position, the choice's
    // own fault has none.
    EXPECT_EQ(read_fault<Strategy>("[0.2, x]"), "expected value @1:7 [[1]]");
    // In "[0.2, x]" above, the bad token is at column 7 and is element 1 of the array, hence the
    // path [[1]].
    EXPECT_EQ(read_fault<Strategy>("null"), "data did not match any variant of untagged enum Strategy @0:0 [.]");
    // The quoted name fills columns 1 to 7, so the leftover 1 is at column 9. Spaces alone after
    // the value, as in the next check, are no fault.
    EXPECT_EQ(read_fault<Strategy>(R"("rand1" 1)"), "trailing characters @1:9 [.]");
    EXPECT_EQ(read_fault<Strategy>(R"("rand1"  )"), "ok");
}

TEST(JsonRecords, NamedValuesInsideAWholeValue) {
    struct Case {
        const char* keep;
        const char* read;
    };
    // These names sit inside a kind that is filled from its collected value, where both null and
    // {} are accepted beside the name. That is wider than for the objectives in RunFaults, where
    // {"minimize": {}} is refused, and wider than inside an untagged choice. An empty list is
    // still refused, so {} is the one container that counts as nothing.
    const Case cases[] = {
        {R"("state")", "0"},
        {R"({"state": null})", "0"},
        {R"({"state": {}})", "0"},
        {R"("point")", "1"},
        {R"(null)", "unset"},
        {R"("State")", "unknown variant `State`, expected `state` or `point`"},
        {R"(" state")", "unknown variant ` state`, expected `state` or `point`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"state": null, "point": null})", "invalid value: map, expected map with a single key"},
        {R"({"state": []})", "invalid type: sequence, expected unit"},
        {R"({"state": 0})", "invalid type: integer `0`, expected unit"},
        {R"({"bogus": 0})", "unknown variant `bogus`, expected `state` or `point`"},  // the name first
        {R"(0)", "invalid type: integer `0`, expected string or map"},  // never by position
        {R"(true)", "invalid type: boolean `true`, expected string or map"},
        {R"(["state"])", "invalid type: sequence, expected string or map"},
    };
    for (const Case& c : cases) {
        auto es = read<Algorithm>(std::string(R"({"type": "es", "parents": 1, "offspring": 2, "keep": )") + c.keep + "}");
        // The outcome is reduced to one string: the message on a fault, "unset" for null, or the
        // enumerator's number, 0 for state and 1 for point. The tests run in that order because
        // each later one dereferences what the earlier one checked.
        std::string got;
        if (!es) got = es.error().message;
        else if (!std::get<Es>(*es).keep) got = "unset";
        else got = std::to_string(static_cast<int>(*std::get<Es>(*es).keep));
        EXPECT_EQ(got, c.read) << c.keep;
    }
}

// A recursive description read straight from the text: the nesting limit stops it, never
// the stack.
struct Tree {
    // The element type is still incomplete here, which std::vector allows for a member like this.
    std::vector<Tree> children;
};
// The single key holds a list of the same type, so one level of the tree costs two levels of
// nesting: an object and an array.
constexpr auto json_schema(type_t<Tree>) { return record<Tree>("Tree", field("children", &Tree::children)); }

TEST(JsonRecords, DeepRecordsStopAtTheNestingLimit) {
    // The text opens 20000 levels and closes none. The reader has to give up at the limit while
    // going down; if it went on to the end, the fault would be an unexpected end of text instead.
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "{\"children\": [";
    auto deep = read<Tree>(text);
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().message, "recursion limit exceeded");

    // The same depth is tried through a tagged choice, whose members are collected before the kind
    // is filled, so that path needs the limit as well.
    std::string islands;
    for (int i = 0; i < 10000; ++i) islands += R"({"type": "islands", "islands": [)";
    auto nested = read<Algorithm>(islands);
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error().message, "recursion limit exceeded");

    // 63 rounds of an object and an array make 126 levels, and this must still be read. The
    // innermost "children" is an empty list, which ends the recursion.
    std::string fine;
    for (int i = 0; i < 63; ++i) fine += "{\"children\": [";
    for (int i = 0; i < 63; ++i) fine += "]}";
    EXPECT_EQ(read_fault<Tree>(fine), "ok");
}

}  // namespace
}  // namespace quorlane::json::example

namespace quorlane::json::problem_example::record_test {
namespace {

using testing::describe;

// An untagged choice whose kinds are tagged choices: a description is tried as one family,
// then as the other; inside the untagged choice a tag may also be a position.
struct Sphere {
    std::uint64_t dimensions = 0;
};
// This kind has no keys, so its tag is the whole description, and an extra member such as
// "dimensions" is a fault.
struct Himmelblau {};
struct Landscape {
    example::Keep neighborhood = example::Keep::State;
};
// A struct of its own, rather than an alias, gives the choice a distinct type for its json_schema
// overload, and the inherited constructors let it be built from its kinds. The order of the kinds
// matters: it must agree with the names given to tagged, and it sets the numbers a tag may use.
struct Config : std::variant<Sphere, Himmelblau, Landscape> {
    using variant::variant;
};
struct Zdt1 {
    // The key may be missing or null; both read as unset.
    std::optional<std::uint64_t> variables;
};
struct MultiConfig : std::variant<Zdt1> {
    using variant::variant;
};
// Config stands first, so a description that fits both families is read as a Config.
struct Problem : std::variant<Config, MultiConfig> {
    using variant::variant;
};
// The first two strings name the choice and the kind for messages. The tag that selects the kind
// is the lower-case name passed to tagged.
constexpr auto json_schema(type_t<Sphere>) { return variant_record<Sphere>("Config", "Sphere", field("dimensions", &Sphere::dimensions, usize)); }
constexpr auto json_schema(type_t<Himmelblau>) { return variant_record<Himmelblau>("Config", "Himmelblau"); }
constexpr auto json_schema(type_t<Landscape>) {
    return variant_record<Landscape>("Config", "Landscape", field("neighborhood", &Landscape::neighborhood));
}
// The names pair with the variant's kinds by position: "sphere" is 0, "himmelblau" 1 and
// "landscape" 2.
constexpr auto json_schema(type_t<Config>) { return tagged<Config>("Config", "sphere", "himmelblau", "landscape"); }
constexpr auto json_schema(type_t<Zdt1>) { return variant_record<Zdt1>("MultiConfig", "Zdt1", field("variables", &Zdt1::variables)); }
constexpr auto json_schema(type_t<MultiConfig>) { return tagged<MultiConfig>("MultiConfig", "zdt1"); }
// The name given here is the one shown in the fault, so a failed Problem reports "untagged enum
// Config".
constexpr auto json_schema(type_t<Problem>) { return untagged<Problem>("Config"); }

// A result is turned into a short string that names the family's kind and its value, or into the
// full fault text, so that one table can hold both outcomes.
std::string kind_of(const Read<Problem>& p) {
    if (!p) return describe(p.error());
    if (auto* single = std::get_if<Config>(&*p)) {
        if (auto* s = std::get_if<Sphere>(single)) return "sphere " + std::to_string(s->dimensions);
        if (std::get_if<Himmelblau>(single)) return "himmelblau";
        // With the other two kinds ruled out, std::get cannot meet a wrong kind here. A new kind
        // in Config would need its own test above this line.
        return "landscape " + std::to_string(static_cast<int>(std::get<Landscape>(*single).neighborhood));
    }
    // Here the value is not a Config, so it is a MultiConfig, which has a single kind.
    const auto& zdt = std::get<Zdt1>(std::get<MultiConfig>(*p));
    return "zdt1 " + (zdt.variables ? std::to_string(*zdt.variables) : std::string("unset"));
}

TEST(JsonUntaggedFamilies, FirstFamilyThenSecond) {
    const std::string no_match = "data did not match any variant of untagged enum Config @0:0 [.]";
    struct Case {
        const char* text;
        std::string read;
    };
    // {"type": 0, "dimensions": 5} is a sphere, the first family's kind 0. With "variables"
    // instead, the sphere rejects the key and the second family's kind 0, zdt1, takes it. Tag 3 is
    // out of range in both families, and "0" in quotes is looked up as a name. Broken JSON is not
    // treated as a failed match: the last two cases report the syntax fault with its position and
    // path, although the second text could not match either family.
    const Case cases[] = {
        {R"({"type": "sphere", "dimensions": 10})", "sphere 10"},
        {R"(["sphere", 10])", "sphere 10"},
        {R"({"dimensions": 10, "type": "sphere"})", "sphere 10"},
        {R"({"type": "sphere", "dimensions": 10} and then anything)", "sphere 10"},
        {R"({"type": "himmelblau"})", "himmelblau"},
        {R"(["himmelblau"])", "himmelblau"},
        {R"({"type": "himmelblau", "dimensions": 2})", no_match},
        {R"({"type": "sphere"})", no_match},
        {R"({"type": "sphere", "dimensions": 10.0})", no_match},
        {R"({"type": "sphere", "dimensions": 10, "dimensions": 10})", no_match},
        {R"({"type": 0, "dimensions": 5})", "sphere 5"},
        {R"({"type": 0, "variables": 30})", "zdt1 30"},  // fails as the first family's kind 0
        {R"({"type": 0})", "zdt1 unset"},
        {R"({"type": 3})", no_match},
        {R"({"type": "0"})", no_match},
        {R"({"type": "zdt1", "variables": null})", "zdt1 unset"},
        // The kinds of a tagged choice read their names with {} accepted again.
        {R"({"type": "landscape", "neighborhood": {"point": {}}})", "landscape 1"},
        {R"({"type": "landscape", "neighborhood": "Point"})", no_match},
        {R"("sphere")", no_match},
        {"5", no_match},
        {"null", no_match},
        {"[]", no_match},
        {"{}", no_match},
        {R"({"type": "sphere", "dimensions": })", "expected value @1:34 [dimensions]"},
        {R"([{"type": "sphere"}, {"a": tru}])", "expected ident @1:31 [[1].a]"},
    };
    // read_first is used so that text after the description is ignored, as the case ending in "and
    // then anything" needs.
    for (const Case& c : cases) EXPECT_EQ(kind_of(read_first<Problem>(c.text)), c.read) << c.text;
}


// A kind without keys that reads and ignores whatever members stand beside the tag.
struct ExpectedImprovement {};
struct UpperBound {
    double beta = 0;
};
struct Acquisition : std::variant<ExpectedImprovement, UpperBound> {
    using variant::variant;
};
constexpr auto json_schema(type_t<ExpectedImprovement>) {
    // The kind declares no keys, and skipping_unknown makes it pass over other members instead of
    // reporting them. It affects the object form only, as the array case in the test shows.
    return variant_record<ExpectedImprovement>("Acquisition", "ExpectedImprovement").skipping_unknown();
}
constexpr auto json_schema(type_t<UpperBound>) {
    return variant_record<UpperBound>("Acquisition", "UpperBound", field("beta", &UpperBound::beta));
}
constexpr auto json_schema(type_t<Acquisition>) { return tagged<Acquisition>("Acquisition", "expected_improvement", "upper_bound"); }

TEST(JsonUntaggedFamilies, KindThatIgnoresMembers) {
    // The unknown "xi" is dropped, so nothing of it reaches the value.
    EXPECT_EQ(testing::read_fault<Acquisition>(R"({"type": "expected_improvement", "xi": 0.1})"), "ok");
    // An array has no member names to skip, so the extra element is counted against a length of 0
    // and refused.
    EXPECT_EQ(testing::read_fault<Acquisition>(R"(["expected_improvement", 0.1])"),
              "invalid length 1, expected 0 elements in sequence @0:0 [.]");
    // Skipping belongs to the one kind and not to the whole choice: beside "upper_bound" the same
    // key "xi" is a fault.
    EXPECT_EQ(testing::read_fault<Acquisition>(R"({"type": "upper_bound", "beta": 2, "xi": 1})"),
              "unknown field `xi`, expected `beta` @0:0 [.]");
    // The single element after the tag fills beta, the first and only key.
    EXPECT_EQ(testing::read_fault<Acquisition>(R"(["upper_bound", 0.5])"), "ok");
}

}  // namespace
}  // namespace quorlane::json::problem_example
