/*
 * Assembles a whole Platform around one key script and reads its screen back as text rows.
 */
#include "rigs/test_platform.h"

#include <gtest/gtest.h>

namespace tavi {

TestPlatform::TestPlatform(const std::string& script, Adapter adapter, const char* start)
    : screen(makeScreen(adapter)), clock(testTime(start)) {
  std::vector<ScriptCommand> commands;
  std::string error;
  EXPECT_TRUE(parseKeyScript(script, commands, error)) << error;
  keys = std::make_unique<ScriptedKeys>(std::move(commands), clock, screen, dumps);
  files = std::make_unique<FileSystem>();
  serial = std::make_unique<NoSerialPort>();
  platform = std::make_unique<Platform>(Platform{screen, *keys, clock, ports, *files, *serial});
}

std::string TestPlatform::row(int line) const {
  const std::vector<std::string> rows = textRows(screen);
  // Rows count from 1, so row(1) is rows[0]; a line outside the screen gives an empty string, not
  // a read past the vector.
  return line >= 1 && line <= static_cast<int>(rows.size()) ? rows[line - 1] : std::string();
}

}  // namespace tavi
