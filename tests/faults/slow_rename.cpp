// Preloaded into a writer under test: every rename onto a .DSC name is followed by a pause, so
// that a kill falls between a BES3T pair's two renames as often as a crash ever could. With
// TAVI_PAUSE_MARK set, the pause is long and begins by creating that file, so that a test can
// kill the writer inside it for certain, however loaded the machine.
#include <fcntl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  const size_t n = std::strlen(to);
  if (result == 0 && n > 4 && std::strcmp(to + n - 4, ".DSC") == 0) {
    timespec pause{0, 20'000'000};
    if (const char* mark = std::getenv("TAVI_PAUSE_MARK")) {
      ::close(::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      pause = timespec{30, 0};
    }
    ::nanosleep(&pause, nullptr);
  }
  return result;
}
