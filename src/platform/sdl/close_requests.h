#pragma once
// Counting the operator's requests to close the window. Closing loses the arrays in memory, so
// it takes a second close within five seconds of the first. One click on the close button of the
// last window reaches the program as two events, the window's close and a quit that SDL sends
// with it; they are one request. A quit with no window close beside it (one the desktop sends)
// is a request of its own. Plain values in, no SDL types, so a test drives it with made-up times.
#include <cstdint>

namespace tavi {

struct CloseRequests {
  enum class Event : uint8_t { kWindowClose, kQuit };
  enum class Outcome : uint8_t {
    kSameClose,  // the other half of a close already counted
    kFirst,      // a first request: ask for the confirming second
    kConfirmed,  // the second within the confirmation time: the program ends
  };

  static constexpr uint32_t kConfirmMs = 5000;
  // The two events of one close are queued together; this only allows for a slow event pump.
  static constexpr uint32_t kSameCloseMs = 100;

  // One close event at `at_ms` (milliseconds of a clock that wraps, as SDL's event times do).
  Outcome onEvent(Event event, uint32_t at_ms) {
    if (has_last_ && !last_paired_ && event != last_event_ && at_ms - last_ms_ <= kSameCloseMs) {
      last_paired_ = true;
      return Outcome::kSameClose;
    }
    has_last_ = true;
    last_paired_ = false;
    last_event_ = event;
    last_ms_ = at_ms;
    if (first_pending_ && at_ms - first_ms_ <= kConfirmMs) return Outcome::kConfirmed;
    first_pending_ = true;
    first_ms_ = at_ms;
    return Outcome::kFirst;
  }

  // Forgets a first request once its confirmation time is over; true at the moment it does, so
  // the window can take its question back.
  bool lapse(uint32_t now_ms) {
    if (!first_pending_ || now_ms - first_ms_ <= kConfirmMs) return false;
    first_pending_ = false;
    return true;
  }

 private:
  bool first_pending_ = false;
  uint32_t first_ms_ = 0;  // when the pending first request came
  bool has_last_ = false;
  bool last_paired_ = false;  // the last counted event has already absorbed its other half
  Event last_event_ = Event::kWindowClose;
  uint32_t last_ms_ = 0;
};

}  // namespace tavi
