#include "launcher/options.h"

#include <cctype>
#include <charconv>
#include <initializer_list>

#include "platform/clock/clock.h"
#include "web/access.h"

namespace tavi {
namespace {

// Whether the file name ends in one of the extensions, in any case.
bool hasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
  for (const char* e : extensions) {
    const std::string ext = e;
    if (name.size() <= ext.size()) continue;
    bool same = true;
    for (size_t k = 0; k < ext.size(); ++k)
      same = same &&
             std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + k])) == ext[k];
    if (same) return true;
  }
  return false;
}

}  // namespace

std::string launcherUsage() {
  return "usage: tavi [--headless --keys FILE|- [--screen FILE]] [--drive X=DIR]...\n"
         "            [--adapter vga|ega|ega64|cga|none] [--clock \"MM-DD-YYYY HH:MM:SS\"]\n"
         "            [--plotter FILE|DEVICE] [--plot-picture FILE.svg|.png|.pdf]\n"
         "            [--recorder FILE.png] [--keep-scans DIR] [--seed N] [--board sim|ports]\n"
         "            [--web [ADDR:]PORT [--web-token TOKEN]]\n";
}

bool parseLauncherOptions(const std::vector<std::string>& args, LauncherOptions& out, std::string& error) {
  LauncherOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--") {
      // The end of the options, as with any command: what follows is not one, and the program
      // takes nothing else. An option's value ("--screen --") is taken before this test.
      if (i + 1 < args.size()) {
        error = "unexpected argument " + args[i + 1] + " after --; the program takes only options";
        return false;
      }
      break;
    }
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--keys") {
      if (!value(o.keys_file)) return false;
    } else if (a == "--screen") {
      if (!value(o.screen_file)) return false;
    } else if (a == "--drive") {
      if (!value(v)) return false;
      if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
        error = "--drive wants X=DIR, not " + v;
        return false;
      }
      o.drives[static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])))] = v.substr(2);
    } else if (a == "--adapter") {
      if (!value(v)) return false;
      if (v == "vga") o.adapter = Adapter::kVga;
      else if (v == "ega") o.adapter = Adapter::kEga;
      else if (v == "ega64") o.adapter = Adapter::kEga64;
      else if (v == "cga") o.adapter = Adapter::kCga;
      else if (v == "none") o.adapter = Adapter::kNone;
      else {
        error = "unknown adapter " + v;
        return false;
      }
    } else if (a == "--clock") {
      if (!value(o.clock_start)) return false;
      CivilTime t;
      if (!parseCivilTime(o.clock_start, t)) {
        error = "--clock wants \"MM-DD-YYYY HH:MM:SS\", not " + o.clock_start;
        return false;
      }
    } else if (a == "--plotter") {
      if (!value(o.plotter)) return false;
    } else if (a == "--plot-picture") {
      if (!value(o.plot_picture)) return false;
      if (!hasExtension(o.plot_picture, {".svg", ".png", ".pdf"})) {
        error = "--plot-picture wants a .svg, .png or .pdf file, not " + o.plot_picture;
        return false;
      }
    } else if (a == "--recorder") {
      if (!value(o.recorder)) return false;
      if (!hasExtension(o.recorder, {".png"})) {
        error = "--recorder wants a .png file, not " + o.recorder;
        return false;
      }
    } else if (a == "--keep-scans") {
      if (!value(o.keep_scans)) return false;
      if (o.keep_scans.empty()) {
        error = "--keep-scans wants a directory";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.seed);
      if (ec != std::errc() || end != v.data() + v.size()) {
        error = "--seed wants a whole number, not " + v;
        return false;
      }
    } else if (a == "--board") {
      if (!value(v)) return false;
      if (v == "ports") o.real_board = true;
      else if (v == "sim") o.real_board = false;
      else {
        error = "--board wants sim or ports, not " + v;
        return false;
      }
    } else if (a == "--web") {
      web::ListenAddress address;
      if (!value(o.web) || !web::parseListenAddress(o.web, address, error)) return false;
    } else if (a == "--web-token") {
      if (!value(o.web_token) || !web::acceptableToken(o.web_token, error)) return false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.headless && o.keys_file.empty()) {
    error = "--headless needs --keys FILE";
    return false;
  }
  if (!o.web_token.empty() && o.web.empty()) {
    error = "--web-token belongs to --web";
    return false;
  }
  if (o.headless && o.real_board) {
    error = "--board ports belongs to the window; headless runs use the simulated card";
    return false;
  }
  if (!o.headless && (!o.keys_file.empty() || !o.screen_file.empty())) {
    error = "--keys and --screen belong to --headless runs";
    return false;
  }
  out = o;
  return true;
}

}  // namespace tavi
