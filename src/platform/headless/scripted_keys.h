#pragma once
// The scripted keyboard of headless runs. Keys come at an operator's pace: each becomes
// available 20 ms of virtual time after the key before it was read, or after the wait or sleep
// before it was met. While the program waits for the operator, the virtual clock jumps straight
// to the moment the next key is available, so an hour of operator time costs no real hour.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/headless/key_script.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"

namespace tavi {

// Exit statuses of a headless run.
enum HarnessStatus : int {
  kHarnessProgramEnded = 0,
  kHarnessBadInput = 2,
  kHarnessScriptRanOut = 3,
  kHarnessWaitFailed = 4,
};

// Thrown out of a key poll to end the run; the launcher catches it, dumps the screen once more
// and exits with the status.
struct HarnessEnd {
  int status;
  std::string message;
};

struct ScriptedKeys : KeySource {
  static constexpr int64_t kKeyPaceNs = 20'000'000;          // 20 ms between keys
  static constexpr int64_t kWaitLimitNs = 3'600'000'000'000;  // a wait gives up after an hour
  static constexpr int64_t kPollCostNs = 10'000;              // each poll costs 10 us
  static constexpr int kUntilMaxPresses = 100;

  ScriptedKeys(std::vector<ScriptCommand> script, VirtualClock& clock, Screen& screen,
               std::ostream& dumps);
  KeyPress poll(KeyWait wait) override;

  // Writes "--- screen ---" and every text row.
  void dumpScreen();
  bool finished() const { return next_ >= script_.size(); }

 private:
  std::vector<ScriptCommand> script_;
  VirtualClock& clock_;
  Screen& screen_;
  std::ostream& dumps_;
  size_t next_ = 0;          // current command
  size_t key_index_ = 0;     // next key within a keys command
  int until_presses_ = 0;
  int64_t last_event_ns_ = 0;  // when the last key was read or the last wait/sleep was met
  int64_t wait_started_ns_ = -1;
  // The screen's version when a pending wait last looked and did not find its text: the text
  // cannot have appeared until the screen changes, so the search is skipped till then (a
  // scan's waits poll tens of thousands of times a second).
  bool looked_ = false;
  uint64_t looked_at_version_ = 0;

  void commandDone();
  // The key if it is available now (jumping the clock when the operator is being waited for).
  bool keyAvailable(KeyWait wait);
};

}  // namespace tavi
