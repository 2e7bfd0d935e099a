#pragma once
// The GaussianProcess class's objects made by other parts of the module.

#include "lib/ref.hpp"

namespace quorlane::model {
struct GaussianProcess;
}

namespace quorlane::py {

// A new GaussianProcess object holding a copy of the model.
Ref gaussian_process_object(const model::GaussianProcess& model);

}  // namespace quorlane::py
