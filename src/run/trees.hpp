#pragma once
// Runs over GP trees (the branch is run_tree, run/routes.hpp): the representation from a
// "gp" genome record, trees as read from a configuration, and the message of a tree
// algorithm that its constructor refused.

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "config/gp.hpp"
#include "error.hpp"
#include "gp/representation.hpp"

namespace quorlane::run {

// The representation, or the refusal as the user sees it ("invalid setting
// `Gp.max_depth`: ...").
std::expected<gp::representation::Gp<gp::trees::Op>, std::string> gp_from_config(const config::Gp& record);

// Trees as read from a configuration, as genomes (checked later against the set).
std::vector<gp::Tree> trees_from_config(std::span<const config::Tree> trees);

// An initial tree that the representation refuses names `initial_genomes`; any other
// error is worded as usual.
std::string tree_construction_error(const Error& error);

}  // namespace quorlane::run
