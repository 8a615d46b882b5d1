#pragma once
// The window backend: shows the screen scaled in an SDL window and turns SDL key events into
// the keyboard's codes. SDL types stay inside this folder.
#include <memory>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace tavi {

struct SdlWindow;

// Opens the window; nullptr with a message on stderr when no display can be opened.
std::unique_ptr<SdlWindow> openSdlWindow(Screen& screen);
void closeSdlWindow(SdlWindow& window);
// The key source of the window: polling it pumps events and presents the screen (at most about
// 60 times a second). Valid while the window lives.
KeySource& sdlKeys(SdlWindow& window);

}  // namespace tavi
