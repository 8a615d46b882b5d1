#include "parameters/field_axis.h"

#include <gtest/gtest.h>

#include "platform/text/numbers.h"
#include "simulator/epr_sample.h"

namespace tavi {
namespace {

TEST(FieldAxis, FieldAndGValue) {
  Workspace ws;
  initialiseWorkspace(ws, "x");
  ArrayHeader& h = ws.ArrayHeaders[1];
  EXPECT_EQ(fieldAt(ws, 1, 500), 0.0f);  // no field axis yet
  EXPECT_EQ(gValueAt(ws, 1, 500), 0.0f);
  h.fieldCenter = 3350;
  h.fieldSweep = 100;
  h.lastPoint = 999;
  EXPECT_EQ(fieldAt(ws, 1, 0), 3300.0f);
  EXPECT_EQ(fieldAt(ws, 1, 999), 3400.0f);
  EXPECT_EQ(formatSingle(fieldAt(ws, 1, 500)), " 3350.05 ");
  EXPECT_EQ(gValueAt(ws, 1, 500), 0.0f);  // no frequency
  h.frequency = 9.5f;
  h.fieldCenter = 3393.1f;
  h.fieldSweep = 0;
  EXPECT_EQ(formatUsing("##.#####", gValueAt(ws, 1, 10)), " 2.00039");
  // A sweep that passes through zero field: the g-value there is 0, never a division by zero.
  h.fieldCenter = 50;
  h.fieldSweep = 100;
  h.lastPoint = 2;
  EXPECT_EQ(fieldAt(ws, 1, 1), 50.0f);
  h.fieldCenter = 0.5f;
  h.fieldSweep = 1;
  EXPECT_EQ(fieldAt(ws, 1, 0), 0.0f);
  EXPECT_EQ(gValueAt(ws, 1, 0), 0.0f);
  h.lastPoint = 0;  // one point: the low end
  EXPECT_EQ(fieldAt(ws, 1, 0), 0.0f);
}

// The simulated sample places its lines by h / muB; the program must read them back at the
// g-values they were placed at, to the digits it prints.
TEST(FieldAxis, LinesOfTheSimulatedSampleReadBackAtTheirGValues) {
  struct Case {
    double g, frequencyGhz;
  };
  const Case cases[] = {{2.0036, 9.5}, {2.0061, 9.4}, {2.0023, 9.78}, {4.3, 9.5}, {1.98, 34.0}};
  for (const Case& c : cases) {
    Workspace ws;
    initialiseWorkspace(ws, "x");
    ArrayHeader& h = ws.ArrayHeaders[0];
    h.fieldCenter = static_cast<float>(resonanceFieldG(c.g, c.frequencyGhz));
    h.frequency = static_cast<float>(c.frequencyGhz);
    EXPECT_EQ(formatUsing("##.#####", gValueAt(ws, 0, 0)), formatUsing("##.#####", c.g))
        << c.g << " at " << c.frequencyGhz << " GHz";
  }
  // The factor itself, h / muB of CODATA 2018, to the digits the g-values need.
  EXPECT_EQ(formatUsing("###.####", kGFactor), "714.4774");
}

}  // namespace
}  // namespace tavi
