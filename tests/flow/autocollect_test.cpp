// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#include "flow/autocollect.h"
#include "flow/lastday.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quelbrin::testing {
namespace {

constexpr std::int64_t minute = AutoCollectSchedule::minute;
constexpr std::int64_t hour = 60 * minute;

// The schedule driven through the virtual-time pump as the program's single-shot timer drives it:
// each attempt is queued at its delay, and each answer is recorded with the time it fell due.
struct ScheduleRig {
    FakePump pump;
    std::vector<std::int64_t> offsets; // the jitter handed out, in turn
    std::size_t nextOffset = 0;
    AutoCollectSchedule schedule{
        [this](std::int64_t) { return offsets.empty() ? 0 : offsets[nextOffset++ % offsets.size()]; }};
    AutoCollectConditions conditions{true, false, false, false, 10 * minute};
    std::vector<std::pair<int, AutoCollectStep>> steps;

    // The wall clock runs ahead of the pump's by what the pump did not count (a sleep).
    std::int64_t wallAhead = 1765600000000;
    MissedTime missed;
    int armed = 0; // a single-shot timer: arming again drops the earlier one

    void arm() {
        const std::int64_t delay = schedule.delayFrom(pump.now());
        const int generation = ++armed;
        if (delay < 0)
            return;
        pump.after(static_cast<int>(delay), [this, generation] {
            if (generation != armed)
                return;
            steps.emplace_back(pump.now(), schedule.onDue(pump.now(), conditions));
            arm();
        });
    }
    // The program's minute tick, which looks at both clocks.
    void tickEachMinute() {
        pump.after(static_cast<int>(minute), [this] {
            if (const std::int64_t lost = missed.look(pump.now(), pump.now() + wallAhead); lost > 0) {
                schedule.onTimeMissed(pump.now(), lost);
                arm();
            }
            tickEachMinute();
        });
    }
    // The machine sleeps: the wall clock moves on, the pump's clock does not.
    void sleep(std::int64_t ms) { wallAhead += ms; }
    void runFor(std::int64_t ms) { pump.delayProcessingEvents(static_cast<int>(ms)); }
    std::vector<int> collectTimes() const {
        std::vector<int> times;
        for (const auto& [at, step] : steps)
            if (step == AutoCollectStep::collect)
                times.push_back(at);
        return times;
    }
};

TEST(AutoCollect, OffUntilTurnedOnThenFiresEachPeriodWithinTheSpread) {
    ScheduleRig rig;
    rig.arm();
    rig.runFor(10 * hour);
    EXPECT_TRUE(rig.steps.empty());

    // The jitter is bounded by the spread even when the source overshoots it.
    rig.offsets = {7 * minute, -10 * minute, 25 * minute};
    rig.schedule.setEnabled(true, rig.pump.now());
    rig.arm();
    const int start = rig.pump.now();
    rig.runFor(10 * hour);
    const std::vector<int> expected{start + static_cast<int>(3 * hour + 7 * minute),
                                    start + static_cast<int>(6 * hour - 3 * minute),
                                    start + static_cast<int>(9 * hour + 7 * minute)};
    EXPECT_EQ(rig.collectTimes(), expected);
}

TEST(AutoCollect, PeriodIsAtLeastAnHour) {
    ScheduleRig rig;
    rig.schedule.setPeriod(5 * minute);
    EXPECT_EQ(rig.schedule.period(), hour);
    rig.schedule.setPeriod(90 * minute);
    rig.schedule.setEnabled(true, 0);
    EXPECT_EQ(rig.schedule.nextDue(), 90 * minute);
}

TEST(AutoCollect, AnotherPeriodMovesThePlannedRunAsIfPlannedWithItNeverIntoThePast) {
    struct Case {
        const char* name;
        std::int64_t newPeriod;
        std::int64_t changedAt;
        std::int64_t due; // -1: none planned
        bool enabled;
    };
    for (const Case& c : std::vector<Case>{
             {"longer", 5 * hour, 30 * minute, 5 * hour, true},
             {"shorter", 1 * hour, 30 * minute, 1 * hour, true},
             {"shorter than the time gone", 1 * hour, 2 * hour, 2 * hour, true},
             {"off: nothing planned", 5 * hour, 30 * minute, -1, false},
         }) {
        ScheduleRig rig;
        rig.schedule.setEnabled(c.enabled, 0); // planned at 3 hours
        rig.schedule.changePeriod(c.newPeriod, c.changedAt);
        EXPECT_EQ(rig.schedule.period(), c.newPeriod) << c.name;
        EXPECT_EQ(rig.schedule.nextDue(), c.due) << c.name;
    }
}

TEST(AutoCollect, WaitsFiveMinutesAtATimeWhileTheSellerOrTheProgramIsBusy) {
    struct Case {
        const char* name;
        AutoCollectConditions busy;
    };
    const Case cases[] = {
        {"no identity yet", {false, false, false, false, 10 * minute}},
        {"a run or a batch going on", {true, false, true, false, 10 * minute}},
        {"a rating page open", {true, false, false, true, 10 * minute}},
        {"the seller touched the window a minute ago", {true, false, false, false, minute}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleRig rig;
        rig.schedule.setEnabled(true, 0);
        rig.conditions = c.busy;
        rig.arm();
        rig.runFor(3 * hour + 11 * minute);
        ASSERT_EQ(rig.steps.size(), 3u);
        for (std::size_t i = 0; i < rig.steps.size(); ++i) {
            EXPECT_EQ(rig.steps[i].first, 3 * hour + static_cast<std::int64_t>(i) * 5 * minute);
            EXPECT_EQ(rig.steps[i].second, AutoCollectStep::retryLater);
        }
        // Once free, the next attempt collects, and the one after comes a whole period later.
        rig.conditions = {true, false, false, false, 2 * minute};
        rig.runFor(5 * minute);
        ASSERT_EQ(rig.steps.back().second, AutoCollectStep::collect);
        EXPECT_EQ(rig.schedule.nextDue(), rig.steps.back().first + 3 * hour);
    }
}

TEST(AutoCollect, QuietAfterAShortRunUntilTheSellerSignsInAgain) {
    for (AutoRunEnd end : {AutoRunEnd::signIn, AutoRunEnd::verification}) {
        ScheduleRig rig;
        rig.schedule.setEnabled(true, 0);
        rig.arm();
        rig.runFor(3 * hour);
        ASSERT_EQ(rig.collectTimes().size(), 1u);

        // Told once, however often the run is reported.
        EXPECT_TRUE(rig.schedule.onRunEnded(end, rig.pump.now()));
        EXPECT_FALSE(rig.schedule.onRunEnded(end, rig.pump.now()));
        EXPECT_TRUE(rig.schedule.waitingForSignIn());
        EXPECT_EQ(rig.schedule.nextDue(), -1);
        rig.runFor(24 * hour);
        EXPECT_EQ(rig.collectTimes().size(), 1u);

        rig.schedule.onSignedIn(rig.pump.now());
        rig.arm();
        rig.runFor(3 * hour);
        EXPECT_EQ(rig.collectTimes().size(), 2u);
    }
}

TEST(AutoCollect, ACompleteRunKeepsTheScheduleAnIncompleteOneIsTriedAgainSoonOnce) {
    ScheduleRig rig;
    rig.schedule.setEnabled(true, 0);
    rig.arm();
    rig.runFor(3 * hour);
    EXPECT_FALSE(rig.schedule.onRunEnded(AutoRunEnd::complete, rig.pump.now()));
    EXPECT_EQ(rig.schedule.nextDue(), 6 * hour);
    // A run that could not read everything (no network yet after waking, say) is tried again
    // five minutes on; if that one falls short too, the period goes on as usual.
    rig.runFor(3 * hour);
    EXPECT_FALSE(rig.schedule.onRunEnded(AutoRunEnd::incomplete, rig.pump.now()));
    EXPECT_EQ(rig.schedule.nextDue(), 6 * hour + 5 * minute);
    rig.arm();
    rig.runFor(5 * minute);
    EXPECT_FALSE(rig.schedule.onRunEnded(AutoRunEnd::incomplete, rig.pump.now()));
    EXPECT_EQ(rig.schedule.nextDue(), 9 * hour + 5 * minute);
    EXPECT_EQ(rig.collectTimes(), (std::vector<int>{static_cast<int>(3 * hour), static_cast<int>(6 * hour),
                                                    static_cast<int>(6 * hour + 5 * minute)}));
}

TEST(AutoCollect, ALapseSeenWhenDueStopsTheScheduleWithoutARun) {
    ScheduleRig rig;
    rig.schedule.setEnabled(true, 0);
    rig.conditions.signInLapsed = true;
    rig.arm();
    rig.runFor(12 * hour);
    ASSERT_EQ(rig.steps.size(), 1u);
    EXPECT_EQ(rig.steps[0].second, AutoCollectStep::off);
    EXPECT_TRUE(rig.schedule.waitingForSignIn());
}

TEST(AutoCollect, ARunThatFellDueInASleepStartsWithinAMinuteOfWakingAndOnlyOne) {
    for (const std::int64_t asleep : {4 * hour, 3 * 24 * hour}) {
        SCOPED_TRACE(asleep);
        ScheduleRig rig;
        rig.schedule.setEnabled(true, 0);
        rig.arm();
        rig.tickEachMinute();
        rig.runFor(hour + 30 * 1000);
        rig.sleep(asleep); // the lid closes an hour in, with two hours to the run
        const int woke = rig.pump.now();
        rig.runFor(2 * minute);
        const std::vector<int> once = rig.collectTimes();
        ASSERT_EQ(once.size(), 1u);
        EXPECT_LE(once[0] - woke, minute);
        // Then the rhythm goes on from there: no run to catch up on the missed periods.
        rig.runFor(3 * hour - 5 * minute);
        EXPECT_EQ(rig.collectTimes().size(), 1u);
        rig.runFor(10 * minute);
        EXPECT_EQ(rig.collectTimes(), (std::vector<int>{once[0], once[0] + static_cast<int>(3 * hour)}));
    }
}

TEST(AutoCollect, AShortSleepBringsTheRunAsMuchSoonerAndAClockPutBackChangesNothing) {
    ScheduleRig rig;
    rig.schedule.setEnabled(true, 0);
    rig.arm();
    rig.tickEachMinute();
    rig.runFor(hour);
    rig.sleep(30 * minute);
    rig.runFor(minute);
    EXPECT_EQ(rig.schedule.nextDue(), 3 * hour - 30 * minute);
    rig.sleep(-5 * hour); // the clock put back
    rig.runFor(minute);
    EXPECT_EQ(rig.schedule.nextDue(), 3 * hour - 30 * minute);
    rig.runFor(3 * hour);
    EXPECT_EQ(rig.collectTimes(), std::vector<int>{static_cast<int>(3 * hour - 30 * minute)});
}

TEST(AutoCollect, TurningOffDropsThePlannedRun) {
    ScheduleRig rig;
    rig.schedule.setEnabled(true, 0);
    rig.arm();
    rig.schedule.setEnabled(false, minute);
    rig.runFor(4 * hour);
    ASSERT_EQ(rig.steps.size(), 1u);
    EXPECT_EQ(rig.steps[0].second, AutoCollectStep::off);
}

} // namespace
} // namespace quelbrin::testing

