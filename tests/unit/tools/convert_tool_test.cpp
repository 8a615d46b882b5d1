// The built tavi-convert, run as a user runs it: the README's examples, the exit statuses, the
// notes on standard error, and nothing written when a conversion is refused.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "interchange/conversion.h"
#include "rigs/convert_support.h"
#include "rigs/processes.h"


namespace tavi::interchange {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string errors;
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ToolDir {
  ToolDir() {
    char name[] = "/tmp/tavi-convert-XXXXXX";
    dir = ::mkdtemp(name);
  }
  ~ToolDir() { fs::remove_all(dir); }
  ToolDir(const ToolDir&) = delete;
  ToolDir& operator=(const ToolDir&) = delete;

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string file(const std::string& name) const { return readAll(dir / name); }
  // Every file of the directory with its bytes: what a conversion left behind.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir))
      all[e.path().filename().string()] = readAll(e.path());
    return all;
  }

  // Runs tavi-convert with the arguments in the directory; standard error is kept.
  ToolRun run(std::vector<std::string> args) const {
    const fs::path err = fs::path(dir.string() + ".stderr");
    args.insert(args.begin(), TAVI_CONVERT);
    ProcessFiles files = outputTo("/dev/null", err);
    files.dir = dir;
    ToolRun r;
    r.status = runProcess(std::move(args), files);
    r.errors = readAll(err);
    fs::remove(err);
    return r;
  }

  fs::path dir;
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The examples of the README's converter section, run as they stand on the plain data file.
TEST(ConvertTool, ReadmeExamplesRun) {
  std::istringstream readme(readAll(fs::path(TAVI_SOURCE_DIR) / "README.md"));
  std::vector<std::vector<std::string>> examples;
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line.find("tavi-convert") != std::string::npos;
    if (inSection && line.rfind("    tavi-convert ", 0) == 0 &&
        line.find(" IN OUT") == std::string::npos)
      examples.push_back(words(line));
  }
  ASSERT_EQ(examples.size(), 3u);
  ToolDir d;
  d.put("CUSO4.FLS", fixtureBytes("PLAIN.FLS"));
  for (std::vector<std::string> args : examples) {
    args.erase(args.begin());
    const ToolRun r = d.run(args);
    EXPECT_EQ(r.status, 0) << args[0] << " " << args[1] << ": " << r.errors;
    EXPECT_EQ(r.errors, "");
  }
  const std::string csv = d.file("cuso4.csv");
  EXPECT_EQ(csv.substr(0, csv.find("# user: ")), "# receiver_gain: 20000\r\n# scan_time: 200\r\n"
            "# modulation_G: 1.25\r\n# receiver_phase: 90\r\n# power_mW: 2\r\n");
  EXPECT_EQ(csv.substr(csv.find("point,"), 50), "point,field_G,g_value,Copper sulphate standard\r\n0,");
  EXPECT_EQ(d.file("cuso4.DTA").size(), 5u * 8u);
  EXPECT_EQ(d.file("CUSO4B.FLS"), d.file("CUSO4.FLS"));
  EXPECT_EQ(d.files().size(), 5u);  // no temporary file left
}

