/*
 * Prints a DAQ device as text: a heading line, then one line per subdevice, built up piece by
 * piece on the stream, with the numbered ranges below it when the subdevice is analogue.
 */
#include "launcher/daq_listing.h"

#include <cmath>

#include "platform/daq/daq.h"

namespace tavi {
namespace {

const char* kindName(int type) {
  switch (type) {
    case kDaqAnalogInput:
      return "analogue input";
    case kDaqAnalogOutput:
      return "analogue output";
    case kDaqDigitalInput:
      return "digital input";
    case kDaqDigitalOutput:
      return "digital output";
    case kDaqDigitalIo:
      return "digital input/output";
    case kDaqCounter:
      return "counter";
    case kDaqTimer:
      return "timer";
    case kDaqUnused:
      return "unused";
    default:
      return "other";
  }
}

// A unit other than 0 and 1 has no name here, so its range is printed as bare numbers.
const char* unitName(int unit) { return unit == 0 ? "V" : unit == 1 ? "mA" : ""; }

}  // namespace

void listDaq(DaqDevice& device, const std::string& path, std::ostream& out) {
  out << path << ": " << device.boardName() << ", driver " << device.driverName() << '\n';
  const int count = device.subdeviceCount();
  for (int s = 0; s < count; ++s) {
    const DaqSubdevice sub = device.subdevice(s);
    out << "subdevice " << s << ": " << kindName(sub.type);
    // An unused subdevice ends its line here, without channels or flags.
    if (sub.type == kDaqUnused) {
      out << '\n';
      continue;
    }
    out << ", " << sub.channels << (sub.channels == 1 ? " channel" : " channels");
    const bool analogue = sub.type == kDaqAnalogInput || sub.type == kDaqAnalogOutput;
    // The largest sample is one less than the number of steps: 4095 gives log2(4096) = 12 bits.
    // The cast comes before the 1 is added, so the sum cannot overflow maxdata's own type.
    if (analogue && sub.maxdata > 0)
      out << ", " << static_cast<int>(std::round(std::log2(static_cast<double>(sub.maxdata) + 1)))
          << " bits";
    if (sub.flags & kDaqCanReadCommands) out << ", timed input commands";
    if (sub.flags & kDaqCanWriteCommands) out << ", timed output commands";
    out << '\n';
    if (!analogue) continue;
    for (size_t r = 0; r < sub.ranges.size(); ++r)
      out << "  range " << r << ": " << sub.ranges[r].min << " to " << sub.ranges[r].max << ' '
          << unitName(sub.ranges[r].unit) << '\n';
  }
}

}  // namespace tavi
