#pragma once
// The window backend: shows the screen scaled by an integer factor in a resizable SDL window and
// turns SDL key events into the keyboard's codes. SDL types stay inside this folder.
#include <filesystem>
#include <memory>

#include "platform/input/keyboard.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {

struct SdlWindow;

// Thrown out of a key poll when the operator has confirmed closing the window.
struct WindowClosed {};

// Opens the window; nullptr with a message on stderr when no display can be opened. F12
// pictures go to `picture_directory`. With a status record the window is wider than the
// picture's 4:3 and shows the record in a side panel (F11 shows and hides it); passing
// messages (a picture saved, a first close) appear there.
std::unique_ptr<SdlWindow, void (*)(SdlWindow*)> openSdlWindow(
    Screen& screen, const std::filesystem::path& picture_directory, StatusRecord* status);
// The key source of the window. SDL runs on the window's own thread; polling only takes the
// keys it has queued and, when the screen or the status record changed and no copy was taken in
// the last 16 ms, copies them for the window to draw (about 60 pictures a second), so it never
// waits for the display. A poll made while the operator is waited for sleeps up to 10 ms when no
// key is pending. F12 saves a PNG of the screen in the picture directory. Closing the window
// needs a second close within five seconds; the confirmed close is thrown (WindowClosed) from
// the next poll.
KeySource& sdlKeys(SdlWindow& window);
// The window as a presenter, for the clock's reads in busy waits: copies the screen as the polls
// do.
Presenter& sdlPresenter(SdlWindow& window);

}  // namespace tavi
