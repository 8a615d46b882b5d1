// libFuzzer target: any bytes as a BES3T pair, the descriptor's text up to the first zero byte
// and the values after it. The reader must accept the pair whole or refuse it with a message,
// never read out of bounds; what it accepts must go through every writer and back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavi::interchange;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t zero = all.find('\0');
  const std::string_view dsc = all.substr(0, zero);
  const std::string_view dta =
      zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1);
  Spectra s;
  std::string error;
  if (!readBes3t("F.DSC", dsc, "F.DTA", dta, s, error)) {
    TAVI_FUZZ_CHECK(!error.empty());
    return 0;
  }
  fuzz::checkWriters(s);
  return 0;
}
