#pragma once
// Bruker's BES3T pair: NAME.DSC, the descriptor (text lines "KEY value"; "*" comment lines; the
// layers #DESC, the descriptor information, and #SPL, the standard parameter layer, before the
// device-specific #DSL and the history #MHL), and NAME.DTA, the values as bare binary numbers.
//
// Read: real data (IKKF REAL), one spectrum (XPTS values) or a stack of YPTS spectra of XPTS
// values each (YTYP IDX or IGD; the Y axis itself is not kept); number formats IRFMT D (64-bit
// float), F (32-bit float), I (32-bit integer), S (16-bit integer), byte order BSEQ BIG or LIT;
// a linear X axis, XTYP IDX, from XMIN and XWID. Anything else is refused, naming the key.
// An X axis in G, mT or T is the field axis; otherwise the field axis comes from A1CT and A1SW
// when the first axis is the field (AXS1 B0VL, or no AXS1). The parameters come from the
// standard parameter layer in its units: MWFQ (Hz), MWPW (W), RCAG (dB), B0MA (T), RCPH
// (degrees), SPTP (s per point, times XPTS for the scan time), RESO (the cavity), OPER (the
// user), DATE (mm/dd/yy), TIME; the title TITL is the comment.
//
// Written: the same keys from the header, the values as 64-bit floats, big-endian (IRFMT D, BSEQ
// BIG). The X axis is the field (XUNI G), the point index, or the g-value (XTYP IGD: a table of
// values, NAME.XGF, 64-bit floats, big-endian, by the cursors' formula).
#include <string>
#include <string_view>
#include <vector>

#include "interchange/blocks.h"

namespace tavi::interchange {

enum class Axis { kDefault, kIndex, kField, kG };

// A table of axis values beside the pair (NAME.YGF): its name, for messages, and its bytes.
struct Bes3tTable {
  std::string name;
  std::string_view bytes;
};

// False with a message naming the file and the line or key when the pair is not one this
// reader takes. `ygf` is the Y axis' table where there is one beside the pair.
bool readBes3t(const std::string& dscName, std::string_view dsc, const std::string& dtaName,
               std::string_view dta, Spectra& out, std::string& error,
               const Bes3tTable* ygf = nullptr);

struct Bes3tOutput {
  std::string dsc;
  std::string dta;
  std::string xgf;  // only for the g axis
  std::string ygf;  // only for a stack whose Y values are not a straight line
};

// The pair for `s`, with the X axis asked for (kDefault: the field where the header has one,
// else the point index). False when the header cannot give that axis. `notes` receives which
// axis the default gave when the header has no field axis.
bool bes3tOutput(const Spectra& s, Axis axis, Bes3tOutput& out, std::string& error,
                 std::vector<std::string>& notes);

}  // namespace tavi::interchange
