// The built tavi-hpgl, run as a user runs it: a page for an HP-GL file, inputs that are no plot
// file refused at once with their reason, and an old picture kept whole when the new one cannot
// be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rigs/plot_stream_sample.h"
#include "rigs/processes.h"
#include "rigs/small_disk.h"


namespace tavi {
namespace {

namespace fs = std::filesystem;

int runTool(const std::string& arguments) {
  const std::string command = std::string(TAVI_HPGL_TOOL) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ToolRun {
  int status = -1;
  std::string errors;
};

// The tool under timeout(1): an input that blocked it would otherwise hang the suite. The limit
// only guards; a run that hits it fails with status 124.
ToolRun runGuarded(std::vector<std::string> args, const fs::path& errors) {
  args.insert(args.begin(), {"timeout", "120", TAVI_HPGL_TOOL});
  ToolRun run;
  run.status = runProcess(std::move(args), outputTo("", errors));
  run.errors = readAll(errors);
  fs::remove(errors);
  return run;
}

struct TempDir {
  TempDir() {
    char name[] = "/tmp/tavi-hpgl-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
  // The names in it, sorted: what a run left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path path;
};

TEST(HpglTool, DrawsAFileAsAPage) {
  char dir_template[] = "/tmp/tavi-hpgl-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(dir_template);
  const std::filesystem::path in = dir / "PLOT01.PLT";
  std::ofstream(in, std::ios::binary) << sample::partStream(64);
  EXPECT_EQ(runTool(in.string() + " " + (dir / "plot.svg").string()), 0);
  std::ifstream svg(dir / "plot.svg");
  std::string first;
  std::getline(svg, first);
  EXPECT_EQ(first.rfind("<?xml", 0), 0u);
  EXPECT_EQ(runTool(in.string() + " " + (dir / "plot.pdf").string()), 0);
  EXPECT_GT(std::filesystem::file_size(dir / "plot.pdf"), 0u);
  EXPECT_EQ(runTool(in.string() + " " + (dir / "plot.gif").string()), 2);  // not a picture
  EXPECT_EQ(runTool(in.string()), 2);
  EXPECT_EQ(runTool((dir / "NONE.PLT").string() + " " + (dir / "none.png").string()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
  EXPECT_EQ(runTool(in.string() + " /nonexistent-directory/plot.png"), 1);
  std::filesystem::remove_all(dir);
}

TEST(HpglTool, APictureAPageAndWhatTheFileLeftUndrawnSaid) {
  TempDir dir;
  const fs::path errors = dir.path / "errors.txt";
  auto write = [&](const char* name, const std::string& stream) {
    std::ofstream(dir.path / name, std::ios::binary) << stream;
    return (dir.path / name).string();
  };
  // Three pages (PG after each drawing; an empty PG makes none): PAGES-1.png to PAGES-3.png.
  const std::string pages =
      write("PAGES.PLT", "IN;SP1;PD1000,1000;PG;PG;PU;PD2000,1000;PG;PU;PD3000,1000;");
  ToolRun r = runGuarded({pages, (dir.path / "pages.png").string()}, errors);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"PAGES.PLT", "pages-1.png", "pages-2.png", "pages-3.png"}));
  // A stream that never selects a pen: by the book a blank page, and said.
  const std::string blank = write("BLANK.PLT", "IN;PA1000,1000;PD2000,2000;");
  r = runGuarded({blank, (dir.path / "blank.svg").string()}, errors);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "tavi-hpgl: " + blank + ": no pen selected: nothing drawn\n");
  // The system's own plot without its labels: the SVG the renderer made before its lettering was
  // pen strokes, to the byte (a fresh process: cairo numbers its SVG elements per process).
  std::ifstream in(std::string(TAVI_SOURCE_DIR) + "/tests/fixtures/PLOT.PLT", std::ios::binary);
  const std::string plot{std::istreambuf_iterator<char>(in), {}};
  std::string lines_only;
  for (size_t i = 0; i < plot.size();) {
    if (plot.compare(i, 2, "LB") == 0) {
      i = plot.find('\x03', i);
      i = i == std::string::npos ? plot.size() : i + 1;
      continue;
    }
    lines_only += plot[i++];
  }
  r = runGuarded({write("LINES.PLT", lines_only), (dir.path / "lines.svg").string()}, errors);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(readAll(dir.path / "lines.svg") ==
              readAll(std::string(TAVI_SOURCE_DIR) + "/tests/fixtures/hpgl/PLOT-lines.svg"));
}

TEST(HpglTool, NamesWhatItDoesNotDrawAndFitsOnRequest) {
  TempDir d;
  const fs::path in = d.path / "BIG.PLT", out = d.path / "out.png";
  // A drawing for a plotter far larger than the B sheet, with two instructions not drawn.
  std::ofstream(in, std::ios::binary) << "IN;SP1;UC1,2;PA40000,40000;PD80000,60000;UC;QQ5;";
  const ToolRun plain = runGuarded({in.string(), out.string()}, d.path.string() + ".stderr");
  EXPECT_EQ(plain.status, 0);
  // The first lines: a sanitized build may add its report after them.
  const std::string named = "tavi-hpgl: " + in.string() + ": QQ not drawn (1 time)\n" +
                            "tavi-hpgl: " + in.string() + ": UC not drawn (2 times)\n";
  EXPECT_EQ(plain.errors.substr(0, named.size()), named);
  EXPECT_EQ(plain.errors.find("tavi-hpgl", named.size()), std::string::npos) << plain.errors;
  const uint64_t clipped = fs::file_size(out);  // blank: the line is beyond the sheet
  const ToolRun fitted =
      runGuarded({"--fit", in.string(), out.string()}, d.path.string() + ".stderr");
  EXPECT_EQ(fitted.status, 0);
  EXPECT_EQ(fitted.errors.substr(0, named.size()), named);
  EXPECT_GT(fs::file_size(out), clipped);  // the line is on the page
  EXPECT_EQ(runTool("--fit " + in.string()), 2);
  EXPECT_EQ(runTool("--fit"), 2);
  // The system's own plot names nothing.
  const fs::path own = d.path / "PLOT01.PLT";
  std::ofstream(own, std::ios::binary) << sample::partStream(64);
  const ToolRun quiet = runGuarded({own.string(), out.string()}, d.path.string() + ".stderr");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors.find("tavi-hpgl"), std::string::npos) << quiet.errors;
}

TEST(HpglTool, RefusesWhatIsNoPlotFileAtOnceAndWritesNothing) {
  TempDir d;
  const fs::path out = d.path / "out.svg";
  std::ofstream(out, std::ios::binary) << "old page";
  fs::create_directory(d.path / "DIR");
  ASSERT_EQ(::mkfifo((d.path / "FIFO").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", d.path / "ZERO");
  std::ofstream(d.path / "BIG.PLT").close();
  fs::resize_file(d.path / "BIG.PLT", (uint64_t{64} << 20) + 1);  // sparse: it costs no disk
  const std::vector<std::string> before = d.entries();

  struct Case {
    const char* in;
    const char* reason;
  };
  const Case cases[] = {
      {"DIR", "a directory, not a regular file"},
      {"FIFO", "a FIFO, not a regular file"},    // would block an open for reading
      {"ZERO", "a device, not a regular file"},  // would never end
      {"BIG.PLT", "larger than 64 MiB, the most this tool reads"},
      {"NONE.PLT", "no such file"},
  };
  for (const Case& c : cases) {
    const std::string in = (d.path / c.in).string();
    const ToolRun r = runGuarded({in, out.string()}, d.path.string() + ".stderr");
    EXPECT_EQ(r.status, 1) << c.in << " (124: still blocked when the guard ran out)";
    EXPECT_EQ(r.errors, "tavi-hpgl: cannot read " + in + ": " + c.reason + "\n");
    EXPECT_EQ(readAll(out), "old page") << c.in;
    EXPECT_EQ(d.entries(), before) << c.in;
  }

  // The limit itself is still read: a sparse file of just 64 MiB is a page with nothing on it.
  fs::resize_file(d.path / "BIG.PLT", uint64_t{64} << 20);
  const ToolRun r =
      runGuarded({(d.path / "BIG.PLT").string(), out.string()}, d.path.string() + ".stderr");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(readAll(out).rfind("<?xml", 0), 0u);
}

// A picture that cannot be written says why.
TEST(HpglTool, APictureThatCannotBeWrittenSaysWhy) {
  TempDir d;
  const fs::path in = d.path / "PLOT01.PLT";
  std::ofstream(in) << "IN;SP1;PU0,0;PD100,100;";
  fs::create_directory(d.path / "taken.svg");
  struct Case {
    std::string out, reason;
  } cases[] = {
      {(d.path / "none" / "out.svg").string(), "No such file or directory"},
      {(d.path / "taken.svg").string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    const ToolRun r = runGuarded({in.string(), c.out}, d.path.string() + ".stderr");
    EXPECT_EQ(r.status, 1) << c.out;
    // The first line: a sanitized build may add its report after it.
    EXPECT_EQ(r.errors.rfind("tavi-hpgl: cannot write " + c.out + ": " + c.reason + "\n", 0), 0u)
        << r.errors;
  }
  EXPECT_EQ(d.entries(), (std::vector<std::string>{"PLOT01.PLT", "taken.svg"}));
}

TEST(HpglTool, AFullDiskLeavesTheOldPictureWhole) {
  TempDir d;
  const fs::path in = d.path / "PLOT01.PLT";
  std::ofstream(in, std::ios::binary) << sample::partStream(64);
  const std::string old_page = "old page";

  struct Case {
    const char* out;
    const char* size;  // the old page takes one of its 4 KiB pages
    bool replaced;
  };
  const Case cases[] = {
      {"out.svg", "8k", false},
      {"out.png", "8k", false},
      {"out.svg", "1m", true},  // room enough: the new page takes the old one's place
  };
  for (const Case& c : cases) {
    const SmallDiskRun r = runOnSmallDisk(
        c.size, {{c.out, old_page}}, {TAVI_HPGL_TOOL, in.string(), "{disk}/" + std::string(c.out)});
    if (!r.mounted) GTEST_SKIP() << "no private tmpfs can be mounted here";
    ASSERT_EQ(r.files.size(), 1u) << c.out << " " << c.size << ": a temporary file was left";
    ASSERT_TRUE(r.files.count(c.out)) << c.out;
    if (c.replaced) {
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(r.errors.find("tavi-hpgl"), std::string::npos) << r.errors;
      EXPECT_EQ(r.files.at(c.out).rfind("<?xml", 0), 0u);
    } else {
      EXPECT_EQ(r.status, 1) << c.out;
      // The first line: a sanitized build may add its report after it.
      EXPECT_EQ(r.errors.rfind("tavi-hpgl: cannot write {disk}/" + std::string(c.out) +
                                   ": No space left on device\n",
                               0),
                0u)
          << r.errors;
      // Compared whole, not printed: a cut-off picture would fill the log.
      EXPECT_TRUE(r.files.at(c.out) == old_page)
          << c.out << ": the old picture became " << r.files.at(c.out).size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace tavi
