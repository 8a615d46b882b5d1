#include "analysis/quantitation_report.h"

#include <cmath>
#include <cstdio>

namespace tavi {
namespace {

std::string format(const char* form, double v) { return formatted(form, v); }

std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string range(const QuantitationSpectrum& s) {
  return "points " + std::to_string(s.first) + " to " + std::to_string(s.last) + ", " +
         std::to_string(s.endPoints) + " end points";
}

void integralLines(const char* whose, const ValueIntegral& di, std::vector<std::string>& lines) {
  std::string name = whose;
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  lines.push_back(name + ": double integral " + format("%.4E", di.integral) + " +- " +
                  format("%.1E", di.noiseError) + " noise +- " + format("%.1E", di.baselineError) +
                  " baseline");
  std::string spread = "  over end points:";
  for (size_t i = 0; i < di.counts.size(); ++i) {
    const std::string item = " " + std::to_string(di.counts[i]) + " " + format("%.4E", di.spread[i]);
    if (spread.size() + item.size() > 79) {
      lines.push_back(spread);
      spread = "   ";
    }
    spread += item;
  }
  lines.push_back(spread);
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string number(double v) { return format("%.8E", v); }

}  // namespace

std::vector<std::string> quantitationReport(const QuantitationRequest& r, const Quantitation& q) {
  std::vector<std::string> lines;
  const bool standard = r.standard.has_value();
  lines.push_back("Spin count of the sample (" + r.sample.label + ") against " +
                  (standard ? "the standard (" + r.standard->label + ")"
                            : "the calibration " + (r.calibration ? r.calibration->name : std::string("?"))));
  const std::string ranges = "Sample " + range(r.sample) + (standard ? "; standard " + range(*r.standard) : "");
  if (ranges.size() <= 80) {
    lines.push_back(ranges);
  } else {
    lines.push_back("Sample " + range(r.sample));
    lines.push_back("Standard " + range(*r.standard));
  }
  if (!standard && r.calibration)
    lines.push_back("Calibration of " + r.calibration->date + ", resonator " + r.calibration->resonator +
                    (r.calibration->standard.empty() ? "" : ", from " + r.calibration->standard));
  if (!q.refusal.empty()) {
    lines.push_back(q.refusal);
    return lines;
  }
  lines.push_back(padded("factor", 22) + padded("sample", 22) + padded(standard ? "standard" : "calibration", 24) + "factor");
  for (const ChainFactor& f : q.chain)
    lines.push_back(padded(f.name, 22) + padded(f.sample, 22) + padded(f.standard, 24) + format("%.5g", f.ratio));
  integralLines("sample", q.sampleIntegral, lines);
  if (q.standardIntegral) integralLines("standard", *q.standardIntegral, lines);
  lines.push_back("Spins per corrected integral = " + format("%.4E", q.constant.value) + " +- " +
                  format("%.1E", q.constant.error));
  lines.push_back("Spins in sample = " + format("%.4E", q.spins.value) + " +- " + format("%.1E", q.spins.error) +
                  " (" + format("%.1f", 100 * q.countRelativeError) + " %)");
  if (q.concentrationMicromolar)
    lines.push_back("Concentration = " + format("%.4g", q.concentrationMicromolar->value) + " +- " +
                    format("%.2g", q.concentrationMicromolar->error) + " uM in " + format("%.4g", q.volumeUl) +
                    " uL" + (q.volumeFromTube ? " (the tube's filled volume)" : ""));
  lines.push_back(padded("Budget: source", 36) + padded("value", 12) + padded("+- error", 10) + "count %" +
                  (q.concentrationMicromolar ? "  conc. %" : ""));
  double countTotal = 0, concentrationTotal = 0;
  for (const BudgetSource& b : q.budget) {
    if (!(b.error > 0)) continue;
    countTotal += b.countShare;
    concentrationTotal += b.concentrationShare;
    lines.push_back(padded(b.name, 36) + padded(format("%.3E", b.value), 12) + padded(format("%.2E", b.error), 10) +
                    format("%7.1f", 100 * b.countShare) +
                    (q.concentrationMicromolar ? format("%9.1f", 100 * b.concentrationShare) : ""));
  }
  lines.push_back(padded("total", 58) + format("%7.1f", 100 * countTotal) +
                  (q.concentrationMicromolar ? format("%9.1f", 100 * concentrationTotal) : ""));
  for (const std::string& w : q.warnings) lines.push_back("Warning: " + w);
  return lines;
}

std::string quantitationCsv(const QuantitationRequest& r, const Quantitation& q) {
  std::string csv = "record,name,sample,standard,factor,value,error,count_share,concentration_share\n";
  const auto line = [&](std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) csv += ',';
      csv += csvField(f);
      first = false;
    }
    csv += '\n';
  };
  if (!q.refusal.empty()) {
    line({"refusal", q.refusal, "", "", "", "", "", "", ""});
    return csv;
  }
  for (const ChainFactor& f : q.chain) line({"factor", f.name, f.sample, f.standard, number(f.ratio), "", "", "", ""});
  const auto integral = [&](const char* whose, const ValueIntegral& di) {
    line({"integral", std::string(whose) + " double integral", "", "", "", number(di.integral),
          number(std::hypot(di.noiseError, di.baselineError)), "", ""});
    for (size_t i = 0; i < di.counts.size(); ++i)
      line({"integral", std::string(whose) + " with " + std::to_string(di.counts[i]) + " end points", "", "", "",
            number(di.spread[i]), "", "", ""});
  };
  integral("sample", q.sampleIntegral);
  if (q.standardIntegral) integral("standard", *q.standardIntegral);
  for (const BudgetSource& b : q.budget)
    if (b.error > 0)
      line({"source", b.name, "", "", "", number(b.value), number(b.error), number(b.countShare),
            q.concentrationMicromolar ? number(b.concentrationShare) : ""});
  line({"result", "spins per corrected integral", "", "", "", number(q.constant.value), number(q.constant.error), "", ""});
  line({"result", "spins", "", "", "", number(q.spins.value), number(q.spins.error), "", ""});
  if (q.concentrationMicromolar) {
    line({"result", "concentration uM", "", "", "", number(q.concentrationMicromolar->value),
          number(q.concentrationMicromolar->error), "", ""});
    line({"result", "volume uL", "", "", "", number(q.volumeUl), "", "", ""});
  }
  for (const std::string& w : q.warnings) line({"warning", w, "", "", "", "", "", "", ""});
  (void)r;
  return csv;
}

}  // namespace tavi
