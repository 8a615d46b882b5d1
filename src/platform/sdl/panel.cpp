#include "platform/sdl/panel.h"

#include <cmath>
#include <cstdio>

#include "platform/screen/font.h"

namespace tavi {
namespace {

constexpr uint32_t kBackground = 0x101838;
constexpr uint32_t kText = 0xD8D8D8;
constexpr uint32_t kTitle = 0xFFE060;
constexpr int kKeyColumns = 11;  // the key's name, then what it does

// Words of `text` on lines of at most `columns`, the lines after the first indented by `indent`.
void wrap(std::vector<std::string>& lines, const std::string& text, int columns, int indent) {
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      lines.push_back(line);
      line = std::string(static_cast<size_t>(indent), ' ');
    }
    if (!line.empty() && line.find_first_not_of(' ') != std::string::npos) line += ' ';
    line += word;
    // A word longer than a line is cut.
    while (static_cast<int>(line.size()) > columns) {
      lines.push_back(line.substr(0, static_cast<size_t>(columns)));
      line = std::string(static_cast<size_t>(indent), ' ') + line.substr(static_cast<size_t>(columns));
    }
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::string durationText(double seconds) {
  if (!(seconds >= 0)) return "unknown";
  const long total = std::lround(seconds);
  const long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[32];
  if (h > 0)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  return text;
}

std::vector<std::string> panelLines(const StatusRecord& status, const std::string& message,
                                    int columns) {
  std::vector<std::string> lines;
  wrap(lines, status.context.empty() ? std::string("TAVI") : status.context, columns, 0);
  lines.emplace_back();
  if (!status.keys.empty()) {
    lines.push_back("Keys here:");
    for (const KeyHelp& k : status.keys) {
      std::string key(k.key);
      if (static_cast<int>(key.size()) < kKeyColumns - 1)
        key.resize(static_cast<size_t>(kKeyColumns - 1), ' ');
      wrap(lines, key + " " + std::string(k.what), columns, kKeyColumns);
    }
  }
  if (!status.notes.empty()) {
    lines.emplace_back();
    for (const std::string& note : status.notes) wrap(lines, note, columns, 2);
  }
  const ScanProgress& scan = status.scan;
  if (scan.running) {
    lines.emplace_back();
    lines.push_back(scan.fast ? "Fast scan" : "Slow scan");
    lines.push_back("Scan " + std::to_string(scan.scan) + " of " + std::to_string(scan.scans) +
                    ", array " + std::to_string(scan.array));
    lines.push_back("Point " + std::to_string(scan.point) + " of " + std::to_string(scan.points));
    lines.push_back("Time left " + durationText(scan.secondsLeft));
    lines.push_back("Late points " + std::to_string(scan.latePoints));
    if (scan.keptScansFile.empty())
      lines.push_back("Scans are not kept");
    else
      wrap(lines, "Keeping scans in " + scan.keptScansFile, columns, 2);
  }
  const PlotProgress& plot = status.plot;
  if (plot.running) {
    lines.emplace_back();
    lines.push_back("Plot");
    lines.push_back(std::to_string(plot.sent) + " of " + std::to_string(plot.total) + " " +
                    std::string(plot.done));
    if (!plot.state.empty()) wrap(lines, "Plotter: " + plot.state, columns, 2);
  }
  if (!message.empty()) {
    lines.emplace_back();
    wrap(lines, message, columns, 0);
  }
  if (!status.console.empty()) {
    lines.emplace_back();
    lines.push_back("Simulated console (--sim-console):");
    for (const std::string& line : status.console) wrap(lines, line, columns, 2);
  }
  return lines;
}

void drawPanel(const std::vector<std::string>& lines, int columns, int rows,
               std::vector<uint32_t>& rgb) {
  const int width = columns * 8, height = rows * 16;
  rgb.assign(static_cast<size_t>(width) * height, kBackground);
  for (int row = 0; row < rows && row < static_cast<int>(lines.size()); ++row) {
    const std::string& line = lines[static_cast<size_t>(row)];
    const uint32_t colour = row == 0 ? kTitle : kText;
    for (int col = 0; col < columns && col < static_cast<int>(line.size()); ++col) {
      const uint8_t* glyph = kFont16[static_cast<uint8_t>(line[static_cast<size_t>(col)])];
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
          if (glyph[y] & (0x80 >> x))
            rgb[static_cast<size_t>(row * 16 + y) * width + col * 8 + x] = colour;
    }
  }
}

}  // namespace tavi
