#pragma once
// The keyboard: one non-waiting read. A key is nothing, one character, or an extended key
// (a zero character followed by its scan code).
#include <cstdint>
#include <string>

namespace tavi {

// Scan codes of the extended keys the system uses.
enum ScanCode : uint8_t {
  kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63,
  kScanF6 = 64, kScanF7 = 65, kScanF8 = 66, kScanF9 = 67, kScanF10 = 68,
  kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77,
  kScanEnd = 79, kScanDown = 80, kScanPgDn = 81, kScanIns = 82, kScanDel = 83,
};

enum KeyCharacter : uint8_t { kKeyBackspace = 8, kKeyEnter = 13, kKeyEscape = 27 };

struct KeyPress {
  enum Kind : uint8_t { kNone, kCharacter, kExtended };
  Kind kind = kNone;
  uint8_t code = 0;  // the character, or the scan code of an extended key

  static KeyPress character(uint8_t c) { return {kCharacter, c}; }
  static KeyPress extended(uint8_t scan) { return {kExtended, scan}; }
  bool none() const { return kind == kNone; }
  // The key as the old keyboard read returned it: "", one character, or "\0" + scan code.
  std::string text() const;
};

// Whether the caller is waiting for the operator (a key read or a line input), only looking for
// a key while it works (an acquisition polling for Ctrl-W / Ctrl-X), or dropping a key typed
// ahead before a question (the pause, the waits between scans). A scripted operator never types
// ahead, so a dropping poll finds none of the script's keys.
enum class KeyWait { kBackground, kOperator, kDiscard };

struct KeySource {
  virtual ~KeySource() = default;
  // Never waits. The window backend also presents the screen from here.
  virtual KeyPress poll(KeyWait wait) = 0;
};

}  // namespace tavi
