#pragma once
// The CPU of the fast scan's timed section. A lab can keep one core free of other work
// (isolcpus=N nohz_full=N on the kernel command line) and give it to the scan: the calling
// thread is pinned to that CPU for the section and put back on its own CPUs after it, as the
// scheduler class is, so that the rest of the program (and the window's thread) never crowds it.
#include <sched.h>

#include <string>

namespace tavi {

inline constexpr int kAnyCpu = -1;  // the section runs wherever the system puts it

// Empty when the process may run on `cpu`: the CPU is online and in the process's cpuset,
// whether or not the calling thread runs there now (a core kept free with isolcpus is in no
// process's CPUs until one asks for it); otherwise what is wrong, naming the CPUs it may use.
// The calling thread's CPUs are left as they were.
std::string fastScanCpuRefusal(int cpu);

// Kept for the run: whether pinning failed in a section (the CPU went offline, or the cpuset
// was narrowed after the start) and whether that has been said.
struct CpuNotice {
  bool refused = false;
  bool told = false;
};

// What enterFastScanCpu changed, so that leaveFastScanCpu can put it back.
struct CpuSection {
  bool pinned = false;
  cpu_set_t previous;  // the thread's CPUs before the section
};

// Pins the calling thread to `cpu` (kAnyCpu: does nothing). A refusal is recorded in `notice`
// and written once to stderr; the section then runs where it is.
CpuSection enterFastScanCpu(int cpu, CpuNotice& notice);
// Puts the thread back on the CPUs it had.
void leaveFastScanCpu(CpuSection& section);

}  // namespace tavi
