#pragma once
// Today's data-acquisition cards through Comedi: the few Comedi calls the card's driver makes,
// behind one thin interface, so that a simulated device can stand where the card is. Comedi's
// own types stay in the library's backend file. Every call returns false (or -1) on failure;
// lastError() then says why, in Comedi's words.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavi {

// Subdevice types and flags by Comedi's numbers (comedi.h), which --list-daq prints.
enum DaqSubdeviceType : int {
  kDaqUnused = 0,
  kDaqAnalogInput = 1,
  kDaqAnalogOutput = 2,
  kDaqDigitalInput = 3,
  kDaqDigitalOutput = 4,
  kDaqDigitalIo = 5,
  kDaqCounter = 6,
  kDaqTimer = 7,
};
inline constexpr int kDaqCanWriteCommands = 0x4000;  // SDF_CMD_WRITE: hardware-timed output
inline constexpr int kDaqCanReadCommands = 0x8000;   // SDF_CMD_READ: hardware-timed input

struct DaqRange {
  double min = 0;
  double max = 0;
  int unit = 0;  // 0 volts, 1 milliamperes, 2 none (Comedi's UNIT_ numbers)
};

struct DaqSubdevice {
  int type = kDaqUnused;
  int flags = 0;
  int channels = 0;
  uint32_t maxdata = 0;  // the largest raw sample
  std::vector<DaqRange> ranges;
};

// One channel as a call addresses it.
struct DaqChannel {
  int subdevice = 0;
  int channel = 0;
  int range = 0;
  int aref = 0;  // analogue reference: 0 ground, 1 common, 2 differential (AREF_ numbers)
};

// What a rising edge on the card's external trigger input starts on its analogue input:
// Comedi's TRIG_EXT as the convert source (one conversion an edge) or as the scan-begin source
// (a scan of several conversions, timed by the card, an edge).
enum class DaqExternalStart { kConvert, kScanBegin };

struct DaqDevice {
  virtual ~DaqDevice() = default;
  virtual std::string boardName() = 0;
  virtual std::string driverName() = 0;
  virtual int subdeviceCount() = 0;
  virtual DaqSubdevice subdevice(int index) = 0;

  // comedi_data_read / comedi_data_write: one sample, software-timed.
  virtual bool dataRead(const DaqChannel& c, uint32_t& raw) = 0;
  virtual bool dataWrite(const DaqChannel& c, uint32_t raw) = 0;
  // comedi_dio_config, comedi_dio_read, comedi_dio_write on one line.
  virtual bool dioConfig(const DaqChannel& c, bool output) = 0;
  virtual bool dioRead(const DaqChannel& c, bool& level) = 0;
  virtual bool dioWrite(const DaqChannel& c, bool level) = 0;
  // An 8254-style counter as a divider: square wave (mode 3), then the count (comedi_reset to
  // stop it).
  virtual bool counterLoad(const DaqChannel& c, uint32_t count) = 0;
  virtual bool counterStop(const DaqChannel& c) = 0;

  // A hardware-timed input command on one channel: a sample every period_ns of the card's
  // clock (the card may round it: period_ns returns what it took), `count` samples or, with 0,
  // until cancelled. The first sample is taken one period after the start.
  virtual bool startTimedInput(const DaqChannel& c, int64_t& period_ns, uint32_t count) = 0;
  // The same with a waveform of `count` raw codes on an output channel, one each period, both
  // commands started together: output sample j follows input sample j on the same tick.
  virtual bool startTimedScan(const DaqChannel& in, const DaqChannel& out, const uint32_t* outRaw,
                              int64_t& period_ns, uint32_t count) = 0;
  // An input command on one channel whose conversions rising edges on the external trigger
  // input `trigger` start: one an edge (kConvert), or `perEdge` of them `convert_ns` apart
  // (kScanBegin; the card may round it: convert_ns returns what it took). Runs until cancelled;
  // its samples are read as a timed command's.
  virtual bool startExternalInput(const DaqChannel& c, DaqExternalStart start, int trigger,
                                  int perEdge, int64_t& convert_ns) = 0;
  // Reads `n` samples of the running command, waiting for them; false on an error (an
  // overrun of the card's buffer among them).
  virtual bool readTimedInput(uint32_t* raw, int n) = 0;
  // Samples the card has taken that have not been read yet.
  virtual int timedInputBacklog() = 0;
  virtual void cancelTimedInput() = 0;  // ends the waveform too

  virtual std::string lastError() = 0;
};

// Opens a Comedi device file (/dev/comedi0) through libcomedi; null with the reason in `error`.
std::unique_ptr<DaqDevice> openComediDevice(const std::string& path, std::string& error);

}  // namespace tavi
