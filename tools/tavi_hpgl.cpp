// tavi-hpgl IN.PLT OUT.svg|png|pdf: draws an HP-GL file (such as the ones plotter type Other
// writes, or the emulated plotter's capture) as the page a pen plotter would put on paper, with
// the renderer the emulated plotter's pictures use. The whole file is one page.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "plotting/hpgl_render.h"

int main(int argc, char** argv) {
  tavi::PictureFormat format;
  if (argc != 3 || !tavi::pictureFormatOf(argv[2], format)) {
    std::cerr << "usage: tavi-hpgl IN.PLT OUT.svg|OUT.png|OUT.pdf\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream stream;
  stream << in.rdbuf();
  if (!in || in.bad()) {
    std::cerr << "tavi-hpgl: cannot read " << argv[1] << '\n';
    return 1;
  }
  if (tavi::writePagePicture(tavi::interpretHpgl(stream.str()), argv[2]) != tavi::kNoError) {
    std::cerr << "tavi-hpgl: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
