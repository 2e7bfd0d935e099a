/*
 * Turns tab-separated test data into rows of strings, whose fields the callers take apart with
 * split, hex and dec.
 */
#pragma once
// Reads the known-answer tables under tests/data/vectors: tab-separated rows, lines
// starting with '#' skipped, list columns split on single spaces.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorlane::test_vectors {

using Row = std::vector<std::string>;

inline std::vector<Row> read_table(const std::string& name) {
    // A file that can't be opened leaves the loop below without a line, so the result is an empty
    // table, not an error.
    std::ifstream in(std::string(QUORLANE_VECTORS_DIR) + "/" + name);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Row row;
        // "a\t\tb" gives three fields, the middle one empty, but a tab that ends the line adds no
        // field.
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> split(const std::string& text, char separator = ' ') {
    std::vector<std::string> out;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, separator)) out.push_back(part);
    return out;
}

// Both throw when the text starts with no digit or the value passes 64 bits.
inline std::uint64_t hex(const std::string& text) { return std::stoull(text, nullptr, 16); }
inline std::uint64_t dec(const std::string& text) { return std::stoull(text, nullptr, 10); }

}  // namespace quorlane::test_vectors
