#pragma once
// The wiring of a Comedi card to the spectrometer: for each signal of the old card, the Comedi
// device, subdevice, channel and range that carries it. Read from a small INI text:
//
//   device = /dev/comedi0      ; the device of every signal that names none
//   [signal]                   ; one section a signal
//   subdevice = 0
//   channel = 0
//   range = 0                  ; index into the subdevice's ranges (tavi --list-daq shows them)
//   aref = ground              ; ground, common or differential (analogue inputs)
//   point_clock_start = scan_begin 0  ; [signal] only: the spectrometer's point clock on the
//                              ; card's trigger input 0 starts each point's conversions
//                              ; (scan_begin N: a burst an edge; convert N: one conversion)
//
// A signal the file leaves out is not wired: the operations that need it refuse, naming it.
#include <array>
#include <string>

#include "platform/daq/daq.h"

namespace tavi {

enum class DaqSignal : int {
  kSignal,        // analogue input: the spectrometer's signal output
  kPen,           // analogue output 0: the recorder's pen, the signal echo
  kSweep,         // analogue output 1: the field sweep and the recorder's X
  kBusy,          // digital input: busy while the spectrometer scans
  kPointClock,    // digital input: the spectrometer's point clock (Bruker)
  kSweepClock,    // digital input: the divided sweep clock (Varian internal scan)
  kGMarker,       // digital input: the g-marker
  kFieldMarker,   // digital input: the field marker
  kSense,         // digital input: the fast scan's trigger input
  kScanControl,   // digital output: the spectrometer's scan control
  kTrigger,       // digital output: the fast scan's trigger pulse
  kSweepDivider,  // counter: divides the spectrometer's sweep clock into points (Varian internal)
};
inline constexpr int kDaqSignals = 12;

struct WiredChannel {
  bool wired = false;
  std::string device;  // the device file
  DaqChannel channel;
};

// The spectrometer's point clock wired to the card's external trigger input `trigger`, to start
// each point's conversions on the card ([signal] point_clock_start = scan_begin N, or convert N).
struct PointClockStart {
  bool wired = false;
  DaqExternalStart start = DaqExternalStart::kScanBegin;
  int trigger = 0;
};

struct DaqWiring {
  std::array<WiredChannel, kDaqSignals> signals{};
  PointClockStart pointClockStart;
  const WiredChannel& operator[](DaqSignal s) const { return signals[static_cast<int>(s)]; }
  WiredChannel& operator[](DaqSignal s) { return signals[static_cast<int>(s)]; }
};

// The section name of a signal ("busy") and what it is, for messages.
const char* daqSignalName(DaqSignal s);
const char* daqSignalMeaning(DaqSignal s);

// Parses a wiring text. False with a message that names the line on a bad file: an unknown
// section or key, a value that is not a whole number, a signal without a device.
bool parseDaqWiring(const std::string& text, DaqWiring& out, std::string& error);
// Reads and parses the file; the message names it.
bool readDaqWiring(const std::string& path, DaqWiring& out, std::string& error);

// The simulated device's own wiring: the text of the repository's example file.
const std::string& simulatedDaqWiringText();

}  // namespace tavi
