// Bruker ESP and WinEPR pairs: the hand-made pairs of tests/fixtures/esp (values packed by
// Python's struct from the format's description) read through the one entry point every kind
// goes through, both variants, 1-D and 2-D; damaged pairs refused with the file and the reason;
// round trips through BES3T and CSV.
#include <gtest/gtest.h>

#include <filesystem>

#include "interchange/bruker_esp.h"
#include "interchange/conversion.h"
#include "rigs/convert_support.h"
#include "rigs/e2e_support.h"

namespace tavi::interchange {
namespace {

namespace stdfs = std::filesystem;

std::string espFixture(const std::string& name) {
  return (stdfs::path(TAVI_SOURCE_DIR) / "tests" / "fixtures" / "esp" / name).string();
}

Spectra readEsp(const std::string& name) {
  Spectra s;
  std::string error;
  std::vector<std::string> notes;
  EXPECT_TRUE(readAnyFile(espFixture(name), nullptr, s, error, notes)) << error;
  return s;
}

std::vector<float> parametersOf(const ArrayHeader& h) {
  return {h.fieldCenter, h.fieldSweep, h.recGain,   h.scanTime,
          h.modAmp,      h.recPhase,   h.frequency, h.power};
}

// The parameters every fixture shares: MF 9.5 GHz, MP 2 mW, RRG 2e4 (linear, as stored), RMA
// 1.25 G, RPH 90, RCT 50 ms a point; the rest named as not carried.
void expectSharedParameters(const Spectra& s, float center, float sweep) {
  EXPECT_EQ(parametersOf(s.header),
            (std::vector<float>{center, sweep, 20000, 0.05f * static_cast<float>(s.points), 1.25f,
                                90, 9.5f, 2}));
  EXPECT_EQ(s.header.user.trimmed(), "xuser");
  EXPECT_EQ(s.header.date.trimmed(), "12-31-1999");
  EXPECT_EQ(s.header.time.trimmed(), "23:59:59");
  EXPECT_EQ(s.header.comment.trimmed(), "CuSO4, wet");
  for (const char* named : {"modulation frequency 100.00 kHz (RMF)", "time constant 20.48 ms (RTC)",
                            "number of scans 4 (JNS)", "temperature 295 K (TE)"})
    EXPECT_NE(std::find(s.uncarried.begin(), s.uncarried.end(), named), s.uncarried.end())
        << named;
}

TEST(BrukerEspRead, BothVariantsOneAndTwoDimensional) {
  struct Case {
    const char* name;  // either file of the pair
    std::vector<std::vector<double>> blocks;
    float center, sweep;
    const char* fieldUnit;
    bool single;
  };
  const Case cases[] = {
      // ESP: CR line ends, GST 3350 and GSI 100; big-endian integers, one beyond 16 bits.
      {"ESP1D.spc", {{12, -7, 32767, -40000}}, 3400, 100, "", false},
      // WinEPR: HCF 340 and HSW 10 in mT; little-endian floats.
      {"WIN1D.par", {{0.5, -1.25, 3, 100}}, 3400, 100, "mT", true},
      {"WIN2D.spc", {{1, 2, 3}, {-1, -2, -3}}, 3400, 100, "", true},
      {"ESP2D.par", {{1, 2}, {3, 4}, {5, 6}}, 3400, 50, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Spectra s = readEsp(c.name);
    ASSERT_EQ(s.blocks(), static_cast<int>(c.blocks.size()));
    EXPECT_EQ(s.type, c.blocks.size() > 1 ? DataFileType::kImage : DataFileType::kPlain);
    for (int b = 0; b < s.blocks(); ++b) EXPECT_EQ(blockValues(s, b), c.blocks[b]) << b;
    EXPECT_EQ(s.singlePrecision, c.single);
    EXPECT_EQ(s.fieldUnit, c.fieldUnit);
    EXPECT_FALSE(s.isComplex());
    expectSharedParameters(s, c.center, c.sweep);
  }
  // The second axis of the WinEPR stack: XYMI 0.2 and XYWI 19.8 mW over its two spectra.
  const Spectra stack = readEsp("WIN2D.par");
  EXPECT_EQ(stack.y.values, (std::vector<double>{0.2, 0.2 + 19.8}));
  EXPECT_EQ(stack.y.name, "Power");
  EXPECT_EQ(stack.y.unit, "mW");
  EXPECT_FALSE(readEsp("ESP2D.par").y.present());  // no second axis' keys: the spectrum's index
  // "ASCII  Format" is WinEPR's too; with neither ANZ nor RES (left out at their defaults) the
  // values are counted.
  const Spectra counted = readEsp("NOCOUNT.par");
  EXPECT_TRUE(counted.singlePrecision);
  EXPECT_EQ(counted.values, (std::vector<double>{1, 2}));
  EXPECT_EQ(counted.header.fieldCenter, 3400.0f);
}

TEST(BrukerEspRead, DamagedPairsAreRefusedWithTheFileAndTheReason) {
  struct Case {
    const char* name;
    const char* file;  // the file the message names first
    const char* reason;
  };
  const Case cases[] = {
      {"SHORT.par", "SHORT.spc", ": 12 bytes, but 4 values of 4 bytes in"},
      {"WRONGVAR.par", "WRONGVAR.spc",
       "not MIN -5 to MAX 70000; they are ESP (big-endian 32-bit integers)"},
      {"DOUBLE.spc", "DOUBLE.spc",
       "(8 bytes a value: neither variant, ESP's 32-bit integers nor WinEPR's 32-bit floats)"},
      {"ODD.par", "ODD.spc", ": 10 bytes, not a whole number of 4-byte values"},
      {"NOSSY.par", "NOSSY.par", ": line 1: ANZ 6: RES 3 points a spectrum, and no SSY"},
      {"UNKNOWN.par", "UNKNOWN.par", ": line 1: DOS Unix: an unknown variant"},
      {"ORPHAN.par", "ORPHAN.spc", ": no such file (the values of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spectra s;
    s.points = 77;  // untouched by a refusal
    std::string error;
    std::vector<std::string> notes;
    EXPECT_FALSE(readAnyFile(espFixture(c.name), nullptr, s, error, notes));
    EXPECT_EQ(error.rfind(espFixture(c.file), 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(s.points, 77);
  }
}

TEST(BrukerEspRead, NonFiniteFloatsAndWrongCountsInMemory) {
  const std::string winEpr = "DOS  Format\r\nANZ  2\r\nRES  2\r\n";
  Spectra s;
  std::string error;
  // Under a WinEPR parameter file, the bytes 00 00 C0 7F are the little-endian float NaN.
  EXPECT_FALSE(readBrukerEsp("N.par", winEpr, "N.spc", std::string("\0\0\xC0\x7F\1\0\0\0", 8), s,
                             error));
  EXPECT_NE(error.find("N.spc: a value is not a finite number as WinEPR"), std::string::npos)
      << error;
  EXPECT_FALSE(readBrukerEsp("N.par", "ANZ  3\rRES  2\rSSY  2\r", "N.spc", std::string(12, '\0'),
                             s, error));
  EXPECT_NE(error.find("ANZ 3: not RES 2 x SSY 2 values"), std::string::npos) << error;
  // A count the values' bytes do not hold is refused before any value is taken.
  EXPECT_FALSE(readBrukerEsp("N.par", "ANZ  100000000\r", "N.spc", std::string(4, '\0'), s, error));
  EXPECT_NE(error.find("N.spc: 4 bytes, but 100000000 values of 4 bytes"), std::string::npos)
      << error;
  EXPECT_FALSE(readBrukerEsp("N.par", "ANZ  1e12\r", "N.spc", "", s, error));
  EXPECT_NE(error.find("not a count of points"), std::string::npos) << error;
}

// Through BES3T and CSV and back with tavi-convert's conversion: the values, axes and the header
// the ESP pair gave.
TEST(BrukerEspRead, RoundTripsThroughBes3tAndCsv) {
  for (const char* in : {"WIN2D.par", "ESP1D.par"}) {
    SCOPED_TRACE(in);
    const Spectra original = readEsp(in);
    for (const char* out : {"BACK.DSC", "BACK.CSV"}) {
      SCOPED_TRACE(out);
      TempDirectory dir;
      Conversion conversion;
      conversion.in = espFixture(in);
      conversion.out = (dir.path / out).string();
      std::vector<std::string> notes;
      std::string error;
      ASSERT_EQ(convertFile(conversion, notes, error), kConverted) << error;
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find("not carried into " + conversion.out + ": modulation frequency"),
                std::string::npos)
          << notes[0];
      Spectra back;
      ASSERT_TRUE(readAnyFile(conversion.out, nullptr, back, error, notes)) << error;
      EXPECT_EQ(back.values, original.values);
      EXPECT_EQ(back.blocks(), original.blocks());
      EXPECT_EQ(back.header.fieldCenter, original.header.fieldCenter);
      EXPECT_EQ(back.header.fieldSweep, original.header.fieldSweep);
      EXPECT_EQ(back.header.frequency, original.header.frequency);
      EXPECT_EQ(back.header.comment.trimmed(), original.header.comment.trimmed());
      if (std::string(out) == "BACK.DSC") {
        EXPECT_EQ(parametersOf(back.header), parametersOf(original.header));
        EXPECT_EQ(back.y.values, original.y.values);
      }
    }
  }
}

}  // namespace
}  // namespace tavi::interchange
