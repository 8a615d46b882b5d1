// libFuzzer target: any bytes as a CSV file. The reader must accept it whole or refuse it with
// a message naming the line; what it accepts must go through every writer and back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavi::convert;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Spectra s;
  std::string error;
  if (!readCsvText("F.CSV", text, s, error)) {
    TAVI_FUZZ_CHECK(error.rfind("F.CSV: ", 0) == 0);
    return 0;
  }
  fuzz::checkWriters(s);
  return 0;
}
