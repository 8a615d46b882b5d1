// A stack's second axis kept beside its arrays: each row's value while the array is as read,
// none once it has changed or for an array that was no row.
#include <gtest/gtest.h>

#include "files/stack_axis.h"

namespace tavi {
namespace {

TEST(StackAxis, EachRowUntilItsArrayChanges) {
  Workspace ws;
  initialiseWorkspace(ws, "Tester");
  for (int a = 2; a <= 4; ++a) {
    ws.ArrayHeaders[a].lastPoint = 99;
    for (int i = 0; i <= 99; ++i) ws.sample(a, i) = static_cast<int16_t>(a * 100 + i);
  }
  keepStackAxis(ws, 2, "B:\\SAT.DSC", "Power", "W", {0.001, 0.002, 0.004});
  for (int a = 2; a <= 4; ++a) {
    const auto v = stackAxisValue(ws, a);
    ASSERT_TRUE(v) << a;
    EXPECT_EQ(v->value, 0.001 * (1 << (a - 2)));
    EXPECT_EQ(v->unit, "W");
    EXPECT_EQ(v->source, "B:\\SAT.DSC");
  }
  EXPECT_FALSE(stackAxisValue(ws, 1));
  EXPECT_FALSE(stackAxisValue(ws, 5));
  ws.sample(3, 50) += 1;  // acquired or manipulated over
  EXPECT_FALSE(stackAxisValue(ws, 3));
  ws.ArrayHeaders[4].lastPoint = 98;  // cut shorter
  EXPECT_FALSE(stackAxisValue(ws, 4));
  EXPECT_TRUE(stackAxisValue(ws, 2));
}

}  // namespace
}  // namespace tavi
