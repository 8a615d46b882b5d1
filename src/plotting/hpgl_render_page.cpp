// The marks of an HP-GL stream drawn on a page through cairo: one drawing for SVG, PNG and PDF.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/text/code_page.h"
#include "plotting/hpgl_render.h"

namespace tavi {
namespace {

// Sizes of the type in em, measured on the capital H: labels get the plotter's character body
// (the H's ink is char_width wide and char_height high) in cells of 1.5 x 2 bodies.
struct TypeMetrics {
  double cap_height = 0.73, ink_width = 0.45, left_bearing = 0.07;
};

// A fixed-pitch face, as the plotter's characters are (Debian's fonts-dejavu-core, which the
// install script brings).
constexpr const char* kTypeFace = "DejaVu Sans Mono";

TypeMetrics measureType(cairo_t* cr) {
  TypeMetrics t;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_font_size(cr, 1000);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "H", &e);
  cairo_restore(cr);
  if (e.height > 0 && e.width > 0) {
    t.cap_height = -e.y_bearing / 1000;
    t.ink_width = e.width / 1000;
    t.left_bearing = e.x_bearing / 1000;
  }
  return t;
}

void setPenColour(cairo_t* cr, int pen) {
  const uint32_t c = penColour(pen);
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       (c & 0xFF) / 255.0);
}

// Lines and labels stop at the window the pen's centre may not leave; the ink around the
// centre reaches half a pen width beyond.
void clipToWindow(cairo_t* cr, const HpglWindow& w) {
  if (w.x0 < -1e6 && w.y0 < -1e6 && w.x1 > 1e6 && w.y1 > 1e6) return;  // no window: the paper's
  const double half = kPenWidthUnits / 2;
  cairo_rectangle(cr, w.x0 - half, w.y0 - half, w.x1 - w.x0 + 2 * half, w.y1 - w.y0 + 2 * half);
  cairo_clip(cr);
}

void addPolyline(cairo_t* cr, const HpglMark& m) {
  if (m.points.empty()) return;
  cairo_move_to(cr, m.points[0].x, m.points[0].y);
  if (m.points.size() == 1) {
    cairo_line_to(cr, m.points[0].x, m.points[0].y);  // a dot: the round cap draws it
    return;
  }
  for (size_t k = 1; k < m.points.size(); ++k) cairo_line_to(cr, m.points[k].x, m.points[k].y);
}

void drawLabel(cairo_t* cr, const HpglMark& m, const TypeMetrics& t) {
  if (std::abs(m.char_width) < 1e-6 || std::abs(m.char_height) < 1e-6 || m.points.empty()) return;
  const double sx = m.char_width / t.ink_width, sy = m.char_height / t.cap_height;
  cairo_matrix_t font;
  // Page Y runs up, the font's down; a slant leans each character by its height above the line.
  cairo_matrix_init(&font, sx, 0, -sy * m.slant, -sy, 0, 0);
  const double step = m.char_step != 0 ? m.char_step : 1.5 * m.char_width;
  const double ux = std::cos(m.angle_rad), uy = std::sin(m.angle_rad);
  for (size_t k = 0; k < m.text.size(); ++k) {
    const auto pc = static_cast<uint8_t>(m.text[k]);
    if (pc == ' ') continue;
    std::string glyph;
    appendUtf8(glyph, kCodePage437[pc]);
    cairo_save(cr);
    cairo_translate(cr, m.points[0].x + k * step * ux, m.points[0].y + k * step * uy);
    cairo_rotate(cr, m.angle_rad);
    cairo_set_font_matrix(cr, &font);
    cairo_move_to(cr, -t.left_bearing * sx, 0);
    cairo_show_text(cr, glyph.c_str());
    cairo_restore(cr);
  }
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
  double lo = 1e300, hi = -1e300, along_lo = 1e300, along_hi = -1e300;
  for (const HpglPoint& p : m.points) {
    const double rx = p.x - m.fill.anchor.x, ry = p.y - m.fill.anchor.y;
    lo = std::min(lo, rx * nx + ry * ny);
    hi = std::max(hi, rx * nx + ry * ny);
    along_lo = std::min(along_lo, rx * dx + ry * dy);
    along_hi = std::max(along_hi, rx * dx + ry * dy);
  }
  const double first = std::ceil(lo / m.fill.spacing), last = std::floor(hi / m.fill.spacing);
  for (double k = first; k <= last; ++k) {
    const double ox = m.fill.anchor.x + k * m.fill.spacing * nx;
    const double oy = m.fill.anchor.y + k * m.fill.spacing * ny;
    cairo_move_to(cr, ox + along_lo * dx, oy + along_lo * dy);
    cairo_line_to(cr, ox + along_hi * dx, oy + along_hi * dy);
  }
}

