#include "acquisition/board_realtime.h"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tavi {
namespace {

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

RealTimeSection enterRealTime(RealTimeNotice& notice) {
  RealTimeSection section;
  std::string refusals;

  section.previous_policy = sched_getscheduler(0);
  sched_param previous{};
  sched_getparam(0, &previous);
  section.previous_priority = previous.sched_priority;
  if (section.previous_policy != SCHED_FIFO && section.previous_policy != SCHED_RR) {
    // The lowest real-time priority already runs ahead of every normal task; more would only
    // starve the kernel's own threads during a long scan.
    sched_param fifo{};
    fifo.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (sched_setscheduler(0, SCHED_FIFO, &fifo) == 0) {
      section.scheduler_raised = true;
      section.entered_ns = monotonicNs();
    } else {
      refusals += std::string("SCHED_FIFO (") + std::strerror(errno) +
                  "; needs CAP_SYS_NICE or an RLIMIT_RTPRIO)";
    }
  }

  if (mlockall(MCL_CURRENT) == 0) {
    section.memory_locked = true;
  } else {
    if (!refusals.empty()) refusals += " and ";
    refusals += std::string("mlockall (") + std::strerror(errno) +
                "; needs CAP_IPC_LOCK or a larger RLIMIT_MEMLOCK)";
  }

  if (!refusals.empty()) {
    notice.refused = true;
    notice.reason = "real time for fast scans not permitted: " + refusals;
    if (!notice.told) {
      std::fprintf(stderr, "tavi: %s; scans run at normal priority\n", notice.reason.c_str());
      notice.told = true;
    }
  }
  return section;
}

void leaveRealTime(RealTimeSection& section) {
  if (section.scheduler_raised) {
    sched_param previous{};
    previous.sched_priority = section.previous_priority;
    sched_setscheduler(0, section.previous_policy, &previous);
    section.scheduler_raised = false;
    const int64_t rest_ns = (monotonicNs() - section.entered_ns) / 12;
    if (rest_ns > 0) {
      const timespec rest{static_cast<time_t>(rest_ns / 1'000'000'000), static_cast<long>(rest_ns % 1'000'000'000)};
      nanosleep(&rest, nullptr);
    }
  }
  if (section.memory_locked) {
    munlockall();
    section.memory_locked = false;
  }
}

}  // namespace tavi
