#pragma once
// The file converter's tests: the hand-written fixtures (data files, BES3T pairs, CSV files)
// read through the converter's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "interchange/bes3t.h"
#include "interchange/blocks.h"
#include "interchange/csv.h"
#include "interchange/workstation_files.h"

namespace tavi::interchange {

inline std::string fixtureBytes(const std::string& relative) {
  std::ifstream in(std::filesystem::path(TAVI_SOURCE_DIR) / "tests" / "fixtures" / relative,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << relative;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline Spectra dataFixture(const std::string& name) {
  Spectra s;
  std::string error;
  EXPECT_TRUE(readDataFileText(name, fixtureBytes(name), s, error)) << error;
  return s;
}

// The pair bes3t/BASE.DSC and bes3t/BASE.DTA.
inline Spectra bes3tFixture(const std::string& base) {
  Spectra s;
  std::string error;
  EXPECT_TRUE(readBes3t(base + ".DSC", fixtureBytes("bes3t/" + base + ".DSC"), base + ".DTA",
                        fixtureBytes("bes3t/" + base + ".DTA"), s, error))
      << error;
  return s;
}

// 64-bit floats from big-endian bytes, as a reader on a little-endian machine takes them.
inline std::vector<double> bigEndianDoubles(const std::string& bytes) {
  std::vector<double> values(bytes.size() / 8);
  for (size_t i = 0; i < values.size(); ++i) {
    char reversed[8];
    std::reverse_copy(bytes.begin() + 8 * i, bytes.begin() + 8 * i + 8, reversed);
    std::memcpy(&values[i], reversed, 8);
  }
  return values;
}

inline std::vector<double> blockValues(const Spectra& s, int b) {
  return {s.block(b), s.block(b) + s.points};
}

}  // namespace tavi::interchange
