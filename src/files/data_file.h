#pragma once
// Data files (NAME.FLS: a header and one or more value blocks) and ASCII files (NAME.ASC: the
// values alone) of the spectrum arrays: the writers, the reader and their messages. The layout
// is in datafile/data_file_format.h. Errors of the file services go to ReportError and the routine
// goes on or ends as noted; nothing here throws.
#include <cstdint>
#include <string>

#include "core/workspace.h"
#include "datafile/data_file_format.h"
#include "platform/platform.h"

namespace tavi {

// The file number data and ASCII files are opened under, one at a time.
inline constexpr int kDataFileNumber = 1;

// N for writeDataHeader when the array is not saved as an image.
inline constexpr int kNotAnImage = -1;

// The arrays a data file of `array` takes after it, by the acquisition set-up: SequentialArrays
// above 0 gives an image of N = SequentialArrays, MarkerMode 8 one marker array (FileKind 1), 16
// and 24 two (FileKind 2); nothing that would pass MaxArray. Sets FileKind and returns N for an
// image, kNotAnImage otherwise.
int chooseDataFileType(Workspace& ws, int array);
// The type that choice gives: "IMG" for an image, else by FileKind.
DataFileType savedDataFileType(const Workspace& ws, int imageCount);

// Stamps the header of an array about to be written: `user` = UserName, `date` and `time` = now;
// a blank `user`, `cavity` or `comment` becomes "?".
void stampForWriting(const Workspace& ws, Platform& p, ArrayHeader& h);

// Writes items 1 to 6 for `array` to the open file: the tag ("IMG" with N when imageCount is not
// kNotAnImage, else by FileKind: 0 "FLS", 1 "FLG", 2 "FGG"), the size, the name line, the
// parameter line and the comment line. First stamps the array's header: `user` = UserName,
// `date` and `time` = now; a blank `user`, `cavity` or `comment` becomes "?". False when a write
// failed (reported once; the caller closes the file).
bool writeDataHeader(Workspace& ws, Platform& p, int array, int imageCount = kNotAnImage);

// lastPoint for writePoints: the array's own.
inline constexpr int kOwnLastPoint = -1;

// Writes values 0 to lastPoint of the array, one a line, then shows "File NAME written on drive
// PATH from array k ." (PATH: the WRITE path). The blocks of one data file all take the lastPoint
// of its first array, so that they stay aligned. On a failed write: reported, every file closed,
// no message, false.
bool writePoints(Workspace& ws, Platform& p, int array, int lastPoint = kOwnLastPoint);

// Clears the text area and shows on line 1 that array SaveArray was written to the WRITE path.
void showWrittenMessage(Workspace& ws, Platform& p);

enum class ReadOutcome {
  kLoaded,     // the arrays and headers hold the file
  kNotLoaded,  // nothing read: no such file (or no regular one within the bound), no room for the
               // arrays, or the operator declined
  kBroken,     // the file is not a complete data file; reported; nothing changed
};

// The full name of array k's data file under `path`: path + fileName without its padding +
// ".FLS" (or `extension`); with `padded` the field is kept whole, as the messages show it.
std::string dataFileName(const Workspace& ws, const std::string& path, int array,
                         bool padded = false, std::string_view extension = ".FLS");

// Loads NAME.FLS from the READ path (NAME: `fileName` of array n) into array n and the arrays
// after it that its type asks for, after the operator confirms with Enter; shows a summary.
// A file longer than the arrays keeps its first MaxPoint + 1 points, with the field axis of
// those points, and says so.
// The file is read whole into a scratch copy before any array changes.
// `filled` (if given) receives how many arrays were loaded, n included.
ReadOutcome readDataFile(Workspace& ws, Platform& p, int n, int* filled = nullptr);

// Shows "File NAME read into array k" for a value block that has been stored in array k.
void showPointsRead(Workspace& ws, Platform& p, int k);

// The steps of loading a file into array n and the arrays after it, which readDataFile and the
// readers of other programs' files share:
// - what the file puts where: the g-marker (and field) lines, or "Image file";
void showWhereBlocksGo(Platform& p, int n, DataFileType type);
// - whether the arrays after n hold the `further` blocks; if not "Can only load arrays 0 to " and
//   the highest destination that would do (or what the file needs), and a pause;
bool roomForBlocks(Workspace& ws, Platform& p, int n, int further);
// - "Hit RETURN to load files, any other key to abort": true for Enter;
bool operatorConfirmsLoading(Platform& p);
// - a clear screen, "Loading file NAME into array n" (`shownName` as given), `note` on the next
//   line when it is not empty, and the marker lines;
void showLoading(Platform& p, int n, DataFileType type, const std::string& shownName,
                 const std::string& note = {});
// - for a file longer than the arrays, "Kept points 0 to K of N" and the field of the points
//   kept ("Kept points 0 to 1023 of 2048: field 3280.5 to 3345.6 G");
void showKeptPoints(Platform& p, const ArrayHeader& kept, int filePoints);
// - every block into its array with the file's header (array n keeps its fileName, the others
//   take n's), "File NAME read into array k" each, the summary of n and a pause.
void storeLoadedArrays(Workspace& ws, Platform& p, int n, int further, const DataFileBody& body);

}  // namespace tavi
