#pragma once
// What an evaluation may hand back beside its fitness, for the engine to keep with the
// genome: shared and opaque, the evaluation never looks inside. Reference counts are
// atomic, so a payload may be made on a worker thread.

#include <memory>

namespace quorlane::evaluation {

using Payload = std::shared_ptr<const void>;

}  // namespace quorlane::evaluation
