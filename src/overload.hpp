#pragma once
// The visitor of a std::visit from one lambda per alternative, so that a choice is
// handled by the alternative's type, never by its place in the variant. One shared
// copy: folders compile together in unity units, where file-local copies would clash.

namespace quorlane {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};

}  // namespace quorlane
