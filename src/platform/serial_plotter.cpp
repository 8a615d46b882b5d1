// The emulated plotter's end of the serial line: keeps the stream and answers its queries.
#include "platform/serial.h"

#include <utility>

namespace tavi {
namespace {

constexpr int kBufferBytes = 1024;  // the 7475A's input buffer
constexpr uint8_t kEscape = 27;
constexpr uint8_t kEndOfText = 3;

// Bytes are tested by ASCII range rather than by locale, so values from 128 up are not letters.
bool isLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
// Expects a byte that passed isLetter: everything from 'a' up is shifted, so 'd' (100) becomes 'D'
// (68).
char upperLetter(uint8_t b) { return static_cast<char>(b >= 'a' ? b - 'a' + 'A' : b); }

}  // namespace

EmulatedPlotterPort::EmulatedPlotterPort(std::string capture_path)
    : capture_path_(std::move(capture_path)) {}

EmulatedPlotterPort::~EmulatedPlotterPort() {
  if (capture_) std::fclose(capture_);
}

int EmulatedPlotterPort::open(std::string_view options) {
  // Cleared first, so that a failed reopening leaves the port closed even if it was open before.
  open_ = false;
  SerialOptions parsed;
  if (int error = parseSerialOptions(options, parsed)) return error;
  if (parsed.port_number != 1) return kDeviceUnavailable;
  // The file is opened once and kept: a second open() goes on writing after the earlier bytes,
  // where another "wb" would truncate them.
  if (!capture_path_.empty() && !capture_) {
    capture_ = std::fopen(capture_path_.c_str(), "wb");
    if (!capture_) return kDeviceUnavailable;
  }
  answers_.clear();
  open_ = true;
  return kNoError;
}

int EmulatedPlotterPort::write(std::string_view bytes) {
  if (!open_) return kIllegalFunctionCall;
  // The bytes are interpreted before the file is written. On kDeviceIoError the parser has already
  // moved on and its answers are queued, so writing the same bytes again would run them twice.
  captured_.append(bytes);
  for (char c : bytes) take(static_cast<uint8_t>(c));
  if (capture_ && (std::fwrite(bytes.data(), 1, bytes.size(), capture_) != bytes.size() ||
                   std::fflush(capture_) != 0))
    return kDeviceIoError;
  return kNoError;
}

int EmulatedPlotterPort::readNumber(double& value, int /*timeout_ms*/) {
  if (!open_) return kIllegalFunctionCall;
  // Answers are made while the query is written, so what is not here now never comes.
  return takeNumberField(answers_, value) ? kNoError : kDeviceTimeout;
}

void EmulatedPlotterPort::answer(std::string_view text) {
  answers_.append(text);
  answers_ += '\r';
}

// A state machine fed one byte at a time, so an instruction may be split over several write()
// calls. parse_ says how the next byte is read, resume_ where to return after an escape sequence.
// Apart from ESC.K, such a sequence leaves mnemonic_first_ alone: P, ESC.B, D queues 1024 and then
// still runs PD.
void EmulatedPlotterPort::take(uint8_t byte) {
  // The interface acts on ESC. instructions wherever they come, even inside a label.
  if (byte == kEscape) {
    const bool in_escape = parse_ == Parse::kEscape || parse_ == Parse::kEscapeDot ||
                           parse_ == Parse::kEscapeParameters;
    // A second ESC keeps the state saved by the first. With an escape state in resume_, the take()
    // after a lone ESC would call itself without end.
    if (!in_escape) resume_ = parse_;
    parse_ = Parse::kEscape;
    return;
  }
  switch (parse_) {
    case Parse::kEscape:
      if (byte == '.') {
        parse_ = Parse::kEscapeDot;
        return;
      }
      parse_ = resume_;  // a lone ESC is no instruction; the byte belongs to the HP-GL
      take(byte);
      return;
    case Parse::kEscapeDot:
      // The interrupted state is the default; the cases with parameters and the abort replace it
      // below.
      parse_ = resume_;
      switch (byte) {
        // Bytes are used up as they are written, so the whole buffer is reported every time.
        case 'B': answer(std::to_string(kBufferBytes)); return;
        case 'L': answer(std::to_string(kBufferBytes)); return;
        case 'O': answer("8"); return;
        case 'E':
          answer(std::to_string(extended_error_));
          extended_error_ = 0;
          return;
        case '@': case 'H': case 'I': case 'M': case 'N':
          parse_ = Parse::kEscapeParameters;
          return;
        case 'K':  // abort graphics: the instruction being read is dropped
          resume_ = parse_ = Parse::kInstruction;
          mnemonic_first_ = 0;
          return;
        case '(': case ')': case 'Y': case 'Z': case 'J': case 'R':
          return;
        default:
          extended_error_ = 11;  // invalid byte after "ESC."
          return;
      }
    case Parse::kEscapeParameters:
      if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ' ') return;
      // In ESC.I80;17: the colon is swallowed; in ESC.N12PD the P ends the parameters and is read
      // again in the resumed state.
      parse_ = resume_;
      if (byte != ':') take(byte);  // no colon: the parameters ended with the byte before
      return;
    case Parse::kLabel:
      if (byte == label_terminator_) parse_ = Parse::kInstruction;
      return;
    case Parse::kLabelTerminator:
      // DT# makes # end the labels that follow; DT; brings back the default.
      label_terminator_ = byte == ';' ? kEndOfText : byte;
      parse_ = Parse::kInstruction;
      return;
    case Parse::kInstruction:
      if (!isLetter(byte)) {
        // The two letters must be adjacent: P;D does not run PD.
        mnemonic_first_ = 0;  // parameters, separators, blanks
        return;
      }
      if (!mnemonic_first_) {
        mnemonic_first_ = upperLetter(byte);
        return;
      }
      {
        const char first = mnemonic_first_;
        mnemonic_first_ = 0;
        runInstruction(first, upperLetter(byte));
      }
      return;
  }
}

void EmulatedPlotterPort::runInstruction(char first, char second) {
  const std::string mnemonic{first, second};
  if (mnemonic == "LB") {
    parse_ = Parse::kLabel;
  } else if (mnemonic == "DT") {
    parse_ = Parse::kLabelTerminator;
  } else if (mnemonic == "IN") {
    pen_down_ = false;
    initialized_ = true;
    label_terminator_ = kEndOfText;
  } else if (mnemonic == "PD") {
    pen_down_ = true;
  } else if (mnemonic == "PU") {
    pen_down_ = false;
  } else if (mnemonic == "OS") {
    // The first OS after IN gives 24 (16 + 8); after a PD the next one gives 17, because the 8 is
    // reported once per IN.
    answer(std::to_string(16 + (initialized_ ? 8 : 0) + (pen_down_ ? 1 : 0)));
    initialized_ = false;
  } else if (mnemonic == "OE") {
    answer("0");
  } else if (mnemonic == "OF") {
    answer("40,40");
  } else if (mnemonic == "OI") {
    answer("7475A");
  }
}

}  // namespace tavi
