// The HP-GL stream of a plot. Every derived value is a single, each operation rounded to single
// precision in the order the formulas are written.
#include "plotting/hpgl_stream.h"

#include <cstdint>

#include "platform/text/numbers.h"

namespace tavi {
namespace {

constexpr char kEndOfText = 3;
constexpr char kEscape = 27;
constexpr size_t kZone = 14;
constexpr float kUnitsPerInch = 1016.26f;
constexpr float kUnitsPerSample = 0.3f;  // y user units per sample value ("ys")

// The writes of a stream, with the count of characters since the last line end that the zone
// steps need.
class StreamWriter {
 public:
  explicit StreamWriter(HpglStream& s) : s_(s) {}

  StreamWriter& text(std::string_view t) {
    s_.bytes += t;
    column_ += t.size();
    return *this;
  }
  StreamWriter& text(char c) { return text(std::string_view(&c, 1)); }
  StreamWriter& integer(long long v) { return text(formatInteger(v)); }
  StreamWriter& real(float v) { return text(formatPlainSingle(v)); }
  StreamWriter& field(std::string_view mask, double v) { return text(formatUsing(mask, v)); }
  // Blanks to the next multiple of 14 characters since the line end, at least one.
  StreamWriter& zone() {
    const size_t target = (column_ / kZone + 1) * kZone;
    s_.bytes.append(target - column_, ' ');
    column_ = target;
    return *this;
  }
  // CR LF, which also ends the write.
  void lineEnd() {
    s_.bytes += "\r\n";
    column_ = 0;
    s_.writeEnds.push_back(s_.bytes.size());
  }

