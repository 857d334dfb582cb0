// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/markettime.h"
#include "orders/daysleft.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quelbrin {
namespace {

using namespace std::chrono;

// Puts the process on a zone for one test and back on what it had after.
class ZoneOfTheMachine : public testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ"))
            saved_ = zone;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void useZone(const std::string& zone) {
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    // Hours east of UTC the machine's wall clock reads at an instant.
    static double localOffsetHours(system_clock::time_point instant) {
        const std::time_t t = system_clock::to_time_t(instant);
        std::tm local{};
        localtime_r(&t, &local);
        return static_cast<double>(local.tm_gmtoff) / 3600.0;
    }

private:
    std::optional<std::string> saved_;
};

struct ZoneCase {
    const char* zone;
    sys_seconds instant;
    double localOffsetHours; // proves the zone's rules are really in force, not a silent UTC
    const char* dealTime;    // as the marketplace prints it, in its own time
    double daysLeft;         // worked out by hand in marketplace time
    const char* daysLeftText;
};

constexpr sys_seconds at(year_month_day date, int hour, int minute) {
    return sys_days{date} + hours(hour) + minutes(minute);
}

// Midsummer 04:00 UTC is 12:00 on the marketplace's clock: 10.5 days after the deal.
constexpr sys_seconds midsummer = at(2024y / June / 15, 4, 0);
// Berlin moves from 02:00 CET to 03:00 CEST at 01:00 UTC on 2024-03-31.
constexpr sys_seconds berlinBeforeSwitch = at(2024y / March / 31, 0, 30);
constexpr sys_seconds berlinAfterSwitch = at(2024y / March / 31, 1, 30);
// Los Angeles reads 01:30 twice on 2024-11-03: first in PDT, then an hour later in PST.
constexpr sys_seconds losAngelesFirstOneThirty = at(2024y / November / 3, 8, 30);
constexpr sys_seconds losAngelesSecondOneThirty = at(2024y / November / 3, 9, 30);
constexpr double hour = 1.0 / 24.0;

const ZoneCase zoneCases[] = {
    {"Asia/Shanghai", midsummer, 8, "2024-06-05 00:00:00", 4.5, "4.5天"},
    {"America/Los_Angeles", midsummer, -7, "2024-06-05 00:00:00", 4.5, "4.5天"},
    {"Europe/Berlin", midsummer, 2, "2024-06-05 00:00:00", 4.5, "4.5天"},
    {"UTC", midsummer, 0, "2024-06-05 00:00:00", 4.5, "4.5天"},
    {"Pacific/Kiritimati", midsummer, 14, "2024-06-05 00:00:00", 4.5, "4.5天"},
    {"Europe/Berlin", berlinBeforeSwitch, 1, "2024-03-20 20:30:00", 4.5, "4.5天"},
    {"Asia/Shanghai", berlinBeforeSwitch, 8, "2024-03-20 20:30:00", 4.5, "4.5天"},
    {"Europe/Berlin", berlinAfterSwitch, 2, "2024-03-20 20:30:00", 4.5 - hour, "4.5天"},
    {"Asia/Shanghai", berlinAfterSwitch, 8, "2024-03-20 20:30:00", 4.5 - hour, "4.5天"},
    {"America/Los_Angeles", losAngelesFirstOneThirty, -7, "2024-10-24 04:30:00", 4.5, "4.5天"},
    {"Asia/Shanghai", losAngelesFirstOneThirty, 8, "2024-10-24 04:30:00", 4.5, "4.5天"},
    {"America/Los_Angeles", losAngelesSecondOneThirty, -8, "2024-10-24 04:30:00", 4.5 - hour, "4.5天"},
    {"Asia/Shanghai", losAngelesSecondOneThirty, 8, "2024-10-24 04:30:00", 4.5 - hour, "4.5天"},
    // Twelve hours later on the same deal: the figure moves by the hours that passed, not by the zone.
    {"America/Los_Angeles", losAngelesSecondOneThirty + hours(12), -8, "2024-10-24 04:30:00", 4.0 - hour,
     "4.0天"},
};

TEST_F(ZoneOfTheMachine, TheSameInstantGivesTheSameDaysLeftInEveryZone) {
    for (const ZoneCase& c : zoneCases) {
        SCOPED_TRACE(std::string(c.zone) + " deal " + c.dealTime);
        useZone(c.zone);
        ASSERT_DOUBLE_EQ(localOffsetHours(c.instant), c.localOffsetHours) << "no rules for the zone";
        const DateTime now = marketTimeAt(c.instant);
        EXPECT_NEAR(daysLeftFigure(parseDateTime(c.dealTime), now), c.daysLeft, 1e-9);
        EXPECT_EQ(formatDaysLeft(parseDateTime(c.dealTime), now), c.daysLeftText);
    }
}

TEST_F(ZoneOfTheMachine, ThePresentIsTheMarketplacesWhateverTheZone) {
    for (const char* zone :
         {"Asia/Shanghai", "America/Los_Angeles", "Europe/Berlin", "UTC", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        useZone(zone);
        const auto before = system_clock::now();
        const DateTime now = marketNow();
        const auto after = system_clock::now();
        EXPECT_LE(compareDateTime(marketTimeAt(before), now), 0);
        EXPECT_LE(compareDateTime(now, marketTimeAt(after)), 0);
        EXPECT_EQ(compareDateTime(now, parseDateTime("2020-01-01")), 1);
        EXPECT_EQ(compareDateTime(now, maxDateTime), -1);
        const double seconds = (now.value - std::trunc(now.value)) * 86400.0;
        EXPECT_NEAR(seconds, std::round(seconds), 1e-4);
    }
}

TEST(MarketTimeAt, IsEightHoursAheadOfUtcAllYear) {
    // 1700000000 is 2023-11-14 22:13:20 UTC.
    EXPECT_EQ(compareDateTime(marketTimeAt(system_clock::from_time_t(1700000000)),
                              parseDateTime("2023-11-15 06:13:20")),
              0);
    EXPECT_EQ(
        compareDateTime(marketTimeAt(at(2024y / June / 30, 16, 0)), parseDateTime("2024-07-01 00:00:00")), 0);
    EXPECT_EQ(compareDateTime(marketTimeAt(at(2024y / December / 31, 15, 59) + seconds(59)),
                              parseDateTime("2024-12-31 23:59:59")),
              0);
    // A fraction of a second does not round the reading up.
    EXPECT_EQ(compareDateTime(marketTimeAt(at(2024y / February / 28, 16, 0) + milliseconds(999)),
                              parseDateTime("2024-02-29 00:00:00")),
              0);
}

} // namespace
} // namespace quelbrin
