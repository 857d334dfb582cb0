// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/runend.h"

#include <gtest/gtest.h>

namespace quelbrin::testing {
namespace {

// One row of the table: the shop part shown, the parts of any other shops in the run, and the end
// the whole run should report.
struct RunEndCase {
    const char* name;
    // std::nullopt means the shown shop was not taken this run, as in the two "shown not taken"
    // rows.
    std::optional<ShopRunPart> shown;
    // std::nullopt makes a one-shop run; a vector lists the parts that the other shops came back
    // with.
    std::optional<std::vector<ShopRunPart>> others;
    AutoRunEnd end;
};

TEST(RunEnd, EachShopsPartCountsAsTheScheduleNeedsIt) {
    // A default-built part counts as whole: alone it gives AutoRunEnd::complete.
    const ShopRunPart whole{};
    // With no barrier but the flag false, the shop left a page unread, and any such part makes the
    // run incomplete.
    const ShopRunPart partial{Barrier::none, false};
    const ShopRunPart signedOut{Barrier::signIn, false};
    const ShopRunPart checked{Barrier::verification, false};
    // A barrier sets the end only when no shop collected. With two barriers, as in "every shop
    // signed out", signIn comes out even though another shop met a check page.
    const RunEndCase cases[] = {
        {"one shop, whole", whole, std::nullopt, AutoRunEnd::complete},
        {"one shop, a page unread", partial, std::nullopt, AutoRunEnd::incomplete},
        {"one shop, signed out", signedOut, std::nullopt, AutoRunEnd::signIn},
        {"one shop, a check page", checked, std::nullopt, AutoRunEnd::verification},
        // Another shop collected: the shown one's lapse is its own, told by name.
        {"shown signed out, another collected", signedOut, std::vector{whole}, AutoRunEnd::complete},
        {"shown checked, another collected", checked, std::vector{whole}, AutoRunEnd::complete},
        {"every shop signed out", signedOut, std::vector{signedOut, checked}, AutoRunEnd::signIn},
        {"shown not taken, the other signed out", std::nullopt, std::vector{signedOut}, AutoRunEnd::signIn},
        {"shown not taken, the other whole", std::nullopt, std::vector{whole}, AutoRunEnd::complete},
        {"another shop with a page unread", whole, std::vector{whole, partial}, AutoRunEnd::incomplete},
        // A shop stopped at a sign-in read nothing more to miss.
        {"another signed out, the rest whole", whole, std::vector{signedOut}, AutoRunEnd::complete},
        {"shown partial, another whole", partial, std::vector{whole}, AutoRunEnd::incomplete},
    };
    // Streaming c.name labels a failing row with its case name.
    for (const RunEndCase& c : cases)
        EXPECT_EQ(autoRunEndOf(c.shown, c.others), c.end) << c.name;
}

} // namespace
} // namespace quelbrin::testing
