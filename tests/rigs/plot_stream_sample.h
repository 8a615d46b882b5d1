#pragma once
// A plot stream of the shape the system sends a pen plotter (written here from the layout of
// the rows, for the renderer's tests and benchmark; not the system's own stream generator):
// 8.5 x 11 paper, an 8 x 6 inch plot rectangle, axes with ticks, tick labels and titles, the
// parameter block, the input window and a first-derivative trace of `points` points.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavi::sample {

struct PlotText {
  std::string out;
  size_t line_start = 0;

  PlotText& text(const std::string& s) {
    out += s;
    return *this;
  }
  PlotText& crlf() {
    out += "\r\n";
    line_start = out.size();
    return *this;
  }
  // To the next 14-column print zone, at least one blank.
  PlotText& zone() {
    const size_t column = out.size() - line_start;
    out.append((column / 14 + 1) * 14 - column, ' ');
    return *this;
  }
  PlotText& integer(long v) {
    out += v < 0 ? "-" : " ";
    out += std::to_string(std::labs(v));
    out += ' ';
    return *this;
  }
  static std::string number(double v) {  // sign position, 7 digits, no leading zero
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", std::fabs(v));
    std::string digits = buffer;
    if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
    return (v < 0 ? "-" : " ") + digits;
  }
  PlotText& real(double v) {
    out += number(v) + " ";
    return *this;
  }
  PlotText& field5(double v) {  // "#####"
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%5ld", std::lround(v));
    out += buffer;
    return *this;
  }
};

inline std::string partStream(int points) {
  constexpr char kEtx = 3;
  const double xL = 0, xR = points - 1, YT = 0.3 * 2047, YB = 0.3 * -2048;
  const double dx = xR - xL, dy = YT - YB, ys = 0.3;
  const long p1x = 1608, p1y = 1173, p2x = 9738, p2y = 7271;
  auto sampleAt = [&](int i) {  // a first-derivative line in the middle, as a spectrum has
    const double x = (i - points / 2.0) / (points / 20.0);
    return std::lround(-3000 * x / ((1 + x * x) * (1 + x * x)) + 80 * std::sin(i * 0.37));
  };
  PlotText t;
  t.text("\x1b.@:\x1b.H:\x1b.E").crlf();
  t.text("IN;").crlf();
  t.text("IP").zone().integer(p1x).zone().integer(p1y).zone().integer(p2x).zone().integer(p2y);
  t.zone().text(";").crlf();
  t.text("SC").zone().real(xL).zone().real(xR).zone().real(YB).zone().real(YT).zone().text(";");
  t.crlf();
  t.text("VS 7 TL 1,1 SP").zone().integer(1).zone().text(";").crlf();
  auto label = [&](double rx, double ry, const std::string& text, double x, double y) {
    t.text("PU;PR").zone().real(rx).zone().real(ry).zone().text(";").crlf();
    t.text("LB").crlf().text(text).crlf().text(std::string(1, kEtx)).crlf();
    t.text("PA").zone().real(x).zone().real(y).zone().text("PD;").crlf();
  };
  auto tickText = [](double v) { return PlotText::number(v).substr(0, 6); };
  auto yLabel = [&](double y) {
    const std::string s = tickText(y / ys);
    label(-(s.size() + 1.0) * dx * 0.01125, -0.0075 * dy, s, xL, y);
  };
  auto xLabel = [&](double v, double x) {
    const std::string s = tickText(v);
    const double rx =
        v < 1 ? -(s.size() * dx * 0.01125 / 2) : -((s.size() + 0.5) * dx * 0.01125 / 2);
    label(rx, -0.03 * dy, s, x, YB);
  };
  // Axes, ticks and titles: 5 Y ticks, 5 X ticks, a 200 G sweep about 3400 G.
  const int ny = 4, nx = 4;
  const double FL = 3300, FR = 3500;
  t.text("PA").zone().real(xL).zone().real(YT).zone().text("PD YT;").crlf();
  yLabel(YT);
  for (int b = 1; b <= ny; ++b) {
    const double y = YT - static_cast<double>(b) / ny * dy;
    t.text("PA").zone().real(xL).zone().real(y).zone().text(" YT;").crlf();
    yLabel(y);
  }
  t.text("XT;").crlf();
  xLabel(FL, xL);
  for (int k = 1; k <= nx; ++k) {
    const double x = static_cast<double>(k) / nx * dx + xL;
    t.text("PA").zone().real(x).zone().real(YB).zone().text(" XT;").crlf();
    xLabel(FL + (FR - FL) * k / nx, x);
  }
  t.text("PU;").crlf().text("SR1.5,3.0;").crlf();
  const std::string tX = "Magnetic field (G)", tY = "Signal";
  t.text("PA").zone().real(xL + dx / 2 - tX.size() * 0.0225 * dx / 2).zone().real(YB - 0.1 * dy);
  t.zone().text(";").crlf().text("LB" + tX + kEtx).crlf();
  t.text("DR0,1;").crlf();
  t.text("PA").zone().real(xL - 0.1 * dx).zone().real(YB + dy / 2 - tY.size() * 0.0225 * dy / 2);
  t.zone().text(";").crlf().text("LB" + tY + kEtx).crlf();
  // The parameter block at the left and top cursors.
  const long L = points / 10;
  const double T = 1800;
  auto yk = [&](int k) { return 0.3 * T - k * 0.021 * dy; };
  t.text("SR;").crlf().text("DR1,0;").crlf();
  t.text("PUPA").integer(L).zone().real(yk(1)).crlf().text(";").crlf();
  t.text("LB").crlf().text("FC = ").real(3400).zone().text("FS = ").real(200).zone();
  t.text("FR = ").real(9.5).zone().text(std::string(1, kEtx)).crlf();
  t.text("PA").integer(L).real(yk(2)).text(";").crlf();
  t.text("LB").crlf().text("RG = 1.25E+04 MA = ").real(1).zone().text("ST = ").real(100).zone();
  t.text(std::string(1, kEtx)).crlf();
  t.text("PA").integer(L).real(yk(3)).text(";").crlf();
  t.text("LB").crlf().text("PH = ").real(0).zone().text("PW = ").real(20).zone();
  t.text("CAV: TE102              ").zone().text("FILE: SAMPLE  ").zone();
  t.text(std::string(1, kEtx)).crlf();
  t.text("PA").integer(L).real(yk(4)).text(";").crlf();
  t.text("LB").crlf().text(std::string("Copper sulphate, room temperature") + std::string(47, ' '));
  t.crlf().text(std::string(1, kEtx)).crlf().text("PU;").crlf();
  // The input window, the plot pen and the trace, clamped to the window's vertical range.
  t.text("IW").zone().integer(p1x).zone().integer(p1y).zone().integer(p2x).zone().integer(p2y);
  t.zone().text(";").crlf();
  t.text("SP").zone().integer(2).zone().text(";").crlf();
  t.text("SR1.5,3.0;").crlf().text("DR1,0;").crlf().text("PU;").crlf().text("PU;").crlf();
  t.text("PA").field5(xL).field5(0.3 * sampleAt(0)).crlf().text("PD;").crlf();
  for (int i = 0; i < points; ++i) {
    double y = 0.3 * sampleAt(i);
    y = y > YT ? YT : (y < YB ? YB : y);
    t.text("PA").field5(i).field5(y).text(";").crlf();
  }
  t.text("SP0;").crlf();
  return t.out;
}

}  // namespace tavi::sample
