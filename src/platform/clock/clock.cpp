#include "platform/clock/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/screen/presenter.h"

namespace tavi {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

std::chrono::sys_days daysOf(const CivilTime& t) {
  using namespace std::chrono;
  return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} /
                  day{static_cast<unsigned>(t.day)}};
}

}  // namespace

std::string dateTextOf(const CivilTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::string timeTextOf(const CivilTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

double secondsSinceMidnightOf(const CivilTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + static_cast<double>(t.nanosecond) / 1e9;
}

CivilTime addNanoseconds(const CivilTime& t, int64_t ns) {
  using namespace std::chrono;
  int64_t day_ns = (static_cast<int64_t>(t.hour) * 3600 + t.minute * 60 + t.second) * kNsPerSecond +
                   t.nanosecond + ns;
  int64_t days = day_ns / (kSecondsPerDay * kNsPerSecond);
  day_ns %= kSecondsPerDay * kNsPerSecond;
  if (day_ns < 0) {
    day_ns += kSecondsPerDay * kNsPerSecond;
    --days;
  }
  year_month_day ymd{daysOf(t) + std::chrono::days{days}};
  CivilTime out;
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  int64_t secs = day_ns / kNsPerSecond;
  out.nanosecond = day_ns % kNsPerSecond;
  out.hour = static_cast<int>(secs / 3600);
  out.minute = static_cast<int>(secs / 60 % 60);
  out.second = static_cast<int>(secs % 60);
  return out;
}

bool parseCivilTime(const std::string& text, CivilTime& out) {
  // Exactly "MM-DD-YYYY HH:MM:SS": two-digit fields, four-digit year, nothing else.
  static constexpr char kShape[] = "99-99-9999 99:99:99";
  if (text.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '9' ? !digit : text[i] != kShape[i]) return false;
  }
  CivilTime t;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2d-%2d-%4d %2d:%2d:%2d%c", &t.month, &t.day, &t.year, &t.hour,
                  &t.minute, &t.second, &tail) != 6)
    return false;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59 || t.year < 1980 || t.year > 9999)
    return false;
  using namespace std::chrono;
  year_month_day ymd{year{t.year} / month{static_cast<unsigned>(t.month)} /
                     day{static_cast<unsigned>(t.day)}};
  if (!ymd.ok()) return false;
  out = t;
  return true;
}

// ---- Real clock ----

RealClock::RealClock() : start_ns_(steadyNs()) {}

int64_t RealClock::steadyNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t RealClock::elapsedNs() { return steadyNs() - start_ns_; }

void RealClock::sleepUntilNs(int64_t until_ns) {
  // steady_clock is CLOCK_MONOTONIC: an absolute sleep on it ends at the moment asked for, however
  // late the thread got to the call.
  const int64_t at = start_ns_ + until_ns;
  const timespec t{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

void RealClock::setPresenter(Presenter* presenter, int64_t interval_ns) {
  presenter_ = presenter;
  present_interval_ns_ = interval_ns;
  next_present_ns_ = 0;
}

CivilTime RealClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (presenter_) {
    // The read's own time decides, so presenting adds no clock read; a clock set back presents
    // at once and starts the interval again.
    const int64_t ns = static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
    if (ns >= next_present_ns_ || ns < next_present_ns_ - present_interval_ns_) {
      next_present_ns_ = ns + present_interval_ns_;
      presenter_->present();
    }
  }
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  CivilTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
  t.nanosecond = ts.tv_nsec;
  return t;
}

double RealClock::secondsSinceMidnight() { return secondsSinceMidnightOf(now()); }
std::string RealClock::dateText() { return dateTextOf(now()); }
std::string RealClock::timeText() { return timeTextOf(now()); }

void busyWait(Clock& clock, int64_t ns) {
  constexpr uint32_t kFrozenTurns = 1u << 20;
  const int64_t end = clock.elapsedNs() + ns;
  int64_t last = clock.elapsedNs();
  uint32_t frozen = 0;
  while (last < end) {
    static_cast<void>(clock.secondsSinceMidnight());
    const int64_t now = clock.elapsedNs();
    if (now == last && ++frozen >= kFrozenTurns) return;
    if (now != last) frozen = 0;
    last = now;
  }
}

// ---- Virtual clock ----

VirtualClock::VirtualClock(CivilTime start, int64_t read_cost_ns, int64_t port_cost_ns)
    : start_(start), read_cost_ns_(read_cost_ns), port_cost_ns_(port_cost_ns) {}

double VirtualClock::secondsSinceMidnight() {
  elapsed_ns_ += read_cost_ns_;
  return secondsSinceMidnightOf(now());
}

std::string VirtualClock::dateText() {
  elapsed_ns_ += read_cost_ns_;
  return dateTextOf(now());
}

std::string VirtualClock::timeText() {
  elapsed_ns_ += read_cost_ns_;
  return timeTextOf(now());
}

void waitUntilNs(Clock& clock, int64_t until_ns) {
  for (int64_t now = clock.elapsedNs(); now < until_ns; now = clock.elapsedNs())
    clock.chargeBusHold(until_ns - now);
}

}  // namespace tavi
