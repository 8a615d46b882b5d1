#include "board/cpu_affinity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavi {
namespace {

// The CPUs of a set as a list of ranges, as taskset and /proc show them: "0-3,6".
std::string cpuList(const cpu_set_t& set) {
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
    if (last > cpu) list += '-' + std::to_string(last);
    cpu = last;
  }
  return list;
}

}  // namespace

std::string fastScanCpuRefusal(int cpu) {
  // Not the thread's present CPUs: a core kept free with isolcpus is in no process's mask until
  // one asks for it. Asked for all, the kernel grants the CPUs of the process's cpuset that are
  // online: those it may use.
  cpu_set_t own, may;
  CPU_ZERO(&own);
  CPU_ZERO(&may);
  if (sched_getaffinity(0, sizeof own, &own) != 0)
    return std::string("cannot read the CPUs this process may use: ") + std::strerror(errno);
  cpu_set_t all;
  CPU_ZERO(&all);
  for (int k = 0; k < CPU_SETSIZE; ++k) CPU_SET(k, &all);
  if (sched_setaffinity(0, sizeof all, &all) != 0 || sched_getaffinity(0, sizeof may, &may) != 0)
    may = own;
  sched_setaffinity(0, sizeof own, &own);
  if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &may)) return {};
  return "--fast-scan-cpu " + std::to_string(cpu) +
         ": not a CPU this process may use (it may use CPUs " + cpuList(may) + ")";
}

CpuSection enterFastScanCpu(int cpu, CpuNotice& notice) {
  CpuSection section;
  if (cpu == kAnyCpu) return section;
  CPU_ZERO(&section.previous);
  int error = 0;
  if (sched_getaffinity(0, sizeof section.previous, &section.previous) != 0) {
    error = errno;
  } else if (cpu < 0 || cpu >= CPU_SETSIZE) {
    error = EINVAL;
  } else {
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    // For the calling thread the kernel moves it before it returns: the section starts there.
    if (sched_setaffinity(0, sizeof only, &only) == 0)
      section.pinned = true;
    else
      error = errno;
  }
  if (error) {
    notice.refused = true;
    if (!notice.told) {
      std::fprintf(stderr, "tavi: fast scans cannot run on CPU %d (%s); they run where they are\n",
                   cpu, std::strerror(error));
      notice.told = true;
    }
  }
  return section;
}

void leaveFastScanCpu(CpuSection& section) {
  if (!section.pinned) return;
  sched_setaffinity(0, sizeof section.previous, &section.previous);
  section.pinned = false;
}

}  // namespace tavi
