#include "platform/sdl/window.h"

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/sdl/close_requests.h"
#include "platform/sdl/panel.h"
#include "platform/status/status.h"
#include "platform/text/code_page.h"

namespace tavi {
namespace {

constexpr auto kPresentInterval = std::chrono::milliseconds(16);  // about 60 pictures a second
constexpr const char* kTitle = "TAVI cw-EPR workstation";
constexpr Uint32 kMessageMs = 6000;  // how long a passing message stays in the panel
// The key that shows and hides the panel: no screen of the program reads F11.
constexpr SDL_Keycode kPanelKey = SDLK_F11;
constexpr int kPanelLeast = 160;
constexpr int kWindowNice = 5;  // pixels, twenty characters: a narrower panel is not shown

// What the window shows, copied from the program's screen and status record: the only thing
// the program does for the window is this copy, so that presenting never delays a point.
struct Snapshot {
  std::vector<uint8_t> pixels;
  std::array<Rgb, 16> palette{};
  int width = 0, height = 0;
  StatusRecord status;
  bool hasStatus = false;
};

}  // namespace

// Two sides. The program's thread polls keys and, at most about 60 times a second, copies the
// screen when it changed. The window's own thread does everything SDL does (events, drawing,
// pictures), so the program never waits for the display server.
struct SdlWindow : KeySource, Presenter {
  // ---- Shared, under `lock` ----
  std::mutex lock;
  std::condition_variable keys_ready;
  std::deque<KeyPress> pending;
  Snapshot shared;
  bool fresh = false;  // `shared` holds a copy the window has not drawn
  std::atomic<bool> close_confirmed{false};
  std::atomic<bool> stop{false};

  // ---- The program's side ----
  Screen& screen;
  StatusRecord* status;
  uint64_t copied_version = ~0ULL, copied_status_version = ~0ULL;
  std::chrono::steady_clock::time_point last_copy{};

  // ---- The window's side ----
  std::filesystem::path picture_directory;
  std::thread thread;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0, texture_height = 0;
  Snapshot shown;
  CloseRequests closes;
  bool panel_wanted = true;
  SDL_Texture* panel_texture = nullptr;
  int panel_columns = 0, panel_rows = 0;
  std::vector<std::string> panel_lines;
  std::vector<uint32_t> panel_rgb, rgb;
  // A passing message: the window's own (a picture saved, a first close) or the record's.
  std::string message;
  Uint32 message_until = 0;
  uint64_t seen_message_version = 0;

  SdlWindow(Screen& s, std::filesystem::path pictures, StatusRecord* st)
      : screen(s), status(st), picture_directory(std::move(pictures)) {}

  // ---- The program's side ----

  KeyPress poll(KeyWait wait) override {
    copyIfDue();
    // Only from here, never from a clock read: the program ends where it would end for a key.
    if (close_confirmed) throw WindowClosed{};
    // Inside a scan the poll never waits for the window's thread: a key it holds comes next time.
    std::unique_lock<std::mutex> held(lock, std::defer_lock);
    if (wait == KeyWait::kOperator)
      held.lock();
    else if (!held.try_lock())
      return {};
    if (pending.empty() && wait == KeyWait::kOperator)
      keys_ready.wait_for(held, std::chrono::milliseconds(10));
    if (close_confirmed) throw WindowClosed{};
    if (pending.empty()) return {};
    KeyPress k = pending.front();
    pending.pop_front();
    return k;
  }

  // From the clock's reads while the program works.
  void present() override { copyIfDue(); }

  void copyIfDue() {
    const bool screenChanged = screen.version != copied_version;
    const bool statusChanged = status && status->version != copied_status_version;
    if (!screenChanged && !statusChanged) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_copy < kPresentInterval) return;
    {
      // Whole, since the window swaps the copy out: the lock is held for a copy of the screen's
      // bytes and never for drawing. Should the window's thread hold it, the copy waits for the
      // next poll rather than the program for the window.
      const std::unique_lock<std::mutex> held(lock, std::try_to_lock);
      if (!held) return;
      last_copy = now;
      shared.pixels.assign(screen.pixels.begin(), screen.pixels.end());
      shared.palette = screen.palette;
      shared.width = screen.geometry.width;
      shared.height = screen.geometry.height;
      if (status) shared.status = *status;
      shared.hasStatus = status != nullptr;
      fresh = true;
    }
    copied_version = screen.version;
    if (status) copied_status_version = status->version;
  }

