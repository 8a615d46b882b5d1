#pragma once
// One conversion between the workstation's files and other programs': read IN whole, turn it
// into the format OUT's extension names, write every output file beside its target and rename
// it into place only when all of them are complete, so a refused or failed conversion writes
// nothing.
//
// Kinds by extension, in any case: .FLS (also .FLG, .FGG, .IMG) a data file; .ASC an ASCII file
// (read only); .DSC or .DTA a BES3T pair (with NAME.YGF, the Y values of a stack, where there is
// one); .PAR or .SPC a Bruker ESP or WinEPR pair (read only); .scans.csv a kept-scans file of the
// program (read only: the scans chosen are averaged, all of them without a choice); .CSV a CSV
// file.
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/bes3t.h"
#include "interchange/file_kinds.h"
#include "interchange/kept_scans.h"

namespace tavi::interchange {

// Outcomes of a conversion, the exit statuses of tavi-convert.
inline constexpr int kConverted = 0;
inline constexpr int kRefused = 1;       // bad input, or an output the input cannot give
inline constexpr int kBadArguments = 2;  // the command line itself

struct Conversion {
  std::string in, out;
  int array = -1;  // the one block to keep; -1 keeps every block
  Axis axis = Axis::kDefault;
  bool scale = false;
  bool partGiven = false;
  Part part = Part::kReal;  // of complex data, into a data file
  bool scansGiven = false;
  ScanSelection scans;  // the scans of a kept-scans file to average
};

// Reads any file of a kind the converter reads, from the host's disk, as tavi-convert reads its
// IN: the one entry point for every caller that reads a file whatever its kind. `scans` chooses
// the scans of a kept-scans file (null: all). False with the reason in `error`; `notes`
// receives what reading changed (the scans averaged).
bool readAnyFile(const std::string& in, const ScanSelection* scans, Spectra& out,
                 std::string& error, std::vector<std::string>& notes);

// How `writeFile` writes: the X axis of a BES3T pair, the scaling and the part of complex data
// of a data file.
struct Writing {
  Axis axis = Axis::kDefault;
  bool scale = false;
  Part part = Part::kReal;
};

// `s` written as the kind `path` names (.CSV, .DSC or .DTA, .FLS), every file of it complete
// before any is renamed into place. False with the reason; `notes` receives what the output
// leaves out and why.
bool writeFile(const Spectra& s, const std::string& path, const Writing& how, std::string& error,
               std::vector<std::string>& notes);

// kConverted, kRefused or kBadArguments (an option the kinds of IN and OUT do not take), with
// the reason in `error`; `notes` receives what the output leaves out and why.
int convertFile(const Conversion& conversion, std::vector<std::string>& notes, std::string& error);

}  // namespace tavi::interchange
