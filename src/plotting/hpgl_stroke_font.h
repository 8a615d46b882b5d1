#pragma once
// The characters a pen plotter draws: single strokes of the pen, as the plotters' own fonts
// are, not a filled type face. The letters, digits and signs of ASCII and the Greek letters are
// Hershey's plain single-stroke faces (converted from Debian's hershey-fonts-data at build
// time); the accented letters of Roman-8 and Latin-1 are those letters with their accents
// drawn above (or the cedilla below), and the other signs of those sets are drawn here.
#include <vector>

#include "plotting/hpgl_render.h"

namespace tavi {

// Glyph units: a capital's body (the ink of H) is 14 wide and 21 high; x from the body's left,
// y up from the baseline. Descenders reach below 0, accents above 21.
inline constexpr double kGlyphBodyWidth = 14;
inline constexpr double kGlyphCapHeight = 21;

// A character as pen strokes; a stroke of one point is a dot.
struct StrokeGlyph {
  std::vector<std::vector<HpglPoint>> strokes;
};

// The glyph of a character (Unicode); null for one the font cannot draw. A blank has a glyph of
// no strokes.
const StrokeGlyph* strokeGlyph(char32_t c);

}  // namespace tavi
