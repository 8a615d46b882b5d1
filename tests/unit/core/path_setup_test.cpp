#include "core/path_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "platform/files/files.h"
#include "rigs/e2e_support.h"
#include "rigs/test_platform.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

// Drive B: on a fresh directory holding DATA and LOCKED (which refuses entry), drive C: on
// another, Q: unmapped. Both paths start as "B:\".
struct PathFixture {
  explicit PathFixture(const std::string& script) : t(script) {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, t.p());
    initialiseWorkspace(ws, "Tester");
    char name[] = "/tmp/tavi-paths-XXXXXX";
    root = ::mkdtemp(name);
    stdfs::create_directories(root / "B" / "DATA");
    stdfs::create_directories(root / "B" / "LOCKED");
    stdfs::create_directories(root / "C");
    EXPECT_EQ(mapDrive(files(), 'B', root / "B"), kNoError);
    EXPECT_EQ(mapDrive(files(), 'C', root / "C"), kNoError);
    unmapDrive(files(), 'Q');
    files().not_enterable.push_back(root / "B" / "LOCKED");
  }
  ~PathFixture() { stdfs::remove_all(root); }

  std::vector<std::vector<std::string>> dumps() const {
    return splitDumps(t.dumps.str());
  }
  FileSystem& files() { return *t.files; }
  const std::vector<std::string>& currentOfB() const { return t.files->drive_current['B' - 'A']; }

  TestPlatform t;
  Workspace ws;
  stdfs::path root;
};

TEST(PathSetup, AnswersStoredOrRefused) {
  struct Case {
    std::string script;  // the READ answer, any pause, then the WRITE answer
    std::string read, write;
  };
  const std::string longName(300, 'A');
  const Case cases[] = {
      {"line C:\nline", "C:\\", "B:\\"},                      // a bare drive: its root
      {"line\nline B:\\DATA", "B:\\", "B:\\DATA\\"},           // the final backslash added
      {"line b:\\data\\\nline", "b:\\data\\", "B:\\"},         // kept as typed; names ignore case
      {"line B:/DATA/\nline", "B:/DATA/", "B:\\"},             // "/" separates too
      {"line DATA\nline", "DATA\\", "B:\\"},                   // from B:'s current directory
      {"line B:\\NOPE\nline\nline", "B:\\", "B:\\"},           // not found, old path kept
      {"line B:\\LOCKED\nline\nline C:", "B:\\", "C:\\"},      // cannot be entered, old path kept
      {"line Q:\\DATA\nline\nline", "Q:\\DATA\\", "B:\\"},     // not ready: reported, stored
      {"line B:\\..\\..\nline\nline", "B:\\", "B:\\"},          // never above the drive's root
      {"line B:\\DATA\\..\nline", "B:\\DATA\\..\\", "B:\\"},   // inside the drive: fine
      {"line " + longName + "\nline\nline", "B:\\", "B:\\"},   // cut at the longest answer
      {"keys Ctrl-A Ctrl-C\nline B:\\DATA\nline", "B:\\DATA\\", "B:\\"},  // control keys not taken
  };
  for (const Case& c : cases) {
    PathFixture f(c.script);
    PathSetup(f.ws, f.t.p());
    EXPECT_EQ(f.ws.Files.ReadPath, c.read) << c.script.substr(0, 40);
    EXPECT_EQ(f.ws.Files.WritePath, c.write) << c.script.substr(0, 40);
    EXPECT_TRUE(f.t.keys->finished()) << c.script.substr(0, 40);
  }
}

TEST(PathSetup, EnterAloneKeepsEvenAPathThatNoLongerWorks) {
  PathFixture f("line\nline");
  f.ws.Files.ReadPath = "Q:\\GONE\\";
  f.ws.Files.WritePath = "B:\\NOPE";
  PathSetup(f.ws, f.t.p());
  EXPECT_EQ(f.ws.Files.ReadPath, "Q:\\GONE\\");
  EXPECT_EQ(f.ws.Files.WritePath, "B:\\NOPE");
}

TEST(PathSetup, PromptsShowTheCurrentPaths) {
  PathFixture f("dump\nline\ndump\nline");
  f.ws.Files.WritePath = "C:\\OUT\\";
  PathSetup(f.ws, f.t.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0][0], "Enter drive and path for READING data files (= B:\\) ?");
  EXPECT_EQ(dumps[1][0], "Enter drive and path for WRITING data files (= C:\\OUT\\) ?");
}

TEST(PathSetup, CheckedPathBecomesTheDrivesCurrentDirectory) {
  PathFixture f("line B:\\DATA\nline B:\\NOPE\nline");
  PathSetup(f.ws, f.t.p());
  EXPECT_EQ(f.currentOfB(), std::vector<std::string>{"DATA"});  // the refused one changed nothing
  EXPECT_EQ(f.ws.Files.WritePath, "B:\\");
}

TEST(PathSetup, RefusalsAndReportsOnScreen) {
  struct Case {
    const char* answer;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {"B:\\NOPE", 1, "Path not found  Hit ENTER to continue."},
      {"B:\\LOCKED", 1, "Path/File access error Hit ENTER to continue."},
      {"Q:\\DATA", 2, "Drive Q: not ready."},
  };
  for (const Case& c : cases) {
    PathFixture f(std::string("line ") + c.answer + "\ndump\nline\nline");
    PathSetup(f.ws, f.t.p());
    const auto dumps = f.dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0][c.line - 1], c.text) << c.answer;
  }
}

TEST(PathSetup, HostPathsGetASlash) {
  const stdfs::path data = stdfs::path("/tmp") / ("tavi-host-" + std::to_string(::getpid()));
  stdfs::create_directories(data);
  PathFixture f("line " + data.string() + "\nline " + data.string() + "/\n");
  PathSetup(f.ws, f.t.p());
  EXPECT_EQ(f.ws.Files.ReadPath, data.string() + "/");
  EXPECT_EQ(f.ws.Files.WritePath, data.string() + "/");
  stdfs::remove_all(data);
}

// A typed path is only ever looked up: shell syntax in it is a name like any other.
TEST(PathSetup, TypedShellSyntaxRunsNothing) {
  const stdfs::path marker = stdfs::path("/tmp") / ("tavi-ran-" + std::to_string(::getpid()));
  const std::string answers[] = {
      "B:\\$(touch " + marker.string() + ")",
      "B:\\DATA & touch " + marker.string(),
      "/tmp;touch " + marker.string(),
      "`touch " + marker.string() + "`",
  };
  for (const std::string& answer : answers) {
    PathFixture f("line " + answer + "\nline\nline");
    PathSetup(f.ws, f.t.p());
    EXPECT_EQ(f.ws.Files.ReadPath, "B:\\") << answer;
    EXPECT_FALSE(stdfs::exists(marker)) << answer;
  }
}

}  // namespace
}  // namespace tavi
