// The item reader of the data files, over a text held in memory.
#include <charconv>
#include <climits>

#include "platform/errors.h"
#include "platform/files.h"

namespace tavi {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool atTextEnd(const ItemReader& r) { return r.position >= r.text.size(); }
char peek(const ItemReader& r) { return r.text[r.position]; }

void skipBlanks(ItemReader& r) {
  while (!atTextEnd(r) && isBlank(peek(r))) ++r.position;
}

// One comma or one line end (CR LF, LF or a lone CR), if there.
void takeDelimiter(ItemReader& r) {
  if (atTextEnd(r)) return;
  const char c = peek(r);
  if (c == ',' || c == '\n') {
    ++r.position;
  } else if (c == '\r') {
    ++r.position;
    if (!atTextEnd(r) && peek(r) == '\n') ++r.position;
  }
}

// The number of a file item: optional sign, digits with an optional point (at least one digit),
// optional exponent (E or D, optional sign, digits). 0, 13 when the text is not such a number,
// 6 when it is beyond the range of a double.
int parseNumber(std::string_view text, double& value) {
  size_t i = 0;
  std::string normal;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal += '-';
    ++i;
  }
  int digits = 0, digits_before_point = 0, first_nonzero = -1;
  bool point = false;
  for (; i < text.size() && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') {
      point = true;
    } else {
      if (first_nonzero < 0 && text[i] != '0') first_nonzero = digits;
      ++digits;
      if (!point) ++digits_before_point;
    }
    normal += text[i];
  }
  if (digits == 0) return kTypeMismatch;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    normal += 'E';
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      normal += text[i++];
    }
    const size_t exponent_start = i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      normal += text[i];
    }
    if (i == exponent_start) return kTypeMismatch;
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return kTypeMismatch;
  double parsed = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small gives 0; too large overflows. The decimal magnitude tells which.
    const long magnitude = digits_before_point - first_nonzero - 1 + exponent;
    if (magnitude > 0) return kOverflow;
    parsed = 0;
  } else if (result.ec != std::errc()) {
    return kTypeMismatch;
  }
  value = parsed;
  return kNoError;
}

}  // namespace

int readTextItem(ItemReader& reader, std::string& out) {
  skipBlanks(reader);
  if (atTextEnd(reader)) return kInputPastEnd;
  if (peek(reader) == '"') {
    const size_t start = reader.position + 1;
    const size_t close = reader.text.find('"', start);
    if (close == std::string::npos) {
      out = reader.text.substr(start);
      reader.position = reader.text.size();
    } else {
      out = reader.text.substr(start, close - start);
      reader.position = close + 1;
    }
    skipBlanks(reader);
    takeDelimiter(reader);
    return kNoError;
  }
  const size_t start = reader.position;
  while (!atTextEnd(reader) && peek(reader) != ',' && !isLineEnd(peek(reader))) ++reader.position;
  out = reader.text.substr(start, reader.position - start);
  takeDelimiter(reader);
  return kNoError;
}

int readNumberItem(ItemReader& reader, double& out) {
  skipBlanks(reader);
  if (atTextEnd(reader)) return kInputPastEnd;
  const size_t start = reader.position;
  while (!atTextEnd(reader) && !isBlank(peek(reader)) && peek(reader) != ',' &&
         !isLineEnd(peek(reader)))
    ++reader.position;
  const std::string_view token(reader.text.data() + start, reader.position - start);
  skipBlanks(reader);
  takeDelimiter(reader);
  if (token.empty()) {
    out = 0;
    return kNoError;
  }
  const int error = parseNumber(token, out);
  if (error) out = 0;
  return error;
}

bool atEnd(const ItemReader& reader) {
  size_t p = reader.position;
  while (p < reader.text.size() && isBlank(reader.text[p])) ++p;
  return p >= reader.text.size();
}

}  // namespace tavi
