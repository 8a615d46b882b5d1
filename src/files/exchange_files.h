#pragma once
// Other programs' files in the FILE menu: the arrays written as a BES3T pair (NAME.DSC with
// NAME.DTA) or a CSV file (NAME.CSV), and such files, and the spectrometers' own (an ESP or
// WinEPR pair, NAME.PAR with NAME.SPC), read into arrays, through the readers and writers
// tavi-convert uses (interchange/), so the program and the converter agree on them.
#include <optional>
#include <string>
#include <string_view>

#include "core/workspace.h"
#include "files/data_file.h"
#include "interchange/file_kinds.h"
#include "platform/platform.h"

namespace tavi {

enum class ExchangeKind { kBes3t, kCsv };

// The kind of file a load takes by the extension typed (in any case): ".DSC" a BES3T pair, ".PAR"
// an ESP or WinEPR pair (a pair by its first file), ".CSV" a CSV file, and the other kinds the
// converter reads from their bytes; nothing for any other text.
std::optional<interchange::FileKind> loadableKindOf(std::string_view extension);

// Writes `array` (whose fileName names the file) into the WRITE path, with its companion arrays
// or stack by the acquisition set-up, as the data file of the array would hold them (its header
// stamped as the data-file writer stamps it). Both files of a pair are complete before either
// replaces an old one; a failure is reported and leaves the old files and no other. Shows what
// was written and what the file leaves out, then pauses.
void writeExchangeFile(Workspace& ws, Platform& p, int array, ExchangeKind kind);

// Loads NAME with `extension` (a loadable kind's; with the files beside it its kind needs: the
// descriptor or values of a pair, a stack's .YGF) from the READ path into array n and the arrays
// after it, a stack's spectra into consecutive arrays, by the data-file reader's steps: where the blocks go, the room for them, the
// operator's Enter, the summary. Values that are not 16-bit samples are scaled as tavi-convert
// --scale scales them, the factor in the comment and on line 2. A file the readers refuse, or
// that does not fit, changes nothing, and the reason is shown. On loading, array n's fileName
// becomes `name`. `filled` receives how many arrays were loaded, n included.
ReadOutcome readExchangeFile(Workspace& ws, Platform& p, int n, const std::string& name,
                             const std::string& extension, int* filled);

}  // namespace tavi
