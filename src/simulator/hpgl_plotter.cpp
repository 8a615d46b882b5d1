// The emulated plotter's parser of the HP-GL stream: the framing (mnemonics, labels, ESC.
// instructions) and the answers to the queries.
#include "simulator/hpgl_plotter.h"

#include "platform/errors.h"

namespace tavi {
namespace {

constexpr int kBufferBytes = 1024;  // the 7475A's input buffer
constexpr uint8_t kEscape = 27;
constexpr uint8_t kEndOfText = 3;

bool isLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
char upperLetter(uint8_t b) { return static_cast<char>(b >= 'a' ? b - 'a' + 'A' : b); }

bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// The plot being drawn ends before the byte at `end`.
void endPlotAt(HpglPlotter& p, size_t end) {
  if (p.plot_starts.empty() || !p.instructions_since_end) return;
  p.instructions_since_end = false;
  const size_t start = p.plot_starts.back();
  if (p.plot_ended)
    p.plot_ended(p.plot_starts.size() - 1, std::string_view(p.stream).substr(start, end - start));
}

void answer(HpglPlotter& p, std::string_view text) {
  p.answers.append(text);
  p.answers += '\r';
}

void runInstruction(HpglPlotter& p, char first, char second) {
  const std::string mnemonic{first, second};
  if (mnemonic == "IN") endPlotAt(p, p.mnemonic_offset);
  p.instructions_since_end = true;
  if (mnemonic == "LB") {
    p.parse = HpglParse::kLabel;
  } else if (mnemonic == "DT") {
    p.parse = HpglParse::kLabelTerminator;
  } else if (mnemonic == "IN") {
    p.pen_down = false;
    p.initialized = true;
    p.label_terminator = kEndOfText;
    p.plot_starts.push_back(p.mnemonic_offset);
  } else if (mnemonic == "SP") {
    p.pen_number_pending = true;
    p.pen_number_nonzero = false;
  } else if (mnemonic == "PD") {
    p.pen_down = true;
  } else if (mnemonic == "PU") {
    p.pen_down = false;
  } else if (mnemonic == "OS") {
    answer(p, std::to_string(16 + (p.initialized ? 8 : 0) + (p.pen_down ? 1 : 0)));
    p.initialized = false;
  } else if (mnemonic == "OE") {
    answer(p, "0");
  } else if (mnemonic == "OF") {
    answer(p, "40,40");
  } else if (mnemonic == "OI") {
    answer(p, "7475A");
  }
}

// The byte at `offset` of the stream.
void take(HpglPlotter& p, uint8_t byte, size_t offset) {
  // The interface acts on ESC. instructions wherever they come, even inside a label.
  if (byte == kEscape) {
    const bool in_escape = p.parse == HpglParse::kEscape || p.parse == HpglParse::kEscapeDot ||
                           p.parse == HpglParse::kEscapeParameters;
    if (!in_escape) p.resume = p.parse;
    p.parse = HpglParse::kEscape;
    return;
  }
  switch (p.parse) {
    case HpglParse::kEscape:
      if (byte == '.') {
        p.parse = HpglParse::kEscapeDot;
        return;
      }
      p.parse = p.resume;  // a lone ESC is no instruction; the byte belongs to the HP-GL
      take(p, byte, offset);
      return;
    case HpglParse::kEscapeDot:
      p.parse = p.resume;
      switch (byte) {
        case 'B':
          answer(p, std::to_string(kBufferBytes));
          return;
        case 'L':
          answer(p, std::to_string(kBufferBytes));
          return;
        case 'O':
          answer(p, "8");
          return;
        case 'E':
          answer(p, std::to_string(p.extended_error));
          p.extended_error = 0;
          return;
        case '@':
        case 'H':
        case 'I':
        case 'M':
        case 'N':
          p.parse = HpglParse::kEscapeParameters;
          return;
        case 'K':  // abort graphics: the instruction being read is dropped
          p.resume = p.parse = HpglParse::kInstruction;
          p.mnemonic_first = 0;
          p.pen_number_pending = false;
          return;
        case '(':
        case ')':
        case 'Y':
        case 'Z':
        case 'J':
        case 'R':
          return;
        default:
          p.extended_error = 11;  // invalid byte after "ESC."
          return;
      }
    case HpglParse::kEscapeParameters:
      if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ' ') return;
      p.parse = p.resume;
      // No colon: the parameters ended with the byte before.
      if (byte != ':') take(p, byte, offset);
      return;
    case HpglParse::kLabel:
      if (byte == p.label_terminator) p.parse = HpglParse::kInstruction;
      return;
    case HpglParse::kLabelTerminator:
      p.label_terminator = byte == ';' ? kEndOfText : byte;
      p.parse = HpglParse::kInstruction;
      return;
    case HpglParse::kInstruction:
      if (p.pen_number_pending) {
        if (isDigit(byte)) {
          if (byte != '0') p.pen_number_nonzero = true;
          return;
        }
        if (byte == ' ' || byte == ',' || byte == '+' || byte == '.' || byte == '\r' ||
            byte == '\n')
          return;
        p.pen_number_pending = false;
        if (!p.pen_number_nonzero) endPlotAt(p, byte == ';' ? offset + 1 : offset);  // put away
      }
      if (!isLetter(byte)) {
        p.mnemonic_first = 0;  // parameters, separators, blanks
        return;
      }
      if (!p.mnemonic_first) {
        p.mnemonic_first = upperLetter(byte);
        p.mnemonic_offset = offset;
        return;
      }
      {
        const char first = p.mnemonic_first;
        p.mnemonic_first = 0;
        runInstruction(p, first, upperLetter(byte));
      }
      return;
  }
}

}  // namespace

ErrorNumber plotterOpenCapture(HpglPlotter& p) {
  if (p.capture_path.empty() || p.capture) return kNoError;
  p.capture.reset(std::fopen(p.capture_path.c_str(), "wb"));
  return p.capture ? kNoError : kDeviceUnavailable;
}

ErrorNumber plotterReceive(HpglPlotter& p, std::string_view bytes) {
  const size_t first = p.stream.size();
  p.stream.append(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) take(p, static_cast<uint8_t>(bytes[i]), first + i);
  std::FILE* f = p.capture.get();
  if (f && (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0))
    return kDeviceIoError;
  return kNoError;
}

void plotterEndPlot(HpglPlotter& p) { endPlotAt(p, p.stream.size()); }

std::vector<std::string_view> plotterPlots(const HpglPlotter& p) {
  std::vector<std::string_view> plots;
  const std::string_view all = p.stream;
  for (size_t i = 0; i < p.plot_starts.size(); ++i) {
    const size_t end = i + 1 < p.plot_starts.size() ? p.plot_starts[i + 1] : all.size();
    plots.push_back(all.substr(p.plot_starts[i], end - p.plot_starts[i]));
  }
  return plots;
}

}  // namespace tavi
