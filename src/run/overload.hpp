#pragma once
// The visitor of a std::visit from one lambda per alternative. Shared, not copied per
// file: the files of run/ compile together in unity units, where two file-local copies
// would clash.

namespace quorlane::run {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};

}  // namespace quorlane::run
