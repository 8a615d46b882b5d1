#include "platform/sdl/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/close_requests.h"
#include "platform/sdl/panel.h"
#include "platform/status/status.h"
#include "platform/text/code_page.h"

namespace tavi {
namespace {

constexpr Uint32 kPresentIntervalMs = 16;   // about 60 pictures a second
constexpr const char* kTitle = "TAVI cw-EPR workstation";
constexpr Uint32 kMessageMs = 6000;         // how long a passing message stays in the panel
// The key that shows and hides the panel: no screen of the program reads F11.
constexpr SDL_Keycode kPanelKey = SDLK_F11;

}  // namespace

struct SdlWindow : KeySource, Presenter {
  Screen& screen;
  std::filesystem::path picture_directory;
  StatusRecord* status;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_width = 0, texture_height = 0;
  uint64_t presented_version = ~0ULL;
  // The side panel: shown while the window is wider than the picture's 4:3.
  bool panel_wanted = true;
  SDL_Texture* panel_texture = nullptr;
  int panel_columns = 0, panel_rows = 0;
  uint64_t panel_version = ~0ULL;
  std::vector<std::string> panel_lines;
  std::vector<uint32_t> panel_rgb;
  // A passing message: the window's own (a picture saved, a first close) or the record's.
  std::string message;
  Uint32 message_until = 0;
  uint64_t seen_message_version = 0;
  Uint32 last_present_ms = 0;
  CloseRequests closes;
  bool close_confirmed = false;  // ends the program at the next key poll
  std::deque<KeyPress> pending;
  std::vector<uint32_t> rgb;

  SdlWindow(Screen& s, std::filesystem::path pictures, StatusRecord* st)
      : screen(s), picture_directory(std::move(pictures)), status(st) {}

  KeyPress poll(KeyWait wait) override {
    pumpEvents();
    if (pending.empty() && wait == KeyWait::kOperator && !close_confirmed) {
      show(false);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 10)) handle(e);
      pumpEvents();
    }
    show(false);
    // Only from here, never from a clock read: the program ends where it would end for a key.
    if (close_confirmed) throw WindowClosed{};
    if (pending.empty()) return {};
    KeyPress k = pending.front();
    pending.pop_front();
    return k;
  }

  // From the clock's reads while the program works.
  void present() override {
    pumpEvents();
    show(false);
  }

  void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        requestClose(CloseRequests::Event::kQuit, e.quit.timestamp);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          requestClose(CloseRequests::Event::kWindowClose, e.window.timestamp);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          show(true);
        break;
      case SDL_TEXTINPUT:
        {
          // Characters the PC character set lacks are not typed.
          std::string pc;
          pcTextOfUtf8(e.text.text, pc);
          for (char c : pc) pending.push_back(KeyPress::character(static_cast<uint8_t>(c)));
        }
        break;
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
      pending.push_back(KeyPress::character(static_cast<uint8_t>(k.sym - SDLK_a + 1)));
      return;
    }
    switch (k.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER: pending.push_back(KeyPress::character(kKeyEnter)); return;
      case SDLK_ESCAPE: pending.push_back(KeyPress::character(kKeyEscape)); return;
      case SDLK_BACKSPACE: pending.push_back(KeyPress::character(kKeyBackspace)); return;
      case SDLK_TAB: pending.push_back(KeyPress::character(9)); return;
      case SDLK_UP: pending.push_back(KeyPress::extended(kScanUp)); return;
      case SDLK_DOWN: pending.push_back(KeyPress::extended(kScanDown)); return;
      case SDLK_LEFT: pending.push_back(KeyPress::extended(kScanLeft)); return;
      case SDLK_RIGHT: pending.push_back(KeyPress::extended(kScanRight)); return;
      case SDLK_HOME: pending.push_back(KeyPress::extended(kScanHome)); return;
      case SDLK_END: pending.push_back(KeyPress::extended(kScanEnd)); return;
      case SDLK_PAGEUP: pending.push_back(KeyPress::extended(kScanPgUp)); return;
      case SDLK_PAGEDOWN: pending.push_back(KeyPress::extended(kScanPgDn)); return;
      case SDLK_INSERT: pending.push_back(KeyPress::extended(kScanIns)); return;
      case SDLK_DELETE: pending.push_back(KeyPress::extended(kScanDel)); return;
      case SDLK_F12: saveScreenshot(); return;
      case kPanelKey:
        panel_wanted = !panel_wanted;
        show(true);
        return;
      default: break;
    }
    if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10)
      pending.push_back(KeyPress::extended(static_cast<uint8_t>(kScanF1 + (k.sym - SDLK_F1))));
  }

  // Closing loses the arrays in memory, so it needs a second close within a few seconds.
  void requestClose(CloseRequests::Event event, Uint32 at_ms) {
    switch (closes.onEvent(event, at_ms)) {
      case CloseRequests::Outcome::kSameClose: break;
      case CloseRequests::Outcome::kFirst:
        SDL_SetWindowTitle(window, "TAVI - close again within 5 seconds to quit; unsaved arrays are lost");
        say("Close again within 5 s to quit (arrays not saved are lost)");
        break;
      case CloseRequests::Outcome::kConfirmed: close_confirmed = true; break;
    }
  }

  void saveScreenshot() {
    char name[64];
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(name, sizeof name, "TAVI-%Y%m%d-%H%M%S.png", &local);
    const std::string path = (picture_directory / name).string();
    const int err = writePng(screen, path);
    SDL_SetWindowTitle(window,
                       err ? ("TAVI - the screenshot could not be written to " + path).c_str()
                           : ("TAVI - screen saved as " + path).c_str());
    say(err ? "Picture not saved: " + path + " cannot be written" : "Picture saved: " + path);
  }

  void say(const std::string& text) {
    message = text;
    message_until = SDL_GetTicks() + kMessageMs;
    show(true);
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
    if (panel_wanted && status && ww - fourThirds >= kPanelLeast) {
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
  static constexpr int kPanelLeast = 160;  // pixels: twenty characters

  void showPanel(const SDL_Rect& where, Uint32 now) {
    if (status && status->messageVersion != seen_message_version) {
      seen_message_version = status->messageVersion;
      message = status->message;
      message_until = now + kMessageMs;
    }
    if (!message.empty() && static_cast<int32_t>(now - message_until) >= 0) message.clear();
    // Twice the font's size on a tall window, so the panel stays readable.
    const int scale = where.h >= 1400 ? 2 : 1;
    const int columns = where.w / (8 * scale), rows = where.h / (16 * scale);
    if (columns < 1 || rows < 1) return;
    std::vector<std::string> lines = panelLines(*status, message, columns - 1);
    for (std::string& line : lines) line.insert(0, " ");
    if (!panel_texture || columns != panel_columns || rows != panel_rows || lines != panel_lines) {
      if (!panel_texture || columns != panel_columns || rows != panel_rows) {
        if (panel_texture) SDL_DestroyTexture(panel_texture);
        panel_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, columns * 8, rows * 16);
        panel_columns = columns;
        panel_rows = rows;
      }
      drawPanel(lines, columns, rows, panel_rgb);
      SDL_UpdateTexture(panel_texture, nullptr, panel_rgb.data(), columns * 8 * 4);
      panel_lines = std::move(lines);
    }
    const SDL_Rect dst{where.x, where.y, columns * 8 * scale, rows * 16 * scale};
    SDL_RenderCopy(renderer, panel_texture, nullptr, &dst);
  }

  void show(bool force) {
    const Uint32 now = SDL_GetTicks();
    if (closes.lapse(now)) SDL_SetWindowTitle(window, kTitle);
    const bool panelChanged =
        status && (status->version != panel_version ||
                   (!message.empty() && static_cast<int32_t>(now - message_until) >= 0));
    if (!force && ((screen.version == presented_version && !panelChanged) ||
                   now - last_present_ms < kPresentIntervalMs))
      return;
    const int w = screen.geometry.width, h = screen.geometry.height;
    if (w <= 0 || h <= 0) return;
    if (!texture || w != texture_width || h != texture_height) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
      texture_width = w;
      texture_height = h;
      presented_version = ~0ULL;
    }
    if (screen.version != presented_version) {
      renderRgb(screen, rgb);
      SDL_UpdateTexture(texture, nullptr, rgb.data(), w * 4);
    }
    // 200-line modes had tall pixels on the monitor: show them twice as high.
    const Layout l = layout(w, h <= 200 ? 2 * h : h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &l.picture);
    if (l.panel_shown) showPanel(l.panel, now);
    SDL_RenderPresent(renderer);
    presented_version = screen.version;
    if (status) panel_version = status->version;
    last_present_ms = now;
  }
};

