#include "core/menu_bar.h"

#include <string>
#include <vector>

#include "core/array_history.h"
#include "core/publish.h"
#include "core/way_out.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_rows.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

constexpr int kBoxWidth = 200;  // 25 columns of 8 pixels

void xorBoxAt(Workspace& ws, Platform& p, int item) {
  ignoreError(putImage(p.screen, kBoxWidth * (item % 3), ws.DisplayMode.FontHeight * (item / 3) - 1,
                       ws.HighlightBox, PutMode::kXor));
}

// Home: the display mode borrows the text window; its pixels and text come back exactly.
void runDisplayFromMenu(Workspace& ws, Platform& p) {
  PixelImage saved;
  ignoreError(getImage(p.screen, 0, 0, p.screen.geometry.width - 1, ws.DisplayMode.TextWindowBottom,
                       saved));
  const TextRows savedText = captureTextRows(p.screen, 1, 6);
  ws.DisplayAction(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));
  clearTextWindow(p.screen);
  ignoreError(putImage(p.screen, 0, 0, saved, PutMode::kXor));
  restoreTextRows(p.screen, savedText);
}


}  // namespace

void BuildHighlightBox(Workspace& ws, Platform& p) {
  clearScreen(p.screen);
  resetViewport(p.screen);
  resetWorldWindow(p.screen);
  ignoreError(
      drawBox(p.screen, 0, 0, kBoxWidth - 1, ws.DisplayMode.FontHeight + 1, p.screen.foreground));
  ignoreError(
      getImage(p.screen, 0, 0, kBoxWidth - 1, ws.DisplayMode.FontHeight + 1, ws.HighlightBox));
  clearScreen(p.screen);
}

namespace {

// The keys of every menu, for the window's panel: the ones SelectItem below reads.
const std::vector<KeyHelp> kMenuKeys = {
    {"Left/Right", "the item before or after (around the end)"},
    {"Up/Down", "the item above or below"},
    {"Enter", "choose the highlighted item"},
    {"Home", "the display mode: the arrays on screen, their cursors and views"},
};

}  // namespace

void drawMenu(Platform& p, std::string_view title, std::span<const MenuItem> items) {
  constexpr size_t kScreenColumns = 80;
  if (p.status) p.status->menu = std::string(title.substr(0, kScreenColumns));
  showContext(p, title.substr(0, kScreenColumns), kMenuKeys);
  ignoreError(setTextWindow(p.screen, 1, 6));
  clearTextWindow(p.screen);
  ignoreError(locate(p.screen, 1, 1));
  printText(p.screen, title.substr(0, kScreenColumns));
  for (const MenuItem& m : items) {
    ignoreError(locate(p.screen, itemLine(m.number), itemColumn(m.number)));
    printText(p.screen, m.text);
    printText(p.screen, m.value);
  }
}

void SelectItem(Workspace& ws, Platform& p, int first, int last, int& current) {
  if (p.status) showContext(p, std::string(p.status->menu), kMenuKeys);
  publishWorkspace(ws, p);
  resetViewport(p.screen);
  resetWorldWindow(p.screen);
  int shown = current;
  xorBoxAt(ws, p, shown);
  for (;;) {
    const uint8_t key = ReadKey(p);
    if (key == kReadKeyEnter) break;
    switch (key) {
      case kScanUp:
        current -= 3;
        if (current < first) current = first;
        break;
      case kScanDown:
        current += 3;
        if (current > last) current = last;
        break;
      case kScanRight:
        current += 1;
        if (current > last) current = first;
        break;
      case kScanLeft:
        current -= 1;
        if (current < first) current = last;
        break;
      case kScanHome:
        if (ws.DisplayAction) runDisplayFromMenu(ws, p);
        if (p.status) showContext(p, std::string(p.status->menu), kMenuKeys);
        publishWorkspace(ws, p);
        break;
      default:
        break;
    }
    xorBoxAt(ws, p, shown);
    shown = current;
    xorBoxAt(ws, p, shown);
  }
  current = shown;
  ignoreError(setTextWindow(p.screen, 1, 6));
}

