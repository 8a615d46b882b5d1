#pragma once
// The header fields no column of a CSV file holds, in its note lines, so that a spectrum written
// as CSV and read back has the header it had: "# NAME: VALUE", one field a line, after the
// file's other notes. The field axis and the frequency are the field and g columns' and the
// comment the first value column's name; a field left 0 or blank is not written, and reads back
// as 0 or blank. Numbers are the shortest text that reads back as the same single; texts UTF-8.
#include <string>
#include <string_view>

#include "core/workspace.h"

namespace tavi::interchange {

// The note lines of the fields that hold something.
std::string csvHeaderNotes(const ArrayHeader& h);

// Takes a note line's text (after "# ") into the header when it names a header field; false
// for any other note. A number that does not read is left out.
bool takeCsvHeaderNote(std::string_view note, ArrayHeader& h);

}  // namespace tavi::interchange
