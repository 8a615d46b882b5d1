#pragma once
// The workstation's own files as interchange blocks: data files (every type, every block) and
// ASCII files read by the system's reading rules, and data files written in its layout.
#include <string>
#include <string_view>
#include <vector>

#include "interchange/blocks.h"

namespace tavi::interchange {

// A data file's text (as the platform's read gives it, Ctrl-Z rule applied). False with a
// message naming `name` and the line when it is not a complete data file.
bool readDataFileText(const std::string& name, std::string text, Spectra& out, std::string& error);

// An ASCII file's text: one value a line, no header.
bool readAsciiFileText(const std::string& name, std::string text, Spectra& out, std::string& error);

struct DataFileWriting {
  // Scale the values into 16 bits (the largest magnitude becomes 32767) and note the factor at
  // the end of the comment; without it every value must already be a 16-bit whole number.
  bool scale = false;
  // The part of complex data written, noted in the comment.
  Part part = Part::kReal;
};

// The text of a data file holding `s`: "FLS" for one block, "FLG" or "FGG" as the blocks were,
// "IMG" for a stack; of complex data the part asked for; the sample's name after the title
// where the comment has room. Refused (false, with a message naming `name`) when a block is longer than
// an array can be, when the blocks hold more values than the workstation (kSampleBudget), or
// when a value is not a 16-bit whole number and no scaling is asked for. `notes` receives what
// the conversion changed (the scale factor).
bool dataFileText(const std::string& name, const Spectra& s, const DataFileWriting& how,
                  std::string& text, std::string& error, std::vector<std::string>& notes);

// The comment's note of a scale factor: " (values x F)", F in the system's number form.
std::string scaleNote(float factor);

// F of the note at the end of a comment, as printed; empty where the comment ends in none (its
// leading blank may be gone: a read item starts at its first character).
std::string scaleFactorText(const std::string& comment);

// What one sample of an array stands for: the factor of its comment's scale note, or 1 where
// there is none and the samples are the values themselves.
double valueFactorOf(const ArrayHeader& h);

}  // namespace tavi::interchange
