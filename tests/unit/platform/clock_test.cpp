#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include "platform/screen/presenter.h"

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

struct CountingPresenter : Presenter {
  int presents = 0;
  void present() override { ++presents; }
};

// A busy wait on the real clock shows the screen, at most once an interval, and only the system's
// own reads do: the driver's elapsed-time reads in timed sections never wait for the screen.
TEST(RealClock, ReadsPresentAtMostOnceAnInterval) {
  RealClock clock;
  CountingPresenter shown;
  clock.secondsSinceMidnight();
  EXPECT_EQ(shown.presents, 0);  // no presenter yet

  clock.setPresenter(&shown, 3600 * 1'000'000'000LL);
  clock.secondsSinceMidnight();
  EXPECT_EQ(shown.presents, 1);  // the first read after setting presents at once
  for (int i = 0; i < 1000; ++i) {
    clock.secondsSinceMidnight();
    clock.timeText();
    clock.dateText();
  }
  EXPECT_EQ(shown.presents, 1);  // then not again within the interval

  constexpr int64_t kIntervalNs = 2'000'000;
  shown.presents = 0;
  clock.setPresenter(&shown, kIntervalNs);
  const int64_t start_ns = clock.elapsedNs();
  const int64_t give_up_ns = start_ns + 10'000'000'000;
  while (shown.presents < 5 && clock.elapsedNs() < give_up_ns) clock.secondsSinceMidnight();
  const int64_t spent_ns = clock.elapsedNs() - start_ns;
  EXPECT_EQ(shown.presents, 5);  // a busy wait goes on presenting
  EXPECT_LE(shown.presents, 1 + spent_ns / kIntervalNs);

  const int before = shown.presents;
  const int64_t until_ns = clock.elapsedNs() + 5 * kIntervalNs;
  while (clock.elapsedNs() < until_ns) {
  }
  EXPECT_EQ(shown.presents, before);
  clock.secondsSinceMidnight();
  EXPECT_EQ(shown.presents, before + 1);  // the interval is over

  clock.setPresenter(nullptr);
  clock.secondsSinceMidnight();
  EXPECT_EQ(shown.presents, before + 1);
}

}  // namespace
}  // namespace tavi
