/*
 * Keeps the table of members by name, created on first use so that static initialisers in other
 * source files can register safely.
 */
#include "registry.hpp"

#include <map>
#include <string>

namespace quorlane::py {
namespace {

std::map<std::string, Member, std::less<>>& members() {
    static std::map<std::string, Member, std::less<>> table;
    return table;
}

}  // namespace

// A repeated name replaces the earlier entry.
void register_member(const char* name, Member member) { members()[name] = member; }

const Member* find_member(std::string_view name) {
    auto it = members().find(name);
    return it == members().end() ? nullptr : &it->second;
}

}  // namespace quorlane::py
