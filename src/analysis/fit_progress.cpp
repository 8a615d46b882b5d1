#include "analysis/fit_progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/publish.h"
#include "platform/clock/clock.h"
#include "platform/input/keyboard.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

constexpr uint8_t kCtrlX = 24;  // stops the fit, as it aborts a scan
constexpr std::chrono::milliseconds kPollInterval{10};
constexpr int kPollsPerShow = 20;  // the panel and the web view a few times a second

const std::vector<KeyHelp> kFitKeys = {{"Ctrl-X", "stop the fit; nothing is stored"}};

std::string progressText(const FitControl& control) {
  char text[96];
  std::snprintf(text, sizeof text, "Fitting: iteration %d, residual %.2f",
                control.iteration.load(), control.residualRms.load());
  return text;
}

}  // namespace

void runWatchedFit(Workspace& ws, Platform& p, FitControl& control,
                   const std::function<void(FitControl&)>& fit) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread worker([&] {
    fit(control);
    const std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  });
  // Leaving by an exception (a confirmed close, the end of a script) stops the fit first.
  struct Joined {
    std::thread& worker;
    FitControl& control;
    ~Joined() {
      control.stop.store(true);
      worker.join();
    }
  } joined{worker, control};
  const StatusScope shown(p, progressText(control), kFitKeys);
  for (int poll = 1;; ++poll) {
    {
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, kPollInterval, [&] { return done; })) break;
    }
    // The virtual clock of a scripted run follows the time the fit takes, so that the
    // operator's next key comes as it would.
    p.clock.chargeBusHold(std::chrono::nanoseconds(kPollInterval).count());
    const KeyPress key = p.keys.poll(KeyWait::kBackground);
    if (key.kind == KeyPress::kCharacter && key.code == kCtrlX) control.stop.store(true);
    if (poll % kPollsPerShow == 0) {
      showContext(p, progressText(control), kFitKeys);
      publishAcquisitionState(ws, p);
    }
  }
}

}  // namespace tavi
