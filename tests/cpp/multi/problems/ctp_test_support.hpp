#pragma once
// The CTP member by its number, for the tests that walk the family.

#include <memory>

#include "multi/problems/ctp.hpp"

namespace quorlane::multi::problems::test_support {

// CTP1 to CTP8; any other number gives CTP8.
inline std::unique_ptr<RealProblem<2>> make_ctp(int member) {
    switch (member) {
        case 1: return std::make_unique<Ctp1>();
        case 2: return std::make_unique<Ctp2>();
        case 3: return std::make_unique<Ctp3>();
        case 4: return std::make_unique<Ctp4>();
        case 5: return std::make_unique<Ctp5>();
        case 6: return std::make_unique<Ctp6>();
        case 7: return std::make_unique<Ctp7>();
        default: return std::make_unique<Ctp8>();
    }
}

}  // namespace quorlane::multi::problems::test_support
