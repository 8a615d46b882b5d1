#pragma once
// What one format hands another, in tavi-convert and wherever the program reads or writes
// other programs' files: the workstation's header (its eight parameters, texts and field axis)
// and one or more blocks of values of equal length.
// Every reader fills it and every writer takes it, so a format is one reader and one writer.
//
// Texts in the header are PC text (code page 437), as the workstation keeps them; the other
// programs' files (CSV, BES3T) carry UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace.h"
#include "datafile/data_file_format.h"

namespace tavi::interchange {

// An axis that another program's file gives and the workstation's header has no field for: its
// name and unit as that file spells them, and its values (one a point for an X axis, one a block
// for the Y axis of a stack). Empty when there is none.
struct NamedAxis {
  std::string name, unit;
  std::vector<double> values;
  bool present() const { return !values.empty(); }
};

// The part of complex data that goes where only one number fits (a data file's sample).
enum class Part { kReal, kImaginary, kMagnitude };

struct Spectra {
  // `lastPoint` follows `points` as far as 16 bits go; the field formulas take points - 1.
  ArrayHeader header;
  // How the blocks belong together: a spectrum with its marker blocks ("FLG", "FGG"), a stack of
  // spectra ("IMG", a 2-D BES3T file, several CSV value columns) or one spectrum.
  DataFileType type = DataFileType::kPlain;
  int points = 0;                // values in each block, at least 1
  std::vector<double> values;    // block by block
  bool singlePrecision = false;  // the values came as 32-bit floats (and are printed as such)
  std::string source;            // the file read, for messages
  // Complex data: the imaginary parts, block by block as `values` holds the real ones; empty for
  // real data.
  std::vector<double> imaginary;
  NamedAxis x;               // an X axis that is not a field (the header then has no field axis)
  NamedAxis y;               // the Y axis of a stack, a value a block
  std::string fieldUnit;     // the unit a field axis came in, when it was not gauss
  std::string sample;        // the sample's name (UTF-8), where the file gave one
  std::vector<std::string> uncarried;  // what the file held that no header field keeps
  // The steps that made the values, oldest first, as a file records them (UTF-8, one line each):
  // CSV files in "# history: " note lines, BES3T pairs in the history layer #MHL.
  std::vector<std::string> history;

  int blocks() const { return points > 0 ? static_cast<int>(values.size() / points) : 0; }
  const double* block(int b) const { return values.data() + static_cast<size_t>(b) * points; }
  float fieldAt(int point) const;
  float gValueAt(int point) const;
  bool hasFieldAxis() const { return header.fieldCenter != 0.0f; }
  bool hasGValues() const { return hasFieldAxis() && header.frequency != 0.0f; }
  bool isComplex() const { return !imaginary.empty(); }
};

// Sets `points` and the header's lastPoint together.
void setPoints(Spectra& s, int points);

// Keeps block k alone, as one plain spectrum. False when there is no block k.
bool keepBlock(Spectra& s, int k);

// Complex data become real: the part asked for. Real data stay as they are.
void keepPart(Spectra& s, Part part);
// What the part is called in a comment: " (real part)", " (imaginary part)", " (magnitude)".
std::string partNote(Part part);

// The name of block b where a file names its value columns: the title (the comment without its
// padding; "signal" when blank or "?") for the spectrum, "g marker" and "field marker" for the
// marker blocks, and for each spectrum of a stack the title with its Y value and unit, such as
// " (Power 0.002 W)", or " (b)" where the stack has no Y axis.
std::string blockName(const Spectra& s, int b);
inline constexpr std::string_view kGMarkerName = "g marker";
inline constexpr std::string_view kFieldMarkerName = "field marker";

// Units of an axis that is not a magnetic field: times and frequencies (µs in Latin-1 or UTF-8).
bool isTimeOrFrequencyUnit(const std::string& unit);

// Texts between the header (PC text) and other programs' files (UTF-8): what the PC set lacks,
// and malformed bytes, become "?".
std::string utf8Text(std::string_view pc);
std::string pcText(std::string_view utf8);

// Numbers as other programs read them: the shortest text that reads back as the same value.
std::string shortestText(double value);
std::string shortestText(float value);
// A single-precision value times 10^exponent, as the decimal someone typed: the shortest text
// of the float, shifted ("9.52" GHz in Hz is "9520000000", not the float's 9520000457.76...).
std::string shiftedText(float value, int exponent);
// A whole number, a decimal or an exponent form ("12", "-0.5", "+3", ".5", "1e-3"), blanks around
// it allowed; false for anything else, and for infinity and NaN.
bool parseNumber(std::string_view text, double& value);

// "mm/dd/yy" (years from 70 are the 1900s) or "mm/dd/yyyy", as Bruker's parameter files write
// dates, in the header's form "mm-dd-yyyy"; any other text as it stands.
std::string workstationDate(const std::string& date);

// Where reading stopped, for a message: the line (from 1) of the text at `position`.
int lineAt(std::string_view text, size_t position);

}  // namespace tavi::interchange
