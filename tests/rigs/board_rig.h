#pragma once
// A platform for the board and simulator tests: a text screen, a virtual clock, keys that
// arrive at given moments, and a port bus built on the rig's clock.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"

namespace tavi {

// Keys typed at given moments of the virtual clock; each poll costs 10 us, as in headless runs.
struct TimedKeys : KeySource {
  explicit TimedKeys(VirtualClock& clock) : clock_(clock) {}
  KeyPress poll(KeyWait) override {
    clock_.advance(10'000);
    ++polls;
    if (pending.empty() || pending.front().first > clock_.elapsedNs()) return {};
    KeyPress key = pending.front().second;
    pending.pop_front();
    return key;
  }
  void typeAt(int64_t at_ns, uint8_t character) {
    pending.emplace_back(at_ns, KeyPress::character(character));
  }
  std::deque<std::pair<int64_t, KeyPress>> pending;
  int64_t polls = 0;

 private:
  VirtualClock& clock_;
};

inline CivilTime rigTime(const char* text) {
  CivilTime t;
  parseCivilTime(text, t);
  return t;
}

inline constexpr int64_t kSecondNs = 1'000'000'000;

// Clock reads cost 100 us so that second-long waits take few polls; port accesses cost 1 us.
template <class Bus>
struct Rig {
  template <class... BusArgs>
  explicit Rig(const char* start, BusArgs&&... bus_args)
      : clock(rigTime(start), 100'000, 1'000),
        bus(clock, std::forward<BusArgs>(bus_args)...),
        keys(clock),
        p{screen, keys, clock, bus, files, serial} {
    b.realTimeScans = false;
  }
  std::string row(int line) const { return textRows(screen)[line - 1]; }
  int64_t now() { return clock.elapsedNs(); }

  VirtualClock clock;
  Bus bus;
  TimedKeys keys;
  Screen screen = makeScreen(Adapter::kVga);
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  BoardState b;
};

}  // namespace tavi
