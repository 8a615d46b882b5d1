#include "interchange/workstation_files.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/text/numbers.h"

namespace tavi::interchange {
namespace {

// The largest block a data file can give an array: lastPoint is a 16-bit number.
constexpr int kMostPoints = 32768;

std::string trimmedNumber(float value) {
  std::string text = formatSingle(value);
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The line an item ended on: back over the comma or line end the item took with it.
int lineOfItemBefore(const ItemReader& reader) {
  size_t p = std::min(reader.position, reader.text.size());
  if (p > 0 && reader.text[p - 1] == '\n') --p;
  if (p > 0 && (reader.text[p - 1] == '\r' || reader.text[p - 1] == ',')) --p;
  return lineAt(reader.text, p);
}

std::string lineText(std::string_view text, int line) {
  size_t start = 0;
  for (int l = 1; l < line && start < text.size(); ++l) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
  std::string_view shown = text.substr(start, end - start);
  while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t')) shown.remove_prefix(1);
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.remove_suffix(1);
  if (shown.size() > 40) return std::string(shown.substr(0, 40)) + "...";
  return std::string(shown);
}

// The reader's error numbers as the tool says them.
std::string readingError(const std::string& name, const ItemReader& reader, int error) {
  if (error == kInputPastEnd) {
    size_t end = reader.text.size();
    while (end > 0 &&
           std::string_view(" \t\r\n").find(reader.text[end - 1]) != std::string_view::npos)
      --end;
    if (end == 0) return name + ": the file is empty";
    return name + ": the file ends early, after line " + std::to_string(lineAt(reader.text, end));
  }
  const int line = lineOfItemBefore(reader);
  const std::string where = name + ": line " + std::to_string(line) + ": \"" +
                            utf8Text(lineText(reader.text, line)) + "\" ";
  switch (error) {
    case kTypeMismatch:
      return where + "is not a number";
    case kOverflow:
      return where + "does not fit (a value 16 bits, a parameter single precision)";
    case kIllegalFunctionCall:
      return where + "is negative (a count or size)";
    default:
      break;
  }
  return where + "cannot be read (error " + std::to_string(error) + ")";
}

template <std::size_t Width>
void assignIfNever(FixedText<Width>& field) {
  if (field.neverAssigned()) field = "";
}

}  // namespace

bool readDataFileText(const std::string& name, std::string text, Spectra& out, std::string& error) {
  ItemReader reader{std::move(text)};
  DataFileHead head;
  int e = readDataFileTag(reader, head);
  if (!e && head.type == DataFileType::kImage) e = readImageCount(reader, head);
  if (e) {
    error = readingError(name, reader, e);
    return false;
  }
  const int blocks = furtherArrays(head) + 1;
  // Every value takes at least its line end: a size that the rest of the file cannot hold is a
  // file that ends early, said before any room is made for the values.
  const size_t sizeItem = reader.position;
  double lastPoint = 0;
  if (readNumberItem(reader, lastPoint) == kNoError && lastPoint >= 0 &&
      static_cast<double>(blocks) * (lastPoint + 1) > static_cast<double>(reader.text.size()) + 1) {
    reader.position = reader.text.size();
    error = readingError(name, reader, kInputPastEnd);
    return false;
  }
  reader.position = sizeItem;
  DataFileBody body;
  if ((e = readDataFileBody(reader, blocks, kMostPoints - 1, body))) {
    error = readingError(name, reader, e);
    return false;
  }
  out = Spectra{};
  out.header = body.header;
  out.type = head.type;
  out.source = name;
  setPoints(out, body.pointsKept);
  out.values.assign(body.values.begin(), body.values.end());
  return true;
}

bool readAsciiFileText(const std::string& name, std::string text, Spectra& out,
                       std::string& error) {
  ItemReader reader{std::move(text)};
  std::vector<double> values;
  while (!atEnd(reader)) {
    double value = 0;
    int16_t sample = 0;
    int e = readNumberItem(reader, value);
    if (!e) e = roundToInt16(value, sample);
    if (e) {
      error = readingError(name, reader, e);
      return false;
    }
    values.push_back(sample);
  }
  if (values.empty()) {
    error = name + ": holds no values";
    return false;
  }
  out = Spectra{};
  out.source = name;
  setPoints(out, static_cast<int>(values.size()));
  out.values = std::move(values);
  return true;
}

std::string scaleNote(float factor) { return " (values x " + trimmedNumber(factor) + ")"; }

std::string scaleFactorText(const std::string& comment) {
  const std::string opening = "(values x ";
  const size_t at = comment.rfind(opening);
  if (at == std::string::npos || comment.empty() || comment.back() != ')') return {};
  return comment.substr(at + opening.size(), comment.size() - 1 - at - opening.size());
}

double valueFactorOf(const ArrayHeader& h) {
  double factor = 0;
  const std::string text = scaleFactorText(h.comment.trimmed());
  // A note edited into something else is no factor: the samples are taken as they are.
  if (text.empty() || !parseNumericAnswer(text, factor) || !(factor > 0) || !std::isfinite(factor))
    return 1;
  return factor;
}

bool dataFileText(const std::string& name, const Spectra& complexOrReal, const DataFileWriting& how,
                  std::string& text, std::string& error, std::vector<std::string>& notes) {
  Spectra partOnly;
  if (complexOrReal.isComplex()) {
    partOnly = complexOrReal;
    keepPart(partOnly, how.part);
  }
  const Spectra& s = complexOrReal.isComplex() ? partOnly : complexOrReal;
  const int blocks = s.blocks();
  if (s.points > kMostPoints) {
    error = name + ": " + std::to_string(s.points) + " points: an array holds at most " +
            std::to_string(kMostPoints);
    return false;
  }
  if (static_cast<long long>(blocks) * s.points > kSampleBudget) {
    error = name + ": " + std::to_string(blocks) + " blocks of " + std::to_string(s.points) +
            " points: a data file holds at most " + std::to_string(kSampleBudget) +
            " values in all, the workstation's memory (--array K keeps one block)";
    return false;
  }
  std::vector<int16_t> samples(s.values.size());
  float factor = 1;
  if (how.scale) {
    double largest = 0;
    for (double v : s.values) largest = std::max(largest, std::fabs(v));
    // The factor as the comment prints it is the one used, so that the comment tells exactly.
    if (largest > 0) {
      const double wanted = largest / 32767;
      if (!(wanted <= std::numeric_limits<float>::max() &&
            wanted >= std::numeric_limits<float>::min())) {
        error = s.source + ": the values (largest magnitude " + shortestText(largest) +
                ") need a scale factor beyond the comment's single precision";
        return false;
      }
      factor = static_cast<float>(wanted);
      double shown = 0;
      if (parseNumericAnswer(trimmedNumber(factor), shown)) factor = static_cast<float>(shown);
      while (roundHalfEven(largest / factor) > 32767) factor = std::nextafter(factor, HUGE_VALF);
    }
    for (size_t i = 0; i < s.values.size(); ++i)
      samples[i] = static_cast<int16_t>(roundHalfEven(s.values[i] / factor));
  } else {
    for (size_t i = 0; i < s.values.size(); ++i) {
      const double v = s.values[i];
      if (v != std::floor(v) || v < -32768 || v > 32767) {
        error = s.source + ": the value " + shortestText(v) + " (point " +
                std::to_string(i % s.points) + " of block " + std::to_string(i / s.points) +
                ") is not a 16-bit sample (a whole number from -32768 to 32767); --scale scales "
                "the values into 16 bits";
        return false;
      }
      samples[i] = static_cast<int16_t>(v);
    }
  }

  ArrayHeader h = s.header;
  h.lastPoint = static_cast<int16_t>(s.points - 1);
  assignIfNever(h.user);
  assignIfNever(h.date);
  assignIfNever(h.time);
  assignIfNever(h.cavity);
  assignIfNever(h.comment);
  // After the title: the sample where it fits whole, then what the values are, which the
  // title gives way to.
  std::string title = h.comment.trimmed();
  if (title == "?") title.clear();
  if (!s.sample.empty() && title.find(pcText(s.sample)) == std::string::npos) {
    const std::string withSample = (title.empty() ? "" : title + "; ") + "sample " + pcText(s.sample);
    std::string suffixes = complexOrReal.isComplex() ? partNote(how.part) : "";
    if (how.scale) suffixes += scaleNote(factor);
    if (withSample.size() + suffixes.size() <= h.comment.width())
      title = withSample;
    else
      notes.push_back(s.source + ": the sample's name \"" + s.sample +
                      "\" does not fit the comment: not kept");
  }
  std::string suffixes;
  if (complexOrReal.isComplex()) {
    suffixes += partNote(how.part);
    notes.push_back(s.source + ": complex data: written" + partNote(how.part) +
                    ", as the comment says");
  }
  if (how.scale) {
    suffixes += scaleNote(factor);
    notes.push_back(s.source + ": values scaled into 16 bits; each sample times " +
                    trimmedNumber(factor) + " gives the value, as the comment says");
  }
  if (!suffixes.empty() || title != h.comment.trimmed()) {
    title.resize(std::min(title.size(), h.comment.width() - std::min(suffixes.size(), h.comment.width())));
    h.comment = title + suffixes;
  }
  replaceBlankField(h.user);
  replaceBlankField(h.cavity);
  replaceBlankField(h.comment);

  DataFileType type = s.type;
  if (type == DataFileType::kPlain && blocks > 1) type = DataFileType::kImage;
  if ((type == DataFileType::kGMarker && blocks != 2) ||
      (type == DataFileType::kGMarkerAndField && blocks != 3))
    type = blocks == 1 ? DataFileType::kPlain : DataFileType::kImage;
  text = dataFileHeaderText(h, type, blocks - 1);
  text.reserve(text.size() + samples.size() * 8);
  for (int16_t v : samples) {
    text += formatInteger(v);
    text += "\r\n";
  }
  return true;
}

}  // namespace tavi::interchange
