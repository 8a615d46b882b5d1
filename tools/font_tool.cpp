// Turns the console fonts (PSF1, gzip-compressed, with a Unicode table) into a C++ source file
// holding the 256 glyphs of the PC character set (code page 437) for each cell height.
// Characters a font has no glyph for are drawn blank; one line tells how many there are.
//
// usage: font_tool OUTPUT.cpp FONT8.psf.gz FONT14.psf.gz FONT16.psf.gz
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/text/code_page.h"

namespace {

std::vector<uint8_t> readGzip(const char* path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path, "rb");
  if (!f) return out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

struct Psf {
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;
  std::map<uint32_t, int> glyph_of;  // Unicode code point -> glyph index
};

bool parsePsf1(const std::vector<uint8_t>& d, Psf& psf, std::string& why) {
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) {
    why = "not a PSF1 font";
    return false;
  }
  const int mode = d[2];
  psf.height = d[3];
  const int count = (mode & 0x01) ? 512 : 256;
  const size_t glyph_bytes = static_cast<size_t>(psf.height);
  size_t pos = 4;
  if (d.size() < pos + count * glyph_bytes) {
    why = "font too short";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    psf.glyphs.emplace_back(d.begin() + pos, d.begin() + pos + glyph_bytes);
    pos += glyph_bytes;
  }
  if (!(mode & 0x02)) {
    why = "font has no Unicode table";
    return false;
  }
  // Each glyph: 16-bit code points, 0xFFFE starts combining sequences (skipped), 0xFFFF ends.
  for (int i = 0; i < count && pos + 1 < d.size(); ++i) {
    bool in_sequence = false;
    while (pos + 1 < d.size()) {
      uint32_t u = d[pos] | (d[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) {
        in_sequence = true;
        continue;
      }
      if (!in_sequence && !psf.glyph_of.count(u)) psf.glyph_of[u] = i;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp FONT8 FONT14 FONT16\n", argv[0]);
    return 2;
  }
  const int heights[3] = {8, 14, 16};
  int blank[3] = {0, 0, 0};
  std::string body;
  for (int f = 0; f < 3; ++f) {
    Psf psf;
    std::string why;
    std::vector<uint8_t> data = readGzip(argv[2 + f]);
    if (data.empty() || !parsePsf1(data, psf, why)) {
      std::fprintf(stderr, "%s: %s\n", argv[2 + f], why.empty() ? "cannot read" : why.c_str());
      return 1;
    }
    if (psf.height != heights[f]) {
      std::fprintf(stderr, "%s: cell height %d, expected %d\n", argv[2 + f], psf.height, heights[f]);
      return 1;
    }
    body += "const uint8_t kFont" + std::to_string(heights[f]) + "[256][" +
            std::to_string(heights[f]) + "] = {\n";
    for (int c = 0; c < 256; ++c) {
      const uint32_t u = tavi::kCodePage437[c];
      auto it = psf.glyph_of.find(u);
      std::vector<uint8_t> glyph(heights[f], 0);
      if (c != 0 && it != psf.glyph_of.end()) glyph = psf.glyphs[it->second];
      else if (c != 0 && c != 32 && c != 255)
        ++blank[f];
      body += "  {";
      for (int r = 0; r < heights[f]; ++r) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", glyph[r]);
        body += hex;
      }
      body += "},\n";
    }
    body += "};\n";
  }
  if (blank[0] + blank[1] + blank[2] > 0)
    std::printf(
        "Console font: PC characters drawn blank for want of a glyph: %d (8x8), %d (8x14), %d "
        "(8x16)\n",
        blank[0], blank[1], blank[2]);
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated from the console fonts at build time; do not edit.\n"
         "#include \"platform/screen/font.h\"\n\nnamespace tavi {\n\n"
      << body << "\n}  // namespace tavi\n";
  return out ? 0 : 1;
}
