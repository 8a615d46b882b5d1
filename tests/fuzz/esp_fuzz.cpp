// libFuzzer target: any bytes as a Bruker ESP or WinEPR pair, the parameter file's text up to the
// first zero byte and the values after it. The reader must accept the pair whole or refuse it
// with a message, never read out of bounds nor allocate more than the values' bytes justify;
// what it accepts must go through every writer and back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert_checks.h"
#include "interchange/bruker_esp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavi::interchange;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t zero = all.find('\0');
  const std::string_view par = all.substr(0, zero);
  const std::string_view spc =
      zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1);
  Spectra s;
  std::string error;
  if (!readBrukerEsp("F.par", par, "F.spc", spc, s, error)) {
    TAVI_FUZZ_CHECK(!error.empty());
    return 0;
  }
  TAVI_FUZZ_CHECK(s.values.size() * 4 == spc.size());
  fuzz::checkWriters(s);
  return 0;
}
