#include "core/way_out.h"

#include <vector>

#include "platform/input/line_input.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

// What a command may change before it asks its last question.
struct Kept {
  std::vector<int16_t> samples;
  std::vector<ArrayHeader> headers;
  std::vector<int16_t> onDisplay;
  int16_t currentArray;
  int16_t left, right, top, bottom, working;
  float viewLeft, viewRight, viewTop, viewBottom, stepPercent;
  CommentParts comments;
  FileSettings files;
  PlotSettings plotting;

  explicit Kept(const Workspace& ws)
      : samples(ws.SpectrumData), headers(ws.ArrayHeaders), onDisplay(ws.ArrayOnDisplay),
        currentArray(ws.Session.CurrentArray), left(ws.Display.LeftCursor),
        right(ws.Display.RightCursor), top(ws.Display.TopCursor), bottom(ws.Display.BottomCursor),
        working(ws.Display.WorkingArray), viewLeft(ws.Display.ViewLeft),
        viewRight(ws.Display.ViewRight), viewTop(ws.Display.ViewTop),
        viewBottom(ws.Display.ViewBottom), stepPercent(ws.Display.StepPercent),
        comments(ws.Comments), files(ws.Files), plotting(ws.Plotting) {}

  // True when the display shows something else now.
  bool putBack(Workspace& ws) const {
    const bool changed = ws.SpectrumData != samples || ws.ArrayOnDisplay != onDisplay ||
                         ws.Display.LeftCursor != left || ws.Display.RightCursor != right ||
                         ws.Display.TopCursor != top || ws.Display.BottomCursor != bottom ||
                         ws.Display.ViewLeft != viewLeft || ws.Display.ViewRight != viewRight ||
                         ws.Display.ViewTop != viewTop || ws.Display.ViewBottom != viewBottom;
    ws.SpectrumData = samples;
    ws.ArrayHeaders = headers;
    ws.ArrayOnDisplay = onDisplay;
    ws.Session.CurrentArray = currentArray;
    ws.Display.LeftCursor = left;
    ws.Display.RightCursor = right;
    ws.Display.TopCursor = top;
    ws.Display.BottomCursor = bottom;
    ws.Display.WorkingArray = working;
    ws.Display.ViewLeft = viewLeft;
    ws.Display.ViewRight = viewRight;
    ws.Display.ViewTop = viewTop;
    ws.Display.ViewBottom = viewBottom;
    ws.Display.StepPercent = stepPercent;
    ws.Comments = comments;
    ws.Files = files;
    ws.Plotting = plotting;
    return changed;
  }
};

}  // namespace

bool RunWithWayOut(Workspace& ws, Platform& p, const std::function<void()>& command) {
  const Kept kept(ws);
  try {
    const WayOut open(p);
    command();
    return true;
  } catch (const QuestionLeft&) {
    if (kept.putBack(ws)) ws.Session.RedrawPending = 1;
    if (ws.Display.ScreenLeftBorrowed) {
      ws.Display.ScreenLeftBorrowed = false;
      if (ws.RestoreScreen) ws.RestoreScreen(ws, p);
    }
    showMessage(p, "Left with Esc: nothing changed");
    return false;
  }
}

}  // namespace tavi
