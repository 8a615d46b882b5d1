// The item reader of the data files, over a text held in memory.
#include <charconv>
#include <climits>

#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/text/numbers.h"

namespace tavi {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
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

}  // namespace

ErrorNumber readTextItem(ItemReader& reader, std::string& out) {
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

ErrorNumber readNumberItem(ItemReader& reader, double& out) {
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
  // The same number rules as a typed numeric answer; a value beyond single precision overflows.
  switch (checkNumericAnswer(token, out)) {
    case NumericAnswer::kNumber:
      return kNoError;
    case NumericAnswer::kOverflow:
      out = 0;
      return kOverflow;
    case NumericAnswer::kNotANumber:
      break;
  }
  out = 0;
  return kTypeMismatch;
}

bool atEnd(const ItemReader& reader) {
  size_t p = reader.position;
  while (p < reader.text.size() && isBlank(reader.text[p])) ++p;
  return p >= reader.text.size();
}

}  // namespace tavi