TEST(ConvertTool, RefusalsExitWithOneAndWriteNothing) {
  const std::string dsc = fixtureBytes("bes3t/D_BIG.DSC"), dta = fixtureBytes("bes3t/D_BIG.DTA");
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = dsc;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{{"X.DSC", dsc}}, {"X.DSC", "OUT.FLS"}, 1, "X.DTA: no such file (the values of X.DSC)"},
      {{{"X.DSC", edited("IRFMT\tD", "IRFMT\tQ")}, {"X.DTA", dta}},
       {"X.DTA", "OUT.FLS"},
       1,
       "X.DSC: line 14: IRFMT Q: the number format must be D, F, I or S"},
      {{{"X.DSC", edited("XPTS\t4", "XPTS\t3")}, {"X.DTA", dta}},
       {"X.DSC", "OUT.csv"},
       1,
       "X.DTA: 32 bytes, but XPTS 3 values"},
      {{{"W.DSC", fixtureBytes("bes3t/WIDE.DSC")},
        {"W.DTA", fixtureBytes("bes3t/WIDE.DTA")},
        {"OUT.FLS", "old"}},
       {"W.DSC", "OUT.FLS"},
       1,
       "W.DSC: the value 0.5 (point 0 of block 0) is not a 16-bit sample"},
      {{{"S.DSC", fixtureBytes("bes3t/STACK.DSC")}, {"S.DTA", fixtureBytes("bes3t/STACK.DTA")}},
       {"S.DSC", "OUT.DSC", "--axis", "g"},
       1,
       "no microwave frequency in the header for --axis g"},
      {{{"T.FLS", fixtureBytes("TRUNC.FLS")}, {"OUT.csv", "old"}},
       {"T.FLS", "OUT.csv"},
       1,
       "T.FLS: the file ends early, after line 7"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.csv", "--array", "1"},
       1,
       "P.FLS: no block 1; it holds blocks 0 to 0"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "none/P.csv"},
       1,
       "none/P.csv: cannot be written"},
      {{}, {"MISSING.FLS", "P.csv"}, 1, "MISSING.FLS: no such file"},
      // ESP and WinEPR pairs: a WinEPR parameter file over ESP's integers, values cut short; an
      // old output stays as it was.
      {{{"V.par", fixtureBytes("esp/WRONGVAR.par")},
        {"V.spc", fixtureBytes("esp/WRONGVAR.spc")},
        {"OUT.csv", "old"}},
       {"V.spc", "OUT.csv"},
       1,
       "V.spc: the values as WinEPR (little-endian 32-bit floats), the variant V.par names"},
      {{{"S.PAR", fixtureBytes("esp/SHORT.par")}, {"S.SPC", fixtureBytes("esp/SHORT.spc")}},
       {"S.PAR", "OUT.DSC"},
       1,
       "S.SPC: 12 bytes, but 4 values of 4 bytes in S.PAR are 16 (the values end early)"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.par"},
       2,
       "P.par: not a kind this converter writes"},
      // The command line itself.
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS"},
       2,
       "give one input file and one output file"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.csv", "--keep"},
       2,
       "unknown option --keep"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.csv", "--axis", "g"},
       2,
       "--axis chooses the X axis of a BES3T output"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.DSC", "--axis", "x"},
       2,
       "--axis needs index, field or g"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.csv", "--scale"},
       2,
       "--scale scales values into a data file"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.txt"},
       2,
       "P.txt: not a kind this converter writes"},
      {{{"P.FLS", fixtureBytes("PLAIN.FLS")}},
       {"P.FLS", "P.csv", "--array", "-1"},
       2,
       "--array needs a block number"},
  };
  for (const Case& c : cases) {
    ToolDir d;
    for (const auto& [name, bytes] : c.files) d.put(name, bytes);
    const ToolRun r = d.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.message << ": " << r.errors;
    EXPECT_EQ(r.errors.rfind("tavi-convert: ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(d.files(), c.files) << c.message;
  }
}

TEST(ConvertTool, ConversionsSayWhatTheyLeaveOut) {
  ToolDir d;
  d.put("S.DSC", fixtureBytes("bes3t/STACK.DSC"));
  d.put("S.DTA", fixtureBytes("bes3t/STACK.DTA"));
  d.put("W.dsc", fixtureBytes("bes3t/WIDE.DSC"));
  d.put("W.dta", fixtureBytes("bes3t/WIDE.DTA"));
  d.put("G.FLS", fixtureBytes("GMARK.FLS"));
  ToolRun r = d.run({"S.DTA", "S.csv"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors,
            "tavi-convert: S.DSC: no microwave frequency in the header: no g_value column\n");
  // The field came in mT; the stack's Y axis names its columns.
  EXPECT_EQ(d.file("S.csv").substr(0, d.file("S.csv").find("\r\n0,")),
            "# field_G: the field axis of S.DSC was in mT, converted to G\r\n"
            "# power_mW: 20\r\n# user: xuser\r\n# date: 12-31-1999\r\n# time: 23:59:59\r\n"
            "point,field_G,\"Power series \"\"A\"\" (Slice 1)\",\"Power series \"\"A\"\" (Slice 2)\"");

  // Scaled into 16 bits on request, the factor in the comment; lower-case names stay so.
  r = d.run({"W.dsc", "w.fls", "--scale"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.errors.find("values scaled into 16 bits"), std::string::npos) << r.errors;
  EXPECT_NE(d.file("w.fls").find("\r\nTransient (values x 3.051851)"), std::string::npos);

  // One block alone; a BES3T pair named in lower case gets its companion in lower case.
  r = d.run({"G.FLS", "marker.dsc", "--array", "1", "--axis", "index"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(d.file("marker.dta").size(), 3u * 8u);
  EXPECT_NE(d.file("marker.dsc").find("\nTITL\t'DPPH with g marker'\n"), std::string::npos);
  r = d.run({"G.FLS", "g.DSC", "--axis", "g"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(d.file("g.XGF").size(), 3u * 8u);

  // An ASCII file is read as the program reads files: a Ctrl-Z ends it.
  d.put("A.ASC", " 5 \r\n-5 \r\n\x1A 7 \r\n");
  r = d.run({"A.ASC", "a.csv"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(d.file("a.csv"), "point,signal\r\n0,5\r\n1,-5\r\n");
  EXPECT_NE(r.errors.find("A.ASC: no field axis in the header"), std::string::npos) << r.errors;
  EXPECT_EQ(d.files().size(), 14u);
}

}  // namespace
}  // namespace tavi::interchange

namespace tavi::interchange {
namespace {

// Other programs' axes, stacks and complex data through the tool: what each output holds, and
// what standard error says the output leaves out.
TEST(ConvertTool, AxesThatAreNoFieldStacksAndComplexData) {
  struct Case {
    std::vector<std::string> pairs;  // fixture bases, with .YGF where there is one
    std::vector<std::string> args;
    std::string out;                 // the file to look at
    std::vector<std::string> holds;  // texts the file holds
    std::vector<std::string> lacks;  // texts it must not hold
    std::string errors;              // standard error, whole
  };
  const std::string csvStart = "point,field_G,g_value,";
  const Case cases[] = {
      // A time axis in ns keeps its own column; the sweep in the parameter layer is no axis of it.
      {{"TIME_NS"},
       {"TIME_NS.DSC", "t.csv"},
       "t.csv",
       {"# X axis column: time_ns\r\n# user: xuser\r\n# date: 01-02-2025\r\n# time: 09:00:00\r\n"
        "point,time_ns,Decay\r\n0,0,1\r\n1,200,2\r\n2,400,3\r\n"},
       {"field_G", "g_value"},
       ""},
      {{"FREQ_MHZ"},
       {"FREQ_MHZ.DSC", "f.csv"},
       "f.csv",
       {"point,rf_frequency_MHz,ENDOR\r\n0,10.5,-5\r\n1,14.5,7\r\n"},
       {"field_G"},
       "tavi-convert: FREQ_MHZ.DSC: not carried into f.csv: EXPT\n"},
      // Into BES3T again: the axis, the frequency as typed, no resonator for a blank cavity.
      {{"FREQ_MHZ"},
       {"FREQ_MHZ.DSC", "f.DSC"},
       "f.DSC",
       {"\nXMIN\t10.5\nXWID\t4\n", "\nXNAM\t'RF Frequency'\n", "\nXUNI\t'MHz'\n",
        "\nMWFQ    9.52e+09\n", "\nTAVITYPE FLS\n"},
       {"RESO", "A1CT"},
       "tavi-convert: FREQ_MHZ.DSC: not carried into f.DSC: EXPT\n"},
      // A data file has no place for a time axis.
      {{"TIME_NS"},
       {"TIME_NS.DSC", "t.fls"},
       "t.fls",
       {"\r\n 0             0   ", " 9.7 ", "\r\nDecay ", "\r\n 1 \r\n 2 \r\n 3 \r\n"},
       {},
       "tavi-convert: TIME_NS.DSC: not carried into t.fls: the X axis (Time, ns): a data file's "
       "header has a field axis only\n"},
      // A stack whose Y values are a table beside the pair: each column names its Y value.
      {{"POWER"},
       {"POWER.DSC", "p.csv"},
       "p.csv",
       {"# sample: TEMPO in toluene\r\n# user: xuser\r\n# date: 01-02-2025\r\n# time: 09:00:00\r\n" +
            csvStart +
            "Saturation (Power 0.2 mW),Saturation (Power 2 mW),Saturation (Power 20 mW)\r\n",
        ",1,3,5\r\n1,3400,", ",2,4,6\r\n"},
       {},
       "tavi-convert: POWER.DSC: not carried into p.csv: AVGS, B0MF, CMNT, STMP\n"},
      {{"POWER"},
       {"POWER.DSC", "q.DSC"},
       "q.DSC",
       {"\nYTYP\tIGD\n", "\nYFMT\tD\n", "\nYPTS\t3\n", "\nYNAM\t'Power'\n", "\nYUNI\t'mW'\n",
        "\nSAMP    TEMPO in toluene\n", "\nTAVITYPE IMG\n"},
       {},
       "tavi-convert: POWER.DSC: not carried into q.DSC: AVGS, B0MF, CMNT, STMP\n"},
      // The data file: the sample after the title, the Y axis named as left out.
      {{"POWER"},
       {"POWER.DSC", "w.fls"},
       "w.fls",
       {"IMG\r\n 2 \r\n", "\r\nSaturation; sample TEMPO in toluene  "},
       {},
       "tavi-convert: POWER.DSC: not carried into w.fls: AVGS, B0MF, CMNT, STMP, the Y axis "
       "(Power, mW)\n"},
      // Complex data in either byte order: two columns a spectrum; a part into a data file.
      {{"CPLX_BIG"},
       {"CPLX_BIG.DSC", "c.csv"},
       "c.csv",
       {csvStart + "Quadrature (real),Quadrature (imaginary)\r\n", ",3,4\r\n1,3350,",
        ",-6,8\r\n2,3360,", ",5,-12\r\n"},
       {},
       ""},
      {{"CPLX_LIT"},
       {"CPLX_LIT.DSC", "c.csv"},
       "c.csv",
       {csvStart + "Quadrature (real),Quadrature (imaginary)\r\n", ",3,4\r\n1,3350,",
        ",-6,8\r\n2,3360,", ",5,-12\r\n"},
       {},
       ""},
      {{"CPLX_LIT"},
       {"CPLX_LIT.DSC", "c.fls"},
       "c.fls",
       {"\r\nQuadrature (real part)  ", " \r\n 3 \r\n-6 \r\n 5 \r\n", " ER4122SHQE  "},
       {},
       "tavi-convert: CPLX_LIT.DSC: complex data: written (real part), as the comment says\n"},
      {{"CPLX_BIG"},
       {"CPLX_BIG.DSC", "c.fls", "--part", "imag"},
       "c.fls",
       {"\r\nQuadrature (imaginary part)  ", " \r\n 4 \r\n 8 \r\n-12 \r\n"},
       {},
       "tavi-convert: CPLX_BIG.DSC: complex data: written (imaginary part), as the comment "
       "says\n"},
      {{"CPLX_BIG"},
       {"CPLX_BIG.DSC", "c.fls", "--part", "abs"},
       "c.fls",
       {"\r\nQuadrature (magnitude)  ", " \r\n 5 \r\n 10 \r\n 13 \r\n"},
       {},
       "tavi-convert: CPLX_BIG.DSC: complex data: written (magnitude), as the comment says\n"},
      // Complex through BES3T and back keeps both parts.
      {{"CPLX_BIG"},
       {"CPLX_BIG.DSC", "k.DSC"},
       "k.DSC",
       {"\nIKKF\tCPLX\n", "\nIIFMT\tD\n", "\nRESO    ER4122SHQE\n"},
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " -> " + c.args[1]);
    ToolDir d;
    for (const std::string& base : c.pairs)
      for (const char* ext : {".DSC", ".DTA", ".YGF"})
        if (fs::exists(fs::path(TAVI_SOURCE_DIR) / "tests" / "fixtures" / "bes3t" / (base + ext)))
          d.put(base + ext, fixtureBytes("bes3t/" + base + ext));
    const ToolRun r = d.run(c.args);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, c.errors);
    const std::string out = d.file(c.out);
    for (const std::string& text : c.holds) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    for (const std::string& text : c.lacks) EXPECT_EQ(out.find(text), std::string::npos) << text;
  }

  // What comes back: the Y table byte for byte, complex values both parts.
  ToolDir d;
  for (const char* ext : {".DSC", ".DTA", ".YGF"}) d.put(std::string("POWER") + ext, fixtureBytes(std::string("bes3t/POWER") + ext));
  for (const char* ext : {".DSC", ".DTA"}) d.put(std::string("CPLX_LIT") + ext, fixtureBytes(std::string("bes3t/CPLX_LIT") + ext));
  ASSERT_EQ(d.run({"POWER.DSC", "q.DSC"}).status, 0);
  EXPECT_EQ(d.file("q.YGF"), fixtureBytes("bes3t/POWER.YGF"));
  ASSERT_EQ(d.run({"q.DSC", "q.csv"}).status, 0);
  ASSERT_EQ(d.run({"POWER.DSC", "p.csv"}).status, 0);
  EXPECT_EQ(d.file("q.csv"), d.file("p.csv"));
  ASSERT_EQ(d.run({"CPLX_LIT.DSC", "k.DSC"}).status, 0);
  ASSERT_EQ(d.run({"k.DSC", "k.csv"}).status, 0);
  ASSERT_EQ(d.run({"CPLX_LIT.DSC", "c.csv"}).status, 0);
  ASSERT_EQ(d.run({"k.csv", "k2.csv"}).status, 0);
  EXPECT_EQ(d.file("k2.csv"), d.file("k.csv"));
  EXPECT_EQ(d.file("k.csv").substr(d.file("k.csv").find("\r\n")), d.file("c.csv").substr(d.file("c.csv").find("\r\n")));

  // --part is for complex data into a data file.
  d.put("W.DSC", fixtureBytes("bes3t/WIDE.DSC"));
  d.put("W.DTA", fixtureBytes("bes3t/WIDE.DTA"));
  ToolRun r = d.run({"W.DSC", "w.fls", "--part", "imag", "--scale"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "tavi-convert: W.DSC: real data: --part chooses a part of complex data\n");
  r = d.run({"CPLX_LIT.DSC", "x.csv", "--part", "abs"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("--part chooses the part of complex data in a data file"), std::string::npos);
  r = d.run({"CPLX_LIT.DSC", "x.fls", "--part", "phase"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("--part needs real, imag or abs"), std::string::npos);
  EXPECT_FALSE(fs::exists(d.dir / "x.csv") || fs::exists(d.dir / "x.fls") || fs::exists(d.dir / "w.fls"));
}

}  // namespace
}  // namespace tavi::interchange

namespace tavi::interchange {
namespace {

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Inputs no converter should take, each refused at once with its reason and nothing written;
// a byte-order mark is read past; a set of outputs that cannot all be written leaves every old
// file as it was.
TEST(ConvertTool, HostileInputsAndSetsWrittenWhole) {
  ToolDir d;
  fs::create_directory(d.dir / "D.csv");
  ASSERT_EQ(::mkfifo((d.dir / "F.csv").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((d.dir / "F.scans.csv").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", d.dir / "Z.csv");
  fs::create_symlink("/dev/zero", d.dir / "Z.scans.csv");
  fs::create_symlink("/dev/zero", d.dir / "Z.DSC");
  {
    std::ofstream(d.dir / "BIG.csv") << "";
    fs::resize_file(d.dir / "BIG.csv", kLargestValuesBytes + 1);  // sparse
  }
  std::string kept = fixtureBytes("csv/RUN.scans.csv");
  d.put("INF.scans.csv", kept.replace(kept.find("9.5"), 3, "1e39"));
  const std::vector<std::string> before = namesIn(d.dir);
  struct Case {
    const char* in;
    const char* says;
  } cases[] = {
      {"D.csv", "D.csv: a directory, not a regular file"},
      {"F.csv", "F.csv: a FIFO, not a regular file"},
      {"F.scans.csv", "F.scans.csv: a FIFO, not a regular file"},
      {"Z.csv", "Z.csv: a device, not a regular file"},
      {"Z.scans.csv", "Z.scans.csv: a device, not a regular file"},
      {"Z.DSC", "Z.DSC: a device, not a regular file"},
      {"BIG.csv", "BIG.csv: larger than 67108864 bytes"},
      {"INF.scans.csv", "INF.scans.csv: \"# frequency (GHz)\" is 1e39, not a number a header holds"},
  };
  for (const Case& c : cases) {
    const ToolRun r = d.run({c.in, "OUT.FLS"});
    EXPECT_EQ(r.status, 1) << c.in << ": " << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_EQ(namesIn(d.dir), before) << c.in;
  }

  // A BOM before the header row changes nothing.
  ToolDir b;
  b.put("Q.csv", fixtureBytes("csv/QUOTED.CSV"));
  b.put("B.csv", "\xEF\xBB\xBF" + fixtureBytes("csv/QUOTED.CSV"));
  ASSERT_EQ(b.run({"Q.csv", "q.DSC"}).status, 0);
  ASSERT_EQ(b.run({"B.csv", "b.DSC"}).status, 0);
  EXPECT_EQ(b.file("b.DSC"), b.file("q.DSC"));
  EXPECT_EQ(b.file("b.DTA"), b.file("q.DTA"));

  // The second or third file of a set in the way: the old ones stay byte for byte, and no
  // temporary is left.
  ToolDir w;
  w.put("P.FLS", fixtureBytes("PLAIN.FLS"));
  w.put("OUT.DSC", "old descriptor");
  fs::create_directory(w.dir / "OUT.DTA");
  w.put("G.DSC", "old g descriptor");
  w.put("G.DTA", "old g values");
  fs::create_directory(w.dir / "G.XGF");
  const auto names = namesIn(w.dir);
  ToolRun r = w.run({"P.FLS", "OUT.DSC"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("OUT.DTA: cannot be written"), std::string::npos) << r.errors;
  r = w.run({"P.FLS", "G.DSC", "--axis", "g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("G.XGF: cannot be written"), std::string::npos) << r.errors;
  EXPECT_EQ(w.file("OUT.DSC"), "old descriptor");
  EXPECT_EQ(w.file("G.DSC"), "old g descriptor");
  EXPECT_EQ(w.file("G.DTA"), "old g values");
  EXPECT_EQ(namesIn(w.dir), names);
}

// A long run keeps more than any whole read takes: 2900 scans of 5000 points, about 70 MB,
// still converts, read as a stream.
TEST(ConvertTool, KeptScansLargerThanAWholeReadConvert) {
  ToolDir d;
  {
    std::ofstream out(d.dir / "LONG.scans.csv", std::ios::binary);
    std::string head = fixtureBytes("csv/RUN.scans.csv");
    head = head.substr(0, head.find("scan,start"));
    head.replace(head.find("# points,4"), 10, "# points,5000");
    out << head << "scan,start";
    for (int i = 0; i < 5000; ++i) out << ',' << i;
    out << "\r\n";
    std::string values;
    for (int i = 0; i < 5000; ++i) values += i % 2 ? ",-1234" : ",1235";
    for (int scan = 0; scan < 2900; ++scan)
      out << scan << ",2026-12-23 10:00:00.000" << values << "\r\n";
  }
  ASSERT_GT(fs::file_size(d.dir / "LONG.scans.csv"), kLargestValuesBytes);
  const ToolRun r = d.run({"LONG.scans.csv", "L.FLS"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "tavi-convert: LONG.scans.csv: 2900 scans averaged\n");
  const std::string fls = d.file("L.FLS");
  EXPECT_NE(fls.find("\r\n 1235 \r\n-1234 \r\n 1235 \r\n"), std::string::npos);
}

// Two spectra of one size converted to the same pair by turns, the runs killed at random moments,
// with a pause after the descriptor's rename so that many kills fall between the pair's two
// renames: whatever the moment, the pair left is the old one, the new one, or one the reader
// refuses, and the next conversion leaves no temporary behind. Of every three runs, one is
// killed between the renames for certain (it follows a run left to finish with the other
// spectrum, so its pair must be refused), one at random, and one finishes (its pair is its own).
TEST(ConvertTool, AKilledConversionLeavesAWholePairOrOneRefused) {
  ToolDir d;
  Spectra spectra[2] = {dataFixture("PLAIN.FLS"), dataFixture("PLAIN.FLS")};
  std::vector<double> expected[2];
  for (int k = 0; k < 2; ++k) {
    setPoints(spectra[k], 200000);
    spectra[k].values.resize(200000);
    for (int i = 0; i < 200000; ++i) spectra[k].values[i] = k == 0 ? i : -0.5 * i;
    spectra[k].header.frequency = k == 0 ? 9.5f : 34.0f;
    Bes3tOutput out;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(bes3tOutput(spectra[k], Axis::kDefault, out, error, notes)) << error;
    d.put(k == 0 ? "A.DSC" : "B.DSC", out.dsc);
    d.put(k == 0 ? "A.DTA" : "B.DTA", out.dta);
    expected[k] = bigEndianDoubles(out.dta);
  }
  ProcessFiles files;
  files.dir = d.dir;
  const char* asan = std::getenv("ASAN_OPTIONS");
  files.env = {std::string("LD_PRELOAD=") + TAVI_SLOW_RENAME,
               // The preloaded library comes before a sanitized program's runtime.
               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
  const fs::path mark = d.dir.string() + ".paused";  // outside the folder written
  // How long a run takes: the kills fall anywhere within it.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(runProcess({TAVI_CONVERT, "A.DSC", "OLD.DSC"}, files), 0);
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count();
  std::mt19937 random(43);
  int killed = 0, refused = 0, seen[2] = {1, 0};
  const std::string torn = "OLD.DTA is not the data OLD.DSC describes: written by another export?";
  for (int run = 0; run < 150; ++run) {
    const bool between = run % 3 == 0, finishes = run % 3 == 2;
    ProcessFiles these = files;
    if (between) these.env.push_back("TAVI_PAUSE_MARK=" + mark.string());
    const pid_t pid = startProcess({TAVI_CONVERT, run % 2 ? "A.DSC" : "B.DSC", "OLD.DSC"}, these);
    ASSERT_GT(pid, 0);
    if (between) {
      // Until the descriptor is renamed (a run that fails before it ends its pause at once).
      const auto running = [pid] {
        siginfo_t info{};
        return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
      };
      while (!fs::exists(mark) && running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      fs::remove(mark);
    } else if (!finishes) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (runUs + 1)));
    }
    if (finishes) {
      ASSERT_EQ(waitForProcess(pid), 0) << "run " << run;
    } else {
      ::kill(pid, SIGKILL);
      if (waitForProcess(pid) == 128 + SIGKILL) ++killed;
    }
    Spectra s;
    std::string error;
    if (readBes3t("OLD.DSC", d.file("OLD.DSC"), "OLD.DTA", d.file("OLD.DTA"), s, error)) {
      const auto is = [&](int k) {
        return s.values == expected[k] && s.header.frequency == spectra[k].header.frequency;
      };
      const int which = is(0) ? 0 : is(1) ? 1 : -1;
      ASSERT_NE(which, -1) << "run " << run << ": a pair read as good that is neither export";
      ASSERT_FALSE(between && run > 0) << "run " << run << ": a torn pair read as good";
      if (finishes) {
        ASSERT_EQ(which, run % 2 ? 0 : 1) << "run " << run;
      }
      ++seen[which];
    } else {
      ASSERT_EQ(error, torn) << "run " << run;
      ASSERT_FALSE(finishes) << "run " << run;
      ++refused;
    }
  }
  EXPECT_GT(killed, 0);
  std::cout << killed << " of 100 runs killed; pairs left: " << seen[0] - 1 << " A, " << seen[1]
            << " B, " << refused << " refused\n";
  ASSERT_EQ(d.run({"A.DSC", "OLD.DSC"}).status, 0);
  EXPECT_EQ(namesIn(d.dir),
            (std::vector<std::string>{"A.DSC", "A.DTA", "B.DSC", "B.DTA", "OLD.DSC", "OLD.DTA"}));
}

}  // namespace
}  // namespace tavi::interchange
