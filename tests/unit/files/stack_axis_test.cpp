// A stack's second axis kept beside its arrays: each row's value while the array is as read,
// none once it has changed or for an array that was no row; the stack written again as a BES3T
// pair carries it.
#include <gtest/gtest.h>

#include "files/exchange_files.h"
#include "files/stack_axis.h"
#include "interchange/bes3t.h"
#include "rigs/datafile_support.h"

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

TEST(StackAxis, AStackWrittenAgainCarriesItsAxis) {
  FilesFixture f("wait written to\ndump\nkeys Enter\nwait written to\ndump\nkeys Enter\n");
  f.ws.Acquisition.SequentialArrays = 3;  // a stack of four
  for (int a = 0; a <= 3; ++a) {
    f.fill(a, static_cast<int16_t>(100 * a), 1);
    f.ws.ArrayHeaders[a].fileName = "OUT";
  }
  const std::vector<double> powers = {1e-4, 1e-3, 1e-2, 0.1};  // not a straight line: NAME.YGF
  keepStackAxis(f.ws, 0, "B:\\IN.DSC", "Power", "W", powers);
  const auto readBack = [&f](interchange::Spectra& s) {
    const std::string ygf = f.file("OUT.YGF");
    const interchange::Bes3tTable table{"OUT.YGF", ygf};
    std::string error;
    ASSERT_TRUE(interchange::readBes3t("OUT.DSC", f.file("OUT.DSC"), "OUT.DTA", f.file("OUT.DTA"), s,
                                       error, &table)) << error;
  };
  writeExchangeFile(f.ws, f.p(), 0, ExchangeKind::kBes3t);
  interchange::Spectra s;
  readBack(s);
  EXPECT_EQ(s.blocks(), 4);
  EXPECT_EQ(s.y.values, powers);
  EXPECT_EQ(s.y.name, "Power");
  EXPECT_EQ(s.y.unit, "W");
  ASSERT_EQ(f.dumps().size(), 1u);
  EXPECT_EQ(f.dumps()[0][0], "Files OUT.DSC, OUT.DTA and OUT.YGF written to B:\\ from arrays  0 to 3 .");
  // One row changed since it was read: the stack is written without the axis.
  f.ws.sample(2, 3) += 1;
  writeExchangeFile(f.ws, f.p(), 0, ExchangeKind::kBes3t);
  interchange::Spectra again;
  readBack(again);
  EXPECT_NE(again.y.name, "Power");
  EXPECT_NE(again.y.values, powers);
  ASSERT_EQ(f.dumps().size(), 2u);
  EXPECT_EQ(f.dumps()[1][0], "Files OUT.DSC and OUT.DTA written to B:\\ from arrays  0 to 3 .");
}

}  // namespace
}  // namespace tavi
