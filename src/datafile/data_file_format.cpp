#include "datafile/data_file_format.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

int readInteger16(ItemReader& reader, int16_t& out) {
  double value = 0;
  if (const int error = readNumberItem(reader, value)) return error;
  return roundToInt16(value, out);
}

// The item reader already refuses numbers beyond single precision.
int readParameter(ItemReader& reader, float& out) {
  double value = 0;
  if (const int error = readNumberItem(reader, value)) return error;
  out = static_cast<float>(value);
  return kNoError;
}

template <std::size_t Width>
int readField(ItemReader& reader, FixedText<Width>& out) {
  std::string text;
  if (const int error = readTextItem(reader, text)) return error;
  out.assign(text);
  return kNoError;
}

}  // namespace

DataFileType typeOfTag(std::string_view tag) {
  while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
  if (tag == "FLG") return DataFileType::kGMarker;
  if (tag == "FGG") return DataFileType::kGMarkerAndField;
  if (tag == "IMG") return DataFileType::kImage;
  return DataFileType::kPlain;
}

const char* tagOf(DataFileType type) {
  switch (type) {
    case DataFileType::kGMarker: return "FLG";
    case DataFileType::kGMarkerAndField: return "FGG";
    case DataFileType::kImage: return "IMG";
    case DataFileType::kPlain: break;
  }
  return "FLS";
}

int furtherArrays(const DataFileHead& head) {
  switch (head.type) {
    case DataFileType::kGMarker: return 1;
    case DataFileType::kGMarkerAndField: return 2;
    case DataFileType::kImage: return head.imageCount;
    case DataFileType::kPlain: break;
  }
  return 0;
}

int readDataFileTag(ItemReader& reader, DataFileHead& head) {
  if (const int error = readTextItem(reader, head.tag)) return error;
  head.type = typeOfTag(head.tag);
  head.imageCount = 0;
  return kNoError;
}

int readImageCount(ItemReader& reader, DataFileHead& head) {
  int16_t count = 0;
  if (const int error = readInteger16(reader, count)) return error;
  if (count < 0) return kIllegalFunctionCall;
  head.imageCount = count;
  return kNoError;
}

int readPoints(ItemReader& reader, int16_t fileLastPoint, int pointsKept, std::vector<int16_t>& out) {
  for (int i = 0; i <= fileLastPoint; ++i) {
    int16_t value = 0;
    if (const int error = readInteger16(reader, value)) return error;
    if (i < pointsKept) out.push_back(value);
  }
  return kNoError;
}

void keepFirstPoints(ArrayHeader& h, int filePoints, int kept) {
  if (kept >= filePoints || kept < 1 || h.fieldCenter == 0.0f) return;
  // Point i stays at start + sweep * i / (filePoints - 1): the kept part's own sweep is the
  // share of the steps it keeps, and its centre the middle of that.
  const double start = static_cast<double>(h.fieldCenter) - static_cast<double>(h.fieldSweep) / 2;
  const double sweep = static_cast<double>(h.fieldSweep) * (kept - 1) / (filePoints - 1);
  h.fieldSweep = static_cast<float>(sweep);
  h.fieldCenter = static_cast<float>(start + sweep / 2);
}

int readDataFileBody(ItemReader& reader, int blocks, int16_t maxPoint, DataFileBody& body) {
  ArrayHeader& h = body.header;
  if (const int error = readInteger16(reader, body.fileLastPoint)) return error;
  if (body.fileLastPoint < 0) return kIllegalFunctionCall;
  h.lastPoint = std::min(body.fileLastPoint, maxPoint);
  int error = readField(reader, h.user);
  if (!error) error = readField(reader, h.date);
  if (!error) error = readField(reader, h.time);
  for (float* parameter : {&h.fieldCenter, &h.fieldSweep, &h.recGain, &h.scanTime, &h.modAmp,
                           &h.recPhase, &h.frequency, &h.power}) {
    if (!error) error = readParameter(reader, *parameter);
  }
  if (!error) error = readField(reader, h.cavity);
  if (!error) error = readField(reader, h.comment);
  if (error) return error;

  body.pointsKept = h.lastPoint + 1;
  keepFirstPoints(h, body.fileLastPoint + 1, body.pointsKept);
  body.values.clear();
  body.values.reserve(static_cast<size_t>(blocks) * static_cast<size_t>(body.pointsKept));
  for (int block = 0; block < blocks; ++block) {
    if (const int e = readPoints(reader, body.fileLastPoint, body.pointsKept, body.values)) return e;
  }
  return kNoError;
}

int readDataFileSummary(ItemReader& reader, DataFileSummary& summary) {
  DataFileHead head;
  int error = readDataFileTag(reader, head);
  summary.type = head.type;
  if (!error && head.type == DataFileType::kImage) {
    double count = 0;  // the count line is not shown
    error = readNumberItem(reader, count);
  }
  if (!error) error = readInteger16(reader, summary.lastPoint);
  for (std::string* text : {&summary.user, &summary.date, &summary.time})
    if (!error) error = readTextItem(reader, *text);
  for (float& parameter : summary.parameters)
    if (!error) error = readParameter(reader, parameter);
  if (!error) error = readTextItem(reader, summary.cavity);
  if (!error) error = readTextItem(reader, summary.comment);
  return error;
}

std::string fieldTextForFile(std::string_view stored) {
  const size_t first = stored.find_first_not_of(" \t");
  const bool quoteFirst = first != std::string_view::npos && stored[first] == '"';
  if (!quoteFirst && stored.find_first_of(",\r\n") == std::string_view::npos)
    return std::string(stored);
  std::string quoted = "\"";
  for (char c : stored) quoted += c == '"' ? '\'' : c;
  quoted += '"';
  return quoted;
}

std::string dataFileHeaderText(const ArrayHeader& h, DataFileType type, int imageCount) {
  std::string text = tagOf(type);
  text += "\r\n";
  if (type == DataFileType::kImage) text += formatInteger(imageCount) + "\r\n";
  text += formatInteger(h.lastPoint) + "\r\n";
  text += fieldTextForFile(h.user.text()) + "," + fieldTextForFile(h.date.text()) + "," +
          fieldTextForFile(h.time.text()) + "\r\n";
  // Each parameter is followed by the comma's step to the next print zone.
  const size_t lineStart = text.size();
  for (float parameter : {h.fieldCenter, h.fieldSweep, h.recGain, h.scanTime, h.modAmp, h.recPhase,
                          h.frequency, h.power}) {
    text += formatSingle(parameter);
    const int column = static_cast<int>(text.size() - lineStart) + 1;
    text.append(static_cast<size_t>(nextPrintZone(column) - column), ' ');
  }
  text += fieldTextForFile(h.cavity.text()) + "\r\n";
  text += fieldTextForFile(h.comment.text()) + "\r\n";
  return text;
}

bool isBlankField(std::string_view stored) {
  return stored.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

}  // namespace tavi
