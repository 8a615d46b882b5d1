#pragma once
// A workspace and platform for the file subsystem's tests: the VGA display mode with the menu
// highlight, drive B: mapped to a fresh temporary directory, a small workspace (10 points, arrays
// 0 to 7 unless told), the hand-written data files of tests/fixtures at hand.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/files/files.h"
#include "rigs/e2e_support.h"
#include "rigs/test_platform.h"

namespace tavi {

inline std::filesystem::path fixturePath(const std::string& name) {
  return std::filesystem::path(TAVI_SOURCE_DIR) / "tests" / "fixtures" / name;
}

inline std::string readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct FilesFixture {
  explicit FilesFixture(const std::string& script, int16_t maxPoint = 9, int16_t maxArray = 7)
      : t(script) {
    char name[] = "/tmp/tavi-datafile-XXXXXX";
    dir = ::mkdtemp(name);
    EXPECT_EQ(mapDrive(t.p().files, 'B', dir), kNoError);
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    BuildHighlightBox(ws, t.p());
    ws.MaxPoint = maxPoint;
    ws.MaxArray = maxArray;
    initialiseWorkspace(ws, "Tester");
    ws.Session.UserName = "Tester";
  }
  ~FilesFixture() {
    ignoreError(closeAllFiles(t.p().files));
    std::filesystem::remove_all(dir);
  }
  FilesFixture(const FilesFixture&) = delete;
  FilesFixture& operator=(const FilesFixture&) = delete;

  Platform& p() { return t.p(); }
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  void putFixture(const std::string& fixture, const std::string& as = "") const {
    std::filesystem::copy_file(fixturePath(fixture), dir / (as.empty() ? fixture : as),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string file(const std::string& name) const { return readHostFile(dir / name); }
  // Every text row of the screen, joined by line ends, for searching.
  std::string screenText() const {
    std::string all;
    for (const std::string& row : textRows(t.screen)) all += row + "\n";
    return all;
  }
  bool shows(const std::string& text) const { return screenShows(t.screen, text); }
  // The screens the key script dumped, each as its rows.
  std::vector<std::vector<std::string>> dumps() const {
    return splitDumps(t.dumps.str());
  }
  std::vector<std::string> hostFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<int16_t> samples(int array) const {
    const auto begin = ws.SpectrumData.begin() + static_cast<std::ptrdiff_t>(array) * (ws.MaxPoint + 1);
    return {begin, begin + ws.MaxPoint + 1};
  }
  void fill(int array, int16_t first, int16_t step) {
    for (int i = 0; i <= ws.MaxPoint; ++i) ws.sample(array, i) = static_cast<int16_t>(first + step * i);
  }

  TestPlatform t;
  Workspace ws;
  std::filesystem::path dir;
};

// Lines of a file's text split at CR LF; a line end other than CR LF fails the test.
inline std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "unterminated line at byte " << start;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "stray line end";
    start = end + 2;
  }
  return lines;
}

}  // namespace tavi
