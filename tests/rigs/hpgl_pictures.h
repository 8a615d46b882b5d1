#pragma once
// What the HP-GL renderer's tests look at: ink on a page of pixels, where plotter points land
// on it, and the marks of a drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "plotting/hpgl_render.h"

namespace tavi::hpgl_test {

inline int brightness(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); }
inline bool isInk(uint32_t c) { return brightness(c) < 600; }  // darker than the paper by a fifth
inline bool isRed(uint32_t c) { return isInk(c) && ((c >> 16) & 0xFF) > (c & 0xFF) + 60; }

// Pixel centres of the ink that `accept` takes, as a box.
struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  bool empty() const { return x1 < x0; }
  void add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

inline Box inkBox(const PageImage& image, const std::function<bool(uint32_t)>& accept = isInk) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (accept(image.at(x, y))) box.add(x + 0.5, y + 0.5);
  return box;
}

// The page box, in pixels, of plotter points grown by `grow` plotter units on every side.
inline Box pageBox(HpglSheet sheet, std::initializer_list<HpglPoint> points, double grow = 0) {
  Box box;
  for (const HpglPoint& p : points) {
    const HpglPoint a = pagePosition(sheet, kPngDotsPerInch, {p.x - grow, p.y - grow});
    const HpglPoint b = pagePosition(sheet, kPngDotsPerInch, {p.x + grow, p.y + grow});
    box.add(a.x, a.y);
    box.add(b.x, b.y);
  }
  return box;
}

// Ink edges fall within a pixel and a half of where the geometry puts them (antialiasing).
inline void expectBox(const Box& ink, const Box& expected, const std::string& what) {
  ASSERT_FALSE(ink.empty()) << what;
  EXPECT_NEAR(ink.x0, expected.x0, 1.5) << what;
  EXPECT_NEAR(ink.x1, expected.x1, 1.5) << what;
  EXPECT_NEAR(ink.y0, expected.y0, 1.5) << what;
  EXPECT_NEAR(ink.y1, expected.y1, 1.5) << what;
}

inline std::vector<std::vector<HpglPoint>> linesOf(const HpglDrawing& d) {
  std::vector<std::vector<HpglPoint>> lines;
  for (const HpglMark& m : d.marks)
    if (m.kind == HpglMark::kLine) lines.push_back(m.points);
  return lines;
}

inline bool samePoints(const std::vector<HpglPoint>& a, const std::vector<HpglPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::abs(a[k].x - b[k].x) > 1e-6 || std::abs(a[k].y - b[k].y) > 1e-6) return false;
  return true;
}

inline std::string describe(const std::vector<std::vector<HpglPoint>>& lines) {
  std::string s;
  for (const auto& line : lines) {
    s += "[";
    for (const HpglPoint& p : line)
      s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    s += " ]";
  }
  return s;
}

inline const HpglMark* labelWithText(const HpglDrawing& d, const std::string& text) {
  for (const HpglMark& m : d.marks)
    if (m.kind == HpglMark::kLabel && m.text == text) return &m;
  return nullptr;
}

struct ExpectedLine {
  std::vector<HpglPoint> points;
  std::vector<double> dashes;
  double dash_offset = 0;
};

inline std::vector<const HpglMark*> marksOf(const HpglDrawing& d, HpglMark::Kind kind) {
  std::vector<const HpglMark*> marks;
  for (const HpglMark& m : d.marks)
    if (m.kind == kind) marks.push_back(&m);
  return marks;
}

inline bool sameLengths(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::abs(a[k] - b[k]) > 1e-6) return false;
  return true;
}

// The stream's lines against the expected ones: points, dash pattern and where it starts.
inline void expectLines(const std::string& stream, const std::vector<ExpectedLine>& expected) {
  const HpglDrawing d = interpretHpgl(stream);
  const auto lines = marksOf(d, HpglMark::kLine);
  std::vector<std::vector<HpglPoint>> points;
  for (const HpglMark* m : lines) points.push_back(m->points);
  ASSERT_EQ(lines.size(), expected.size()) << stream << " gave " << describe(points);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_TRUE(samePoints(lines[k]->points, expected[k].points))
        << stream << " line " << k << " gave " << describe(points);
    EXPECT_TRUE(sameLengths(lines[k]->dashes, expected[k].dashes)) << stream << " line " << k;
    EXPECT_NEAR(lines[k]->dash_offset, expected[k].dash_offset, 1e-6) << stream << " line " << k;
  }
}

// Separate stretches of ink along a row (or a column) of pixels.
inline int inkRuns(const PageImage& image, int fixed, bool row, int from, int to) {
  int runs = 0;
  bool inside = false;
  for (int k = from; k <= to; ++k) {
    const bool ink = isInk(row ? image.at(k, fixed) : image.at(fixed, k));
    if (ink && !inside) ++runs;
    inside = ink;
  }
  return runs;
}

}  // namespace tavi::hpgl_test
