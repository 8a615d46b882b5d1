#include "web/documents.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/publish.h"
#include "datafile/data_file_format.h"
#include "interchange/blocks.h"
#include "interchange/csv.h"
#include "interchange/workstation_files.h"
#include "physics/constants.h"

namespace tavi::web {
namespace {

using nlohmann::json;

// A header text as a reader wants it: UTF-8, without the padding of its fixed width.
std::string shownText(const std::string& pc) {
  size_t n = pc.size();
  while (n > 0 && (pc[n - 1] == ' ' || pc[n - 1] == '\0')) --n;
  std::string text = pc.substr(0, n);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return interchange::utf8Text(text);
}

// A single-precision value as the decimal it was typed as, not its double's long tail.
double decimal(float value) {
  double d = 0;
  interchange::parseNumber(interchange::shortestText(value), d);
  return d;
}

std::string colourText(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

json headerJson(const HeaderSnapshot& h) {
  return json{{"user", shownText(h.user)},
              {"date", shownText(h.date)},
              {"time", shownText(h.time)},
              {"comment", shownText(h.comment)},
              {"cavity", shownText(h.cavity)},
              {"fileName", shownText(h.fileName)},
              {"fieldCenter", decimal(h.fieldCenter)},
              {"fieldSweep", decimal(h.fieldSweep)},
              {"recGain", decimal(h.recGain)},
              {"scanTime", decimal(h.scanTime)},
              {"modAmp", decimal(h.modAmp)},
              {"recPhase", decimal(h.recPhase)},
              {"frequency", decimal(h.frequency)},
              {"power", decimal(h.power)}};
}

// An array that holds nothing: no value, no field axis, no comment and no file (the user and the
// date every array is stamped with aside).
bool emptyArray(const ArraySnapshot& a) {
  const auto unset = [](const std::string& t) {
    return t.find_first_not_of(std::string(" \0", 2)) == std::string::npos;
  };
  const HeaderSnapshot& h = a.header;
  return !a.shown &&
         std::all_of(a.values.begin(), a.values.end(), [](int16_t v) { return v == 0; }) &&
         unset(h.cavity) && unset(h.comment) && unset(h.fileName) && h.fieldCenter == 0 &&
         h.fieldSweep == 0 && h.frequency == 0;
}

json arraySummary(const ArraySnapshot& a) {
  return json{{"index", a.index},
              {"shown", a.shown},
              {"empty", emptyArray(a)},
              {"colour", colourText(a.colour)},
              {"points", a.values.size()},
              {"version", a.version},
              {"header", headerJson(a.header)}};
}

interchange::Spectra spectraOf(const ArraySnapshot& a) {
  interchange::Spectra s;
  s.header = arrayHeaderOf(a.header);
  s.type = DataFileType::kPlain;
  s.values.assign(a.values.begin(), a.values.end());
  interchange::setPoints(s, static_cast<int>(a.values.size()));
  s.source = downloadName(a);
  return s;
}

std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string stateJson(const SnapshotView& view) {
  const AcquisitionSnapshot& a = view.acquisition;
  json j;
  j["state"] = a.state;
  j["context"] = shownText(a.context);
  j["scan"] = json{{"running", a.scan.running},
                   {"fast", a.scan.fast},
                   {"scan", a.scan.scan},
                   {"scans", a.scan.scans},
                   {"array", a.scan.array},
                   {"point", a.scan.point},
                   {"points", a.scan.points},
                   {"secondsLeft", a.scan.secondsLeft},
                   {"latePoints", a.scan.latePoints},
                   {"lateTries", a.lateTries},
                   {"keptLateScans", a.keptLateScans},
                   {"keptScansFile", a.scan.keptScansFile}};
  j["version"] = view.version;
  j["lastEvent"] = view.lastEvent;
  j["gaussPerGigahertz"] = kGaussPerGigahertz;
  j["screen"] = view.screen ? json{{"version", view.screen->version},
                                   {"width", view.screen->geometry.width},
                                   {"height", view.screen->geometry.height}}
                            : json(nullptr);
  // The average of the run under way only: of its array, up to the scan before the one running
  // (or the one just completed, until the next one starts).
  const RunningAverage* average = view.average.get();
  const bool current = average && a.state == "running" && a.scan.running &&
                       average->array == a.scan.array &&
                       (average->scans == a.scan.scan - 1 || average->scans == a.scan.scan);
  j["average"] = current ? json{{"array", average->array},
                                {"scans", average->scans},
                                {"values", average->values}}
                         : json(nullptr);
  j["live"] = view.live ? json{{"array", view.live->array},
                               {"scan", view.live->scan},
                               {"values", view.live->values}}
                        : json(nullptr);
  j["arrays"] = json::array();
  for (const auto& array : view.arrays) j["arrays"].push_back(arraySummary(*array));
  return dumped(j);
}

std::string arrayJson(const ArraySnapshot& a) {
  json j = arraySummary(a);
  j["values"] = a.values;
  const interchange::Spectra s = spectraOf(a);
  if (s.hasFieldAxis()) {
    json field = json::array(), g = json::array();
    for (int i = 0; i < s.points; ++i) {
      field.push_back(decimal(s.fieldAt(i)));
      if (s.hasGValues()) g.push_back(decimal(s.gValueAt(i)));
    }
    j["field"] = std::move(field);
    j["g"] = s.hasGValues() ? std::move(g) : json(nullptr);
  } else {
    j["field"] = nullptr;
    j["g"] = nullptr;
  }
  return dumped(j);
}

std::string downloadName(const ArraySnapshot& a) {
  std::string name;
  for (char c : shownText(a.header.fileName))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  if (name.empty()) {
    char text[16];
    std::snprintf(text, sizeof text, "ARRAY%02d", a.index);
    name = text;
  }
  return name;
}

std::string arrayCsv(const ArraySnapshot& a) {
  std::vector<std::string> notes;
  return interchange::csvText(spectraOf(a), notes);
}

bool arrayDataFile(const ArraySnapshot& a, std::string& text, std::string& error) {
  std::vector<std::string> notes;
  return interchange::dataFileText(downloadName(a) + ".FLS", spectraOf(a), {}, text, error, notes);
}

std::string screenPng(const Screen& screen) {
  std::vector<uint32_t> rgb;
  renderRgb(screen, rgb);
  std::vector<uint8_t> bytes(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    bytes[3 * i] = static_cast<uint8_t>(rgb[i] >> 16);
    bytes[3 * i + 1] = static_cast<uint8_t>(rgb[i] >> 8);
    bytes[3 * i + 2] = static_cast<uint8_t>(rgb[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.geometry.width);
  image.height = static_cast<png_uint_32>(screen.geometry.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, bytes.data(), 0, nullptr)) return {};
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, nullptr))
    return {};
  png.resize(size);
  return png;
}

std::string eventMessage(const SnapshotEvent& e) {
  json data;
  std::string kind;
  switch (e.kind) {
    case SnapshotEvent::kState:
      kind = "state";
      break;
    case SnapshotEvent::kScan:
      kind = "scan";
      data = json{{"array", e.array}, {"scan", e.scan}, {"scans", e.scans},
                  {"average", e.average ? *e.average : std::vector<int16_t>{}}};
      break;
    case SnapshotEvent::kArray:
      kind = "array";
      data = json{{"array", e.array}};
      break;
  }
  data["id"] = e.id;
  return "event: " + kind + "\nid: " + std::to_string(e.id) + "\ndata: " + dumped(data) + "\n\n";
}

}  // namespace tavi::web
