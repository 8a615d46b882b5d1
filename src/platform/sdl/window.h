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
// The key source of the window: polling it pumps events and presents the screen at most about
// 60 times a second; it never blocks, except that a poll made while the operator is waited for
// sleeps up to 10 ms when nothing is pending. F12 saves a PNG of the screen in the picture
// directory. Closing the window needs a second close within five seconds; the confirmed close
// is thrown (WindowClosed) from the next poll.
KeySource& sdlKeys(SdlWindow& window);
// The window as a presenter, for the clock's reads in busy waits: takes in pending events (keys
// are kept for the next poll) and shows the screen as the polls do.
Presenter& sdlPresenter(SdlWindow& window);

}  // namespace tavi
