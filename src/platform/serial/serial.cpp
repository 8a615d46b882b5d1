// Option strings, number fields and the absent port. The working backend is termios.cpp.
#include "platform/serial/serial.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

// Turns an option string into SerialOptions and cuts number fields out of received text.
// parseSerialOptions checks the port prefix, splits the rest at commas, hands the first four items
// to the small parsers above it and matches later items by name, then applies the rules that span
// several items. Results gather in a local copy, so a refused string leaves the caller's options
// as they were. takeNumberField works on a buffer the caller keeps between calls and removes one
// finished field at a time.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string upperCase(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// All digits, at least one, value at most `max`.
bool parseCount(std::string_view s, int max, int& out) {
  // Six digits at most keep the sum below 1000000, so it cannot overflow an int. Leading zeros
  // count too: "0000300" is refused.
  if (s.empty() || s.size() > 6) return false;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > max) return false;
  out = value;
  return true;
}

bool parseSpeed(std::string_view s, int& baud) {
  static constexpr int kSpeeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};
  int value = 0;
  if (!parseCount(s, 9600, value)) return false;
  // The upper limit alone is not enough: 1000 passes parseCount but is not in the table.
  if (std::find(std::begin(kSpeeds), std::end(kSpeeds), value) == std::end(kSpeeds)) return false;
  baud = value;
  return true;
}

bool parseParity(std::string_view s, Parity& parity) {
  // The length check also protects the [0] below from an empty item.
  if (s.size() != 1) return false;
  switch (upperCase(s)[0]) {
    case 'N': parity = Parity::kNone; return true;
    case 'E': parity = Parity::kEven; return true;
    case 'O': parity = Parity::kOdd; return true;
    case 'S': parity = Parity::kSpace; return true;
    case 'M': parity = Parity::kMark; return true;
    default: return false;
  }
}

// Compared as text, so "1.50" or "01" is refused.
bool parseStopBits(std::string_view s, StopBits& stop) {
  if (s == "1") stop = StopBits::kOne;
  else if (s == "1.5") stop = StopBits::kOneAndHalf;
  else if (s == "2") stop = StopBits::kTwo;
  else return false;
  return true;
}

bool isFieldEnd(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

}  // namespace

ErrorNumber parseSerialOptions(std::string_view text, SerialOptions& out) {
  text = trimBlanks(text);
  const size_t colon = text.find(':');
  // A colon below index 4 leaves no room for a port number, as in "COM:".
  if (colon == std::string_view::npos || colon < 4 || upperCase(text.substr(0, 3)) != "COM")
    return kIllegalFunctionCall;
  SerialOptions o;
  if (!parseCount(text.substr(3, colon - 3), 2, o.port_number) || o.port_number < 1)
    return kIllegalFunctionCall;

  std::vector<std::string_view> items;
  std::string_view rest = text.substr(colon + 1);
  if (!trimBlanks(rest).empty()) {
    size_t from = 0;
    for (;;) {
      const size_t comma = rest.find(',', from);
      // At the last item comma is npos; the count is then huge and substr stops at the end of the
      // text.
      items.push_back(trimBlanks(rest.substr(from, comma - from)));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }

  bool cts_given = false, open_given = false;
  for (size_t index = 0; index < items.size(); ++index) {
    const std::string_view item = items[index];
    // Position decides first, so "COM1:RS" is refused as a speed; options need the four commas
    // before them.
    if (index < 4) {
      if (item.empty()) continue;  // a placeholder keeps the default
      const bool good = index == 0   ? parseSpeed(item, o.baud)
                        : index == 1 ? parseParity(item, o.parity)
                        : index == 2 ? parseCount(item, 8, o.data_bits) && o.data_bits >= 5
                                     : parseStopBits(item, o.stop_bits);
      if (!good) return kIllegalFunctionCall;
      continue;
    }
    const std::string u = upperCase(item);
    if (u == "RS") { o.suppress_rts = true; continue; }
    if (u == "LF") { o.line_feed_after_cr = true; continue; }
    if (u == "ASC") { o.ascii_mode = true; continue; }
    if (u == "BIN") { o.ascii_mode = false; continue; }
    if (u == "PE") { o.parity_check = true; continue; }
    // An empty item lands here too, so a trailing comma after the fourth item or later is an
    // error.
    if (u.size() < 2) return kIllegalFunctionCall;
    const std::string name = u.substr(0, 2);
    const std::string_view number = std::string_view(u).substr(2);
    if (name == "RB" || name == "TB") {
      int bytes = 512;
      if (!number.empty() && (!parseCount(number, 32767, bytes) || bytes < 1))
        return kIllegalFunctionCall;
      (name == "RB" ? o.receive_buffer_bytes : o.transmit_buffer_bytes) = bytes;
      continue;
    }
    int* target = name == "CS"   ? &o.cts_timeout_ms
                  : name == "DS" ? &o.dsr_timeout_ms
                  : name == "CD" ? &o.cd_timeout_ms
                  : name == "OP" ? &o.open_timeout_ms
                                 : nullptr;
    // Flags with a number, such as "RS5", also end here, since only their exact spelling matched
    // above.
    if (!target) return kIllegalFunctionCall;
    int ms = name == "OP" ? 10000 : 0;
    if (!number.empty() && !parseCount(number, 65535, ms)) return kIllegalFunctionCall;
    *target = ms;
    cts_given |= name == "CS";
    open_given |= name == "OP";
  }

  // Tested after the loop because defaults count: "COM1:9600,,8" keeps even parity and is refused.
  if (o.data_bits == 8 && o.parity != Parity::kNone) return kIllegalFunctionCall;
  if (o.stop_bits == StopBits::kOneAndHalf && o.data_bits != 5) return kIllegalFunctionCall;
  // Waits until all items are read, so RS and CS may come in either order and an explicit CS wins.
  if (o.suppress_rts && !cts_given) o.cts_timeout_ms = 0;
  // With no options this gives 10 x 1000 = 10000 ms; CD1500 makes it 15000.
  if (!open_given) o.open_timeout_ms = 10 * std::max(o.dsr_timeout_ms, o.cd_timeout_ms);
  out = o;
  return kNoError;
}

bool takeNumberField(std::string& pending, double& value) {
  constexpr size_t kMaxFieldChars = 255;
  const size_t n = pending.size();
  size_t i = 0;
  while (i < n && (pending[i] == ' ' || pending[i] == '\r' || pending[i] == '\n')) ++i;
  const size_t start = i;
  while (i < n && !isFieldEnd(pending[i]) && i - start < kMaxFieldChars) ++i;
  // The text ran out before a terminator: "12" may still become "125", so nothing is taken yet.
  if (i == n && i - start < kMaxFieldChars) return false;
  const size_t end = i;
  if (i < n && pending[i] == ' ') {
    while (i < n && pending[i] == ' ') ++i;
    // "12 ,34" loses the blank and the comma together, leaving "34"; otherwise the comma would
    // read as an empty field of its own.
    if (i < n && (pending[i] == ',' || pending[i] == '\r')) ++i;
  } else if (i < n && isFieldEnd(pending[i])) {
    // Just one terminator goes: after "12\r\n" the LF stays and is skipped as a leading character
    // next time.
    ++i;
  }
  // Must come before the erase, because the view points into pending.
  value = numericValue(std::string_view(pending).substr(start, end - start));
  pending.erase(0, i);
  return true;
}

ErrorNumber NoSerialPort::open(std::string_view options) {
  SerialOptions parsed;
  if (const ErrorNumber error = parseSerialOptions(options, parsed)) return error;
  return kDeviceUnavailable;
}

}  // namespace tavi
