#pragma once
// Real-time scheduling around one fast scan. The old program masked interrupts for the scan; a
// Linux user program can only ask to run under the FIFO scheduler with its memory locked, so
// that nothing of normal priority and no page fault comes between two points. Both need
// privileges (CAP_SYS_NICE or an RLIMIT_RTPRIO, CAP_IPC_LOCK or an RLIMIT_MEMLOCK); where they
// are refused the scan runs as it is, and that is said once.
#include <cstdint>
#include <string>

namespace tavi {

// Kept for the run: whether real time was refused, and whether that has been said.
struct RealTimeNotice {
  bool refused = false;
  bool told = false;
  std::string reason;  // what was refused and what is needed
};

// What enterRealTime changed, so that leaveRealTime can put it back.
struct RealTimeSection {
  bool scheduler_raised = false;
  int previous_policy = 0;
  int previous_priority = 0;
  bool memory_locked = false;
  int64_t entered_ns = 0;  // monotonic time when the scheduler was raised
};

// Raises the calling thread to SCHED_FIFO and locks the process memory where permitted. A
// refusal is recorded in `notice` and written once to stderr.
RealTimeSection enterRealTime(RealTimeNotice& notice);
// Puts the scheduler back and unlocks the memory. After a real-time stretch it sleeps a twelfth
// of that stretch: the kernel lets real-time tasks run at most 95 % of each second
// (sched_rt_runtime_us) and suspends a task that uses it all up, in the middle of the next scan.
void leaveRealTime(RealTimeSection& section);

}  // namespace tavi
