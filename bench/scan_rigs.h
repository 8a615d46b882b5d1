#pragma once
// What the scan benchmarks share: keys that never come during a scan, and a card that never
// makes the board wait.
#include <cstdint>

#include "platform/input/keyboard.h"
#include "platform/ports/ports.h"

namespace tavi {

// No key while the engines work; Enter whenever the operator is waited for (the end of a run
// that kept late scans waits for it).
struct NoKeys : KeySource {
  KeyPress poll(KeyWait wait) override {
    return wait == KeyWait::kOperator ? KeyPress::character(kKeyEnter) : KeyPress{};
  }
};

// A card that never makes the board wait: the converter is always done and every read of the
// digital inputs flips every line, so one averaged conversion takes two or three samples.
struct InstantCard : PortBus {
  void portWrite(uint16_t port, uint8_t value) override {
    if (port == 0xC2E2) select = value;
  }
  uint8_t portRead(uint16_t port) override {
    if (port == 0x02E2) return 0;
    if (port == 0x22E2 && select == 8) {
      level = !level;
      return level ? 0x1F : 0x00;
    }
    if (port == 0x22E2) return static_cast<uint8_t>(++word & 0xFF);
    return 0x08;  // result high byte: codes about 0x800
  }
  uint8_t select = 0;
  bool level = false;
  uint16_t word = 0;
};

}  // namespace tavi
