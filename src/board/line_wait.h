#pragma once
// The board's bounded waits for a line to change, and the keyboard inside a long point: shared
// by the card backends so that both end a stalled wait and a long point alike.
#include <algorithm>
#include <cstdint>

#include "board/board.h"
#include "platform/clock/clock.h"
#include "platform/input/keyboard.h"

namespace tavi::board_detail {

inline constexpr uint8_t kPauseKey = 23;  // Ctrl-W
inline constexpr uint8_t kAbortKey = 24;  // Ctrl-X

inline constexpr int64_t kNever = INT64_MAX;

inline bool endsPoint(const PointKeys& keys) {
  return keys.key.kind == KeyPress::kCharacter &&
         (keys.key.code == kAbortKey || (keys.key.code == kPauseKey && keys.pauseEnds));
}

// Inside a long point: reads a key and says whether it ends the point. A key that does not is
// kept for the caller, and no other is read in this point.
inline bool lookAtKeys(PointKeys& keys, int64_t now) {
  keys.key = keys.source->poll(KeyWait::kBackground);
  keys.nextLookNs = keys.key.none() ? now + kPointKeysEveryNs : kNever;
  return endsPoint(keys);
}

// Bounds one wait for a line to change. The clock is first read when the line is found
// unchanged, so a wait that is over at its first poll costs no clock read. A clock that does
// not move at all (a virtual clock over a bus that charges no time) ends the wait after a fixed
// number of polls instead. With a point's keys the wait also looks at the keyboard once the
// point has lasted long enough: both moments make one deadline, so a short point compares the
// clock with it exactly as a plain wait does.
struct LineWait {
  static constexpr uint32_t kFrozenPollLimit = 1u << 24;

  // The rest is set at the first clock read.
  LineWait(Clock& c, int64_t limit, PointKeys* point_keys = nullptr)
      : clock(c), limit_ns(limit), keys(point_keys) {}

  Clock& clock;
  int64_t limit_ns;
  PointKeys* keys;
  int64_t start_ns = -1;
  int64_t due_ns;  // the next moment with something to do: the limit or a look
  int64_t last_ns;
  uint32_t frozen_polls;

  bool expired() {
    const int64_t now = clock.elapsedNs();
    if (start_ns < 0) {
      start(now);
      return false;
    }
    if (now == last_ns) {
      if (++frozen_polls >= kFrozenPollLimit) return true;
    } else {
      frozen_polls = 0;
      last_ns = now;
    }
    return now >= due_ns && due(now);
  }

 private:
  // Both out of line: they run once a wait and at its deadline, and a polling loop stays small.
  [[gnu::noinline]] void start(int64_t now) {
    start_ns = last_ns = now;
    frozen_polls = 0;
    due_ns = now + limit_ns;
    if (!keys) return;
    if (keys->startNs < 0) {  // the point's first clock read, in either phase
      keys->startNs = now;
      keys->nextLookNs = now + kPointKeysAfterNs;
    }
    due_ns = std::min(due_ns, keys->nextLookNs);
  }

  // The limit, or else a look at the keyboard.
  [[gnu::noinline]] bool due(int64_t now) {
    if (now - start_ns >= limit_ns || lookAtKeys(*keys, now)) return true;
    due_ns = std::min(start_ns + limit_ns, keys->nextLookNs);
    return false;
  }
};

// Sleeping between a slow point's samples (BoardState::restInPoints). The samples come `step`
// apart over the whole period, each in the middle of its step (the first half a step in), so the
// average weighs the period evenly, as back-to-back samples do; between them the
// point sleeps, except in the last stretch before the expected edge, where it looks at the clock
// line all the time (and still samples only every `step`), or, given a nap, once a nap. With no
// edge expected it naps between samples a short step apart, so that an edge is seen within about
// one and the thread still sleeps most of the time. A step is never longer than the keyboard's
// look interval (long points see Ctrl-X).
inline constexpr int64_t kRestGuardNs = 300'000;
inline constexpr int64_t kRestNapNs = 100'000;
inline constexpr int kRestSamples = 16;
inline constexpr int64_t kLeastRestStepNs = 250'000;

struct PointRest {
  PointRest(Clock& c, const BoardState& b)
      : PointRest(c, b.restInPoints, b.pointDueNs, b.pointPeriodNs, b.pointGuardNs,
                  b.pointNapNs) {}
  PointRest(Clock& c, bool rests, int64_t due_ns, int64_t period_ns, int64_t guard_ns = 0,
            int64_t stretch_nap_ns = 0)
      : clock(c), active(rests), nap_ns(stretch_nap_ns) {
    if (!active) return;
    if (due_ns > 0 && period_ns > 0) {
      if (guard_ns <= 0) guard_ns = kRestGuardNs;
      wake_ns = due_ns - std::min(guard_ns, period_ns / 2);
      step_ns = std::clamp(period_ns / kRestSamples, kLeastRestStepNs, kPointKeysEveryNs);
    } else {
      step_ns = kRestNapNs;
    }
  }

  // Whether to take a sample now: always when not resting; else half a step in, then one a step.
  bool sampleDue() {
    if (!active) return true;
    const int64_t now = clock.elapsedNs();
    if (next_ns < 0) next_ns = now + step_ns / 2;
    if (now < next_ns) return false;
    next_ns = now - next_ns >= step_ns ? now + step_ns : next_ns + step_ns;
    return true;
  }

  // After a look at the clock line: sleeps until the next sample, or in the last stretch until
  // the next look.
  void operator()() {
    if (!active) return;
    const int64_t now = clock.elapsedNs();
    const int64_t until = std::min(next_ns, now < wake_ns || nap_ns <= 0 ? wake_ns : now + nap_ns);
    if (now < until) clock.sleepUntilNs(until);
  }

  Clock& clock;
  bool active;
  int64_t nap_ns;  // between looks in the last stretch; 0: none
  int64_t wake_ns = kNever;
  int64_t step_ns = 0;
  int64_t next_ns = -1;
};

}  // namespace tavi::board_detail