namespace quelbrin::testing {
namespace {

// The rig's clock stands at 2024-05-20 12:00:00; a deal at 2024-05-05 12:00:00 closes then.
TEST(AutoCollect, AfterAScheduledRunOrdersNowInTheirLastDayAreToldOnceFirstSeenOnesIncluded) {
    Rig rig;
    const auto add = [&rig](const std::string& order, const std::string& deal) {
        const int row = rig.bothList.insertOrder(0, order);
        rig.bothList.setCellText(row, dealTimeColumn, deal);
    };
    add("crossing", "2024-05-05 20:00:00"); // 8 hours left now, a day and more before the run
    add("already-red", "2024-05-05 22:00:00");
    add("plenty", "2024-05-10 12:00:00");
    const std::map<std::string, bool> before{{"crossing", false}, {"already-red", true}, {"plenty", false}};
    rig.state.underLastDay = before;
    add("new-and-red", "2024-05-05 13:00:00"); // first seen by the run, an hour left
    add("new-and-closed", "2024-05-04 12:00:00");

    std::vector<std::string> told =
        ordersEnteringLastDay(rig.state, before, rig.bothList, rig.now, NewOrders::unseen);
    std::sort(told.begin(), told.end());
    // One first seen with its window closed is past rating; telling the seller to hurry is no use.
    EXPECT_EQ(told, (std::vector<std::string>{"crossing", "new-and-red"}));
    // The watch goes on from here without telling them again.
    EXPECT_TRUE(ordersEnteringLastDay(rig.state, before, rig.bothList, rig.now, NewOrders::unseen).empty());
    EXPECT_TRUE(
        ordersEnteringLastDay(rig.state, rig.state.underLastDay, rig.bothList, rig.now, NewOrders::seen)
            .empty());
    EXPECT_TRUE(rig.state.underLastDay.at("new-and-red"));
}

} // namespace
} // namespace quelbrin::testing
