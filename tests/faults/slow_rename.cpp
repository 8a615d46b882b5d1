// Preloaded into a writer under test: every rename onto a .DSC name is followed by a pause, so
// that a kill falls between a BES3T pair's two renames as often as a crash ever could.
#include <dlfcn.h>

#include <cstring>
#include <ctime>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  const size_t n = std::strlen(to);
  if (result == 0 && n > 4 && std::strcmp(to + n - 4, ".DSC") == 0) {
    const timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return result;
}
