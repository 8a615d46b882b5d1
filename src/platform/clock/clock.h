#pragma once
// The time source. One integer count of nanoseconds drives everything: the system's TIMER,
// DATE and TIME texts, and the simulated hardware.
#include <cstdint>
#include <string>

namespace tavi {

struct Presenter;
struct Clock;
void waitUntilNs(Clock& clock, int64_t until_ns);

struct Clock {
  virtual ~Clock() = default;

  // Nanoseconds since the clock started; never goes backwards. The simulator reads this.
  virtual int64_t elapsedNs() = 0;
  // Seconds since midnight with fractions (wraps to 0 at midnight).
  virtual double secondsSinceMidnight() = 0;
  // "mm-dd-yyyy"
  virtual std::string dateText() = 0;
  // "hh:mm:ss", 24-hour clock
  virtual std::string timeText() = 0;
  // Cost of one hardware access. The virtual clock advances by it; the real clock ignores it.
  virtual void chargePortAccess() {}
  // A hardware access that holds the bus for a while (a wait state). The virtual clock advances
  // by it; on the real clock the device's own timing passes meanwhile.
  virtual void chargeBusHold(int64_t) {}
  // Sleeps until the clock reads `until_ns`, giving the CPU away meanwhile (a slow scan's point
  // between its samples). The virtual clock jumps there.
  virtual void sleepUntilNs(int64_t until_ns) { waitUntilNs(*this, until_ns); }
};

// A counted delay loop: spins until `ns` of clock time have passed. Each turn reads the time of
// day, as such a loop on the old machine spent its time, so the virtual clock moves on by its
// read cost a turn; a clock that does not move at all ends the loop after a fixed number of turns.
void busyWait(Clock& clock, int64_t ns);
// Holds until the clock reads `until_ns`: the virtual clock jumps there as a bus hold would take
// it, the real clock is polled (a timed host loop's wait for its next point).
void waitUntilNs(Clock& clock, int64_t until_ns);

// Calendar time split into its fields, used by both clocks to make the texts.
struct CivilTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int64_t nanosecond = 0;
};
std::string dateTextOf(const CivilTime& t);
std::string timeTextOf(const CivilTime& t);
double secondsSinceMidnightOf(const CivilTime& t);
// Adds a span to a civil time, carrying over midnight, months and years.
CivilTime addNanoseconds(const CivilTime& t, int64_t ns);
// Parses "MM-DD-YYYY HH:MM:SS"; false if the text is not such a time.
bool parseCivilTime(const std::string& text, CivilTime& out);

// The host's local time.
struct RealClock : Clock {
  static constexpr int64_t kPresentIntervalNs = 16'000'000;  // about 60 pictures a second

  RealClock();
  int64_t elapsedNs() override;
  double secondsSinceMidnight() override;
  std::string dateText() override;
  std::string timeText() override;
  void sleepUntilNs(int64_t until_ns) override;

  // The system's own reads of the time (seconds since midnight, the date and time texts) also
  // present the screen, at most once an interval, so that a busy wait polling no key (the speed
  // calibration) is seen as it happens. elapsedNs never presents: the card's driver reads it in
  // timed sections that must not wait for the screen. nullptr: no presenting.
  void setPresenter(Presenter* presenter, int64_t interval_ns = kPresentIntervalNs);

 private:
  CivilTime now();
  int64_t steadyNs() const;
  int64_t start_ns_;
  Presenter* presenter_ = nullptr;
  int64_t present_interval_ns_ = kPresentIntervalNs;
  int64_t next_present_ns_ = 0;  // host time from which the next read presents
};

// Deterministic clock for headless runs and tests: time moves only by fixed costs (a clock read,
// a key poll, a port access) and by explicit jumps while the operator is being waited for.
struct VirtualClock : Clock {
  explicit VirtualClock(CivilTime start, int64_t read_cost_ns = 1000, int64_t port_cost_ns = 1000);
  int64_t elapsedNs() override { return elapsed_ns_; }
  double secondsSinceMidnight() override;
  std::string dateText() override;
  std::string timeText() override;
  void chargePortAccess() override { elapsed_ns_ += port_cost_ns_; }
  void chargeBusHold(int64_t ns) override {
    if (ns > 0) elapsed_ns_ += ns;
  }

  void sleepUntilNs(int64_t until_ns) override { advanceTo(until_ns); }

  void advance(int64_t ns) { elapsed_ns_ += ns; }
  // Jumps forward to the given elapsed time (never backwards).
  void advanceTo(int64_t ns) {
    if (ns > elapsed_ns_) elapsed_ns_ = ns;
  }
  CivilTime now() const { return addNanoseconds(start_, elapsed_ns_); }

 private:
  CivilTime start_;
  int64_t elapsed_ns_ = 0;
  int64_t read_cost_ns_;
  int64_t port_cost_ns_;
};

}  // namespace tavi
