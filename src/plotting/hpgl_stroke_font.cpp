// The plotter's stroke font: Hershey's glyphs for ASCII and Greek, letters with accents put
// together from a letter and its accent, and the few other signs of the character sets drawn
// as pen moves of their own.
#include "plotting/hpgl_stroke_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>

namespace tavi {

// Made by stroke_font_tool at build time: per face 96 glyphs, each left, right, then x, y pairs
// (y down, the baseline at 9, a capital from -12), -128 twice lifting the pen.
extern const int8_t kRomanSimplexStrokes[];
extern const uint16_t kRomanSimplexStarts[97];
extern const int8_t kGreekSimplexStrokes[];
extern const uint16_t kGreekSimplexStarts[97];

namespace {

using Strokes = std::vector<std::vector<HpglPoint>>;

StrokeGlyph hersheyGlyph(const int8_t* strokes, const uint16_t* starts, int index) {
  StrokeGlyph g;
  const int begin = starts[index] + 2, end = starts[index + 1];  // past left and right
  std::vector<HpglPoint> stroke;
  for (int k = begin; k + 1 < end; k += 2) {
    if (strokes[k] == -128) {
      if (!stroke.empty()) g.strokes.push_back(stroke);
      stroke.clear();
      continue;
    }
    // The body's left edge is Hershey's -7, the baseline its 9.
    stroke.push_back({strokes[k] + 7.0, 9.0 - strokes[k + 1]});
  }
  if (!stroke.empty()) g.strokes.push_back(stroke);
  return g;
}

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};
Box boxOf(const Strokes& s) {
  Box b;
  for (const auto& stroke : s)
    for (const HpglPoint& p : stroke) {
      b.x0 = std::min(b.x0, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x);
      b.y1 = std::max(b.y1, p.y);
    }
  return b;
}

Strokes moved(Strokes s, double dx, double dy, double k = 1) {
  for (auto& stroke : s)
    for (HpglPoint& p : stroke) p = {p.x * k + dx, p.y * k + dy};
  return s;
}

void add(Strokes& to, const Strokes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A small ring (a dot a pen draws is a little circle) about (x, y).
std::vector<HpglPoint> ring(double x, double y, double r) {
  std::vector<HpglPoint> p;
  for (int k = 0; k <= 8; ++k) {
    const double a = k * std::numbers::pi / 4;
    p.push_back({x + r * std::cos(a), y + r * std::sin(a)});
  }
  return p;
}

enum class Accent { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kCaron,
                    kSlash, kBar };

// The accent's strokes about the letter's centre `cx`, standing on `y` (the letter's top and a
// little room); the cedilla hangs from the baseline, the slash and bar cross the letter.
Strokes accentStrokes(Accent a, double cx, double y, const Box& letter) {
  switch (a) {
    case Accent::kGrave:
      return {{{cx - 2, y + 4}, {cx + 1, y}}};
    case Accent::kAcute:
      return {{{cx + 2, y + 4}, {cx - 1, y}}};
    case Accent::kCircumflex:
      return {{{cx - 3, y}, {cx, y + 3}, {cx + 3, y}}};
    case Accent::kCaron:
      return {{{cx - 3, y + 3}, {cx, y}, {cx + 3, y + 3}}};
    case Accent::kTilde:
      return {{{cx - 3.5, y + 1}, {cx - 2, y + 2.5}, {cx + 2, y + 0.5}, {cx + 3.5, y + 2}}};
    case Accent::kDiaeresis:
      return {ring(cx - 2.5, y + 1, 0.6), ring(cx + 2.5, y + 1, 0.6)};
    case Accent::kRing:
      return {ring(cx, y + 2, 1.8)};
    case Accent::kCedilla:
      return {{{cx, 0}, {cx, -1.5}, {cx + 1.5, -2.3}, {cx + 1, -3.5}, {cx - 1.5, -3.8}}};
    case Accent::kSlash:
      return {{{letter.x0 - 1, letter.y0 - 1}, {letter.x1 + 1, letter.y1 + 1}}};
    case Accent::kBar: {
      const double mid = (letter.y0 + letter.y1) / 2;
      return {{{letter.x0 - 2, mid}, {letter.x0 + 4, mid}}};
    }
  }
  return {};
}

struct Composed {
  char32_t code;
  char base;
  Accent accent;
};

// The accented letters of Roman-8 and Latin-1.
constexpr Composed kComposed[] = {
    {U'À', 'A', Accent::kGrave},     {U'Á', 'A', Accent::kAcute},     {U'Â', 'A', Accent::kCircumflex},
    {U'Ã', 'A', Accent::kTilde},     {U'Ä', 'A', Accent::kDiaeresis}, {U'Å', 'A', Accent::kRing},
    {U'Ç', 'C', Accent::kCedilla},   {U'È', 'E', Accent::kGrave},     {U'É', 'E', Accent::kAcute},
    {U'Ê', 'E', Accent::kCircumflex}, {U'Ë', 'E', Accent::kDiaeresis}, {U'Ì', 'I', Accent::kGrave},
    {U'Í', 'I', Accent::kAcute},     {U'Î', 'I', Accent::kCircumflex}, {U'Ï', 'I', Accent::kDiaeresis},
    {U'Ñ', 'N', Accent::kTilde},     {U'Ò', 'O', Accent::kGrave},     {U'Ó', 'O', Accent::kAcute},
    {U'Ô', 'O', Accent::kCircumflex}, {U'Õ', 'O', Accent::kTilde},     {U'Ö', 'O', Accent::kDiaeresis},
    {U'Ø', 'O', Accent::kSlash},     {U'Ù', 'U', Accent::kGrave},     {U'Ú', 'U', Accent::kAcute},
    {U'Û', 'U', Accent::kCircumflex}, {U'Ü', 'U', Accent::kDiaeresis}, {U'Ý', 'Y', Accent::kAcute},
    {U'Ÿ', 'Y', Accent::kDiaeresis}, {U'Š', 'S', Accent::kCaron},     {U'Ž', 'Z', Accent::kCaron},
    {U'Ð', 'D', Accent::kBar},       {U'à', 'a', Accent::kGrave},     {U'á', 'a', Accent::kAcute},
    {U'â', 'a', Accent::kCircumflex}, {U'ã', 'a', Accent::kTilde},     {U'ä', 'a', Accent::kDiaeresis},
    {U'å', 'a', Accent::kRing},      {U'ç', 'c', Accent::kCedilla},   {U'è', 'e', Accent::kGrave},
    {U'é', 'e', Accent::kAcute},     {U'ê', 'e', Accent::kCircumflex}, {U'ë', 'e', Accent::kDiaeresis},
    {U'ì', 'i', Accent::kGrave},     {U'í', 'i', Accent::kAcute},     {U'î', 'i', Accent::kCircumflex},
    {U'ï', 'i', Accent::kDiaeresis}, {U'ñ', 'n', Accent::kTilde},     {U'ò', 'o', Accent::kGrave},
    {U'ó', 'o', Accent::kAcute},     {U'ô', 'o', Accent::kCircumflex}, {U'õ', 'o', Accent::kTilde},
    {U'ö', 'o', Accent::kDiaeresis}, {U'ø', 'o', Accent::kSlash},     {U'ù', 'u', Accent::kGrave},
    {U'ú', 'u', Accent::kAcute},     {U'û', 'u', Accent::kCircumflex}, {U'ü', 'u', Accent::kDiaeresis},
    {U'ý', 'y', Accent::kAcute},     {U'ÿ', 'y', Accent::kDiaeresis}, {U'š', 's', Accent::kCaron},
    {U'ž', 'z', Accent::kCaron},
};

// The Greek letters in Hershey's order (its A to X), capitals and small.
constexpr char32_t kGreekCapitals[] = U"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ";
constexpr char32_t kGreekSmall[] = U"αβγδεζηθικλμνξοπρστυφχψω";

class Font {
 public:
  Font() {
    for (int c = 32; c < 127; ++c)
      glyphs_[static_cast<char32_t>(c)] = hersheyGlyph(kRomanSimplexStrokes, kRomanSimplexStarts, c - 32);
    for (int k = 0; kGreekCapitals[k]; ++k) {
      glyphs_[kGreekCapitals[k]] = hersheyGlyph(kGreekSimplexStrokes, kGreekSimplexStarts, 'A' - 32 + k);
      glyphs_[kGreekSmall[k]] = hersheyGlyph(kGreekSimplexStrokes, kGreekSimplexStarts, 'a' - 32 + k);
    }
    glyphs_[U'ς'] = glyphs_[U'σ'];
    glyphs_[U'\u00A0'] = glyphs_[U' '];
    for (const Composed& c : kComposed) compose(c);
    signs();
  }

  const StrokeGlyph* find(char32_t c) const {
    const auto g = glyphs_.find(c);
    return g == glyphs_.end() ? nullptr : &g->second;
  }

 private:
  const Strokes& of(char32_t c) { return glyphs_[c].strokes; }

  void compose(const Composed& c) {
    Strokes s = of(static_cast<char32_t>(c.base));
    const Box b = boxOf(s);
    const double cx = (b.x0 + b.x1) / 2;
    // Above a capital, or above a small letter's x-height (the dot of i and j is left out).
    double top = b.y1 + 1.5;
    if (c.base == 'i') {
      s = {{{7, 0}, {7, 14}}};
      top = 15.5;
    }
    add(s, accentStrokes(c.accent, cx, top, boxOf(s)));
    glyphs_[c.code].strokes = s;
  }

  // The small copy of a glyph raised for ordinals and superscripts.
  Strokes raised(char32_t c, double k = 0.55) { return moved(of(c), 7 * (1 - k), 21 - 14 * k, k); }

  void signs() {
    glyphs_[U'£'].strokes = {{{12, 18}, {11, 20}, {9, 21}, {7, 21}, {5, 20}, {4, 18}, {4, 0}},
                             {{1, 10}, {9, 10}},
                             {{0, 0}, {14, 0}}};
    glyphs_[U'₤'].strokes = of(U'£');
    add(glyphs_[U'₤'].strokes, {{{1, 6}, {9, 6}}});
    glyphs_[U'¥'].strokes = {{{0, 21}, {7, 10}, {14, 21}}, {{7, 10}, {7, 0}}, {{2, 8}, {12, 8}},
                             {{2, 4}, {12, 4}}};
    glyphs_[U'§'].strokes = {{{11, 19}, {9, 21}, {5, 21}, {3, 19}, {3, 17}, {5, 15}, {11, 12},
                              {11, 9}, {9, 7}},
                             {{3, 14}, {5, 12}, {11, 9}},
                             {{5, 14}, {3, 12}, {3, 9}, {9, 6}, {11, 4}, {11, 2}, {9, 0}, {5, 0},
                              {3, 2}}};
    glyphs_[U'°'].strokes = {ring(7, 18, 3)};
    glyphs_[U'¤'].strokes = {ring(7, 10, 4), {{2, 5}, {4.2, 7.2}}, {{12, 5}, {9.8, 7.2}},
                             {{2, 15}, {4.2, 12.8}}, {{12, 15}, {9.8, 12.8}}};
    glyphs_[U'¡'].strokes = moved(of(U'!'), 14, 14, -1);
    glyphs_[U'¿'].strokes = moved(of(U'?'), 14, 14, -1);
    glyphs_[U'¢'].strokes = of(U'c');
    add(glyphs_[U'¢'].strokes, {{{8, 17}, {8, -3}}});
    glyphs_[U'ß'].strokes = of(U'β');
    glyphs_[U'µ'].strokes = of(U'μ');
    glyphs_[U'ƒ'].strokes = moved(of(U'f'), -1, -4);
    glyphs_[U'±'].strokes = {{{7, 18}, {7, 6}}, {{1, 12}, {13, 12}}, {{1, 2}, {13, 2}}};
    glyphs_[U'¯'].strokes = {{{1, 24}, {13, 24}}};
    glyphs_[U'‾'].strokes = of(U'¯');
    glyphs_[U'´'].strokes = accentStrokes(Accent::kAcute, 7, 18, {});
    glyphs_[U'ˆ'].strokes = accentStrokes(Accent::kCircumflex, 7, 18, {});
    glyphs_[U'˜'].strokes = accentStrokes(Accent::kTilde, 7, 18, {});
    glyphs_[U'¨'].strokes = accentStrokes(Accent::kDiaeresis, 7, 18, {});
    glyphs_[U'¸'].strokes = accentStrokes(Accent::kCedilla, 7, 0, {});
    glyphs_[U'·'].strokes = {ring(7, 10, 0.8)};
    glyphs_[U'¬'].strokes = {{{1, 12}, {13, 12}, {13, 7}}};
    glyphs_[U'«'].strokes = {{{7, 15}, {2, 10}, {7, 5}}, {{12, 15}, {7, 10}, {12, 5}}};
    glyphs_[U'»'].strokes = {{{2, 15}, {7, 10}, {2, 5}}, {{7, 15}, {12, 10}, {7, 5}}};
    glyphs_[U'—'].strokes = {{{-3, 10}, {17, 10}}};
    glyphs_[U'■'].strokes = {{{3, 4}, {11, 4}, {11, 12}, {3, 12}, {3, 4}}, {{3, 6}, {11, 6}},
                             {{3, 8}, {11, 8}}, {{3, 10}, {11, 10}}};
    glyphs_[U'¶'].strokes = {{{9, 21}, {9, 0}}, {{12, 21}, {12, 0}},
                             {{13, 21}, {5, 21}, {3, 19}, {3, 15}, {5, 13}, {9, 13}}};
    glyphs_[U'Æ'].strokes = {{{0, 0}, {7, 21}, {14, 21}}, {{7, 21}, {7, 0}, {14, 0}},
                             {{7, 11}, {13, 11}}, {{2.7, 7}, {7, 7}}};
    Strokes ae = moved(of(U'a'), -2, 0, 0.75);
    add(ae, moved(of(U'e'), 5, 0, 0.75));
    glyphs_[U'æ'].strokes = ae;
    glyphs_[U'Þ'].strokes = {{{2, 21}, {2, 0}}, {{2, 16}, {10, 16}, {13, 14}, {13, 8}, {10, 6}, {2, 6}}};
    glyphs_[U'þ'].strokes = of(U'p');
    add(glyphs_[U'þ'].strokes, {{{boxOf(of(U'p')).x0, 14}, {boxOf(of(U'p')).x0, 21}}});
    glyphs_[U'ð'].strokes = of(U'o');
    add(glyphs_[U'ð'].strokes, {{{4, 19}, {11, 13}}, {{11, 13}, {11, 21}}});
    glyphs_[U'ª'].strokes = raised(U'a');
    add(glyphs_[U'ª'].strokes, {{{3, 11}, {11, 11}}});
    glyphs_[U'º'].strokes = raised(U'o');
    add(glyphs_[U'º'].strokes, {{{3, 11}, {11, 11}}});
    glyphs_[U'¹'].strokes = raised(U'1');
    glyphs_[U'²'].strokes = raised(U'2');
    glyphs_[U'³'].strokes = raised(U'3');
    const Strokes slash = {{{2, 0}, {12, 21}}};
    auto fraction = [&](char32_t above, char32_t below) {
      Strokes f = moved(of(above), -1, 11, 0.45);
      add(f, moved(of(below), 7, 0, 0.45));
      add(f, slash);
      return f;
    };
    // The Symbol set's signs.
    auto flipped = [&](char32_t c, bool across) {
      Strokes s = of(c);
      for (auto& stroke : s)
        for (HpglPoint& p : stroke) p = across ? HpglPoint{14 - p.x, p.y} : HpglPoint{p.x, 21 - p.y};
      return s;
    };
    glyphs_[U'∀'].strokes = flipped(U'A', false);
    glyphs_[U'∃'].strokes = flipped(U'E', true);
    glyphs_[U'∋'].strokes = {{{2, 19}, {9, 19}, {12, 16}, {12, 5}, {9, 2}, {2, 2}}, {{2, 10.5}, {12, 10.5}}};
    glyphs_[U'∗'].strokes = of(U'*');
    glyphs_[U'−'].strokes = {{{1, 9}, {13, 9}}};
    glyphs_[U'∼'].strokes = of(U'~');
    Strokes congruent = moved(of(U'~'), 0, 5);
    add(congruent, {{{1, 9}, {13, 9}}, {{1, 5}, {13, 5}}});
    glyphs_[U'≅'].strokes = congruent;
    glyphs_[U'∴'].strokes = {ring(7, 14, 0.8), ring(2, 4, 0.8), ring(12, 4, 0.8)};
    glyphs_[U'⊥'].strokes = {{{7, 21}, {7, 0}}, {{0, 0}, {14, 0}}};
    glyphs_[U'ϑ'].strokes = of(U'θ');
    glyphs_[U'ϕ'].strokes = of(U'φ');
    glyphs_[U'ϖ'].strokes = of(U'π');
    glyphs_[U'¼'].strokes = fraction(U'1', U'4');
    glyphs_[U'½'].strokes = fraction(U'1', U'2');
    glyphs_[U'¾'].strokes = fraction(U'3', U'4');
  }

  std::unordered_map<char32_t, StrokeGlyph> glyphs_;
};

}  // namespace

const StrokeGlyph* strokeGlyph(char32_t c) {
  static const Font font;  // made once, before the first label is drawn
  return font.find(c);
}

}  // namespace tavi
