// The Comedi backend of the acquisition-card service: libcomedi on a /dev/comediN device file.
#include <comedilib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/daq/daq.h"

namespace tavi {
namespace {

std::string comediReason() { return comedi_strerror(comedi_errno()); }

struct ComediDevice : DaqDevice {
  explicit ComediDevice(comedi_t* d) : device(d) {}
  ~ComediDevice() override {
    cancelTimedInput();
    comedi_close(device);
  }

  std::string boardName() override {
    const char* name = comedi_get_board_name(device);
    return name ? name : "";
  }
  std::string driverName() override {
    const char* name = comedi_get_driver_name(device);
    return name ? name : "";
  }
  int subdeviceCount() override { return comedi_get_n_subdevices(device); }

  DaqSubdevice subdevice(int index) override {
    const auto s = static_cast<unsigned>(index);
    DaqSubdevice d;
    d.type = comedi_get_subdevice_type(device, s);
    d.flags = comedi_get_subdevice_flags(device, s);
    d.channels = comedi_get_n_channels(device, s);
    if (d.channels <= 0) return d;
    d.maxdata = comedi_get_maxdata(device, s, 0);
    const int ranges = comedi_get_n_ranges(device, s, 0);
    for (int r = 0; r < ranges; ++r) {
      const comedi_range* range = comedi_get_range(device, s, 0, static_cast<unsigned>(r));
      if (range) d.ranges.push_back({range->min, range->max, static_cast<int>(range->unit)});
    }
    return d;
  }

  bool dataRead(const DaqChannel& c, uint32_t& raw) override {
    lsampl_t value = 0;
    if (comedi_data_read(device, sub(c), chan(c), rng(c), aref(c), &value) < 0) return failed();
    raw = value;
    return true;
  }
  bool dataWrite(const DaqChannel& c, uint32_t raw) override {
    return comedi_data_write(device, sub(c), chan(c), rng(c), aref(c), raw) >= 0 || failed();
  }
  bool dioConfig(const DaqChannel& c, bool output) override {
    return comedi_dio_config(device, sub(c), chan(c), output ? COMEDI_OUTPUT : COMEDI_INPUT) >= 0 ||
           failed();
  }
  bool dioRead(const DaqChannel& c, bool& level) override {
    unsigned bit = 0;
    if (comedi_dio_read(device, sub(c), chan(c), &bit) < 0) return failed();
    level = bit != 0;
    return true;
  }
  bool dioWrite(const DaqChannel& c, bool level) override {
    return comedi_dio_write(device, sub(c), chan(c), level ? 1 : 0) >= 0 || failed();
  }
  bool counterLoad(const DaqChannel& c, uint32_t count) override {
    if (comedi_set_counter_mode(device, sub(c), chan(c), I8254_MODE3 | I8254_BINARY) < 0)
      return failed();
    return comedi_data_write(device, sub(c), chan(c), 0, 0, count) >= 0 || failed();
  }
  bool counterStop(const DaqChannel& c) override {
    return comedi_reset(device, sub(c)) >= 0 || failed();
  }

  bool startTimedInput(const DaqChannel& c, int64_t& period_ns, uint32_t count) override {
    cancelTimedInput();
    comedi_cmd cmd{};
    if (!timedCommand(cmd, c, in_chanlist, period_ns, count, TRIG_NOW)) return false;
    if (comedi_command(device, &cmd) < 0) return failed();
    timed_subdevice = c.subdevice;
    sample_bytes = sampleBytes(c);
    period_ns = cmd.scan_begin_arg;
    return true;
  }