 private:
  HpglStream& s_;
  size_t column_ = 0;
};

// The window in user units and the values at the ends of the X axis.
struct Geometry {
  float xL, xR;  // point indices at the left and right edges
  float YT, YB;  // 0.3 x the sample values at the top and bottom edges
  float dx, dy;
  float FL, FR;  // field (gauss) or, with no field sweep, time at the ends of the X axis
};

Geometry geometryOf(const Workspace& ws, const ArrayHeader& h) {
  Geometry g{};
  g.xL = ws.Display.ViewLeft;
  g.xR = ws.Display.ViewRight;
  g.YT = kUnitsPerSample * ws.Display.ViewTop;
  g.YB = kUnitsPerSample * ws.Display.ViewBottom;
  g.dx = g.xR - g.xL;
  g.dy = g.YT - g.YB;
  // A one-point array (lastPoint 0) has no extent: it gets 0 units per point, not a division.
  const float n = h.lastPoint;
  if (h.fieldSweep != 0) {
    const float u = n != 0 ? h.fieldSweep / n : 0.0f;
    g.FL = h.fieldCenter - h.fieldSweep / 2 + g.xL * u;
    g.FR = h.fieldCenter - h.fieldSweep / 2 + g.xR * u;
  } else {
    const float u = n != 0 ? h.scanTime / n : 0.0f;
    g.FL = g.xL * u;
    g.FR = g.xR * u;
  }
  return g;
}

// A tick label: the first six characters of the value as the screen prints it, sign position
// included, without the trailing blank.
std::string labelText(float value) {
  std::string text = formatSingle(value);
  text.pop_back();
  if (text.size() > 6) text.resize(6);
  return text;
}

// The label's text between two line ends inside LB, then the pen back down on the tick so the
// next PA goes on drawing the axis.
void label(StreamWriter& w, float rx, float ry, const std::string& text, float x, float y) {
  w.text("PU;PR").zone().real(rx).zone().real(ry).zone().text(";").lineEnd();
  w.text("LB").lineEnd();
  w.text(text).lineEnd();
  w.text(kEndOfText).lineEnd();
  w.text("PA").zone().real(x).zone().real(y).zone().text("PD;").lineEnd();
}

void yTickLabel(StreamWriter& w, const Geometry& g, float x, float y) {
  const std::string text = labelText(y / kUnitsPerSample);
  const float m = static_cast<float>(text.size());
  label(w, -(m + 1) * g.dx * 0.01125f, -0.0075f * g.dy, text, x, y);
}

void xTickLabel(StreamWriter& w, const Geometry& g, float value, float x) {
  const std::string text = labelText(value);
  const float m = static_cast<float>(text.size());
  const float rx = value < 1 ? -m * g.dx * 0.01125f / 2 : -(m + 0.5f) * g.dx * 0.01125f / 2;
  label(w, rx, -0.03f * g.dy, text, x, g.YB);
}

// The Y axis from the top down with its ticks, the X axis from the origin with its ticks, the
// labels of both, and the two titles.
void axes(StreamWriter& w, const PlotSettings& s, const Geometry& g) {
  const int ny = s.YTicks - 1;
  const int nx = s.XTicks - 1;
  w.text("PA").zone().real(g.xL).zone().real(g.YT).zone().text("PD YT;").lineEnd();
  yTickLabel(w, g, g.xL, g.YT);
  for (int b = 1; b <= ny; ++b) {
    const float y = g.YT - static_cast<float>(b) / static_cast<float>(ny) * g.dy;
    w.text("PA").zone().real(g.xL).zone().real(y).zone().text(" YT;").lineEnd();
    yTickLabel(w, g, g.xL, y);
  }
  w.text("XT;").lineEnd();
  xTickLabel(w, g, g.FL, g.xL);
  for (int k = 1; k <= nx; ++k) {
    const float value = g.FL + (g.FR - g.FL) * static_cast<float>(k) / static_cast<float>(nx);
    const float x = static_cast<float>(k) / static_cast<float>(nx) * g.dx + g.xL;
    w.text("PA").zone().real(x).zone().real(g.YB).zone().text(" XT;").lineEnd();
    xTickLabel(w, g, value, x);
  }
  w.text("PU;").lineEnd();
  w.text("SR1.5,3.0;").lineEnd();

  // 0.0225 of the plot's width or height is the advance of one character at this size.
  const float nX = static_cast<float>(s.XAxisLabel.size());
  w.text("PA").zone().real(g.xL + g.dx / 2 - nX * 0.0225f * g.dx / 2).zone();
  w.real(g.YB - 0.1f * g.dy).zone().text(";").lineEnd();
  w.text("LB").text(s.XAxisLabel).text(kEndOfText).lineEnd();
  w.text("DR0,1;").lineEnd();  // labels run upwards
  const float nY = static_cast<float>(s.YAxisLabel.size());
  w.text("PA").zone().real(g.xL - 0.1f * g.dx).zone();
  w.real(g.YB + g.dy / 2 - nY * 0.0225f * g.dy / 2).zone().text(";").lineEnd();
  w.text("LB").text(s.YAxisLabel).text(kEndOfText).lineEnd();
}

bool isBlank(const FixedText<8>& field) {
  for (char c : field.chars)
    if (c != ' ' && c != '\0') return false;
  return true;
}

// Four lines of spectrometer parameters, anchored at the left cursor and the top cursor.
void parameterBlock(StreamWriter& w, const Workspace& ws, const ArrayHeader& h, const Geometry& g) {
  const int L = ws.Display.LeftCursor;
  const float top = kUnitsPerSample * static_cast<float>(ws.Display.TopCursor);
  auto lineY = [&](int k) { return top - static_cast<float>(k) * 0.021f * g.dy; };

  w.text("SR;").lineEnd();
  w.text("DR1,0;").lineEnd();
  w.text("PUPA").integer(L).zone().real(lineY(1)).lineEnd();
  w.text(";").lineEnd();
  w.text("LB").lineEnd();
  w.text("FC = ").real(h.fieldCenter).zone();
  w.text("FS = ").real(h.fieldSweep).zone();
  w.text("FR = ").real(h.frequency).zone();
  w.text(kEndOfText).lineEnd();

  w.text("PA").integer(L).real(lineY(2)).text(";").lineEnd();
  w.text("LB").lineEnd();
  w.text("RG = ").field("#.##^^^^", h.recGain).text(" ");
  w.text("MA = ").real(h.modAmp).zone();
  w.text("ST = ").real(h.scanTime).zone();
  w.text(kEndOfText).lineEnd();

  w.text("PA").integer(L).real(lineY(3)).text(";").lineEnd();
  w.text("LB").lineEnd();
  w.text("PH = ").real(h.recPhase).zone();
  w.text("PW = ").real(h.power).zone();
  w.text("CAV: ").text(h.cavity.text()).zone();
  if (!isBlank(h.fileName)) w.text("FILE: ").text(h.fileName.text()).zone();
  w.text(kEndOfText).lineEnd();

  w.text("PA").integer(L).real(lineY(4)).text(";").lineEnd();
  w.text("LB").lineEnd();
  w.text(h.comment.text()).lineEnd();
  w.text(kEndOfText).lineEnd();
  w.text("PU;").lineEnd();
}

// The window's points of the array, each clamped to the window's top and bottom; the first
// move goes to the first point as it is.
void trace(StreamWriter& w, const Workspace& ws, int array, const Geometry& g) {
  auto sampleAt = [&](int i) -> float {
    return i >= 0 && i <= ws.MaxPoint ? static_cast<float>(ws.sample(array, i)) : 0.0f;
  };
  const int i0 = static_cast<int>(roundHalfEven(g.xL));
  const int i1 = static_cast<int>(roundHalfEven(g.xR));
  w.text("PA").field("#####", g.xL).field("#####", kUnitsPerSample * sampleAt(i0)).lineEnd();
  w.text("PD;").lineEnd();
  for (int i = i0; i <= i1; ++i) {
    float y = kUnitsPerSample * sampleAt(i);
    if (y > g.YT) y = g.YT;
    if (y < g.YB) y = g.YB;
    w.text("PA").field("#####", i).field("#####", y).text(";").lineEnd();
  }
}

}  // namespace

PlotRectangle plotRectangle(const PlotSettings& s) {
  const bool big = s.Paper == kPaperB;
  const int p1x = big ? 2705 : 1608;
  const int p1y = big ? 1608 : 1173;
  const float p2x = static_cast<float>(p1x) + s.AxisLengthX * kUnitsPerInch;
  const float p2y = static_cast<float>(p1y) + s.AxisLengthY * kUnitsPerInch;
  return {p1x, p1y, static_cast<int>(roundHalfEven(p2x)), static_cast<int>(roundHalfEven(p2y))};
}

std::string_view HpglStream::write(size_t k) const {
  const size_t from = k == 0 ? 0 : writeEnds[k - 1];
  return std::string_view(bytes).substr(from, writeEnds[k] - from);
}

HpglStream hpglStream(const Workspace& ws, int array) {
  const PlotSettings& s = ws.Plotting;
  const ArrayHeader& h = ws.ArrayHeaders[array];
  const Geometry g = geometryOf(ws, h);
  const PlotRectangle r = plotRectangle(s);
  const bool axesDrawn = s.DrawAxes == "Y";

  HpglStream stream;
  const int i0 = static_cast<int>(roundHalfEven(g.xL));
  const int i1 = static_cast<int>(roundHalfEven(g.xR));
  stream.bytes.reserve(4096 + 16 * static_cast<size_t>(i1 > i0 ? i1 - i0 + 1 : 1));
  StreamWriter w(stream);

  // Abort any device control in progress, set the handshake, and ask for the I/O error (its
  // answer is read between the first and the second write).
  w.text(kEscape).text(".@:").text(kEscape).text(".H:").text(kEscape).text(".E").lineEnd();
  w.text("IN;").lineEnd();
  if (s.PenCount == 6)
    w.text("PS").zone().integer(s.Paper == kPaperB ? 1 : 4).zone().text(";").lineEnd();
  w.text("IP").zone().integer(r.p1x).zone().integer(r.p1y).zone().integer(r.p2x).zone();
  w.integer(r.p2y).zone().text(";").lineEnd();
  w.text("SC").zone().real(g.xL).zone().real(g.xR).zone().real(g.YB).zone().real(g.YT).zone();
  w.text(";").lineEnd();
  w.text("VS 7 TL 1,1 SP").zone().integer(s.AxesPen).zone().text(";").lineEnd();
  if (axesDrawn) {
    axes(w, s, g);
    if (s.PlotParameters == "Y") parameterBlock(w, ws, h, g);
  }
  w.text("IW").zone().integer(r.p1x).zone().integer(r.p1y).zone().integer(r.p2x).zone();
  w.integer(r.p2y).zone().text(";").lineEnd();
  w.text("SP").zone().integer(s.DataPen).zone().text(";").lineEnd();
  w.text("SR1.5,3.0;").lineEnd();
  w.text("DR1,0;").lineEnd();
  w.text("PU;").lineEnd();
  w.text("PU;").lineEnd();
  trace(w, ws, array, g);
  w.text("SP0;").lineEnd();
  return stream;
}

}  // namespace tavi
