#include "platform/clock.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

TEST(VirtualClock, TextsAndMidnight) {
  CivilTime start;
  ASSERT_TRUE(parseCivilTime("12-31-1999 23:59:59", start));
  VirtualClock clock(start, 0, 0);
  EXPECT_EQ(clock.dateText(), "12-31-1999");
  EXPECT_EQ(clock.timeText(), "23:59:59");
  EXPECT_DOUBLE_EQ(clock.secondsSinceMidnight(), 86399.0);
  clock.advance(1'500'000'000);
  EXPECT_EQ(clock.dateText(), "01-01-2000");
  EXPECT_EQ(clock.timeText(), "00:00:00");
  EXPECT_NEAR(clock.secondsSinceMidnight(), 0.5, 1e-9);
}

TEST(VirtualClock, ReadsAndPortAccessesCostTime) {
  CivilTime start;
  ASSERT_TRUE(parseCivilTime("02-28-2024 12:00:00", start));
  VirtualClock clock(start, 1000, 2000);
  clock.secondsSinceMidnight();
  clock.chargePortAccess();
  EXPECT_EQ(clock.elapsedNs(), 3000);
  clock.advanceTo(1000);  // never backwards
  EXPECT_EQ(clock.elapsedNs(), 3000);
  clock.advance(86'400'000'000'000);
  EXPECT_EQ(clock.dateText(), "02-29-2024");
}

// A delay loop spends its time in clock reads: on the virtual clock exactly the time asked for
// when the read cost divides it, and on a clock that never moves it still ends.
TEST(VirtualClock, BusyWaitSpendsItsTimeReadingTheClock) {
  VirtualClock clock(CivilTime{}, 1000, 0);
  busyWait(clock, 2'010'000);
  EXPECT_EQ(clock.elapsedNs(), 2'010'000);
  busyWait(clock, 0);
  EXPECT_EQ(clock.elapsedNs(), 2'010'000);
  busyWait(clock, 1500);  // the last read passes the end
  EXPECT_EQ(clock.elapsedNs(), 2'012'000);
  VirtualClock frozen(CivilTime{}, 0, 0);
  busyWait(frozen, 1'000'000);
  EXPECT_EQ(frozen.elapsedNs(), 0);
}

TEST(CivilTime, ParseRefusesBadTexts) {
  CivilTime t;
  for (const char* bad : {"", "13-01-2020 00:00:00", "02-30-2021 00:00:00", "01-01-2020 24:00:00",
                          "01-01-2020", "01-01-2020 10:00:00x", "1-2-2024 3:4:5",
                          "01-02-202410:00:00", "+1-02-2024 10:00:00", " 01-02-2024 10:00:00"})
    EXPECT_FALSE(parseCivilTime(bad, t)) << bad;
}

}  // namespace
}  // namespace tavi