  bool startTimedScan(const DaqChannel& in, const DaqChannel& out, const uint32_t* outRaw,
                      int64_t& period_ns, uint32_t count) override {
    cancelTimedInput();
    // The output waits for an internal trigger with its buffer filled; the input starts, and
    // the trigger follows at once, so both run on the card's clock a few microseconds apart.
    comedi_cmd ao{};
    int64_t out_period = period_ns;
    if (!timedCommand(ao, out, out_chanlist, out_period, count, TRIG_INT)) return false;
    if (comedi_command(device, &ao) < 0) return failed();
    output_subdevice = out.subdevice;
    const size_t bytes = sampleBytes(out);
    std::vector<unsigned char> buffer(bytes * count);
    for (uint32_t k = 0; k < count; ++k) {
      if (bytes == 4) {
        std::memcpy(&buffer[k * 4], &outRaw[k], 4);
      } else {
        const uint16_t v = static_cast<uint16_t>(outRaw[k]);
        std::memcpy(&buffer[k * 2], &v, 2);
      }
    }
    for (size_t done = 0; done < buffer.size();) {
      const ssize_t w = write(comedi_fileno(device), buffer.data() + done, buffer.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = std::string("the output waveform: ") + std::strerror(errno);
        cancelTimedInput();
        return false;
      }
      done += static_cast<size_t>(w);
    }
    comedi_cmd ai{};
    if (!timedCommand(ai, in, in_chanlist, period_ns, count, TRIG_NOW)) {
      cancelTimedInput();
      return false;
    }
    if (comedi_command(device, &ai) < 0) {
      failed();
      cancelTimedInput();
      return false;
    }
    timed_subdevice = in.subdevice;
    sample_bytes = sampleBytes(in);
    period_ns = ai.scan_begin_arg;
    if (comedi_internal_trigger(device, static_cast<unsigned>(out.subdevice), 0) < 0) {
      failed();
      cancelTimedInput();
      return false;
    }
    return true;
  }

  bool startExternalInput(const DaqChannel& c, DaqExternalStart start, int trigger, int perEdge,
                          int64_t& convert_ns) override {
    cancelTimedInput();
    const int n = start == DaqExternalStart::kConvert ? 1 : std::clamp(perEdge, 1, kMostPerEdge);
    for (int k = 0; k < n; ++k) external_chanlist[k] = CR_PACK(chan(c), rng(c), aref(c));
    comedi_cmd cmd{};
    cmd.subdev = sub(c);
    cmd.start_src = TRIG_NOW;
    cmd.start_arg = 0;
    const unsigned edge = CR_EDGE | static_cast<unsigned>(trigger);
    if (start == DaqExternalStart::kConvert) {
      cmd.scan_begin_src = TRIG_FOLLOW;
      cmd.scan_begin_arg = 0;
      cmd.convert_src = TRIG_EXT;
      cmd.convert_arg = edge;
    } else {
      cmd.scan_begin_src = TRIG_EXT;
      cmd.scan_begin_arg = edge;
      cmd.convert_src = TRIG_TIMER;
      cmd.convert_arg = static_cast<unsigned>(convert_ns);
    }
    cmd.scan_end_src = TRIG_COUNT;
    cmd.scan_end_arg = static_cast<unsigned>(n);
    cmd.stop_src = TRIG_NONE;
    cmd.stop_arg = 0;
    cmd.chanlist = external_chanlist;
    cmd.chanlist_len = static_cast<unsigned>(n);
    // Twice: the test's steps depend on each other. A card that cannot take the edge as that
    // source changes it, which the second test reports.
    comedi_command_test(device, &cmd);
    if (comedi_command_test(device, &cmd) != 0 ||
        (start == DaqExternalStart::kConvert ? cmd.convert_src : cmd.scan_begin_src) != TRIG_EXT) {
      error = "subdevice " + std::to_string(c.subdevice) + " takes no external " +
              (start == DaqExternalStart::kConvert ? "convert" : "scan-begin") + " source";
      return false;
    }
    if (comedi_command(device, &cmd) < 0) return failed();
    timed_subdevice = c.subdevice;
    sample_bytes = sampleBytes(c);
    if (start == DaqExternalStart::kScanBegin) convert_ns = cmd.convert_arg;
    return true;
  }

