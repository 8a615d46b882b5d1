#pragma once
// The emulated pen plotter: an HP 7475A (six pens, A and B paper) as far as its serial interface
// sees the HP-GL stream. It takes every byte at once (its buffer is always empty, so it never
// drops clear-to-send), keeps the whole stream of the run, writes it through to a capture file if
// one is named, and answers the queries in the stream, each answer a decimal number and a CR:
//   ESC.B  free buffer space   1024 (the buffer is always empty: bytes are taken at once)
//   ESC.L  buffer size         1024
//   ESC.O  extended status     8 (buffer empty, ready)
//   ESC.E  extended error      0, or 11 after an unknown ESC. instruction; reading clears it
//   OS     status byte         16 (ready) + 8 (initialized since the last OS: power-on, IN)
//                              + 1 (pen down)
//   OE     HP-GL error         0 (the emulation does not check the HP-GL)
//   OF     units per mm        40,40
//   OI     identification      7475A (a text)
// Other output instructions (OA, OC, OP, OW ...) need the pen's geometry and are not answered.
// Label texts (LB up to the label terminator, set by DT) are skipped, so their letters are not
// taken for instructions; ESC. instructions are recognised anywhere, as the plotter's interface
// does. The output terminator is always CR (ESC.M is accepted and ignored).
//
// Each IN starts a new plot (a new page): `plot_starts` marks where, so that a renderer can draw
// every plot of the run from `stream` (plotterPlots) without parsing the stream's framing again.
// A plot ends when its pen is put away (SP0, or SP without a pen), when the next plot begins,
// when the line is closed, and when the run ends; `plot_ended` is told each time, with the plot's
// bytes so far, unless no instruction came since the plot last ended.
//
// The serial line in front of it is EmulatedPlotterPort (simulator/plotter_port.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace tavi {

enum class HpglParse : uint8_t {
  kInstruction,       // HP-GL: mnemonics, parameters, separators
  kLabel,             // inside LB text, up to the label terminator
  kLabelTerminator,   // the byte after DT
  kEscape,            // after ESC
  kEscapeDot,         // after ESC "."
  kEscapeParameters,  // parameters of ESC.@ .H .I .M .N, up to ":"
};

struct HpglPlotter {
  std::string capture_path;  // where the stream is written through; empty: kept in memory only
  struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, CloseFile> capture;  // open from plotterOpenCapture on

  std::string stream;               // every byte received since power-on
  std::vector<size_t> plot_starts;  // offset in `stream` of the IN that began each plot
  std::string answers;              // bytes sent back on the line and not yet read by the host

  HpglParse parse = HpglParse::kInstruction;
  HpglParse resume = HpglParse::kInstruction;  // where the HP-GL goes on after an ESC. instruction
  char mnemonic_first = 0;                     // first letter of a mnemonic, 0 when none is pending
  size_t mnemonic_offset = 0;                  // its offset in `stream`
  uint8_t label_terminator = 3;                // ETX until DT sets another
  bool pen_down = false;
  bool initialized = true;  // status bit 3: set at power-on and by IN, cleared by reading OS
  int extended_error = 0;
  bool pen_number_pending = false;  // SP read, its pen number not yet ended
  bool pen_number_nonzero = false;  // a digit other than 0 in it
  bool instructions_since_end = false;

  // Told that plot `index` (from 0) has come to an end, with its bytes from its IN.
  std::function<void(size_t index, std::string_view plot)> plot_ended;
};

// Creates (empties) the capture file unless it is open already or none is named. Returns 0, or
// device unavailable (68) when it cannot be created.
[[nodiscard]] ErrorNumber plotterOpenCapture(HpglPlotter& p);
// Takes bytes from the line: keeps them, answers the queries among them at once and writes them
// through to the capture file. Returns 0, or device I/O error (57) when the capture file cannot
// be written (the bytes are taken all the same).
[[nodiscard]] ErrorNumber plotterReceive(HpglPlotter& p, std::string_view bytes);
// The plot being drawn ends here (the line closes, the run ends).
void plotterEndPlot(HpglPlotter& p);
// Every plot of the stream so far, from its IN up to the next plot's IN or the end of the stream.
std::vector<std::string_view> plotterPlots(const HpglPlotter& p);

}  // namespace tavi
