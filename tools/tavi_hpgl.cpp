// tavi-hpgl [--fit] IN.PLT OUT.svg|png|pdf: draws an HP-GL file (such as the ones plotter type
// Other writes, or the emulated plotter's capture) as the page a pen plotter would put on paper,
// with the renderer the emulated plotter's pictures use. A file that advances the page (PG)
// gives a picture a page, OUT-1, OUT-2, ... before the extension; --fit scales each page's own
// drawing onto it. What the file asks for and the page does not show is
// named on standard error, once each.
//
// The input is read as the program reads its data files: a regular file only, refused at once
// otherwise (a FIFO would block, /dev/zero would never end), and of bounded size. The output
// replaces an old file of its name only when the new page is whole.
#include <sys/stat.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/version.h"
#include "platform/files/files.h"
#include "plotting/hpgl_render.h"

namespace {

// Far beyond any plot (the largest array's plot is well under a megabyte), yet a wrong name
// cannot take all the memory.
constexpr uint64_t kLargestPlotMiB = 64;
constexpr uint64_t kLargestPlotBytes = kLargestPlotMiB << 20;

// What --help prints.
std::string usage() {
  return "usage: tavi-hpgl [--fit] IN.PLT OUT.svg|OUT.png|OUT.pdf\n"
         "       tavi-hpgl --help | --version\n"
         "  draws the HP-GL file IN (a regular file of at most " +
         std::to_string(kLargestPlotMiB) +
         " MiB) as plotter\n"
         "  pages: OUT, or OUT-1, OUT-2, ... for a file of several; an existing picture\n"
         "  is replaced only once the new page is complete\n"
         "  --fit      scale the drawing's own extent to fill the page\n"
         "  --help     show this help and exit (-h too)\n"
         "  --version  show the version and exit\n";
}

// A wrong command line: the reason on one line, and where the usage is.
int badCommandLine(const std::string& reason) {
  std::cerr << "tavi-hpgl: " << reason << "; see 'tavi-hpgl --help'\n";
  return 2;
}

// Why the input was refused, in a few words.
std::string readFailure(const char* path, tavi::ErrorNumber error) {
  switch (error) {
    case tavi::kFileNotFound:
      return "no such file";
    case tavi::kPathNotFound:
      return "no such directory";
    case tavi::kOutOfMemory:
      return "larger than " + std::to_string(kLargestPlotMiB) + " MiB, the most this tool reads";
    case tavi::kPathFileAccessError: {
      // Told apart again only for the message; the refusal itself did not wait on the file.
      struct stat status {};
      if (::stat(path, &status) != 0 || S_ISREG(status.st_mode)) return "permission denied";
      if (S_ISDIR(status.st_mode)) return "a directory, not a regular file";
      if (S_ISFIFO(status.st_mode)) return "a FIFO, not a regular file";
      if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device, not a regular file";
      return "not a regular file";
    }
    default:
      return "read error";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << usage();
      return 0;
    }
    if (a == "--version") {
      std::cout << tavi::versionLine("tavi-hpgl");
      return 0;
    }
  }
  // --fit is the tool's one option; a name that starts with - is reached as ./-NAME.
  bool fit = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--fit") fit = true;
    else if (a.size() > 1 && a[0] == '-') return badCommandLine("unknown option " + a);
    else files.push_back(a);
  }
  if (files.size() != 2) return badCommandLine("give one HP-GL file and one picture file");
  tavi::PictureFormat format;
  if (!tavi::pictureFormatOf(files[1], format))
    return badCommandLine(files[1] + ": not a .svg, .png or .pdf picture");
  const char* in = files[0].c_str();
  const char* out = files[1].c_str();
  std::string stream;
  if (const tavi::ErrorNumber error = tavi::readRegularFile(in, kLargestPlotBytes, stream)) {
    std::cerr << "tavi-hpgl: cannot read " << in << ": " << readFailure(in, error) << '\n';
    return 1;
  }
  std::vector<tavi::HpglDrawing> pages = tavi::interpretHpglPages(stream);
  const tavi::HpglDrawing& first = pages.front();
  for (const auto& [mnemonic, count] : first.skipped)
    std::cerr << "tavi-hpgl: " << in << ": " << mnemonic << " not drawn (" << count
              << (count == 1 ? " time)\n" : " times)\n");
  if (first.no_pen_selected) std::cerr << "tavi-hpgl: " << in << ": no pen selected: nothing drawn\n";
  for (size_t k = 0; k < pages.size(); ++k) {
    if (fit) tavi::fitHpglDrawing(pages[k]);
    const std::string page = tavi::pagePicturePath(out, k, pages.size());
    if (std::string reason; tavi::writePagePicture(pages[k], page, &reason) != tavi::kNoError) {
      std::cerr << "tavi-hpgl: cannot write " << page << ": " << reason << '\n';
      return 1;
    }
  }
  return 0;
}
