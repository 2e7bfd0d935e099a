#pragma once
// Sets, trees and constants as JSON: the description records of config/gp.hpp turned into
// built sets and trees and back, and the texts that the Python side exchanges. They read
// and write config's records, so they live here, above gp/, which never uses config/;
// what they build is gp's, so they keep its namespace.

#include <expected>
#include <string>
#include <string_view>

#include "config/gp.hpp"
#include "gp/primitives.hpp"

namespace quorlane::gp {

using GeneralSet = PrimitiveSet<trees::Op>;

// The set of a description, built by PrimitiveSet::user (an invalid setting "primitives").
Result<GeneralSet> from_raw(config::RawPrimitiveSet raw);
config::RawPrimitiveSet to_raw(const GeneralSet& set);
config::RawConstants to_raw(const Constants& constants);

Tree from_config(const config::Tree& tree);
config::Tree to_config(const Tree& tree);

// The compact description of a set; a math set is written as the general set it equals.
std::string to_json(const GeneralSet& set);
std::string to_json(const PrimitiveSet<Math>& set);
// Reads one description and builds the set; only white space may follow the object.
std::expected<GeneralSet, std::string> parse_json(std::string_view text);

std::string tree_to_json(const Tree& tree);
// One tree description, then only white space; not yet checked against a set.
std::expected<Tree, std::string> tree_from_json(std::string_view text);

}  // namespace quorlane::gp
