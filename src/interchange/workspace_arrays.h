#pragma once
// The workspace's arrays as interchange blocks and back, for the FILE menu's BES3T and CSV
// items. The program and tavi-convert agree on every file: a file written from arrays holds what
// their data file holds, and a file read into arrays gives what the data file tavi-convert makes
// of it gives (scaled into 16 bits, as with --scale, only when it must be).
#include <string>

#include "core/workspace.h"
#include "datafile/data_file_format.h"
#include "interchange/blocks.h"

namespace tavi::interchange {

// Arrays first to first + further as blocks of one file, with the header of the first array and
// its lastPoint + 1 values each (at most MaxPoint + 1), as the data-file writer aligns them.
// `type` says how the blocks belong together (a spectrum with its markers, or a stack).
Spectra spectraOfArrays(const Workspace& ws, int first, int further, DataFileType type,
                        const std::string& source);

struct ArraysRead {
  DataFileType type = DataFileType::kPlain;
  int further = 0;                // the arrays filled after the first: 1 or 2 markers, or a stack's
  bool fitsSomeWorkspace = true;  // false: more values than any workspace holds; `body` empty
  DataFileBody body;              // the header and every block, as the data-file reader gives them
  int filePoints = 0;             // the points of each block in the file; body.pointsKept of them
                                  // are kept, the field axis cut to them
  std::string scaleFactor;        // the factor as the comment's note prints it; empty: not scaled
};

// The blocks of `s`, each cut to maxPoint + 1 values (the field axis to the points kept), as the data file that tavi-convert writes
// of them (--scale when a value is not a 16-bit whole number) reads back: the same type, header
// texts ("?" for blank ones) and parameters to the file's seven digits. False with the reason
// when the conversion is refused.
bool arraysOfSpectra(Spectra s, int16_t maxPoint, ArraysRead& out, std::string& error);

}  // namespace tavi::interchange
