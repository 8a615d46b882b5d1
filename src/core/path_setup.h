#pragma once
// The drive and path set-up: the READ path and the WRITE path under which data files are read
// and written. A data file's full name is the path followed by the file name, so a stored path
// always ends in its separator: "\" for a DOS path ("B:\", "B:\DATA\"), "/" for a host path
// ("/srv/epr/", "./data/").
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// Asks on line 1 for the READ path and then for the WRITE path:
//   "Enter drive and path for READING data files (= B:\) ? "
// For each answer:
// - empty: the path stays as it is;
// - a bare drive ("A:") gets "\" (its root);
// - otherwise the answer is made the current directory (of its drive, for a DOS path; a host
//   path is only tested), and it stays current. A directory that does not exist shows
//   "Path not found " and one that cannot be entered "Path/File access error", each on line 1
//   with the pause for Enter, and the old path stays. Any other failure (a drive that is not
//   ready, 71) goes to ReportError and the typed path is stored all the same;
// - a stored path gets its final separator unless it has one.
// Typed text is only ever looked up as a path; nothing typed can run a command. The caller (the
// file menu) redraws its own menu afterwards.
void PathSetup(Workspace& ws, Platform& p);

}  // namespace tavi
