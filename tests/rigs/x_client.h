#pragma once
// A small X client for the window test: finds a process's top-level window, reads its title and
// sends it what a window manager sends when the close button is clicked (WM_DELETE_WINDOW).
// Xlib's names (None, Bool, Status...) stay in x_client.cpp.
#include <sys/types.h>

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace tavi {

struct XClient;
using XClientPtr = std::unique_ptr<XClient, void (*)(XClient*)>;
using XWindowId = unsigned long;  // 0: no window

// Connects to the display (":N"); nullptr when it cannot.
XClientPtr connectX(const std::string& display);
// The top-level window whose _NET_WM_PID is the process; 0 when there is none (yet).
XWindowId windowOfProcess(XClient& x, pid_t pid);
std::string windowTitle(XClient& x, XWindowId window);
// Whether the window is mapped and shows anything but black: the program has drawn in it.
bool windowShowsPicture(XClient& x, XWindowId window);
void sendCloseRequest(XClient& x, XWindowId window);
// The window's pixels as 0xRRGGBB, row by row; false when it is not shown.
bool windowPixels(XClient& x, XWindowId window, int& width, int& height,
                  std::vector<uint32_t>& rgb);
// A key pressed and released in the window, by its X key name ("F12", "Return").
void sendKey(XClient& x, XWindowId window, const char* keysym);

}  // namespace tavi