  // ---- The window's side ----

  // Opens SDL and the window on this thread, says whether it could, then runs the window.
  void run(std::promise<bool>& opened) {
    // Below the program's thread, and the renderer's own threads with it (they inherit it): on a
    // busy computer the picture may lag, a scan's point may not.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWindowNice);
    if (!openOnThisThread()) {
      closeOnThisThread();
      opened.set_value(false);
      return;
    }
    opened.set_value(true);
    while (!stop) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 8)) {
        handle(e);
        while (SDL_PollEvent(&e)) handle(e);
      }
      bool redraw = false;
      {
        const std::lock_guard<std::mutex> held(lock);
        if (fresh) {
          std::swap(shown, shared);
          fresh = false;
          redraw = true;
        }
      }
      const Uint32 now = SDL_GetTicks();
      if (closes.lapse(now)) SDL_SetWindowTitle(window, kTitle);
      if (!message.empty() && static_cast<int32_t>(now - message_until) >= 0) {
        message.clear();
        redraw = true;
      }
      if (redraw) draw();
    }
    closeOnThisThread();
  }

  bool openOnThisThread() {
    // Interrupt and terminate signals end the program as they would any other; the window's
    // own close button is what asks for confirmation.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "tavi: cannot open a window: %s\n", SDL_GetError());
      return false;
    }
    // Without a display SDL falls back to drivers that show nothing: the operator would see no
    // program at all.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
      std::fprintf(stderr,
                   "tavi: cannot open a window: no display (is DISPLAY or WAYLAND_DISPLAY set?); "
                   "use --headless for runs without one\n");
      return false;
    }
    // Wider than the picture's 4:3 by the side panel.
    window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              status ? 1600 : 1280, 960, SDL_WINDOW_RESIZABLE);
    if (!window) {
      std::fprintf(stderr, "tavi: cannot open a window: %s\n", SDL_GetError());
      return false;
    }
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
      std::fprintf(stderr, "tavi: cannot draw in the window: %s\n", SDL_GetError());
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_StartTextInput();
    return true;
  }

  void closeOnThisThread() {
    if (texture) SDL_DestroyTexture(texture);
    if (panel_texture) SDL_DestroyTexture(panel_texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = panel_texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
  }

  void push(KeyPress k) {
    {
      const std::lock_guard<std::mutex> held(lock);
      pending.push_back(k);
    }
    keys_ready.notify_one();
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        requestClose(CloseRequests::Event::kQuit, e.quit.timestamp);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          requestClose(CloseRequests::Event::kWindowClose, e.window.timestamp);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          draw();
        break;
      case SDL_TEXTINPUT: {
        // Characters the PC character set lacks are not typed.
        std::string pc;
        pcTextOfUtf8(e.text.text, pc);
        for (char c : pc) push(KeyPress::character(static_cast<uint8_t>(c)));
        break;
      }
      case SDL_KEYDOWN:
        keyDown(e.key.keysym);
        break;
      default:
        break;
    }
  }

  void keyDown(const SDL_Keysym& k) {
    const bool ctrl = (k.mod & KMOD_CTRL) != 0;
    if (ctrl && k.sym >= SDLK_a && k.sym <= SDLK_z) {
      push(KeyPress::character(static_cast<uint8_t>(k.sym - SDLK_a + 1)));
      return;
    }
    switch (k.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER: push(KeyPress::character(kKeyEnter)); return;
      case SDLK_ESCAPE: push(KeyPress::character(kKeyEscape)); return;
      case SDLK_BACKSPACE: push(KeyPress::character(kKeyBackspace)); return;
      case SDLK_TAB: push(KeyPress::character(9)); return;
      case SDLK_UP: push(KeyPress::extended(kScanUp)); return;
      case SDLK_DOWN: push(KeyPress::extended(kScanDown)); return;
      case SDLK_LEFT: push(KeyPress::extended(kScanLeft)); return;
      case SDLK_RIGHT: push(KeyPress::extended(kScanRight)); return;
      case SDLK_HOME: push(KeyPress::extended(kScanHome)); return;
      case SDLK_END: push(KeyPress::extended(kScanEnd)); return;
      case SDLK_PAGEUP: push(KeyPress::extended(kScanPgUp)); return;
      case SDLK_PAGEDOWN: push(KeyPress::extended(kScanPgDn)); return;
      case SDLK_INSERT: push(KeyPress::extended(kScanIns)); return;
      case SDLK_DELETE: push(KeyPress::extended(kScanDel)); return;
      case SDLK_F12: saveScreenshot(); return;
      case kPanelKey:
        panel_wanted = !panel_wanted;
        draw();
        return;
      default: break;
    }
    if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10)
      push(KeyPress::extended(static_cast<uint8_t>(kScanF1 + (k.sym - SDLK_F1))));
  }

  // Closing loses the arrays in memory, so it needs a second close within a few seconds.
  void requestClose(CloseRequests::Event event, Uint32 at_ms) {
    switch (closes.onEvent(event, at_ms)) {
      case CloseRequests::Outcome::kSameClose: break;
      case CloseRequests::Outcome::kFirst:
        SDL_SetWindowTitle(window,
                           "TAVI - close again within 5 seconds to quit; unsaved arrays are lost");
        say("Close again within 5 s to quit (arrays not saved are lost)");
        break;
      case CloseRequests::Outcome::kConfirmed:
        close_confirmed = true;
        keys_ready.notify_one();
        break;
    }
  }

  // The picture of the screen as the window shows it (the copy last taken).
  void saveScreenshot() {
    char name[64];
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(name, sizeof name, "TAVI-%Y%m%d-%H%M%S.png", &local);
    const std::string path = (picture_directory / name).string();
    Screen picture;
    picture.pixels = shown.pixels;
    picture.palette = shown.palette;
    picture.geometry.width = shown.width;
    picture.geometry.height = shown.height;
    // Whole or not at all, as every picture the program writes.
    std::string reason = "nothing shown yet";
    const int err = shown.pixels.empty()
                        ? 1
                        : replaceHostFile(
                              path,
                              [&](const std::filesystem::path& temporary) {
                                return writePng(picture, temporary.string()) == kNoError;
                              },
                              reason);
    SDL_SetWindowTitle(
        window, err ? ("TAVI - the screenshot could not be written to " + path + ": " + reason).c_str()
                    : ("TAVI - screen saved as " + path).c_str());
    say(err ? "Picture not saved: " + path + " cannot be written: " + reason
            : "Picture saved: " + path);
  }

  void say(const std::string& text) {
    message = text;
    message_until = SDL_GetTicks() + kMessageMs;
    draw();
  }

  // Where the old screen's picture goes and where the panel goes, in window pixels: the picture
  // keeps its aspect at the left, the panel takes what is left when that is a useful width.
  struct Layout {
    SDL_Rect picture{}, panel{};
    bool panel_shown = false;
  };
  Layout layout(int logical_width, int logical_height) const {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer, &ww, &wh);
    Layout l;
    int area = ww;
    const int fourThirds = wh * 4 / 3;
    if (panel_wanted && shown.hasStatus && ww - fourThirds >= kPanelLeast) {
      area = fourThirds;
      l.panel_shown = true;
      l.panel = SDL_Rect{area, 0, ww - area, wh};
    }
    // The largest whole multiple of the picture that fits, else the largest that fits at all.
    const int k = std::min(area / logical_width, wh / logical_height);
    int pw = k * logical_width, ph = k * logical_height;
    if (k < 1) {
      const double f = std::min(static_cast<double>(area) / logical_width,
                                static_cast<double>(wh) / logical_height);
      pw = static_cast<int>(logical_width * f);
      ph = static_cast<int>(logical_height * f);
    }
    l.picture = SDL_Rect{(area - pw) / 2, (wh - ph) / 2, pw, ph};
    return l;
  }

  void drawPanelAt(const SDL_Rect& where, Uint32 now) {
    if (shown.status.messageVersion != seen_message_version) {
      seen_message_version = shown.status.messageVersion;
      if (!shown.status.message.empty()) {
        message = shown.status.message;
        message_until = now + kMessageMs;
      }
    }
    // Twice the font's size on a tall window, so the panel stays readable.
    const int scale = where.h >= 1400 ? 2 : 1;
    const int columns = where.w / (8 * scale), rows = where.h / (16 * scale);
    if (columns < 2 || rows < 1) return;
    std::vector<std::string> lines = panelLines(shown.status, message, columns - 1);
    for (std::string& line : lines) line.insert(0, " ");
    if (!panel_texture || columns != panel_columns || rows != panel_rows) {
      if (panel_texture) SDL_DestroyTexture(panel_texture);
      panel_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, columns * 8, rows * 16);
      panel_columns = columns;
      panel_rows = rows;
      panel_lines.clear();
    }
    if (lines != panel_lines || panel_lines.empty()) {
      drawPanel(lines, columns, rows, panel_rgb);
      SDL_UpdateTexture(panel_texture, nullptr, panel_rgb.data(), columns * 8 * 4);
      panel_lines = std::move(lines);
    }
    const SDL_Rect dst{where.x, where.y, columns * 8 * scale, rows * 16 * scale};
    SDL_RenderCopy(renderer, panel_texture, nullptr, &dst);
  }

  void draw() {
    const int w = shown.width, h = shown.height;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (w > 0 && h > 0 && shown.pixels.size() == static_cast<size_t>(w) * h) {
      if (!texture || w != texture_width || h != texture_height) {
        if (texture) SDL_DestroyTexture(texture);
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        texture_width = w;
        texture_height = h;
      }
      uint32_t colours[16];
      for (int i = 0; i < 16; ++i)
        colours[i] = uint32_t{shown.palette[i].r} << 16 | uint32_t{shown.palette[i].g} << 8 |
                     shown.palette[i].b;
      rgb.resize(shown.pixels.size());
      std::transform(shown.pixels.begin(), shown.pixels.end(), rgb.begin(),
                     [&](uint8_t p) { return colours[p & 15]; });
      SDL_UpdateTexture(texture, nullptr, rgb.data(), w * 4);
      // 200-line modes had tall pixels on the monitor: show them twice as high.
      const Layout l = layout(w, h <= 200 ? 2 * h : h);
      SDL_RenderCopy(renderer, texture, nullptr, &l.picture);
      if (l.panel_shown) drawPanelAt(l.panel, SDL_GetTicks());
    }
    SDL_RenderPresent(renderer);
  }
};

namespace {
void destroyWindow(SdlWindow* w) {
  if (!w) return;
  w->stop = true;
  if (w->thread.joinable()) w->thread.join();
  delete w;
}
}  // namespace

std::unique_ptr<SdlWindow, void (*)(SdlWindow*)> openSdlWindow(
    Screen& screen, const std::filesystem::path& picture_directory, StatusRecord* status) {
  std::unique_ptr<SdlWindow, void (*)(SdlWindow*)> w(
      new SdlWindow(screen, picture_directory, status), destroyWindow);
  w->copyIfDue();  // the first picture, before the window's first frame
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  SdlWindow* window = w.get();
  w->thread = std::thread([window, &opened] { window->run(opened); });
  if (!result.get()) return std::unique_ptr<SdlWindow, void (*)(SdlWindow*)>(nullptr, destroyWindow);
  return w;
}

KeySource& sdlKeys(SdlWindow& window) { return window; }
Presenter& sdlPresenter(SdlWindow& window) { return window; }

}  // namespace tavi
