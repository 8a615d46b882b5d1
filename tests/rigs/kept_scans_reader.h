#pragma once
// Reads a kept-scans file back by its documented layout, independently of the writer: the
// description lines, the column names and the rows, every line ending in CR LF.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavi {

struct KeptScanRow {
  int scan = -1;
  std::string start;
  std::vector<long> values;
};

struct KeptScansRead {
  bool wellFormed = false;               // every line ended in CR LF and parsed
  std::vector<std::string> description;  // the "# " lines without the "# "
  std::vector<std::string> columns;
  std::vector<KeptScanRow> rows;
};

inline std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

inline KeptScansRead readKeptScans(const std::filesystem::path& file) {
  KeptScansRead out;
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  if (text.empty() || !text.ends_with("\r\n")) return out;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find("\r\n", from);
    if (end == std::string::npos) return out;
    const std::string line = text.substr(from, end - from);
    from = end + 2;
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) return out;
    if (line.starts_with("# ")) {
      if (!out.columns.empty()) return out;  // description only before the column names
      out.description.push_back(line.substr(2));
    } else if (out.columns.empty()) {
      out.columns = splitFields(line);
    } else {
      const std::vector<std::string> fields = splitFields(line);
      if (fields.size() != out.columns.size()) return out;
      KeptScanRow row;
      row.scan = std::stoi(fields[0]);
      row.start = fields[1];
      for (size_t i = 2; i < fields.size(); ++i) row.values.push_back(std::stol(fields[i]));
      out.rows.push_back(row);
    }
  }
  out.wellFormed = !out.columns.empty();
  return out;
}

// The mean of the rows' values at each point, rounded to the nearest, halves to even.
inline std::vector<long> roundedMeans(const std::vector<KeptScanRow>& rows) {
  std::vector<long> means;
  if (rows.empty()) return means;
  for (size_t i = 0; i < rows.front().values.size(); ++i) {
    long sum = 0;
    for (const KeptScanRow& r : rows) sum += r.values[i];
    means.push_back(std::lrint(static_cast<double>(sum) / static_cast<double>(rows.size())));
  }
  return means;
}

// The files of a directory, sorted by name.
inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tavi
