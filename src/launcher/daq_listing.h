#pragma once
// What tavi --list-daq prints of a Comedi device: each subdevice with its kind, channels,
// resolution, whether it takes timed commands, and its ranges, numbered as a wiring file
// names them.
#include <ostream>
#include <string>

namespace tavi {

struct DaqDevice;

void listDaq(DaqDevice& device, const std::string& path, std::ostream& out);

}  // namespace tavi
