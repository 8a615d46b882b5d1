#include "board/board_realtime.h"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tavi {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
constexpr int64_t kRealTimeBudgetNs = kSecondNs * 9 / 10;  // under the kernel's 95 %

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kSecondNs + ts.tv_nsec;
}

void sleepNs(int64_t ns) {
  const timespec rest{static_cast<time_t>(ns / kSecondNs), static_cast<long>(ns % kSecondNs)};
  nanosleep(&rest, nullptr);
}

}  // namespace

void lockMemoryForScans(RealTimeNotice& notice) {
  if (!notice.memory_locked && mlockall(MCL_CURRENT | MCL_FUTURE) == 0) notice.memory_locked = true;
}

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

  if (!notice.memory_locked) {
    if (mlockall(MCL_CURRENT | MCL_FUTURE) == 0) {
      notice.memory_locked = true;
    } else {
      if (!refusals.empty()) refusals += " and ";
      refusals += std::string("mlockall (") + std::strerror(errno) +
                  "; needs CAP_IPC_LOCK or a larger RLIMIT_MEMLOCK)";
    }
  }

  if (!refusals.empty()) {
    notice.refused = true;
    notice.reason = "real time for scans not permitted: " + refusals;
    if (!notice.told) {
      std::fprintf(stderr, "tavi: %s; scans run at normal priority\n", notice.reason.c_str());
      notice.told = true;
    }
  }
  return section;
}

void leaveRealTime(RealTimeSection& section, RealTimeNotice& notice) {
  if (section.lowered) {
    section.lowered = false;
    section.scheduler_raised = false;
    return;  // already at the previous policy
  }
  if (!section.scheduler_raised) return;
  sched_param previous{};
  previous.sched_priority = section.previous_priority;
  sched_setscheduler(0, section.previous_policy, &previous);
  section.scheduler_raised = false;
  if (section.budgeted) return;

  const int64_t now = monotonicNs();
  if (now - notice.window_start_ns >= kSecondNs) {
    notice.window_start_ns = section.entered_ns;
    notice.used_ns = 0;
  }
  notice.used_ns += now - section.entered_ns;
  if (notice.used_ns > kRealTimeBudgetNs) {
    // Sit out the rest of the window; the next scan starts with a fresh second.
    sleepNs(notice.window_start_ns + kSecondNs - now);
    notice.window_start_ns = monotonicNs();
    notice.used_ns = 0;
  }
}

BudgetStep realTimeBudgetStep(RealTimeSection& section, int64_t now_ns, int64_t cpu_ns) {
  if (!section.scheduler_raised) return BudgetStep::kNone;
  if (!section.budgeted) {
    section.budgeted = true;
    section.window_start_ns = now_ns;
    section.window_cpu_ns = section.last_cpu_ns = cpu_ns;
    return BudgetStep::kNone;
  }
  // The budget is kept by looking ahead: the thread is asked again only after its next point,
  // which may take as much CPU as the last one did.
  const int64_t point_ns = cpu_ns - section.last_cpu_ns;
  section.last_cpu_ns = cpu_ns;
  const bool fresh = now_ns - section.window_start_ns >= RealTimeBudget::kWindowNs;
  if (fresh) {
    section.window_start_ns = now_ns;
    section.window_cpu_ns = cpu_ns;
  }
  const bool over = cpu_ns - section.window_cpu_ns + point_ns > RealTimeBudget::kBudgetNs;
  if (over && !section.lowered) {
    section.lowered = true;
    return BudgetStep::kLower;
  }
  if (fresh && !over && section.lowered) {
    section.lowered = false;
    return BudgetStep::kRaise;
  }
  return BudgetStep::kNone;
}

void keepRealTimeBudget(RealTimeSection& section) {
  if (!section.scheduler_raised) return;
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  const int64_t cpu_ns = static_cast<int64_t>(cpu.tv_sec) * kSecondNs + cpu.tv_nsec;
  switch (realTimeBudgetStep(section, monotonicNs(), cpu_ns)) {
    case BudgetStep::kNone:
      break;
    case BudgetStep::kLower: {
      sched_param previous{};
      previous.sched_priority = section.previous_priority;
      sched_setscheduler(0, section.previous_policy, &previous);
      break;
    }
    case BudgetStep::kRaise: {
      sched_param fifo{};
      fifo.sched_priority = sched_get_priority_min(SCHED_FIFO);
      if (sched_setscheduler(0, SCHED_FIFO, &fifo) != 0) section.scheduler_raised = false;
      break;
    }
  }
}

}  // namespace tavi
