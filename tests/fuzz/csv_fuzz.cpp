// libFuzzer target: any bytes as a CSV file and as a kept-scans file. Each reader must accept it
// whole or refuse it with a message naming the file; what it accepts must go through every
// writer and back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert_checks.h"
#include "interchange/kept_scans.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavi::interchange;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Spectra s;
  std::string error;
  std::vector<std::string> notes;
  if (readKeptScansText("F.scans.csv", text, ScanSelection{}, s, error, notes))
    fuzz::checkWriters(s);
  else
    TAVI_FUZZ_CHECK(error.rfind("F.scans.csv: ", 0) == 0);
  s = Spectra{};
  error.clear();
  if (!readCsvText("F.CSV", text, s, error)) {
    TAVI_FUZZ_CHECK(error.rfind("F.CSV: ", 0) == 0);
    return 0;
  }
  fuzz::checkWriters(s);
  return 0;
}
