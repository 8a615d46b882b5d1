// libFuzzer target: any bytes as a data file. The reader must end with a complete load or one
// of its error numbers, never read out of bounds, and what it loads must fit the workspace; a
// text field it reads must come back the same through the writer's field text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datafile/data_file_format.h"
#include "platform/errors.h"

namespace {

using namespace tavi;

constexpr int16_t kMaxPoint = 63;
constexpr int kMaxArray = 31;

void check(bool condition) {
  if (!condition) std::abort();
}

template <std::size_t Width>
void checkFieldRoundTrip(const FixedText<Width>& field) {
  const std::string stored = field.text();
  if (stored.empty() || stored[0] == ' ' || stored[0] == '\t') return;  // leading blanks are skipped
  ItemReader reader{fieldTextForFile(stored) + ",next"};
  std::string back;
  check(readTextItem(reader, back) == 0);
  FixedText<Width> again;
  again.assign(back);
  std::string expected = stored;
  if (reader.text[0] == '"')
    for (char& c : expected) c = c == '"' ? '\'' : c;
  check(again.text() == expected);
  check(readTextItem(reader, back) == 0 && back == "next");
}

bool isReaderError(int error) {
  return error == kInputPastEnd || error == kTypeMismatch || error == kOverflow ||
         error == kIllegalFunctionCall;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Opening a file ends its text at a Ctrl-Z, as DOS text files do.
  if (const size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
  // The disk listing's summary reads the same items, texts unpadded.
  ItemReader summaryReader{text};
  DataFileSummary summary;
  const int summaryError = readDataFileSummary(summaryReader, summary);
  check(summaryError == 0 || isReaderError(summaryError));

  ItemReader reader{text};
  DataFileHead head;
  int error = readDataFileTag(reader, head);
  if (!error && head.type == DataFileType::kImage) error = readImageCount(reader, head);
  if (error) {
    check(isReaderError(error));
    return 0;
  }
  const int further = furtherArrays(head);
  check(further >= 0);
  if (further > kMaxArray) return 0;  // the reader refuses this before reading on

  DataFileBody body;
  error = readDataFileBody(reader, further + 1, kMaxPoint, body);
  check(reader.position <= reader.text.size());
  if (error) {
    check(isReaderError(error));
    return 0;
  }
  check(body.fileLastPoint >= 0);
  check(body.header.lastPoint >= 0 && body.header.lastPoint <= kMaxPoint);
  check(body.pointsKept == body.header.lastPoint + 1);
  check(body.values.size() == static_cast<size_t>(further + 1) * static_cast<size_t>(body.pointsKept));
  checkFieldRoundTrip(body.header.user);
  checkFieldRoundTrip(body.header.date);
  checkFieldRoundTrip(body.header.time);
  checkFieldRoundTrip(body.header.cavity);
  checkFieldRoundTrip(body.header.comment);
  return 0;
}
