#pragma once
// Key scripts of headless runs: one command a line, blank lines and lines starting with '#'
// ignored.
//   keys K...      named keys separated by blanks; K*N repeats
//   type TEXT      types the rest of the line as it stands
//   line TEXT      types TEXT, then Enter ("line" alone is Enter)
//   wait TEXT      holds the next key until TEXT shows on the text screen
//   sleep S        holds the next key until S seconds of virtual time have passed
//   until KEY TEXT presses KEY at the operator's pace until TEXT shows (at most 100 presses)
//   dump           writes the text screen to the screen output
//   png FILE       writes the screen as a PNG picture
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keyboard.h"

namespace tavi {

struct ScriptCommand {
  enum Kind { kKeys, kWait, kSleep, kUntil, kDump, kPng };
  Kind kind = kKeys;
  std::vector<KeyPress> keys;  // kKeys; kUntil holds its one key here
  std::string text;            // kWait and kUntil: the text looked for; kPng: the file
  double seconds = 0;          // kSleep
  int line_number = 0;         // in the script, for messages
};

// Named keys: Enter Esc Backspace Up Down Left Right Home End PgUp PgDn Ins Del F1..F10
// Ctrl-A..Ctrl-Z. A single printable character also stands for itself.
bool keyByName(std::string_view name, KeyPress& out);

// Parses a whole script. On a bad line returns false with a message naming the line.
bool parseKeyScript(std::string_view script, std::vector<ScriptCommand>& out, std::string& error);

}  // namespace tavi
