// The marks of an HP-GL stream drawn on a page through cairo: one drawing for SVG, PNG and PDF.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/code_page.h"
#include "plotting/hpgl_render.h"
#include "plotting/hpgl_stroke_font.h"

namespace tavi {
namespace {

void setColour(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       (c & 0xFF) / 255.0);
}

// The ends, corners and width of a mark's lines. A line thinner than the device's thinnest
// (a pixel on a page of pixels) is drawn at that, as a plotter draws a pen finer than its own.
void setLineStyle(cairo_t* cr, const HpglMark& m, double thinnest) {
  cairo_set_line_width(cr, std::max(m.width, thinnest));
  switch (m.end) {
    case HpglLineEnd::kButt:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      break;
    case HpglLineEnd::kSquare:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
      break;
    default:  // round; a triangular end is drawn round, the nearest cairo has
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  }
  switch (m.join) {
    case HpglLineJoin::kMiter:
    case HpglLineJoin::kMiterBevel:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(cr, m.miter_limit);
      break;
    case HpglLineJoin::kRound:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      break;
    default:  // beveled, triangular and none: the corner cut off
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
  }
}

bool sameLineStyle(const HpglMark& a, const HpglMark& b) {
  return a.kind == HpglMark::kLine && b.kind == HpglMark::kLine && a.colour == b.colour &&
         a.window == b.window && a.width == b.width && a.dashes == b.dashes &&
         a.dash_offset == b.dash_offset && a.end == b.end && a.join == b.join &&
         a.miter_limit == b.miter_limit;
}

// A dash of no length is a dot: cairo draws one only at the start of a pattern, so within it
// the dot becomes a dash far shorter than any pixel, taken from the gap after it.
std::vector<double> drawnDashes(const std::vector<double>& dashes) {
  std::vector<double> d = dashes;
  for (size_t k = 0; k + 1 < d.size(); k += 2) {
    if (d[k] != 0) continue;
    const double dot = std::min(1e-3, d[k + 1] / 2);
    d[k] = dot;
    d[k + 1] -= dot;
  }
  return d;
}
// Lines and labels stop at the window the pen's centre may not leave; the ink around the
// centre reaches half a pen width beyond.
void clipToWindow(cairo_t* cr, const HpglWindow& w) {
  if (w.x0 < -1e6 && w.y0 < -1e6 && w.x1 > 1e6 && w.y1 > 1e6) return;  // no window: the paper's
  const double half = kPenWidthUnits / 2;
  cairo_rectangle(cr, w.x0 - half, w.y0 - half, w.x1 - w.x0 + 2 * half, w.y1 - w.y0 + 2 * half);
  cairo_clip(cr);
}

// Only adds to the current path, so the caller can gather many polylines before one stroke. The
// move to the first point starts a new subpath and keeps neighbouring lines from being joined.
void addPolyline(cairo_t* cr, const HpglMark& m) {
  if (m.points.empty()) return;
  cairo_move_to(cr, m.points[0].x, m.points[0].y);
  if (m.points.size() == 1) {
    cairo_line_to(cr, m.points[0].x, m.points[0].y);  // a dot: the round cap draws it
    return;
  }
  for (size_t k = 1; k < m.points.size(); ++k) cairo_line_to(cr, m.points[k].x, m.points[k].y);
}

// The label's characters stroked with the pen: each glyph scaled to the character body,
// slanted, turned to the label's direction, and set in its cell.
void drawLabel(cairo_t* cr, const HpglMark& m, double thinnest) {
  if (std::abs(m.char_width) < 1e-6 || std::abs(m.char_height) < 1e-6 || m.points.empty()) return;
  const double sx = m.char_width / kGlyphBodyWidth, sy = m.char_height / kGlyphCapHeight;
  const double step = m.char_step != 0 ? m.char_step : 1.5 * m.char_width;
  const double along = m.angle_rad + m.advance_turn_deg * std::numbers::pi / 180;
  const double ux = std::cos(along), uy = std::sin(along);
  const double cs = std::cos(m.angle_rad), sn = std::sin(m.angle_rad);
  const bool mapped = m.characters.size() == m.text.size();
  cairo_new_path(cr);
  for (size_t k = 0; k < m.text.size(); ++k) {
    const char32_t c = mapped ? m.characters[k] : kCodePage437[static_cast<uint8_t>(m.text[k])];
    const StrokeGlyph* glyph = strokeGlyph(c);
    if (!glyph) continue;
    const double ox = m.points[0].x + k * step * ux, oy = m.points[0].y + k * step * uy;
    for (const std::vector<HpglPoint>& stroke : glyph->strokes) {
      for (size_t j = 0; j < stroke.size(); ++j) {
        const double x = stroke[j].x * sx + m.slant * stroke[j].y * sy, y = stroke[j].y * sy;
        const double px = ox + x * cs - y * sn, py = oy + x * sn + y * cs;
        if (j == 0)
          cairo_move_to(cr, px, py);
        else
          cairo_line_to(cr, px, py);
      }
      if (stroke.size() == 1) cairo_rel_line_to(cr, 0, 0);  // a dot: the round end draws it
    }
  }
  setLineStyle(cr, m, thinnest);
  cairo_stroke(cr);
}
void addRings(cairo_t* cr, const HpglMark& m) {
  size_t begin = 0;
  for (size_t end : m.ring_ends) {
    if (end > m.points.size() || end <= begin) break;
    cairo_move_to(cr, m.points[begin].x, m.points[begin].y);
    for (size_t k = begin + 1; k < end; ++k) cairo_line_to(cr, m.points[k].x, m.points[k].y);
    cairo_close_path(cr);
    begin = end;
  }
}

// Parallel lines `spacing` apart at `angle_deg` through the anchor, across the fill's corners.
void addHatching(cairo_t* cr, const HpglMark& m, double angle_deg) {
  const double a = angle_deg * std::numbers::pi / 180;
  const double dx = std::cos(a), dy = std::sin(a);  // along the lines
  const double nx = -dy, ny = dx;                   // across them
  // The corners are measured in a frame turned with the hatching and centred on the anchor: lo and
  // hi bound them across the lines, along_lo and along_hi along them.
  double lo = 1e300, hi = -1e300, along_lo = 1e300, along_hi = -1e300;
  for (const HpglPoint& p : m.points) {
    const double rx = p.x - m.fill.anchor.x, ry = p.y - m.fill.anchor.y;
    lo = std::min(lo, rx * nx + ry * ny);
    hi = std::max(hi, rx * nx + ry * ny);
    along_lo = std::min(along_lo, rx * dx + ry * dy);
    along_hi = std::max(along_hi, rx * dx + ry * dy);
  }
  // Lines are numbered from the anchor, so fills with the same anchor, angle and spacing line up.
  // With spacing 50 and corners from 120 to 310 across, k runs from 3 to 6, for lines at 150, 200,
  // 250 and 300.
  const double first = std::ceil(lo / m.fill.spacing), last = std::floor(hi / m.fill.spacing);
  for (double k = first; k <= last; ++k) {
    const double ox = m.fill.anchor.x + k * m.fill.spacing * nx;
    const double oy = m.fill.anchor.y + k * m.fill.spacing * ny;
    // Every line spans the full extent of the corners and may run outside the shape; the clip set
    // in drawFill cuts it to the rings.
    cairo_move_to(cr, ox + along_lo * dx, oy + along_lo * dy);
    cairo_line_to(cr, ox + along_hi * dx, oy + along_hi * dy);
  }
}

// RF's pattern repeated from the fill's anchor, a pixel `raster_cell` units square, the paper
// showing through where a pixel has no pen.
void setRasterSource(cairo_t* cr, const HpglFill& f) {
  const int w = f.raster_width, h = f.raster_height;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t k = static_cast<size_t>(y) * w + x;
      const uint32_t c = k < f.raster.size() ? f.raster[k] : kNoInk;
      reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] =
          c == kNoInk ? 0 : 0xFF000000 | c;
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // Pattern space from user space: the pattern's rows run down the page, Y up here.
  cairo_matrix_t m;
  cairo_matrix_init(&m, f.raster_cell, 0, 0, -f.raster_cell, f.anchor.x, f.anchor.y);
  cairo_matrix_invert(&m);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

void drawFill(cairo_t* cr, const HpglMark& m, double thinnest) {
  if (m.points.empty()) return;
  cairo_new_path(cr);
  addRings(cr, m);
  cairo_set_fill_rule(cr, m.fill.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (m.fill.type == HpglFill::kRaster && m.fill.raster_width > 0 && m.fill.raster_cell > 0) {
    setRasterSource(cr, m.fill);
    cairo_fill(cr);
    return;
  }
  const bool hatched = m.fill.type == HpglFill::kHatch || m.fill.type == HpglFill::kCrossHatch;
  // Lines closer than a tenth of the pen's width, or too many to draw, look solid and are.
  double lo_x = 1e300, hi_x = -1e300, lo_y = 1e300, hi_y = -1e300;
  for (const HpglPoint& p : m.points) {
    lo_x = std::min(lo_x, p.x);
    hi_x = std::max(hi_x, p.x);
    lo_y = std::min(lo_y, p.y);
    hi_y = std::max(hi_y, p.y);
  }
  const double span = std::hypot(hi_x - lo_x, hi_y - lo_y);
  if (!hatched || !(m.fill.spacing > m.width / 10) || span / m.fill.spacing > 1e5) {
    if (m.fill.type == HpglFill::kShade) {
      const uint32_t c = m.colour;
      const double ink = m.fill.shade_percent / 100;
      auto channel = [&](int shift) { return 1 - ink * (1 - ((c >> shift) & 0xFF) / 255.0); };
      cairo_set_source_rgb(cr, channel(16), channel(8), channel(0));
    }
    cairo_fill(cr);
    return;
  }
  cairo_clip(cr);
  cairo_new_path(cr);
  cairo_set_line_width(cr, std::max(m.width, thinnest));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  addHatching(cr, m, m.fill.angle_deg);
  if (m.fill.type == HpglFill::kCrossHatch) addHatching(cr, m, m.fill.angle_deg + 90);
  cairo_stroke(cr);
}

// Half the paper left over on each axis, in plotter units: a limit 1000 units short of the paper's
// width leaves 500 on either side.
HpglPoint margins(const HpglSheetSize& size) {
  return {(size.width_in * kPlotterUnitsPerInch - size.limit_x) / 2,
          (size.height_in * kPlotterUnitsPerInch - size.limit_y) / 2};
}

// Draws the page on a surface of the sheet's size at `dots_per_inch`.
void drawPage(cairo_t* cr, const HpglDrawing& d, double dots_per_inch, bool pixels) {
  const HpglSheetSize& size = d.size;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Plotter units from here on, Y up.
  const double k = dots_per_inch / kPlotterUnitsPerInch;
  const HpglPoint margin = margins(size);
  cairo_translate(cr, 0, size.height_in * dots_per_inch);
  cairo_scale(cr, k, -k);
  cairo_translate(cr, margin.x, margin.y);
  const double thinnest = pixels ? 1 / k : 0;  // a pixel, in plotter units

  const std::vector<HpglMark>& marks = d.marks;
  for (size_t i = 0; i < marks.size();) {
    const HpglMark& m = marks[i];
    cairo_save(cr);
    clipToWindow(cr, m.window);
    setColour(cr, m.colour);
    if (m.kind == HpglMark::kLine) {
      // One path for the run of lines in the same colour, width, pattern, ends and window: one
      // stroke for a whole trace. Each line of the path starts its pattern afresh at the offset.
      cairo_new_path(cr);
      setLineStyle(cr, m, thinnest);
      if (!m.dashes.empty()) {
        const std::vector<double> dashes = drawnDashes(m.dashes);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), m.dash_offset);
      }
      for (; i < marks.size() && sameLineStyle(marks[i], m); ++i) addPolyline(cr, marks[i]);
      cairo_stroke(cr);
    } else if (m.kind == HpglMark::kFill) {
      drawFill(cr, m, thinnest);
      ++i;
    } else {
      drawLabel(cr, m, thinnest);
      ++i;
    }
    cairo_restore(cr);
  }
}
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The page on an image surface; null when cairo cannot make one.
cairo_surface_t* pageSurface(const HpglDrawing& d, double dots_per_inch) {
  const HpglSheetSize& size = d.size;
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(size.width_in * dots_per_inch)),
      static_cast<int>(std::lround(size.height_in * dots_per_inch)));
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, d, dots_per_inch, true);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// A page of pixels at 100 dots an inch, or fewer for a sheet so large (a roll many metres
// long) that it would pass 64 million pixels or the 32767 a side an image can have.
double pngDotsPerInch(const HpglSheetSize& size) {
  constexpr double kMostPixels = 64e6, kLongestSide = 32767;  // cairo's image surfaces
  const double area = size.width_in * size.height_in;
  double dpi = kPngDotsPerInch;
  if (area * dpi * dpi > kMostPixels) dpi = std::sqrt(kMostPixels / area);
  return std::min({dpi, kLongestSide / size.width_in, kLongestSide / size.height_in});
}

void appendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                         length);
}

// The rows as a PNG file of `type` into `bytes`; false when libpng fails.
bool writePng(std::string& bytes, int width, int height, int type,
              const std::vector<png_color>& palette, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, appendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_set_filter(png, 0, type == PNG_COLOR_TYPE_RGB ? PNG_FILTER_SUB : PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The page's pixels as PNG in the smallest kind that holds them exactly: grey when every pixel
// is, a palette of at most 256 colours when the pens are few, else RGB. Palette and grey pages
// are not filtered (a page is mostly white paper: filtering costs more than it saves), and zlib
// works at a middling level; a page of a few pens is a small fraction of a full RGB page's
// work, and every pixel stays as it was drawn.
std::string encodePagePng(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF;
  };
  bool grey = true;
  std::vector<uint32_t> palette;
  std::unordered_map<uint32_t, uint8_t> index_of;
  // Runs of one colour (the paper, mostly) are looked up once.
  uint32_t last = 0xFF000000;
  for (int y = 0; y < height && (grey || palette.size() <= 256); ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      if (c == last) continue;
      last = c;
      if (((c >> 16) & 0xFF) != (c & 0xFF) || ((c >> 8) & 0xFF) != (c & 0xFF)) grey = false;
      if (palette.size() <= 256 && !index_of.count(c)) {
        if (palette.size() < 256) index_of[c] = static_cast<uint8_t>(palette.size());
        palette.push_back(c);
      }
    }
  const bool indexed = !grey && palette.size() <= 256;
  const size_t channels = grey || indexed ? 1 : 3;
  std::vector<png_byte> image(static_cast<size_t>(width) * height * channels);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  last = 0xFF000000;
  uint8_t last_index = 0;
  for (int y = 0; y < height; ++y) {
    png_byte* row = image.data() + static_cast<size_t>(y) * width * channels;
    rows[static_cast<size_t>(y)] = row;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      if (grey) {
        row[x] = static_cast<png_byte>(c);
      } else if (indexed) {
        if (c != last) {
          last = c;
          last_index = index_of[c];
        }
        row[x] = last_index;
      } else {
        row[3 * x] = static_cast<png_byte>(c >> 16);
        row[3 * x + 1] = static_cast<png_byte>(c >> 8);
        row[3 * x + 2] = static_cast<png_byte>(c);
      }
    }
  }
  std::vector<png_color> colours;
  if (indexed)
    for (uint32_t c : palette)
      colours.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                         static_cast<png_byte>(c)});
  const int type = grey ? PNG_COLOR_TYPE_GRAY : indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  std::string bytes;
  return writePng(bytes, width, height, type, colours, rows) ? bytes : std::string();
}
}  // namespace

