// Spin counts against a standard: a spectrum against itself, scaled as the conditions of the
// two measurements scale it, and the values a count cannot do without.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/spin_count.h"
#include "interchange/workstation_files.h"
#include "physics/constants.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

// Array 0 the standard, array 1 the sample: the same line, the sample's samples `scale` times
// the standard's, each with the header given.
struct TwoSpectra {
  Workspace ws;
  TwoSpectra(double scale, const ArrayHeader& standard, const ArrayHeader& sample) {
    ws.MaxPoint = 2047;
    ws.MaxArray = 15;
    initialiseWorkspace(ws, "x");
    const synthetic::Spectrum s = synthetic::spectrum(
        standard, {{LineShape::gaussian, 3400, 3, 2.0e4, 0}}, 2, 7, 0, 0);
    for (int i = 0; i <= 2047; ++i) {
      ws.sample(0, i) = s.samples[i];
      ws.sample(1, i) = static_cast<int16_t>(std::lround(s.clean[i] * scale));
    }
    ws.ArrayHeaders[0] = standard;
    ws.ArrayHeaders[1] = sample;
  }
};

ArrayHeader conditions(float gain, float modAmp, float power, float frequency) {
  ArrayHeader h = synthetic::headerOf(3400, 100, 2048, frequency);
  h.recGain = gain;
  h.modAmp = modAmp;
  h.power = power;
  return h;
}

SpinCountRequest request() {
  SpinCountRequest r;
  r.standard = {0, 0, 2047, 100, 0.5, 295, 4000};
  r.sample = {1, 0, 2047, 100, 0.5, 295, 4000};
  r.standardSpins = 1e15;
  return r;
}

TEST(SpinCount, AgainstItselfScaledByTheConditions) {
  const struct {
    const char* name;
    double scale;  // the sample's signal over the standard's
    ArrayHeader sample;
    double sampleSpin, sampleTemperature, sampleQ;
    double spins;  // expected, over the standard's
  } cases[] = {
      {"the same", 1, conditions(1e4, 1, 2, 9.5f), 0.5, 295, 4000, 1},
      // Twice the gain gives twice the signal from the same spins.
      {"twice the gain", 2, conditions(2e4, 1, 2, 9.5f), 0.5, 295, 4000, 1},
      // Twice the modulation, four times the power: four times the signal from the same spins.
      {"modulation and power", 4, conditions(1e4, 2, 8, 9.5f), 0.5, 295, 4000, 1},
      {"three times the spins", 3, conditions(1e4, 1, 2, 9.5f), 0.5, 295, 4000, 3},
      // At 77 K the Curie law gives 295 / 77 times the signal a spin.
      {"cold", 295.0 / 77, conditions(1e4, 1, 2, 9.5f), 0.5, 77, 4000, 1},
      // S = 1 gives 8/3 times the signal of S = 1/2 a spin; a Q twice as high twice the signal.
      {"spin 1, higher Q", 2 * 8.0 / 3, conditions(1e4, 1, 2, 9.5f), 1, 295, 8000, 1},
      // The same field at a higher frequency: g larger in the ratio, the signal too.
      {"another g", 9.6 / 9.5, conditions(1e4, 1, 2, 9.6f), 0.5, 295, 4000, 1},
  };
  for (const auto& c : cases) {
    TwoSpectra t(c.scale, conditions(1e4, 1, 2, 9.5f), c.sample);
    SpinCountRequest r = request();
    r.sample.spin = c.sampleSpin;
    r.sample.temperature = c.sampleTemperature;
    r.sample.qualityFactor = c.sampleQ;
    const SpinCount count = countSpins(t.ws, r);
    ASSERT_FALSE(count.refusal) << c.name;
    ASSERT_TRUE(count.sampleIntegral.settled && count.standardIntegral.settled) << c.name;
    // The double integral of the standard is its area, as the operation measures it.
    EXPECT_NEAR(count.standardIntegral.integral.value, 2.0e4, 2.0e4 * 0.02) << c.name;
    EXPECT_NEAR(count.spins / r.standardSpins, c.spins, c.spins * 0.01) << c.name;
    EXPECT_FALSE(count.concentration) << c.name;
  }
}

// 1e15 spins in 100 uL: 1e15 / 6.022e23 mol in 1e-4 L, 16.6 umol/L.
TEST(SpinCount, ConcentrationFromTheVolume) {
  TwoSpectra t(1, conditions(1e4, 1, 2, 9.5f), conditions(1e4, 1, 2, 9.5f));
  SpinCountRequest r = request();
  r.sampleVolume = 100;
  const SpinCount count = countSpins(t.ws, r);
  ASSERT_FALSE(count.refusal);
  ASSERT_TRUE(count.concentration);
  EXPECT_NEAR(*count.concentration, count.spins / kAvogadroConstant / 1e-4 * 1e6, 1e-9);
  EXPECT_NEAR(*count.concentration, 16.6, 0.2);
}

