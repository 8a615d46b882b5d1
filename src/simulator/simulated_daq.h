#pragma once
// A simulated Comedi device on the simulated spectrometer: a multifunction card laid out as the
// repository's example wiring expects (daq/pci-1716.ini), behind the same thin layer as a real
// card. Subdevices:
//   0 analogue input, 16 channels, 16 bits, ranges +-10, +-5, +-2.5, +-1.25, +-0.625 V and
//     0..10, 0..5, 0..2.5, 0..1.25 V; channel 0 is the spectrometer's signal, the others 0 V.
//     Timed input commands, unless `commands` is false.
//   1 analogue output, 2 channels, 16 bits, ranges 0..5, 0..10, +-5, +-10 V: channel 0 the
//     recorder's pen, channel 1 the field sweep and the recorder's X. Timed output commands.
//   2 digital input, 16 lines: 0 busy, 1 the Bruker point clock, 3 the divider's output (the
//     sweep clock divided by the counter, high between scans), 5 g-marker, 6 field marker; the
//     others read 0.
//   3 digital output, 16 lines: 0 the spectrometer's scan control.
//   4 counter, 1 channel: the divider of the spectrometer's sweep clock. It comes up dividing by
//     10, as the old card's counter 2 was left; loading it makes the spectrometer scan on its
//     own (Varian internal scan), stopping it gives the field back to the sweep output.
// Its external trigger inputs, as the spectrometer is wired to them: 0 the Bruker point clock,
// 1 the divider's output (Varian internal scan's points). Both take external convert and
// scan-begin commands.
// Every call charges the clock one port access; a software-timed conversion conversion_time_ns.
// A timed command's sample j is taken at start + (j + 1) periods; a read waits for it.
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/daq/daq.h"
#include "platform/ports/ports.h"
#include "simulator/chart_recorder.h"
#include "simulator/epr_spectrometer.h"
#include "simulator/timer_8253.h"

namespace tavi {

struct Clock;

struct SimulatedDaq : DaqDevice {
  SimulatedDaq(Clock& clock, const SpectrometerSettings& settings = {});

  std::string boardName() override { return "pci1716 (simulated)"; }
  std::string driverName() override { return "adv_pci1710"; }
  int subdeviceCount() override { return 5; }
  DaqSubdevice subdevice(int index) override;
  bool dataRead(const DaqChannel& c, uint32_t& raw) override;
  bool dataWrite(const DaqChannel& c, uint32_t raw) override;
  bool dioConfig(const DaqChannel& c, bool output) override;
  bool dioRead(const DaqChannel& c, bool& level) override;
  bool dioWrite(const DaqChannel& c, bool level) override;
  bool counterLoad(const DaqChannel& c, uint32_t count) override;
  bool counterStop(const DaqChannel& c) override;
  bool startTimedInput(const DaqChannel& c, int64_t& period_ns, uint32_t count) override;
  bool startTimedScan(const DaqChannel& in, const DaqChannel& out, const uint32_t* outRaw,
                      int64_t& period_ns, uint32_t count) override;
  bool startExternalInput(const DaqChannel& c, DaqExternalStart start, int trigger, int perEdge,
                          int64_t& convert_ns) override;
  bool readTimedInput(uint32_t* raw, int n) override;
  int timedInputBacklog() override;
  void cancelTimedInput() override;
  std::string lastError() override { return error; }

  // The sweep code (the old card's 12-bit scale) analogue output 1 holds at a moment.
  double sweepCode(int64_t now_ns) const;
  double field(int64_t now_ns) const;

  Clock& clock;
  Spectrometer spectrometer;
  ChartRecorder recorder;
  bool commands = true;  // the input subdevice takes timed commands
  int64_t conversion_time_ns = 10'000;
  std::array<uint32_t, 2> output_raw{32768, 32768};  // 0 V on the +-10 V range
  // The sweep output's changes (when, raw code) since the oldest sample a timed command still
  // holds unread, so that such a sample sees the field of its own moment.
  std::vector<std::pair<int64_t, uint32_t>> sweep_history;
  std::array<int, 2> output_range{3, 3};
  Timer8253Counter divider;
  uint16_t digital_outputs = 0;
  std::string error;

  // The running command: its input channel, start, period and count (0: until cancelled), the
  // samples read, and the output waveform (empty: none).
  bool timed = false;
  DaqChannel timed_channel;
  int64_t timed_start_ns = 0;
  int64_t timed_period_ns = 1;
  uint32_t timed_count = 0;
  uint32_t timed_read = 0;
  std::vector<uint32_t> waveform;
  int waveform_channel = 1;
  // An external command: its trigger input, conversions an edge and their spacing, and the
  // rising edge its next unread sample belongs to (-1: not found yet).
  bool external = false;
  int external_trigger = 0;
  int external_per_edge = 1;
  int64_t external_convert_ns = 0;
  int64_t external_edge_ns = -1;

 private:
  double inputVolts(int channel, int64_t now_ns);
  bool triggerLevel(int trigger, int64_t at_ns);
  int64_t nextRisingEdge(int64_t after_ns);
  void outputChanged(int64_t now_ns);
  uint64_t calls_ = 0;
  uint64_t busy_read_call_ = 0;
  int64_t busy_polls_since_ns_ = 0;
};

// The port bus of a run on the simulated Comedi device: no card on the ports, and the end of a
// drawing on the recorder hands the device's recorder to `recorder_finished`.
struct SimulatedDaqBus : EmptyBus {
  explicit SimulatedDaqBus(SimulatedDaq& d) : daq(d) {}
  void drawingFinished() override {
    if (recorder_finished) recorder_finished(daq.recorder);
  }
  void powerAsked(float milliwatts) override { daq.spectrometer.settings.power_mw = milliwatts; }
  void modulationAsked(float gauss) override { daq.spectrometer.settings.modulation_g = gauss; }
  void temperatureAsked(float kelvin) override { daq.spectrometer.settings.temperature_k = kelvin; }
  SimulatedDaq& daq;
  std::function<void(const ChartRecorder&)> recorder_finished;
};

}  // namespace tavi