bool pictureFormatOf(std::string_view path, PictureFormat& format) {
  // Only what follows the last dot counts, so plot.v2.PNG is a PNG. On false the caller's format
  // is left untouched.
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext;
  for (char c : path.substr(dot + 1))
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg")
    format = PictureFormat::kSvg;
  else if (ext == "png")
    format = PictureFormat::kPng;
  else if (ext == "pdf")
    format = PictureFormat::kPdf;
  else
    return false;
  return true;
}

HpglPoint pagePosition(HpglSheet sheet, double dots_per_inch, HpglPoint plotter) {
  return pagePosition(hpglSheetSize(sheet), dots_per_inch, plotter);
}

HpglPoint pagePosition(const HpglSheetSize& size, double dots_per_inch, HpglPoint plotter) {
  const HpglPoint margin = margins(size);
  const double k = dots_per_inch / kPlotterUnitsPerInch;
  return {(margin.x + plotter.x) * k, size.height_in * dots_per_inch - (margin.y + plotter.y) * k};
}

PageImage renderPageImage(const HpglDrawing& drawing, double dots_per_inch) {
  PageImage image;
  cairo_surface_t* surface = pageSurface(drawing, dots_per_inch);
  // A failed surface gives an image of 0 by 0 without pixels.
  if (!surface) return image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // The stride is in bytes and may be more than four per pixel of width, so rows are found
    // through it. The mask drops the top byte, which this pixel format leaves undefined.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = row[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(surface);
  return image;
}