  bool readTimedInput(uint32_t* raw, int n) override {
    for (int k = 0; k < n;) {
      unsigned char buffer[4] = {};
      size_t got = 0;
      while (got < sample_bytes) {
        const ssize_t r = read(comedi_fileno(device), buffer + got, sample_bytes - got);
        if (r > 0) {
          got += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
          continue;
        } else {
          error = r == 0 ? "the timed input ended early" : std::strerror(errno);
          return false;
        }
      }
      if (sample_bytes == 4) {
        uint32_t v;
        std::memcpy(&v, buffer, 4);
        raw[k++] = v;
      } else {
        uint16_t v;
        std::memcpy(&v, buffer, 2);
        raw[k++] = v;
      }
    }
    return true;
  }

  int timedInputBacklog() override {
    if (timed_subdevice < 0) return 0;
    const int bytes = comedi_get_buffer_contents(device, static_cast<unsigned>(timed_subdevice));
    return bytes > 0 ? bytes / static_cast<int>(sample_bytes) : 0;
  }

  void cancelTimedInput() override {
    if (timed_subdevice >= 0) comedi_cancel(device, static_cast<unsigned>(timed_subdevice));
    if (output_subdevice >= 0) comedi_cancel(device, static_cast<unsigned>(output_subdevice));
    timed_subdevice = output_subdevice = -1;
  }

  // A command of `count` scans of one channel (0: until cancelled), one every period_ns,
  // adjusted by the card's test to what it can do.
  bool timedCommand(comedi_cmd& cmd, const DaqChannel& c, unsigned* chanlist, int64_t period_ns,
                    uint32_t count, unsigned start) {
    chanlist[0] = CR_PACK(chan(c), rng(c), aref(c));
    if (comedi_get_cmd_generic_timed(device, sub(c), &cmd, 1, static_cast<unsigned>(period_ns)) < 0)
      return failed();
    cmd.chanlist = chanlist;
    cmd.chanlist_len = 1;
    cmd.scan_end_arg = 1;
    cmd.start_src = start;
    cmd.start_arg = 0;
    cmd.stop_src = count ? TRIG_COUNT : TRIG_NONE;
    cmd.stop_arg = count;
    // Twice: the test's steps depend on each other.
    comedi_command_test(device, &cmd);
    if (comedi_command_test(device, &cmd) != 0) {
      error = "subdevice " + std::to_string(c.subdevice) + " refuses a timed command";
      return false;
    }
    return true;
  }

  size_t sampleBytes(const DaqChannel& c) {
    return (comedi_get_subdevice_flags(device, sub(c)) & SDF_LSAMPL) ? 4 : 2;
  }

  std::string lastError() override { return error; }

  static unsigned sub(const DaqChannel& c) { return static_cast<unsigned>(c.subdevice); }
  static unsigned chan(const DaqChannel& c) { return static_cast<unsigned>(c.channel); }
  static unsigned rng(const DaqChannel& c) { return static_cast<unsigned>(c.range); }
  static unsigned aref(const DaqChannel& c) { return static_cast<unsigned>(c.aref); }
  bool failed() {
    error = comediReason();
    return false;
  }

  comedi_t* device;
  unsigned in_chanlist[1] = {};
  unsigned out_chanlist[1] = {};
  static constexpr int kMostPerEdge = 64;
  unsigned external_chanlist[kMostPerEdge] = {};
  int timed_subdevice = -1;
  int output_subdevice = -1;
  size_t sample_bytes = 2;
  std::string error;
};

}  // namespace

std::unique_ptr<DaqDevice> openComediDevice(const std::string& path, std::string& error) {
  // libcomedi prints its own complaints unless told not to; the caller names the device.
  comedi_loglevel(0);
  comedi_t* device = comedi_open(path.c_str());
  if (!device) {
    error = path + ": " + (errno ? std::string(std::strerror(errno)) : comediReason());
    return nullptr;
  }
  return std::make_unique<ComediDevice>(device);
}

}  // namespace tavi
