// Bayesian optimisation through its running slot: a re-evaluation before the first tell
// asks nothing more, one while a batch is out is refused, and the acquisition's refusals
// leave the algorithm as it was.

#include <gtest/gtest.h>

#include <vector>

#include "run/control/bo.hpp"
#include "run/control/values.hpp"

namespace quorlane::run::bo_control_test {
namespace {

using algorithm::bo::Bo;
using algorithm::bo::BoSettings;

// Two genes with different bounds, and a design of three points, a number the checks on batch
// sizes below rely on. The other counts are small to keep the model step cheap.
Bo<Real> small_bo() {
    BoSettings<Real> s{.seed = 5, .representation = *Real::create(Bounds{{-1, 1}, {0, 2}})};
    s.initial_points = 3;
    s.raw_samples = 16;
    s.acquisition_starts = 1;
    s.hyperparameter_starts = 1;
    return *Bo<Real>::create(std::move(s));
}

// Scores x0² + x1 with no violation, in the order of the batch, as tell matches values to points
// by position. The point (0.5, 1.0) gives 1.25.
std::vector<Fitness> values_of(const core::Ask<Bo<Real>::Individual>& asked) {
    std::vector<Fitness> out;
    for (std::size_t j = 0; j < asked.size(); ++j) {
        const auto& x = asked.at(j).genome;
        out.push_back(*Fitness::create(x[0] * x[0] + x[1], 0.0));
    }
    return out;
}

TEST(BoControl, ReevaluationIsNothingBeforeTheFirstTellAndRefusedWhileAsked) {
    Bo<Real> bo = small_bo();
    RunningSlot<Bo<Real>> slot;
    RunningSlot<Bo<Real>>::Lending lending(slot, bo);
    const std::vector<double> row{0.5, 1.0};
    // One row of two columns, read in place: 8 bytes from column to column and 16 from row to row.
    // `row` must outlive this view.
    const PointRows one{reinterpret_cast<const char*>(row.data()), 1, 2, 16, 8};
    {
        // The algorithm is lent to the slot for this block alone; the direct calls on `bo` come
        // after it ends.
        LentScope lent(lending);
        ASSERT_TRUE(slot.reevaluate());  // nothing evaluated: nothing to ask again
        EXPECT_EQ(*slot.model(), nullptr);
        EXPECT_EQ(slot.acquisition(one).error().message,
                  "no model yet: the first point after the initial design has its model");
    }
    // Still the three design points, so the earlier re-evaluation left nothing queued.
    const auto design = bo.ask();
    ASSERT_EQ(design.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(design.at(j).genome, bo.design()[j]);
    {
        LentScope lent(lending);
        const auto refused = slot.reevaluate();
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().outside_call);
        EXPECT_EQ(refused.error().message, "a re-evaluation can only start after a `tell` and before the next `ask`");
    }
    ASSERT_TRUE(bo.tell(values_of(design)));
    const auto first = bo.ask();  // the first model step
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(bo.tell(values_of(first)));
    {
        LentScope lent(lending);
        // Noted before the refused settings, to compare with afterwards.
        const double before = *slot.acquisition(one).value().begin();
        EXPECT_FALSE(slot.set("acquisition", R"({"type":"upper_confidence_bound","beta":NaN})"));
        // 1e400 is beyond the range of a double. The 28 characters compared end just after the
        // setting's name, so the rest of the message is left open.
        EXPECT_EQ(slot.set("acquisition", R"({"type":"upper_confidence_bound","beta":1e400})").error().message.substr(0, 28),
                  "invalid setting `acquisition");
        EXPECT_EQ(slot.acquisition(one).value().front(), before);
        ASSERT_TRUE(slot.reevaluate());
    }
    const auto again = bo.ask();
    // The three design points and the one model point are asked again together.
    EXPECT_EQ(again.size(), 4u);
    EXPECT_EQ(bo.generation(), 1u);
    ASSERT_TRUE(bo.tell(values_of(again)));
    EXPECT_EQ(bo.generation(), 1u);  // a re-evaluation counts no generation
}

}  // namespace
}  // namespace quorlane::run::bo_control_test