std::string pagePicture(const HpglDrawing& drawing, PictureFormat format) {
  std::string bytes;
  if (format == PictureFormat::kPng) {
    cairo_surface_t* surface = pageSurface(drawing, pngDotsPerInch(drawing.size));
    if (!surface) return {};
    bytes = encodePagePng(surface);
    cairo_surface_destroy(surface);
    return bytes;
  }
  // Vector pages are measured in points, 72 to the inch.
  constexpr double kPointsPerInch = 72;
  const HpglSheetSize& size = drawing.size;
  const double width = size.width_in * kPointsPerInch, height = size.height_in * kPointsPerInch;
  cairo_surface_t* surface =
      format == PictureFormat::kSvg
          ? cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height)
          : cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, drawing, kPointsPerInch, false);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? bytes : std::string();
}

ErrorNumber writePagePicture(const HpglDrawing& drawing, const std::string& path,
                             std::string* reason) {
  std::string why;
  const auto failed = [&](ErrorNumber error) {
    if (reason) *reason = why;
    return error;
  };
  PictureFormat format;
  if (!pictureFormatOf(path, format)) return kIllegalFunctionCall;
  const std::string bytes = pagePicture(drawing, format);
  if (bytes.empty()) {
    why = "the page could not be drawn";
    return failed(kPathFileAccessError);
  }
  const auto write = [&bytes](const std::filesystem::path& temporary) {
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
  };
  const ErrorNumber error = replaceHostFile(path, write, why);
  return error == kNoError ? kNoError : failed(kPathFileAccessError);
}

}  // namespace tavi