TEST(SpinCount, RefusesWhatIsNotSet) {
  const auto without = [](void (*unset)(ArrayHeader&)) {
    ArrayHeader h = conditions(1e4, 1, 2, 9.5f);
    unset(h);
    return h;
  };
  const struct {
    const char* name;
    bool ofStandard;
    ArrayHeader header;
    SpinCountNeed need;
  } cases[] = {
      {"gain", false, without([](ArrayHeader& h) { h.recGain = 0; }), SpinCountNeed::receiverGain},
      {"modulation", true, without([](ArrayHeader& h) { h.modAmp = 0; }), SpinCountNeed::modulationAmplitude},
      {"power", false, without([](ArrayHeader& h) { h.power = 0; }), SpinCountNeed::power},
      {"power", true, without([](ArrayHeader& h) { h.power = 0; }), SpinCountNeed::power},
      {"frequency", true, without([](ArrayHeader& h) { h.frequency = 0; }), SpinCountNeed::frequency},
      {"centre", false, without([](ArrayHeader& h) { h.fieldCenter = 0; }), SpinCountNeed::fieldCenter},
      {"sweep", true, without([](ArrayHeader& h) { h.fieldSweep = 0; }), SpinCountNeed::fieldSweep},
  };
  for (const auto& c : cases) {
    const ArrayHeader full = conditions(1e4, 1, 2, 9.5f);
    TwoSpectra t(1, c.ofStandard ? c.header : full, c.ofStandard ? full : c.header);
    const SpinCount count = countSpins(t.ws, request());
    ASSERT_TRUE(count.refusal) << c.name;
    EXPECT_EQ(count.refusal->need, c.need) << c.name;
    EXPECT_EQ(count.refusal->standard, c.ofStandard) << c.name;
    EXPECT_EQ(count.refusal->array, c.ofStandard ? 0 : 1) << c.name;
  }
  // The operator's values.
  const struct {
    const char* name;
    void (*unset)(SpinCountRequest&);
    bool ofStandard;
    SpinCountNeed need;
  } given[] = {
      {"spin", [](SpinCountRequest& r) { r.sample.spin = 0; }, false, SpinCountNeed::spin},
      {"temperature", [](SpinCountRequest& r) { r.standard.temperature = 0; }, true, SpinCountNeed::temperature},
      {"Q", [](SpinCountRequest& r) { r.sample.qualityFactor = -1; }, false, SpinCountNeed::qualityFactor},
      {"standard spins", [](SpinCountRequest& r) { r.standardSpins = 0; }, true, SpinCountNeed::standardSpins},
      {"volume", [](SpinCountRequest& r) { r.sampleVolume = 0; }, false, SpinCountNeed::sampleVolume},
      {"end points", [](SpinCountRequest& r) { r.sample.endPoints = 1023; }, false, SpinCountNeed::range},
      {"range", [](SpinCountRequest& r) { r.standard.last = 2048; }, true, SpinCountNeed::range},
  };
  for (const auto& c : given) {
    TwoSpectra t(1, conditions(1e4, 1, 2, 9.5f), conditions(1e4, 1, 2, 9.5f));
    SpinCountRequest r = request();
    c.unset(r);
    const SpinCount count = countSpins(t.ws, r);
    ASSERT_TRUE(count.refusal) << c.name;
    EXPECT_EQ(count.refusal->need, c.need) << c.name;
    EXPECT_EQ(count.refusal->standard, c.ofStandard) << c.name;
  }
}

// Arrays scaled into 16 bits (each sample times its comment's factor is the value) are counted
// on their values: the count is the ratio of the values' integrals, whatever the two factors.
TEST(SpinCount, OnTheValuesOfScaledArrays) {
  const struct {
    float sampleFactor, standardFactor;  // 1: no note
    double sampleSamples;                // the sample's samples over the standard's
  } cases[] = {
      {1.3758e-5f, 1, 1},  // a BES3T sample against a standard read from a data file
      {1, 2.5e-3f, 0.5},
      {3.1e-2f, 7.0e-4f, 2},
  };
  for (const auto& c : cases) {
    const ArrayHeader h = conditions(1e4, 1, 2, 9.5f);
    TwoSpectra t(c.sampleSamples, h, h);
    for (const auto& [a, factor] : {std::pair{1, c.sampleFactor}, std::pair{0, c.standardFactor}})
      if (factor != 1) t.ws.ArrayHeaders[a].comment = "DPPH" + interchange::scaleNote(factor);
    const SpinCount count = countSpins(t.ws, request());
    ASSERT_FALSE(count.refusal) << c.sampleFactor;
    // The values' ratio by construction: samples times factors.
    const double ratio = c.sampleSamples * c.sampleFactor / c.standardFactor;
    EXPECT_NEAR(count.spins / 1e15, ratio, ratio * 0.01) << c.sampleFactor;
    EXPECT_NEAR(count.sampleValueFactor, c.sampleFactor, 1e-6 * c.sampleFactor);
  }
}

// A negative double integral counts nothing, whichever spectrum has it: a sample of noise or
// of inverted phase is no negative number of spins.
TEST(SpinCount, NegativeDoubleIntegralIsNoCount) {
  for (const bool ofStandard : {false, true}) {
    const ArrayHeader h = conditions(1e4, 1, 2, 9.5f);
    TwoSpectra t(1, h, h);
    const int inverted = ofStandard ? 0 : 1;
    for (int i = 0; i <= 2047; ++i)
      t.ws.sample(inverted, i) = static_cast<int16_t>(-t.ws.sample(inverted, i));
    const SpinCount count = countSpins(t.ws, request());
    ASSERT_TRUE(count.refusal) << ofStandard;
    EXPECT_EQ(count.refusal->need, SpinCountNeed::positiveIntegral);
    EXPECT_EQ(count.refusal->standard, ofStandard);
  }
}

// The cursors' window clipped to each array's own points, as the fits take it.
TEST(SpinCount, RangeClippedToEachArray) {
  const struct {
    int left, right, lastPoint, first, last;
  } cases[] = {{0, 2499, 2047, 0, 2047}, {2499, 10, 2047, 10, 2047}, {5, 900, 2047, 5, 900},
               {2100, 2400, 2047, 2047, 2047}};
  for (const auto& c : cases) {
    SpinCountSpectrum s;
    clipToArray(s, c.left, c.right, c.lastPoint);
    EXPECT_EQ(s.first, c.first) << c.left << " " << c.right;
    EXPECT_EQ(s.last, c.last) << c.left << " " << c.right;
  }
}

}  // namespace
}  // namespace tavi
