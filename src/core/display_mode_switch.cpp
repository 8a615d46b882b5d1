#include "core/display_mode_switch.h"

#include "platform/screen/screen.h"

namespace tavi {

void enterDisplayMode(Workspace& ws, Platform& p) {
  ignoreError(setScreenMode(p.screen, ws.DisplayMode.ScreenMode));
  // A refused palette leaves the mode's own colours, as the probe's errors are silent.
  if (ws.DisplayMode.PaletteChosen) ignoreError(loadPalette(p.screen, ws.DisplayMode.Palette));
  // The 256 KB EGA's text colour outlives the mode switch.
  if (ws.DisplayMode.TextColour7) ignoreError(setTextColours(p.screen, 7, 0));
}

}  // namespace tavi
