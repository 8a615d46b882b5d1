#pragma once
// The simulated card driven by a program that is held up now and then, as one on a busy
// computer is: before a port access that `holdUp` picks, the test's virtual clock jumps ahead,
// so the point clocks run on meanwhile and an edge can pass unseen. The card also keeps, for each
// masked section (one fast scan), the result words the board read and the edges it missed.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock/clock.h"
#include "simulator/simulated_hardware.h"

namespace tavi {

struct HeldUpCard : SimulatedHardware {
  explicit HeldUpCard(VirtualClock& clock, const SpectrometerSettings& settings = {})
      : SimulatedHardware(clock, settings), virtual_clock(clock) {}

  void disableInterrupts() override {
    SimulatedHardware::disableInterrupts();
    scans.push_back({});
    missed_before = missedEdges();
    accesses_in_scan = 0;
  }
  void enableInterrupts() override {
    scans.back().missed = missedEdges() - missed_before;
    SimulatedHardware::enableInterrupts();
  }
  void portWrite(uint16_t port, uint8_t value) override {
    held();
    SimulatedHardware::portWrite(port, value);
  }
  uint8_t portRead(uint16_t port) override {
    held();
    const uint8_t value = SimulatedHardware::portRead(port);
    // The result word, low byte then high byte, under the analogue select.
    if (!interrupts_enabled && cards[0].select == 9 && port == 0x22E2) low = value;
    if (!interrupts_enabled && cards[0].select == 9 && port == 0x22E3)
      scans.back().words.push_back(static_cast<uint16_t>(low | value << 8));
    return value;
  }

  struct Scan {
    std::vector<uint16_t> words;  // one a point
    int64_t missed = 0;           // edges the board did not see
  };
  // Nanoseconds the program is held up before this access; 0 for none. `scan` counts the masked
  // sections from 1 (0 before the first), `access` the accesses of the section or of the run.
  std::function<int64_t(int scan, int64_t access)> holdUp = [](int, int64_t) { return 0; };
  std::vector<Scan> scans;
  int64_t accesses = 0;  // every access so far
  int64_t accesses_in_scan = 0;

 private:
  void held() {
    ++accesses;
    ++accesses_in_scan;
    const int scan = interrupts_enabled ? 0 : static_cast<int>(scans.size());
    virtual_clock.advance(holdUp(scan, scan ? accesses_in_scan : accesses));
  }
  VirtualClock& virtual_clock;
  int64_t missed_before = 0;
  uint8_t low = 0;
};

}  // namespace tavi
