#pragma once
// Byte-wide I/O ports of 16-bit addresses: the acquisition card's register interface.
#include <cstdint>

namespace tavi {

struct PortBus {
  virtual ~PortBus() = default;
  virtual void portWrite(uint16_t port, uint8_t value) = 0;
  virtual uint8_t portRead(uint16_t port) = 0;
  // The old system masked interrupts around one fast scan.
  virtual void disableInterrupts() {}
  virtual void enableInterrupts() {}
  // The system has finished a drawing through the card's analogue outputs (a recorder plot is
  // over). Hardware has nothing to do: the paper is on the recorder. A simulated card shows its
  // recorder's paper.
  virtual void drawingFinished() {}
  // The system has asked the operator to set the microwave power on the spectrometer's console.
  // Hardware has nothing to do: the operator turns the attenuator. A simulated spectrometer's
  // operator sets it.
  virtual void powerAsked(float /*milliwatts*/) {}
  // Likewise the modulation amplitude and the sample's temperature (the cryostat).
  virtual void modulationAsked(float /*gauss*/) {}
  virtual void temperatureAsked(float /*kelvin*/) {}
};

// Nothing mapped: reads answer 0xFF, writes are dropped.
struct EmptyBus : PortBus {
  void portWrite(uint16_t, uint8_t) override {}
  uint8_t portRead(uint16_t) override { return 0xFF; }
};

}  // namespace tavi
