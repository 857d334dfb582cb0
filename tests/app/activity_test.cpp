// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/activity.h"
#include "flow/flowstate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quelbrin {
namespace {

// What acts is told by the one that matters most to the seller, whoever marked it.
TEST(Activity, TheMostPressingActTellsWhyASwitchWaits) {
    struct Case {
        const char* name;
        bool batch;
        bool run;
        bool identity;
        std::optional<Doing> held;
        Doing now;
    };
    const Case cases[] = {
        {"nothing", false, false, false, std::nullopt, Doing::nothing},
        {"the flow's batch", true, false, false, std::nullopt, Doing::rating},
        {"the flow's run", false, true, false, std::nullopt, Doing::collecting},
        {"the flow's identity read", false, false, true, std::nullopt, Doing::readingIdentity},
        {"shops collected out of sight", false, false, false, Doing::collecting, Doing::collecting},
        {"a guard turn", false, false, false, Doing::guarding, Doing::guarding},
        {"the guard's batch", true, false, false, Doing::guarding, Doing::rating},
        {"an identity read during a guard turn", false, false, true, Doing::guarding, Doing::readingIdentity},
        {"a run over several shops", false, true, false, Doing::collecting, Doing::collecting},
    };
    for (const Case& c : cases) {
        FlowState state;
        state.ratingBatch.running = c.batch;
        state.collectionRunning = c.run;
        state.pickingUpIdentity = c.identity;
        Activity activity(state);
        std::optional<Activity::Acting> acting;
        if (c.held)
            acting.emplace(activity, *c.held);
        EXPECT_EQ(activity.now(), c.now) << c.name;
        EXPECT_EQ(activity.busy(), c.now != Doing::nothing) << c.name;
        EXPECT_EQ(switchRefusedText(c.now) == nullptr, c.now == Doing::nothing) << c.name;
    }
}

TEST(Activity, AnActHeldTwiceEndsWithItsLastHolder) {
    FlowState state;
    Activity activity(state);
    {
        const Activity::Acting run(activity, Doing::collecting);
        {
            const Activity::Acting others(activity, Doing::collecting);
            EXPECT_TRUE(activity.holds(Doing::collecting));
        }
        EXPECT_EQ(activity.now(), Doing::collecting);
        EXPECT_FALSE(activity.holds(Doing::guarding));
    }
    EXPECT_EQ(activity.now(), Doing::nothing);
    EXPECT_EQ(std::string(switchRefusedText(Doing::guarding)), "正在临期自动好评，完成后再切换店铺");
}

} // namespace
} // namespace quelbrin