uint8_t ReadKey(Platform& p) {
  bool afterEscape = false;
  for (;;) {
    const KeyPress key = p.keys.poll(KeyWait::kOperator);
    if (key.none()) continue;
    if (afterEscape) {
      if (key.kind == KeyPress::kCharacter) return key.code;
      afterEscape = false;  // Escape and an extended key make no code: start again
      continue;
    }
    if (key.kind == KeyPress::kExtended) return key.code;
    if (key.code == kKeyEnter) return kReadKeyEnter;
    afterEscape = key.code == kKeyEscape;
  }
}

void OperationsMenu(Workspace& ws, Platform& p, std::string_view title,
                    std::span<const MenuOperation> operations,
                    void (*run)(Workspace&, Platform&, Attachment)) {
  constexpr int kExitItem = 3;
  std::vector<MenuItem> items = {{kExitItem, " EXIT to MAIN MENU"}};
  for (const MenuOperation& o : operations) items.push_back({o.item, o.label});
  int selection = kExitItem + 1;
  for (;;) {
    drawMenu(p, title, items);
    SelectItem(ws, p, kExitItem, operations.back().item, selection);
    if (selection == kExitItem) return;
    for (const MenuOperation& o : operations)
      if (o.item == selection) RunWithWayOut(ws, p, [&] { run(ws, p, o.operation); });
  }
}

void PauseForEnter(Workspace&, Platform& p) {
  printText(p.screen, " Hit ENTER to continue.");
  static const std::vector<KeyHelp> kPauseKeys = {{"Enter", "go on"}};
  const StatusScope shown(p, "Hit ENTER to continue.", kPauseKeys);
  p.keys.poll(KeyWait::kDiscard);  // a key already waiting is dropped
  while (ReadKey(p) != kReadKeyEnter) {
  }
}

namespace {

// A number as the notes show it: the system's format without its sign blank.
std::string noteNumber(double value) {
  std::string text = value == static_cast<float>(value) ? formatSingle(static_cast<float>(value))
                                                        : std::to_string(value);
  const size_t from = text.find_first_not_of(' ');
  return from == std::string::npos ? text : text.substr(from);
}

// The loop asks at least once: "not yet in range" cannot be a value above the bound, which a
// bound like 1E30 has none of in single precision.
template <typename Real>
Real askInRange(Platform& p, Real low, Real high) {
  const int line = cursorLine(p.screen);
  const int column = cursorColumn(p.screen);
  for (;;) {
    std::string text;
    do {
      ignoreError(locate(p.screen, line, column));
      printText(p.screen, std::string(20, ' '));
      ignoreError(locate(p.screen, line, column));
      text = lineInput(p, "");
    } while (text.empty());
    const Real value = static_cast<Real>(numericValue(text));
    if (value >= low && value <= high) return value;
  }
}

std::vector<std::string> rangeNote(double low, double high) {
  return {"A number from " + noteNumber(low) + " to " + noteNumber(high) +
          "; Enter alone or a number outside asks again"};
}

}  // namespace

float AskNumberInRange(Platform& p, float low, float high) {
  const NotesScope note(p, rangeNote(low, high));
  return askInRange(p, low, high);
}

double AskRealInRange(Platform& p, double low, double high) {
  const NotesScope note(p, rangeNote(low, high));
  return askInRange(p, low, high);
}

int16_t AskArrayNumber(Workspace& ws, Platform& p, std::string_view prompt) {
  printText(p.screen, prompt);
  printInteger(p.screen, ws.MaxArray);
  printText(p.screen, ") ");
  const NotesScope note(p, {"An array number from 0 to " + std::to_string(ws.MaxArray) +
                                "; Enter alone or another number asks again"});
  const float value = askInRange<float>(p, 0, ws.MaxArray);
  int16_t k = 0;
  ignoreError(roundToInt16(value, k));  // within 0..MaxArray, so it fits
  return k;
}

int16_t AskDestinationArray(Workspace& ws, Platform& p) {
  return AskArrayNumber(ws, p, "Input the destination array number (0 -");
}

int16_t AskSourceArray(Workspace& ws, Platform& p) {
  const int16_t k = AskArrayNumber(ws, p, "Input the source array number (0 -");
  noteSource(ws, k);
  return k;
}

void AskSourceAndDestination(Workspace& ws, Platform& p, int16_t& source, int16_t& destination) {
  source = AskSourceArray(ws, p);
  destination = AskDestinationArray(ws, p);
}

}  // namespace tavi