namespace {
void destroyWindow(SdlWindow* w) {
  if (!w) return;
  if (w->texture) SDL_DestroyTexture(w->texture);
  if (w->panel_texture) SDL_DestroyTexture(w->panel_texture);
  if (w->renderer) SDL_DestroyRenderer(w->renderer);
  if (w->window) SDL_DestroyWindow(w->window);
  SDL_Quit();
  delete w;
}
}  // namespace

std::unique_ptr<SdlWindow, void (*)(SdlWindow*)> openSdlWindow(
    Screen& screen, const std::filesystem::path& picture_directory, StatusRecord* status) {
  std::unique_ptr<SdlWindow, void (*)(SdlWindow*)> none(nullptr, destroyWindow);
  // Interrupt and terminate signals end the program as they would any other; the window's own
  // close button is what asks for confirmation.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tavi: cannot open a window: %s\n", SDL_GetError());
    return none;
  }
  // Without a display SDL falls back to drivers that show nothing: the operator would see no
  // program at all.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "tavi: cannot open a window: no display (is DISPLAY or WAYLAND_DISPLAY set?); "
                         "use --headless for runs without one\n");
    SDL_Quit();
    return none;
  }
  std::unique_ptr<SdlWindow, void (*)(SdlWindow*)> w(
      new SdlWindow(screen, picture_directory, status), destroyWindow);
  // Wider than the picture's 4:3 by the side panel.
  w->window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               status ? 1600 : 1280, 960, SDL_WINDOW_RESIZABLE);
  if (!w->window) {
    std::fprintf(stderr, "tavi: cannot open a window: %s\n", SDL_GetError());
    return none;
  }
  w->renderer = SDL_CreateRenderer(w->window, -1, 0);
  if (!w->renderer) {
    std::fprintf(stderr, "tavi: cannot draw in the window: %s\n", SDL_GetError());
    return none;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_StartTextInput();
  w->show(true);
  return w;
}

KeySource& sdlKeys(SdlWindow& window) { return window; }
Presenter& sdlPresenter(SdlWindow& window) { return window; }

}  // namespace tavi
