#include "rigs/recording_bus.h"

#include "platform/clock/clock.h"

namespace tavi {

void RecordingBus::record(PortAccess a) {
  if (recording) accesses.push_back(a);
}

void RecordingBus::portWrite(uint16_t port, uint8_t value) {
  if (clock_) clock_->chargePortAccess();
  record({PortAccess::kWrite, port, value});
}

uint8_t RecordingBus::portRead(uint16_t port) {
  if (clock_) clock_->chargePortAccess();
  uint8_t value = default_answer;
  auto queue = scripted_.find(port);
  if (queue != scripted_.end() && !queue->second.empty()) {
    value = queue->second.front();
    queue->second.pop_front();
  } else if (auto d = port_default_.find(port); d != port_default_.end()) {
    value = d->second;
  }
  record({PortAccess::kRead, port, value});
  return value;
}

void RecordingBus::disableInterrupts() { record({PortAccess::kDisableInterrupts, 0, 0}); }
void RecordingBus::enableInterrupts() { record({PortAccess::kEnableInterrupts, 0, 0}); }

void RecordingBus::script(uint16_t port, std::initializer_list<uint8_t> values) {
  auto& queue = scripted_[port];
  queue.insert(queue.end(), values.begin(), values.end());
}

size_t RecordingBus::pendingAnswers(uint16_t port) const {
  auto queue = scripted_.find(port);
  return queue == scripted_.end() ? 0 : queue->second.size();
}

std::vector<PortAccess> RecordingBus::writes() const {
  std::vector<PortAccess> out;
  for (const PortAccess& a : accesses)
    if (a.kind == PortAccess::kWrite) out.push_back(a);
  return out;
}

}  // namespace tavi
