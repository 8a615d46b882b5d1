#include "platform/status/status.h"

#include <algorithm>

#include "platform/platform.h"

namespace tavi {

void showContext(Platform& p, std::string_view context, const std::vector<KeyHelp>& keys) {
  if (!p.status) return;
  StatusRecord& s = *p.status;
  if (s.context == context && s.keys.size() == keys.size() &&
      std::equal(keys.begin(), keys.end(), s.keys.begin(), [](const KeyHelp& a, const KeyHelp& b) {
        return a.key == b.key && a.what == b.what;
      }))
    return;
  s.context = context;
  s.keys = keys;
  ++s.version;
}

void showScanProgress(Platform& p, const ScanProgress& progress) {
  if (!p.status) return;
  StatusRecord& s = *p.status;
  const ScanProgress& o = s.scan;
  if (o.running == progress.running && o.fast == progress.fast && o.scan == progress.scan &&
      o.scans == progress.scans && o.array == progress.array && o.point == progress.point &&
      o.points == progress.points && o.secondsLeft == progress.secondsLeft &&
      o.latePoints == progress.latePoints && o.keptScansFile == progress.keptScansFile &&
      o.startNs == progress.startNs && o.firstScan == progress.firstScan)
    return;
  s.scan = progress;
  ++s.version;
}

void showPlotProgress(Platform& p, const PlotProgress& progress) {
  if (!p.status) return;
  StatusRecord& s = *p.status;
  if (s.plot.running == progress.running && s.plot.sent == progress.sent &&
      s.plot.total == progress.total && s.plot.state == progress.state &&
      s.plot.done == progress.done)
    return;
  s.plot = progress;
  ++s.version;
}

void showMessage(Platform& p, std::string_view message) {
  if (!p.status) return;
  p.status->message = message;
  ++p.status->messageVersion;
  ++p.status->version;
}

StatusScope::StatusScope(Platform& p, std::string_view context, const std::vector<KeyHelp>& keys)
    : p_(p) {
  if (!p.status) return;
  context_ = p.status->context;
  keys_ = p.status->keys;
  showContext(p, context, keys);
}

StatusScope::~StatusScope() {
  if (p_.status) showContext(p_, context_, keys_);
}

NotesScope::NotesScope(Platform& p, std::vector<std::string> lines) : p_(p) {
  if (!p.status) return;
  kept_ = p.status->notes.size();
  for (std::string& line : lines)
    if (!line.empty()) p.status->notes.push_back(std::move(line));
  ++p.status->version;
}

NotesScope::~NotesScope() {
  if (!p_.status || p_.status->notes.size() <= kept_) return;
  p_.status->notes.resize(kept_);
  ++p_.status->version;
}

}  // namespace tavi
