#pragma once
// The menu bar that every menu uses, the key reader under it, and the small input operations
// all menus share. Menus live in the text window, lines 1 to 6; items sit at columns 1, 26, 51
// of lines 2 to 6 and are numbered from 3 in reading order.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/workspace.h"
#include "platform/platform.h"
#include "platform/screen/clear_line.h"

namespace tavi {

// Line and column of menu item k.
inline int itemLine(int k) { return k / 3 + 1; }
inline int itemColumn(int k) { return 1 + 25 * (k % 3); }

// One item of a menu: its number (3 is always the menu's EXIT), its text, and the value printed
// right after the text (a setting as it stands, in the system's number format; empty for none).
struct MenuItem {
  int number;
  std::string text;
  std::string value = {};
};

// Clears the text window (lines 1 to 6), prints the title on line 1, cut at column 80 so that a
// long one never pushes the items down, and every item at its line and column.
void drawMenu(Platform& p, std::string_view title, std::span<const MenuItem> items);

// Clears the screen, draws the highlight rectangle at the top left and captures it.
void BuildHighlightBox(Workspace& ws, Platform& p);

// Moves the highlight with the arrow keys until Enter; Home runs the attached display action
// and comes back to the same menu. `current` is the item on entry and the chosen item on return.
void SelectItem(Workspace& ws, Platform& p, int first, int last, int& current);

// A menu of operations below " EXIT to MAIN MENU" (item 3), opening on item 4 and shown again
// after each: `run` runs the chosen one (in the frame its menu gives it), until EXIT. Esc on an
// empty answer of any of its questions leaves it (core/way_out.h).
struct MenuOperation {
  int item;
  const char* label;
  Attachment operation;
};
void OperationsMenu(Workspace& ws, Platform& p, std::string_view title,
                    std::span<const MenuOperation> operations,
                    void (*run)(Workspace&, Platform&, Attachment));

// What ReadKey gives for Enter (the old code "cc"); extended keys give their scan code.
inline constexpr uint8_t kReadKeyEnter = 'c';

// Waits for a key code: an extended key's scan code, kReadKeyEnter for Enter, or the character
// typed after Escape. Other single characters are discarded.
uint8_t ReadKey(Platform& p);

// " Hit ENTER to continue." at the cursor, then waits for Enter (or Escape, c).
void PauseForEnter(Workspace& ws, Platform& p);

// Asks at the cursor until a number from low to high is typed; the answer field is blanked and
// asked again, without a message, for anything else.
float AskNumberInRange(Platform& p, float low, float high);
// The same in double precision, for answers the single-precision variables cannot hold.
double AskRealInRange(Platform& p, double low, double high);

// The prompt, then " (0 -", MaxArray and ") ", and an array number asked until it is in range.
int16_t AskArrayNumber(Workspace& ws, Platform& p, std::string_view prompt);

// "Input the destination array number (0 - MaxArray ) ? ", rounded; sets nothing else.
int16_t AskDestinationArray(Workspace& ws, Platform& p);
int16_t AskSourceArray(Workspace& ws, Platform& p);
void AskSourceAndDestination(Workspace& ws, Platform& p, int16_t& source, int16_t& destination);

}  // namespace tavi
