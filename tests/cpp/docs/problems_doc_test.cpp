// The tables of docs/problems.md against the problems themselves: every description
// listed builds the problem named, with the kind code, dimensions, bounds, constraint
// counts and optimum shown, and every kind and registered problem is listed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "problems/catalog/build.hpp"
#include "problems/catalog/description.hpp"
#include "problems/registry.hpp"

namespace quorlane::problems::problems_doc_test {
namespace {

// One line of a documented table. The tests read the cells by position: 0 the kind code, 1 the tag
// in backticks, 2 the name, 3 the description in backticks, 4 the size, and from 5 on columns that
// depend on the sort of problem.
struct Row {
    std::string table;
    std::vector<std::string> cells;
};

// Strips spaces only. A cell of nothing but spaces has no first non-space, so it becomes the empty
// string instead of reaching `substr` with `npos`.
std::string trim(const std::string& s) {
    const auto begin = s.find_first_not_of(' ');
    const auto end = s.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
}

// Returns the text between the first two backticks, so words after the closing one are ignored.
// The cell must hold such a pair.
std::string unticked(const std::string& cell) {
    const auto open = cell.find('`');
    const auto close = cell.find('`', open + 1);
    return cell.substr(open + 1, close - open - 1);
}

// The rows of every table that follows a "<!-- problems: {table} -->" marker.
std::vector<Row> documented_rows() {
    std::ifstream in(std::string(QUORLANE_SOURCE_DIR) + "/docs/problems.md");
    EXPECT_TRUE(in) << "docs/problems.md is missing";
    std::vector<Row> rows;
    std::string line, table;
    // Negative outside a table; from a marker on it counts the table lines already read.
    int line_in_table = -1;
    const std::string marker = "<!-- problems: ";
    while (std::getline(in, line)) {
        if (line.rfind(marker, 0) == 0) {
            // The search for the closing mark runs over the whole line, so the marker's own length
            // is taken off to get the length of the table's name.
            table = line.substr(marker.size(), line.find(" -->") - marker.size());
            line_in_table = 0;
            continue;
        }
        if (line_in_table < 0) continue;
        // The first line that doesn't begin with a pipe ends the table. This includes a blank line
        // right after the marker, so a table must start on the very next line.
        if (line.empty() || line[0] != '|') {
            line_in_table = -1;
            continue;
        }
        if (line_in_table++ < 2) continue;  // the heading and its rule
        Row row{table, {}};
        // The leading pipe is dropped first; otherwise an empty cell would come first and shift
        // every column by one.
        std::stringstream cells(line.substr(1));
        std::string cell;
        while (std::getline(cells, cell, '|')) row.cells.push_back(trim(cell));
        // Spaces after the closing pipe produce one more, empty cell. It is removed because the
        // tests below assert exact cell counts.
        if (!row.cells.empty() && row.cells.back().empty()) row.cells.pop_back();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::pair<double, double>> expanded_bounds(const std::string& cell) {
    // Matches one interval with an optional repeat count: "[-5, 5] × 3" gives three pairs (-5, 5),
    // and an interval without a count gives one.
    static const std::regex pair(R"(\[([^,\]]+), ([^\]]+)\](?: × (\d+))?)");
    std::vector<std::pair<double, double>> out;
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), pair); it != std::sregex_iterator(); ++it) {
        const double low = std::strtod((*it)[1].str().c_str(), nullptr);
        const double high = std::strtod((*it)[2].str().c_str(), nullptr);
        const int times = (*it)[3].matched ? std::stoi((*it)[3].str()) : 1;
        for (int i = 0; i < times; ++i) out.emplace_back(low, high);
    }
    return out;
}

// "—" when there is no known optimum; "(best known)" when it is not proven.
template <class Optimum>
void expect_optimum(const std::optional<Optimum>& optimum, const std::string& cell, const std::string& what) {
    if (cell == "—") {
        EXPECT_FALSE(optimum.has_value()) << what;
        return;
    }
    // A failed assertion here leaves only this helper, so the caller goes on to its next row.
    ASSERT_TRUE(optimum.has_value()) << what;
    // `strtod` stops at the first character that isn't part of the number, so a trailing "(best
    // known)" does no harm. The comparison is exact: the page must print enough digits to read
    // back as the same double.
    EXPECT_EQ(optimum->value, std::strtod(cell.c_str(), nullptr)) << what;
    EXPECT_EQ(optimum->proven, cell.find("(best known)") == std::string::npos) << what;
}

TEST(ProblemsPage, ListsEveryKindAndRegisteredProblem) {
    std::set<std::string> tags, names;
    for (const Row& row : documented_rows()) {
        tags.insert(unticked(row.cells.at(1)));
        names.insert(row.cells.at(2));
    }
    // Two tags, `shifted` and `rotated`, are exempt and may be absent from the page.
    for (const DescriptionKind& kind : description_kinds)
        if (kind.tag != "shifted" && kind.tag != "rotated") {
            EXPECT_TRUE(tags.count(std::string(kind.tag))) << kind.tag;
        }
    for (std::string_view name : registry_names()) EXPECT_TRUE(names.count(std::string(name))) << name;
}

TEST(ProblemsPage, EveryRowIsTheProblemItDescribes) {
    const std::vector<Row> rows = documented_rows();
    // The fixed count catches rows lost in parsing, such as those of a table whose marker was
    // changed. It has to move with the page.
    ASSERT_EQ(rows.size(), 97u);
    for (const Row& row : rows) {
        const std::string description = unticked(row.cells.at(3));
        const std::string& name = row.cells.at(2);
        SCOPED_TRACE(description);
        EXPECT_EQ(description_code(unticked(row.cells.at(1))), static_cast<DescriptionCode>(std::stoul(row.cells.at(0))));
        auto built = parse_problem(description);
        // Ends the whole test, so the rows after the first description that doesn't build go
        // unchecked.
        ASSERT_TRUE(built.has_value()) << built.error();
        const std::uint64_t size = std::stoull(row.cells.at(4));
        if (const auto* real = std::get_if<BoxedProblem>(&*built)) {
            ASSERT_EQ(row.cells.size(), 8u);
            const Problem& problem = **real;
            EXPECT_EQ(problem.name(), name);
            const Real genome = problem.bounds();
            const auto bounds = expanded_bounds(row.cells.at(5));
            ASSERT_EQ(genome.len(), size);
            // Both lengths are settled before the loop indexes the two lists together.
            ASSERT_EQ(bounds.size(), size);
            std::vector<double> middle;
            for (std::size_t i = 0; i < size; ++i) {
                EXPECT_EQ(genome.bounds()[i].low, bounds[i].first) << "gene " << i;
                EXPECT_EQ(genome.bounds()[i].high, bounds[i].second) << "gene " << i;
                // The constraints need some point to be evaluated at, and the middle of the box
                // lies within the bounds: [-5, 10] gives 2.5. Only the number of values returned
                // matters.
                middle.push_back((bounds[i].first + bounds[i].second) / 2);
            }
            const ConstraintValues constraints = problem.constraints(middle);
            // A dash stands for no constraints at all; otherwise the cell reads inequalities
            // first, then equalities.
            const std::string counts = row.cells.at(6) == "—" ? "0 / 0" : row.cells.at(6);
            EXPECT_EQ(std::to_string(constraints.inequalities.size()) + " / " +
                          std::to_string(constraints.equalities.size()),
                      counts);
            expect_optimum(problem.optimum(), row.cells.at(7), name);
        } else if (const auto* integer = std::get_if<BoxedIntegerProblem>(&*built)) {
            const IntegerProblem& problem = **integer;
            EXPECT_EQ(problem.name(), name);
            const Integer genome = problem.bounds();
            const auto bounds = expanded_bounds(row.cells.at(5));
            ASSERT_EQ(genome.len(), size);
            ASSERT_EQ(bounds.size(), size);
            for (std::size_t i = 0; i < size; ++i) {
                // The page's bounds are parsed as doubles, so the integer bounds are converted for
                // the comparison.
                EXPECT_EQ(static_cast<double>(genome.bounds()[i].low), bounds[i].first);
                EXPECT_EQ(static_cast<double>(genome.bounds()[i].high), bounds[i].second);
            }
            expect_optimum(problem.optimum(), row.cells.at(7), name);
        } else {
            // Binary rows have neither a bounds nor a constraints column, which makes them two
            // cells shorter and puts the optimum in column 5.
            ASSERT_EQ(row.cells.size(), 6u);
            const BinaryProblem& problem = *std::get<BoxedBinaryProblem>(*built);
            EXPECT_EQ(problem.name(), name);
            EXPECT_EQ(problem.bits(), size);
            expect_optimum(problem.optimum(), row.cells.at(5), name);
        }
    }
}

}  // namespace
}  // namespace quorlane::problems
