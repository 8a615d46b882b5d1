#pragma once
// A platform and workspace for the scan engines' tests: a VGA screen in mode 12, a virtual
// clock, keys given when a test's condition holds, and either the simulated spectrometer or a
// fake card on the recording bus whose samples the test chooses.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "rigs/board_rig.h"
#include "rigs/recording_bus.h"

namespace tavi {

inline constexpr uint8_t kCtrlW = 23;
inline constexpr uint8_t kCtrlX = 24;

// A card on the recording bus that never makes the board wait: the converter is always done,
// and every read of the digital inputs flips every line, so a point-clock period passes in two
// or three samples and a wait for the busy line ends within three reads. The result words come
// from `code`, which sees how many conversions and samples came before; the digital lines from
// `lines` (given the flipped level), the high byte of the inputs from `highLines`.
struct FakeCard : RecordingBus {
  explicit FakeCard(Clock& clock) : RecordingBus(clock) { recording = false; }

  void portWrite(uint16_t port, uint8_t value) override {
    if (port == 0xC2E2) select = value;
    // A conversion started right after the analogue select is a new averaged conversion (or
    // the start of a fast scan); the sampling itself restarts one after reading a result.
    if (port == 0x02E2 && value == 1 && previous == 0xC2E3) ++conversions;
    previous = port;
    RecordingBus::portWrite(port, value);
  }

  uint8_t portRead(uint16_t port) override {
    uint8_t answer = 0xFF;
    if (port == 0x02E2) {
      answer = converterBusy ? 0x01 : 0x00;
    } else if (port == 0x22E2 && select == 9) {
      word = code(*this);
      ++samples;
      answer = static_cast<uint8_t>(word & 0xFF);
    } else if (port == 0x22E3 && select == 9) {
      answer = static_cast<uint8_t>(word >> 8);
    } else if (port == 0x22E2 && select == 8) {
      level = !level;
      answer = lines(*this, level);
    } else if (port == 0x22E3 && select == 8) {
      answer = highLines(*this);
    }
    previous = port;
    script(port, answer);
    return RecordingBus::portRead(port);
  }

  // The conversion in progress, from 0.
  int64_t conversion() const { return conversions - 1; }

  std::function<uint16_t(const FakeCard&)> code = [](const FakeCard&) { return uint16_t{0x800}; };
  std::function<uint8_t(const FakeCard&, bool)> lines = [](const FakeCard&, bool high) {
    return static_cast<uint8_t>(high ? 0x1F : 0x00);  // busy and the three point clocks
  };
  std::function<uint8_t(const FakeCard&)> highLines = [](const FakeCard&) { return uint8_t{0}; };
  bool converterBusy = false;

  int64_t conversions = 0;
  int64_t samples = 0;
  uint8_t select = 0;
  bool level = false;
  uint16_t word = 0;
  uint16_t previous = 0;
};

// The codes written to one analogue output of card 1, in order.
inline std::vector<int> analogCodes(const RecordingBus& bus, int channel) {
  std::vector<int> codes;
  int selected = -1, low = 0;
  for (const PortAccess& a : bus.accesses) {
    if (a.kind != PortAccess::kWrite) continue;
    if (a.port == 0x12E3) selected = a.value;
    if (a.port == 0x32E2) low = a.value;
    if (a.port == 0x32E3 && selected == channel) codes.push_back(low | a.value << 8);
  }
  return codes;
}

// Keys given at the first background poll (an acquisition looking for Ctrl-W and Ctrl-X) at
// which a cue's condition holds, one cue after the other. A dropping poll (a pause, the start
// of a wait) gets nothing and is counted; every wait for the operator is answered with Enter,
// and the text window is kept as it was then.
struct CueKeys : KeySource {
  CueKeys(VirtualClock& clock, Screen& screen) : clock_(clock), screen_(screen) {}

  KeyPress poll(KeyWait wait) override {
    clock_.advance(10'000);
    if (wait == KeyWait::kOperator) {
      if (atOperator) atOperator();
      const std::vector<std::string> rows = textRows(screen_);
      operatorScreens.emplace_back(rows.begin(), rows.begin() + 6);
      operatorTimes.push_back(clock_.elapsedNs());
      return KeyPress::character(kKeyEnter);
    }
    if (wait == KeyWait::kDiscard) {
      ++discards;
      return {};
    }
    if (cues.empty() || !cues.front().first()) return {};
    const uint8_t key = cues.front().second;
    cues.erase(cues.begin());
    return KeyPress::character(key);
  }

  void cue(std::function<bool()> when, uint8_t key) { cues.emplace_back(std::move(when), key); }

  std::vector<std::pair<std::function<bool()>, uint8_t>> cues;
  std::vector<std::vector<std::string>> operatorScreens;  // lines 1 to 6 at each Enter
  std::vector<int64_t> operatorTimes;                     // and the clock then
  std::function<void()> atOperator;                       // called at each Enter asked for
  int64_t discards = 0;

 private:
  VirtualClock& clock_;
  Screen& screen_;
};

// A cue for a wait after a text shows on a line: the first background poll that sees the text,
// or with wait above 1 the first one after wait - 1 further dropping polls (every wait begins
// with one), so that the key lands in the wait-th wait after the text.
template <class Rig>
std::function<bool()> inTheWaitAfter(Rig& r, int line, const std::string& text, int wait = 1) {
  return [&r, line, text, wait, seenAt = int64_t{-1}]() mutable {
    if (seenAt < 0 && r.row(line).find(text) != std::string::npos) seenAt = r.keys.discards;
    return seenAt >= 0 && r.keys.discards - seenAt >= wait - 1;
  };
}

template <class Bus>
struct AcquisitionRig {
  template <class... BusArgs>
  explicit AcquisitionRig(int16_t maxPoint, BusArgs&&... bus_args)
      : clock(rigTime("06-15-2026 10:00:00"), 100'000, 1'000),
        bus(clock, std::forward<BusArgs>(bus_args)...),
        keys(clock, screen),
        p{screen, keys, clock, bus, files, serial} {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = maxPoint;
    ws.MaxArray = maxArrayFor(maxPoint);
    initialiseWorkspace(ws, "Tester");
    ws.Board.realTimeScans = false;
    ignoreError(setTextWindow(screen, 1, 6));  // lines 1 to 6 are on every screen
  }

  std::string row(int line) const { return textRows(screen)[line - 1]; }
  bool shows(const std::string& text) const { return screenShows(screen, text); }
  // Whether any Enter was asked for with the text on the screen.
  bool pausedShowing(const std::string& text) const {
    for (const auto& rows : keys.operatorScreens)
      for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<int16_t> samples(int k, int count) const {
    std::vector<int16_t> out;
    for (int i = 0; i < count; ++i) out.push_back(ws.sample(k, i));
    return out;
  }
  void fill(int k, int16_t value) {
    for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(k, i) = value;
  }

  Screen screen = makeScreen(Adapter::kVga);
  VirtualClock clock;
  Bus bus;
  CueKeys keys;
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  Workspace ws;
};

}  // namespace tavi
