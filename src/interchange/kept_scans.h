#pragma once
// The program's kept-scans files (`tavi --keep-scans DIR`: NAME.scans.csv, layout version 1,
// described in src/acquisition/kept_scans.h): the chosen scans of a run averaged again into one
// spectrum, the way the run averaged them, so that a spoiled scan can be left out afterwards.
//
// The average of a point is the mean of the chosen rows' values rounded to the nearest whole
// number, halves to even, computed exactly, and kept within -32767..32767 as the run keeps it.
// The header comes from the file's description lines: the array's parameters, user, cavity and
// comment, and the first kept scan's start as its date and time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/blocks.h"

namespace tavi::interchange {

// Scan indices as typed after --scans: "0-9,12-31", "5", "3,7"; empty means every scan.
struct ScanSelection {
  std::vector<std::pair<int, int>> ranges;  // inclusive, first <= last
  bool holds(int scan) const;
};

// False for anything but comma-separated indices and ranges of whole numbers from 0.
bool parseScanSelection(std::string_view text, ScanSelection& out);

// Whether the name is a kept-scans file's ("....scans.csv", in any case).
bool isKeptScansName(std::string_view path);

// False with a message naming `name` and the line (or the description key) when the text is not
// such a file or the selection chooses none of its rows. `notes` receives the chosen scans that
// carry late points (marked after their start) with those points, how many rows were averaged
// and which chosen indices the file does not hold.
bool readKeptScansText(const std::string& name, std::string_view text,
                       const ScanSelection& chosen, Spectra& out, std::string& error,
                       std::vector<std::string>& notes);

// The same reading as a stream, fed the file's bytes in pieces of any size, so that a file of
// any length is read with the memory of one row. `feed` is false once the text is refused
// (`error` says why); `finish` fills `out`.
class KeptScansStream {
 public:
  KeptScansStream(const std::string& name, const ScanSelection& chosen, Spectra& out,
                  std::string& error, std::vector<std::string>& notes);
  ~KeptScansStream();
  KeptScansStream(const KeptScansStream&) = delete;
  KeptScansStream& operator=(const KeptScansStream&) = delete;
  bool feed(std::string_view piece);
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  Spectra& out_;
};

}  // namespace tavi::interchange
