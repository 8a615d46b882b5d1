#pragma once
// The data file's layout as items, apart from any screen or keyboard: the type tags, the items
// read before the operator confirms (tag and image count), the header and value blocks read
// after it, and the text a header field is written as. The reader and the fuzz target share it.
//
// A data file, item by item (each line ends in CR LF; readers also take LF or CR alone):
//   type tag      "FLS", "FLG", "FGG" or "IMG"; any other text is a plain spectrum
//   count         N, the further spectra after the first    (only for "IMG")
//   lastPoint     the index of the last point of every block
//   user,date,time   three text fields of 40, 20, 20 characters and two commas
//   8 parameters  each in its own 14-column print zone, then `cavity` (20 characters)
//   comment       80 characters
//   value blocks  one value a line, lastPoint + 1 values a block: 1 block for a plain file, 2 for
//                 "FLG", 3 for "FGG", N + 1 for "IMG"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace.h"
#include "platform/files/files.h"

namespace tavi {

enum class DataFileType { kPlain, kGMarker, kGMarkerAndField, kImage };

// The largest data file any workspace can write, in bytes: a reader refuses a larger file before
// reading it, so that no name can make it read without end. A file never holds more values than
// a workspace has samples (kSampleBudget in all, whatever the array size); one header is counted
// for every array a workspace can have, although a file holds one, as a margin for files written
// by hand or by other programs. Every line at its widest, CR LF included:
namespace data_file_bytes {
inline constexpr uint64_t kLineEnd = 2;
inline constexpr uint64_t kInteger = 7;      // "-32768 ": sign, five digits, the trailing blank
inline constexpr uint64_t kSingle = 14;      // "-1.234568E+07 "
inline constexpr uint64_t kQuotes = 2;       // a text field the reading rules would split is quoted
inline constexpr uint64_t kZone = 14;        // a print zone
inline constexpr uint64_t kTypeLine = 3 + kLineEnd;
inline constexpr uint64_t kCountLine = kInteger + kLineEnd;
inline constexpr uint64_t kSizeLine = kInteger + kLineEnd;
inline constexpr uint64_t kNameLine = (40 + kQuotes) + 1 + (20 + kQuotes) + 1 + (20 + kQuotes) + kLineEnd;
static_assert(kSingle <= kZone);
// A parameter that fills its zone pushes the next one a zone further: two zones each.
inline constexpr uint64_t kParameterLine = 8 * 2 * kZone + (20 + kQuotes) + kLineEnd;
inline constexpr uint64_t kCommentLine = (80 + kQuotes) + kLineEnd;
inline constexpr uint64_t kHeader =
    kTypeLine + kCountLine + kSizeLine + kNameLine + kParameterLine + kCommentLine;
inline constexpr uint64_t kValueLine = kInteger + kLineEnd;
inline constexpr uint64_t kMostArrays = kSampleBudget / 1000;  // the shortest arrays have 1000 points
}  // namespace data_file_bytes
inline constexpr uint64_t kLargestDataFileBytes =
    data_file_bytes::kMostArrays * data_file_bytes::kHeader + kSampleBudget * data_file_bytes::kValueLine;

// "FLG", "FGG" and "IMG" by their exact text (blanks after it ignored); anything else is plain.
DataFileType typeOfTag(std::string_view tag);
// The tag written for a type: "FLS", "FLG", "FGG", "IMG".
const char* tagOf(DataFileType type);

// The items before the confirmation.
struct DataFileHead {
  std::string tag;        // as read
  DataFileType type = DataFileType::kPlain;
  int16_t imageCount = 0; // N of an "IMG" file; 0 otherwise
};

// The arrays a file fills after the first: 1 for "FLG", 2 for "FGG", N for "IMG", else 0.
int furtherArrays(const DataFileHead& head);

// Reads the type tag. 0, or 62 when the file holds nothing.
int readDataFileTag(ItemReader& reader, DataFileHead& head);
// Reads N of an "IMG" file. 0; 62, 13 or 6 as for any number; 6 also when N does not fit 16
// bits; 5 when N is negative.
int readImageCount(ItemReader& reader, DataFileHead& head);

// The header and the value blocks, read into scratch storage.
struct DataFileBody {
  ArrayHeader header;          // `lastPoint` already cut to MaxPoint, the field axis with it;
                               // `fileName` untouched
  int16_t fileLastPoint = 0;   // as the file gives it
  int pointsKept = 0;          // values kept of each block: header.lastPoint + 1
  std::vector<int16_t> values; // blocks * pointsKept, block by block
};

// Reads one value block of fileLastPoint + 1 values and appends the first `pointsKept` of them
// to `out`; every value is checked, the surplus ones are skipped. 0, or 62, 13 or 6 (a value
// that does not fit 16 bits) for the first bad value.
int readPoints(ItemReader& reader, int16_t fileLastPoint, int pointsKept, std::vector<int16_t>& out);

// The header of a spectrum of `filePoints` cut to its first `kept` points: the field centre and
// sweep become those of the points kept, so that every kept point keeps its field. A header
// without a field axis (centre 0) stays as it is.
void keepFirstPoints(ArrayHeader& h, int filePoints, int kept);

// Reads items 3 to 7 for `blocks` value blocks. Every value of a block is read and checked, the
// first MaxPoint + 1 are kept and the surplus ones skipped, so later blocks stay aligned; the
// header's field axis is then that of the points kept (keepFirstPoints).
// 0 when the whole file was read; otherwise the error of the first bad item, and `body` is not to
// be used: 62 the file ends early; 13 an item is not a number; 6 a value or the size does not fit
// 16 bits (or a parameter beyond single precision); 5 a negative size.
int readDataFileBody(ItemReader& reader, int blocks, int16_t maxPoint, DataFileBody& body);

// The items the disk listing shows, up to the comment; texts as read, neither padded nor cut.
struct DataFileSummary {
  DataFileType type = DataFileType::kPlain;
  int16_t lastPoint = 0;
  std::string user, date, time;
  float parameters[8] = {};  // fieldCenter, fieldSweep, recGain, scanTime, modAmp, recPhase, frequency, power
  std::string cavity, comment;
};
// 0, or the error of the first bad item (62, 13, 6) as for readDataFileBody.
int readDataFileSummary(ItemReader& reader, DataFileSummary& summary);

// The text written for a header field (stored text, all of its width): as it stands, unless the
// reading rules would split it or run past it (a comma or a line end in it, or a double quote
// first after its leading blanks). Such a field goes in double quotes, with any double quote
// inside it turned into an apostrophe, since a quoted item cannot hold one.
std::string fieldTextForFile(std::string_view stored);

// Items 1 to 6 of a data file as written, each line ended by CR LF: the tag (with N on its own
// line for an image), the size line, the name line, the parameter line in its print zones and
// the comment line. The header is written as it stands (the caller stamps it and replaces blank
// fields); `imageCount` counts only for kImage.
std::string dataFileHeaderText(const ArrayHeader& h, DataFileType type, int imageCount);

// True when a field holds no text: only blanks and zero characters (a field never assigned).
bool isBlankField(std::string_view stored);

// A blank `user`, `cavity` or `comment` is written as "?", and becomes "?" in the header too.
template <std::size_t Width>
void replaceBlankField(FixedText<Width>& field) {
  if (isBlankField(field.text())) field = "?";
}

}  // namespace tavi
