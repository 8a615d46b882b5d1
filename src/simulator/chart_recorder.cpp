#include "simulator/chart_recorder.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"

namespace tavi {

void recorderMoveTo(ChartRecorder& r, int64_t now_ns, float x_volts, float y_volts) {
  if (!r.path.empty() && r.path.back().x_volts == x_volts && r.path.back().y_volts == y_volts)
    return;
  if (r.path.size() >= ChartRecorder::kMaxPoints) {
    const size_t half = r.path.size() / 2;
    r.path.erase(r.path.begin(), r.path.begin() + static_cast<std::ptrdiff_t>(half));
    r.dropped += half;
  }
  r.path.push_back({now_ns, x_volts, y_volts});
}

void clearRecorder(ChartRecorder& r) {
  r.path.clear();
  r.dropped = 0;
}

namespace {

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  void line(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      set(x0, y0, r, g, b);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
};

}  // namespace

int writeChartPng(const ChartRecorder& r, const std::string& host_path, int width_px,
                  int height_px) {
  Canvas c{width_px, height_px,
           std::vector<uint8_t>(static_cast<size_t>(width_px) * height_px * 3, 255)};
  auto px = [&](float v) {
    return static_cast<int>(std::lround((v + 10.0) / 20.0 * (width_px - 1)));
  };
  auto py = [&](float v) {
    return static_cast<int>(std::lround((10.0 - v) / 20.0 * (height_px - 1)));
  };
  for (int v = -10; v <= 10; ++v) {  // chart paper: pale lines every volt, darker every 5 V
    const uint8_t shade = v % 5 == 0 ? 170 : 220;
    c.line(px(static_cast<float>(v)), 0, px(static_cast<float>(v)), height_px - 1, 255, shade,
           shade);
    c.line(0, py(static_cast<float>(v)), width_px - 1, py(static_cast<float>(v)), 255, shade,
           shade);
  }
  for (size_t i = 1; i < r.path.size(); ++i)
    c.line(px(r.path[i - 1].x_volts), py(r.path[i - 1].y_volts), px(r.path[i].x_volts),
           py(r.path[i].y_volts), 0, 0, 140);

  FILE* f = std::fopen(host_path.c_str(), "wb");
  if (!f) return kPathFileAccessError;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return kPathFileAccessError;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width_px), static_cast<png_uint_32>(height_px),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_px; ++y)
    png_write_row(png, &c.rgb[static_cast<size_t>(y) * width_px * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? kNoError : kPathFileAccessError;
}

}  // namespace tavi