void drawFill(cairo_t* cr, const HpglMark& m) {
  if (m.points.empty()) return;
  cairo_new_path(cr);
  addRings(cr, m);
  cairo_set_fill_rule(cr, m.fill.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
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
      const uint32_t c = penColour(m.pen);
      const double ink = m.fill.shade_percent / 100;
      auto channel = [&](int shift) { return 1 - ink * (1 - ((c >> shift) & 0xFF) / 255.0); };
      cairo_set_source_rgb(cr, channel(16), channel(8), channel(0));
    }
    cairo_fill(cr);
    return;
  }
  cairo_clip(cr);
  cairo_new_path(cr);
  cairo_set_line_width(cr, m.width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  addHatching(cr, m, m.fill.angle_deg);
  if (m.fill.type == HpglFill::kCrossHatch) addHatching(cr, m, m.fill.angle_deg + 90);
  cairo_stroke(cr);
}

HpglPoint margins(const HpglSheetSize& size) {
  return {(size.width_in * kPlotterUnitsPerInch - size.limit_x) / 2,
          (size.height_in * kPlotterUnitsPerInch - size.limit_y) / 2};
}

// Draws the page on a surface of the sheet's size at `dots_per_inch`.
void drawPage(cairo_t* cr, const HpglDrawing& d, double dots_per_inch) {
  const HpglSheetSize& size = hpglSheetSize(d.sheet);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_select_font_face(cr, kTypeFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const TypeMetrics type = measureType(cr);

  // Plotter units from here on, Y up.
  const double k = dots_per_inch / kPlotterUnitsPerInch;
  const HpglPoint margin = margins(size);
  cairo_translate(cr, 0, size.height_in * dots_per_inch);
  cairo_scale(cr, k, -k);
  cairo_translate(cr, margin.x, margin.y);
  cairo_set_line_width(cr, kPenWidthUnits);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  const std::vector<HpglMark>& marks = d.marks;
  for (size_t i = 0; i < marks.size();) {
    const HpglMark& m = marks[i];
    cairo_save(cr);
    clipToWindow(cr, m.window);
    setPenColour(cr, m.pen);
    if (m.kind == HpglMark::kLine) {
      // One path for the run of lines in the same pen, width, pattern and window: one stroke
      // for a whole trace. Each line of the path starts its pattern afresh at the offset.
      cairo_new_path(cr);
      cairo_set_line_width(cr, m.width);
      if (!m.dashes.empty())
        cairo_set_dash(cr, m.dashes.data(), static_cast<int>(m.dashes.size()), m.dash_offset);
      for (; i < marks.size() && marks[i].kind == HpglMark::kLine && marks[i].pen == m.pen &&
             marks[i].window == m.window && marks[i].width == m.width &&
             marks[i].dashes == m.dashes && marks[i].dash_offset == m.dash_offset;
           ++i)
        addPolyline(cr, marks[i]);
      cairo_stroke(cr);
    } else if (m.kind == HpglMark::kFill) {
      drawFill(cr, m);
      ++i;
    } else {
      drawLabel(cr, m, type);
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
  const HpglSheetSize& size = hpglSheetSize(d.sheet);
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(size.width_in * dots_per_inch)),
      static_cast<int>(std::lround(size.height_in * dots_per_inch)));
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, d, dots_per_inch);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

uint32_t penColour(int pen) {
  static constexpr uint32_t kPens[8] = {0x000000, 0xCC0000, 0x008C00, 0x0000CC,
                                        0x7A00A0, 0x8C4C0C, 0xF08000, 0x009999};
  return kPens[(pen < 1 ? 0 : pen - 1) % 8];
}

bool pictureFormatOf(std::string_view path, PictureFormat& format) {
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
  const HpglSheetSize& size = hpglSheetSize(sheet);
  const HpglPoint margin = margins(size);
  const double k = dots_per_inch / kPlotterUnitsPerInch;
  return {(margin.x + plotter.x) * k, size.height_in * dots_per_inch - (margin.y + plotter.y) * k};
}

PageImage renderPageImage(const HpglDrawing& drawing, double dots_per_inch) {
  PageImage image;
  cairo_surface_t* surface = pageSurface(drawing, dots_per_inch);
  if (!surface) return image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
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
    cairo_surface_t* surface = pageSurface(drawing, kPngDotsPerInch);
    if (!surface) return {};
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? bytes : std::string();
  }
  // Vector pages are measured in points, 72 to the inch.
  constexpr double kPointsPerInch = 72;
  const HpglSheetSize& size = hpglSheetSize(drawing.sheet);
  const double width = size.width_in * kPointsPerInch, height = size.height_in * kPointsPerInch;
  cairo_surface_t* surface =
      format == PictureFormat::kSvg
          ? cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height)
          : cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
  cairo_t* cr = cairo_create(surface);
  drawPage(cr, drawing, kPointsPerInch);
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
