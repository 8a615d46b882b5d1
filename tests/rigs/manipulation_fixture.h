#pragma once
// A workspace after start-up with the display ready, for the manipulation operations: the
// computations are called directly, the dialogues on the scripted keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/scripted_keys.h"
#include "platform/screen/screen.h"
#include "rigs/display_fixture.h"

namespace tavi {

struct ManipulationFixture : DisplayFixture {
  explicit ManipulationFixture(const std::string& script = "", int16_t maxPoint = 999)
      : DisplayFixture(script, maxPoint) {}

  // Runs a dialogue to its end; a script that runs out before fails the test.
  template <typename Operation>
  void run(Operation operation) {
    try {
      operation(ws, p());
    } catch (const HarnessEnd& e) {
      ADD_FAILURE() << "the dialogue waited for more keys: " << e.message << "\n" << screenText();
    }
    EXPECT_TRUE(t.keys->finished()) << "keys left over\n" << screenText();
  }
  void cursors(int left, int right) {
    ws.Display.LeftCursor = static_cast<int16_t>(left);
    ws.Display.RightCursor = static_cast<int16_t>(right);
  }
  void setSamples(int k, std::initializer_list<int16_t> values, int from = 0) {
    for (int16_t v : values) ws.sample(k, from++) = v;
  }
  std::vector<int16_t> samples(int k, int from, int to) const {
    std::vector<int16_t> out;
    for (int i = from; i <= to; ++i) out.push_back(ws.sample(k, i));
    return out;
  }
  std::vector<std::string> rows() const { return textRows(t.screen); }
  bool shows(const std::string& text) const { return screenShows(t.screen, text); }
  std::string screenText() const {
    std::string text;
    for (const std::string& r : rows())
      if (!r.empty()) text += r + "\n";
    return text;
  }
};

}  // namespace tavi
