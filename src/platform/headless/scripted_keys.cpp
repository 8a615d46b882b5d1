#include "platform/headless/scripted_keys.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavi {

ScriptedKeys::ScriptedKeys(std::vector<ScriptCommand> script, VirtualClock& clock, Screen& screen,
                           std::ostream& dumps)
    : script_(std::move(script)), clock_(clock), screen_(screen), dumps_(dumps) {
  last_event_ns_ = clock_.elapsedNs();
}

void ScriptedKeys::dumpScreen() {
  dumps_ << "--- screen ---\n";
  for (const std::string& row : textRows(screen_)) dumps_ << row << '\n';
  dumps_.flush();
}

void ScriptedKeys::commandDone() {
  ++next_;
  key_index_ = 0;
  until_presses_ = 0;
  wait_started_ns_ = -1;
  looked_ = false;
}

bool ScriptedKeys::keyAvailable(KeyWait wait) {
  const int64_t available_at = last_event_ns_ + kKeyPaceNs;
  if (clock_.elapsedNs() < available_at) {
    if (wait != KeyWait::kOperator) return false;
    clock_.advanceTo(available_at);
  }
  return true;
}

KeyPress ScriptedKeys::poll(KeyWait wait) {
  clock_.advance(kPollCostNs);
  while (next_ < script_.size()) {
    ScriptCommand& cmd = script_[next_];
    switch (cmd.kind) {
      case ScriptCommand::kDump:
        dumpScreen();
        commandDone();
        break;
      case ScriptCommand::kPng:
        errno = 0;
        if (writePng(screen_, cmd.text) != 0)
          throw HarnessEnd{kHarnessBadInput, "cannot write picture " + cmd.text + ": " +
                                                 (errno ? std::strerror(errno) : "a PNG error")};
        commandDone();
        break;
      case ScriptCommand::kWait: {
        if (wait_started_ns_ < 0) wait_started_ns_ = clock_.elapsedNs();
        const bool unchanged = looked_ && looked_at_version_ == screen_.version;
        if (!unchanged && screenShows(screen_, cmd.text)) {
          last_event_ns_ = clock_.elapsedNs();
          commandDone();
          break;
        }
        looked_ = true;
        looked_at_version_ = screen_.version;
        // While the operator is waited for, nothing changes the screen but a key: give up now,
        // an hour of virtual time later.
        if (wait == KeyWait::kOperator) clock_.advanceTo(wait_started_ns_ + kWaitLimitNs);
        if (clock_.elapsedNs() - wait_started_ns_ >= kWaitLimitNs)
          throw HarnessEnd{kHarnessWaitFailed, "key script line " + std::to_string(cmd.line_number) +
                                                   ": waited an hour for \"" + cmd.text + "\""};
        return {};
      }
      case ScriptCommand::kSleep: {
        const int64_t until = last_event_ns_ + static_cast<int64_t>(std::llround(cmd.seconds * 1e9));
        if (clock_.elapsedNs() < until) {
          if (wait != KeyWait::kOperator) return {};
          clock_.advanceTo(until);
        }
        last_event_ns_ = clock_.elapsedNs();
        commandDone();
        break;
      }
      case ScriptCommand::kKeys: {
        if (key_index_ >= cmd.keys.size()) {
          commandDone();
          break;
        }
        if (wait == KeyWait::kDiscard || !keyAvailable(wait)) return {};
        const KeyPress key = cmd.keys[key_index_++];
        last_event_ns_ = clock_.elapsedNs();
        if (key_index_ >= cmd.keys.size()) commandDone();
        return key;
      }
      case ScriptCommand::kUntil: {
        if (screenShows(screen_, cmd.text)) {
          last_event_ns_ = clock_.elapsedNs();
          commandDone();
          break;
        }
        // The text is checked before each press: the run gives up when a 101st press would be due.
        if (wait == KeyWait::kDiscard || !keyAvailable(wait)) return {};
        if (until_presses_ >= kUntilMaxPresses)
          throw HarnessEnd{kHarnessWaitFailed, "key script line " + std::to_string(cmd.line_number) +
                                                   ": \"" + cmd.text + "\" did not show after " +
                                                   std::to_string(kUntilMaxPresses) + " presses"};
        ++until_presses_;
        last_event_ns_ = clock_.elapsedNs();
        return cmd.keys[0];
      }
    }
  }
  if (wait == KeyWait::kOperator)
    throw HarnessEnd{kHarnessScriptRanOut, "the key script ran out while the program waited for a key"};
  return {};
}

}  // namespace tavi
