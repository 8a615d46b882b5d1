#pragma once
// The FILE MENU and its commands: change the paths, delete files, save an array as a data file,
// an ASCII file, a BES3T pair or a CSV file (through the FILE TYPE MENU), read a data file (or a
// BES3T pair or CSV file). The commands borrow the whole screen between saveDisplay and
// restoreDisplay; the menus live in the text window.
//
// Names typed at the prompts are file names in the path's directory only: no extension (but
// .DSC and .CSV for a load), no drive, path or wildcard characters, so a typed name can neither
// run anything nor reach outside that directory.
#include <string>

#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// The FILE MENU until its EXIT; the main menu's " File Menu" and the acquisition menu's
// " Save data to disk " open it.
void fileMenu(Workspace& ws, Platform& p);
// The FILE TYPE MENU (" Save data") until its EXIT, back to the FILE MENU.
void fileTypeMenu(Workspace& ws, Platform& p);

// " Delete data": lists and asks under the READ path, then the WRITE path (once when they are
// equal); the answer is a name and extension, wildcards allowed, in that directory.
void deleteFiles(Workspace& ws, Platform& p);
// " Read data": list, name, destination array, readDataFile; a name typed as NAME.DSC or
// NAME.CSV reads that file instead (readExchangeFile).
void readFileCommand(Workspace& ws, Platform& p);

enum class SavedFileKind { kDataFile, kAsciiFile, kBes3tFile, kCsvFile };
// " Write data file ", " Write ASCII file", " Write BES3T file" and " Write CSV file": name,
// then the array (AskSourceArray), written into the WRITE path as NAME.FLS, NAME.ASC, the pair
// NAME.DSC and NAME.DTA, or NAME.CSV. A data file's type follows the acquisition set-up:
// SequentialArrays above 0 gives "IMG" with N = SequentialArrays, MarkerMode 8 "FLG", 16 and 24
// "FGG"; "FLS" otherwise, and also when the stack or marker arrays would pass MaxArray. A BES3T
// or CSV file holds the same arrays (files/exchange_files.h).
void writeFileCommand(Workspace& ws, Platform& p, SavedFileKind kind);

// Clears the screen and lists the data files and then the ASCII files under the path.
void listDataFiles(Workspace& ws, Platform& p, const std::string& path);
// The groups of the other files " Read data" takes, after the listing's two: "Existing BES3T
// files " (NAME.DSC) and "Existing CSV files " (NAME.CSV), each only when the path holds one,
// and never an error for none. True when a group was shown.
bool listOtherFiles(Workspace& ws, Platform& p, const std::string& path);

// The name prompts; the typed name without blanks around it, empty when none was typed. The
// load prompt also takes NAME.DSC and NAME.CSV (the extension in any case; the limit counts
// NAME), which it gives as NAME, the point and the extension as typed.
std::string askLoadName(Workspace& ws, Platform& p);
std::string askSaveName(Workspace& ws, Platform& p);

}  // namespace tavi
