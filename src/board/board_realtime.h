#pragma once
// Real-time scheduling around one fast scan. The old program masked interrupts for the scan; a
// Linux user program can only ask to run under the FIFO scheduler with its memory locked, so
// that nothing of normal priority and no page fault comes between two points. Both need
// privileges (CAP_SYS_NICE or an RLIMIT_RTPRIO, CAP_IPC_LOCK or an RLIMIT_MEMLOCK); where they
// are refused the scan runs as it is, and that is said once.
#include <cstdint>
#include <string>

namespace tavi {

// Kept for the run: what was refused and whether that has been said, the memory lock (taken
// once, kept to the end: locking and unlocking at every scan would cost milliseconds between
// scans), and the real-time time used in the current second.
struct RealTimeNotice {
  bool refused = false;
  bool told = false;
  std::string reason;  // what was refused and what is needed
  bool memory_locked = false;
  int64_t window_start_ns = 0;  // start of the current one-second accounting window
  int64_t used_ns = 0;          // real-time stretches within it
};

// What enterRealTime changed, so that leaveRealTime can put it back.
struct RealTimeSection {
  bool scheduler_raised = false;
  int previous_policy = 0;
  int previous_priority = 0;
  int64_t entered_ns = 0;  // monotonic time when the scheduler was raised
  // A long section (a slow scan) keeps its own budget (keepRealTimeBudget): leaveRealTime then
  // does not rest.
  bool budgeted = false;
  bool lowered = false;          // back at the previous policy until the window ends
  int64_t window_start_ns = 0;   // monotonic time at the start of the current window
  int64_t window_cpu_ns = 0;     // the thread's CPU time then
  int64_t last_cpu_ns = 0;       // the thread's CPU time at the last look
};

// The budget of a long real-time section: at most kBudgetNs of the thread's CPU time in each
// window of at least kWindowNs, the thread going back to its policy as soon as its next point,
// taking what its last one took, would pass it. Any second then holds at most 11 windows' worth,
// 880 ms, under the kernel's 950 ms (sched_rt_runtime_us of sched_rt_period_us, by default), so
// the kernel never throttles the thread in the middle of a scan however long it runs, as long as
// no point takes much more CPU than the one before it.
struct RealTimeBudget {
  static constexpr int64_t kWindowNs = 100'000'000;
  static constexpr int64_t kBudgetNs = 80'000'000;
};

// What the budget asks at a moment: the thread's CPU time and the monotonic time now.
enum class BudgetStep { kNone, kLower, kRaise };
BudgetStep realTimeBudgetStep(RealTimeSection& section, int64_t now_ns, int64_t cpu_ns);

// Locks the process memory where permitted, ahead of enterRealTime (which says a refusal): a
// window program has much memory to lock, and locking it takes tens of milliseconds.
void lockMemoryForScans(RealTimeNotice& notice);

// Raises the calling thread to SCHED_FIFO and locks the process memory where permitted. A
// refusal is recorded in `notice` and written once to stderr.
RealTimeSection enterRealTime(RealTimeNotice& notice);
// Puts the scheduler back. The kernel lets real-time tasks run at most 95 % of each second
// (sched_rt_runtime_us) and suspends one that uses it all up, which would stall the next scan in
// its middle; so when back-to-back scans have used more than 90 % of the current second, this
// rests just long enough to stay under it. Scans with gaps between them never rest.
void leaveRealTime(RealTimeSection& section, RealTimeNotice& notice);

// A long real-time section (a slow scan's point loop), entered with enterRealTime, asks this at
// every point: past its budget in the current window the thread goes back to its previous policy,
// and up again when the window is over. A point's time between two calls is what can overrun a
// window's budget.
void keepRealTimeBudget(RealTimeSection& section);

}  // namespace tavi
