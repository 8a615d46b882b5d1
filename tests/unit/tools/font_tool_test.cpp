// The font converter runs in every build: what it prints shows in every build log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace tavi {
namespace {

TEST(FontTool, TellsTheBlankCharactersInOneLine) {
  char dir_template[] = "/tmp/tavi-font-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(dir_template);
  const std::string fonts = TAVI_FONT_DIR;
  const std::string command = std::string(TAVI_FONT_TOOL) + " " + (dir / "font.cpp").string() +
                              " " + fonts + "/Uni2-VGA8.psf.gz " + fonts + "/Uni2-VGA14.psf.gz " +
                              fonts + "/Uni2-VGA16.psf.gz 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = ::pclose(pipe);
  const bool written = std::filesystem::file_size(dir / "font.cpp") > 0;
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(written);
  std::istringstream lines(output);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++count;
    EXPECT_EQ(line.rfind("Console font: PC characters drawn blank for want of a glyph: ", 0), 0u)
        << line;
  }
  EXPECT_LE(count, 1) << output;
}

}  // namespace
}  // namespace tavi
