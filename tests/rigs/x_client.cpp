/*
 * Finds another process's window over an X connection, reads its title and pixels and sends it
 * events. A test connects with connectX, gets an id from windowOfProcess and passes both to the
 * other calls. The id can go stale between calls, so failures come back as 0, false or an empty
 * string.
 */
#include "rigs/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavi {

struct XClient {
  Display* display = nullptr;
};

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // a window may go while it is looked at

void disconnect(XClient* x) {
  if (x && x->display) XCloseDisplay(x->display);
  delete x;
}

}  // namespace

XClientPtr connectX(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return XClientPtr(nullptr, disconnect);
  // The handler holds for the whole process; Xlib's default one would exit the test on an error
  // such as BadWindow.
  XSetErrorHandler(ignoreErrors);
  return XClientPtr(new XClient{d}, disconnect);
}

XWindowId windowOfProcess(XClient& x, pid_t pid) {
  Display* d = x.display;
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  XWindowId found = 0;
  // Only direct children of the root are searched, where a top-level window sits unless a window
  // manager reparents it.
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands back format 32 items as unsigned longs, 8 bytes each on 64-bit Linux, hence the
    // cast. A window without the property still gives Success, but with null data.
    if (XGetWindowProperty(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items == 1 &&
        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
      found = children[i];
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

std::string windowTitle(XClient& x, XWindowId window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(x.display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

bool windowShowsPicture(XClient& x, XWindowId window) {
  XWindowAttributes a{};
  // XGetImage on an unmapped window is a protocol error, so the map state is checked first.
  if (!XGetWindowAttributes(x.display, window, &a) || a.map_state != IsViewable) return false;
  XImage* image = XGetImage(x.display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool drawn = false;
  // The first nonzero pixel ends both loops.
  for (int y = 0; y < a.height && !drawn; ++y)
    for (int col = 0; col < a.width && !drawn; ++col) drawn = XGetPixel(image, col, y) != 0;
  XDestroyImage(image);
  return drawn;
}

bool windowPixels(XClient& x, XWindowId window, int& width, int& height,
                  std::vector<uint32_t>& rgb) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x.display, window, &a) || a.map_state != IsViewable) return false;
  XImage* image = XGetImage(x.display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return false;
  width = a.width;
  height = a.height;
  // Pixels go row by row: at width 640, column 3 of row 2 lands at 2 * 640 + 3 = 1283.
  rgb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int col = 0; col < width; ++col)
      rgb[static_cast<size_t>(y) * width + col] =
          static_cast<uint32_t>(XGetPixel(image, col, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return true;
}

void sendKey(XClient& x, XWindowId window, const char* keysym) {
  Display* d = x.display;
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = d;
  e.xkey.window = window;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.same_screen = True;
  e.xkey.time = CurrentTime;
  e.xkey.keycode = XKeysymToKeycode(d, XStringToKeysym(keysym));
  XSendEvent(d, window, True, KeyPressMask, &e);
  // The release reuses the press event, so window and keycode match.
  e.xkey.type = KeyRelease;
  XSendEvent(d, window, True, KeyReleaseMask, &e);
  XFlush(d);
}

void sendCloseRequest(XClient& x, XWindowId window) {
  Display* d = x.display;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace tavi
