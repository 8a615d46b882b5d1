#include "platform/serial/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/termios.h"

namespace tavi {
namespace {

using namespace std::string_literals;

// ---- Option strings ----

TEST(SerialOptions, ParsesGoodStrings) {
  struct Case {
    const char* text;
    int port, baud;
    Parity parity;
    int data;
    StopBits stop;
    bool rts_suppressed;
    int cts_ms, dsr_ms, cd_ms, open_ms;
  };
  constexpr Parity N = Parity::kNone, E = Parity::kEven, O = Parity::kOdd, S = Parity::kSpace,
                   M = Parity::kMark;
  constexpr StopBits one = StopBits::kOne, one_half = StopBits::kOneAndHalf, two = StopBits::kTwo;
  const Case cases[] = {
      // What the plot sends: the probe, then the long plot.
      {"COM1:9600,N,8,1,RS,CS1000,DS,CD", 1, 9600, N, 8, one, true, 1000, 0, 0, 0},
      {"COM1:9600,N,8,1,RS,CS65535,DS,CD", 1, 9600, N, 8, one, true, 65535, 0, 0, 0},
      // Defaults of every item.
      {"COM1:", 1, 300, E, 7, one, false, 1000, 1000, 0, 10000},
      {"COM2:1200", 2, 1200, E, 7, one, false, 1000, 1000, 0, 10000},
      // Placeholders keep the defaults; the options start after four positional items.
      {"COM1: ,,,,CD1500", 1, 300, E, 7, one, false, 1000, 1000, 1500, 15000},
      {"com1:2400,o,7,2,cs,ds2000", 1, 2400, O, 7, two, false, 0, 2000, 0, 20000},
      // RS lowers the CS default to 0, but an explicit CS stands.
      {"COM1:9600,N,8,1,RS", 1, 9600, N, 8, one, true, 0, 1000, 0, 10000},
      {"COM1:9600,N,8,1,CS500,RS", 1, 9600, N, 8, one, true, 500, 1000, 0, 10000},
      // OP alone waits ten seconds; given, it replaces ten times the DS and CD time-outs.
      {"COM1:110,S,5,1.5,OP,DS0", 1, 110, S, 5, one_half, false, 1000, 0, 0, 10000},
      {"COM1:75,M,6,1,OP0,CD100", 1, 75, M, 6, one, false, 1000, 1000, 100, 0},
      {" COM1: 4800 , N , 8 , 1 , LF , ASC , PE , RB2048 , TB1 ", 1, 4800, N, 8, one, false,
       1000, 1000, 0, 10000},
  };
  for (const Case& c : cases) {
    SerialOptions o;
    ASSERT_EQ(parseSerialOptions(c.text, o), kNoError) << c.text;
    EXPECT_EQ(o.port_number, c.port) << c.text;
    EXPECT_EQ(o.baud, c.baud) << c.text;
    EXPECT_EQ(o.parity, c.parity) << c.text;
    EXPECT_EQ(o.data_bits, c.data) << c.text;
    EXPECT_EQ(o.stop_bits, c.stop) << c.text;
    EXPECT_EQ(o.suppress_rts, c.rts_suppressed) << c.text;
    EXPECT_EQ(o.cts_timeout_ms, c.cts_ms) << c.text;
    EXPECT_EQ(o.dsr_timeout_ms, c.dsr_ms) << c.text;
    EXPECT_EQ(o.cd_timeout_ms, c.cd_ms) << c.text;
    EXPECT_EQ(o.open_timeout_ms, c.open_ms) << c.text;
  }
}

TEST(SerialOptions, KeepsTheModeOptions) {
  SerialOptions o;
  ASSERT_EQ(parseSerialOptions("COM1:9600,N,8,1,ASC,LF,PE,RB4096,TB100", o), kNoError);
  EXPECT_TRUE(o.ascii_mode);
  EXPECT_TRUE(o.line_feed_after_cr);
  EXPECT_TRUE(o.parity_check);
  EXPECT_EQ(o.receive_buffer_bytes, 4096);
  EXPECT_EQ(o.transmit_buffer_bytes, 100);
  ASSERT_EQ(parseSerialOptions("COM1:9600,N,8,1,ASC,BIN", o), kNoError);
  EXPECT_FALSE(o.ascii_mode);  // the last of ASC and BIN counts
  EXPECT_FALSE(o.line_feed_after_cr);
}

TEST(SerialOptions, RefusesBadStrings) {
  for (const char* bad : {
           "", "COM1", "LPT1:", "COM:", "COM0:", "COM3:", "CON1:9600",
           "COM1:9601", "COM1:19200", "COM1:96OO", "COM1:9600,X", "COM1:9600,NN",
           "COM1:9600,N,9", "COM1:9600,N,4", "COM1:9600,N,8,3", "COM1:9600,N,8,1.5",
           "COM1:9600,E,8,1",  // eight data bits go with parity N only
           "COM1:9600,N,8,1,XX", "COM1:9600,N,8,1,C", "COM1:9600,N,8,1,CS65536",
           "COM1:9600,N,8,1,CS-1", "COM1:9600,N,8,1,CS 100", "COM1:9600,N,8,1,CS1000X",
           "COM1:9600,N,8,1,", "COM1:9600,N,8,1,,RS", "COM1:9600,N,8,1,RB0",
           "COM1:9600,N,8,1,TB40000",
           "COM1:9600,RS",  // options come after the four positional items
       }) {
    SerialOptions o;
    o.baud = 1234;
    EXPECT_EQ(parseSerialOptions(bad, o), kIllegalFunctionCall) << bad;
    EXPECT_EQ(o.baud, 1234) << "changed by " << bad;
  }
}

// ---- Number fields ----

TEST(SerialNumberField, TakesOneFieldAndLeavesTheRest) {
  struct Case {
    const char* pending;
    double value;
    const char* rest;
  };
  const Case cases[] = {
      {"0\r", 0, ""},
      {"1024\r", 1024, ""},
      {" -12\r\n", -12, "\n"},
      {"\r\n  +7\r", 7, ""},  // leading line ends and blanks are skipped
      {"40,40\r", 40, "40\r"},
      {"8 \r9\r", 8, "9\r"},  // blanks after a number go with it, and the CR after them
      {"8  ,9\r", 8, "9\r"},
      {"1.5E+03\r", 1500, ""},
      {"-.25D1\r", -2.5, ""},
      {"5E\r", 5, ""},
      {"12abc\r", 12, ""},
      {"7475A\r", 7475, ""},
      {"abc\r", 0, ""},
      {",3\r", 0, "3\r"},  // an empty field is 0
  };
  for (const Case& c : cases) {
    std::string pending = c.pending;
    double value = -999;
    ASSERT_TRUE(takeNumberField(pending, value)) << c.pending;
    EXPECT_DOUBLE_EQ(value, c.value) << c.pending;
    EXPECT_EQ(pending, c.rest) << c.pending;
  }
}

TEST(SerialNumberField, WaitsForTheEndOfTheField) {
  for (const char* partial : {"", "   ", "\r\n", "12", " -3.5E+0"}) {
    std::string pending = partial;
    double value = -999;
    EXPECT_FALSE(takeNumberField(pending, value)) << partial;
    EXPECT_EQ(pending, partial);
    EXPECT_EQ(value, -999);
  }
  std::string endless(300, '9');
  double value = 0;
  ASSERT_TRUE(takeNumberField(endless, value));  // a field ends by force after 255 characters
  EXPECT_EQ(endless.size(), 45u);
}

// The options a plot opens the port with for its probe.
constexpr const char* kProbeOptions = "COM1:9600,N,8,1,RS,CS1000,DS,CD";

// ---- No serial port ----

TEST(SerialNoPort, OpenIsDeviceUnavailable) {
  NoSerialPort port;
  double value = 0;
  EXPECT_EQ(port.open(kProbeOptions), kDeviceUnavailable);
  EXPECT_EQ(port.open("COM1:9600,N,8,1,XX"), kIllegalFunctionCall);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(port.write("\r\n"), kIllegalFunctionCall);
  EXPECT_EQ(port.readNumber(value, 0), kIllegalFunctionCall);
}

// ---- Line settings of the termios backend ----

TEST(SerialLineSettings, FollowTheOptions) {
  struct Case {
    const char* options;
    speed_t speed;
    tcflag_t size, parity;
    bool two_stop_bits, hardware_flow;
  };
  const Case cases[] = {
      {"COM1:9600,N,8,1,RS,CS1000,DS,CD", B9600, CS8, 0, false, true},
      {"COM1:1200,E,7,2,CS0,DS0", B1200, CS7, PARENB, true, false},
      {"COM1:300,O,6,1,RS", B300, CS6, PARENB | PARODD, false, false},  // RS: CS defaults to 0
      {"COM1:110,M,5,1.5,CS10", B110, CS5, PARENB | PARODD | CMSPAR, true, true},
      {"COM1:4800,S,7", B4800, CS7, PARENB | CMSPAR, false, true},
  };
  for (const Case& c : cases) {
    SerialOptions o;
    ASSERT_EQ(parseSerialOptions(c.options, o), kNoError) << c.options;
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;  // left by a former user
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_iflag = IXON | ICRNL;
    t.c_oflag = OPOST | ONLCR;
    setLineSettings(o, t);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.options;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.options;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.options;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.options;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits) << c.options;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.hardware_flow) << c.options;
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL)) << c.options;
    // Raw: no line editing, echo, signals, flow characters or CR/LF changes either way.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.options;
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u) << c.options;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.options;
    EXPECT_EQ(t.c_cc[VMIN], 0) << c.options;
    EXPECT_EQ(t.c_cc[VTIME], 0) << c.options;
  }
}

// ---- A serial line: a pseudo-terminal stands in for the plotter's cable ----
//
// The port opens the pty's terminal side by name, as it would open /dev/ttyS0; the test holds
// the other side and plays the plotter. A pty has no modem lines: DS and CD cannot be tested, and
// the plotter holding clear-to-send is played by stopping the terminal's output (tcflow), which
// stalls writes the way a held CTS does.
class SerialLine : public testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&plotter_side_, &terminal_side_, name, nullptr, nullptr), 0);
    fcntl(plotter_side_, F_SETFL, fcntl(plotter_side_, F_GETFL) | O_NONBLOCK);
    port_ = std::make_unique<TermiosSerialPort>(name);
  }
  void TearDown() override {
    port_.reset();
    if (plotter_side_ >= 0) ::close(plotter_side_);
    ::close(terminal_side_);
  }

  // What the plotter receives: reads until `count` bytes came or the line stays silent for a
  // while (a generous bound, so a slow machine cannot fail the test).
  std::string receive(size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
      pollfd p{plotter_side_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(plotter_side_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
  void send(std::string_view bytes) {
    const ssize_t sent = ::write(plotter_side_, bytes.data(), bytes.size());
    ASSERT_EQ(sent, static_cast<ssize_t>(bytes.size()));
  }

  int plotter_side_ = -1;
  int terminal_side_ = -1;
  std::unique_ptr<TermiosSerialPort> port_;
};

TEST_F(SerialLine, OpenSetsTheLine) {
  // A pty keeps the speed, stop bits and flow control it is given (it forces CS8 without
  // parity, which SerialLineSettings covers).
  ASSERT_EQ(port_->open("COM1:1200,N,8,2,CS500"), kNoError);
  termios t{};
  ASSERT_EQ(tcgetattr(terminal_side_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(SerialLine, BytesArriveAsWritten) {
  ASSERT_EQ(port_->open(kProbeOptions), kNoError);
  const std::string stream = "\x1b.@:\x1b.H:\x1b.E\r\nLBA\0\xff\x11\x13\x03\r\n"s;
  ASSERT_EQ(port_->write(stream), kNoError);
  std::string big(20000, 'x');  // more than the pty holds at once: the write waits for room
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
  std::string arrived;
  // The plotter reads while the port writes; the write returns when everything left.
  std::thread reader([&] { arrived = receive(stream.size() + big.size()); });
  const int written = port_->write(big);
  reader.join();
  EXPECT_EQ(written, kNoError);
  EXPECT_EQ(arrived, stream + big);
}

TEST_F(SerialLine, ReadsTheNumbersThePlotterSends) {
  ASSERT_EQ(port_->open(kProbeOptions), kNoError);
  send("0\r 1024\r\n-12\r40,40\r");
  std::vector<double> values;
  double value = 0;
  while (values.size() < 5 && port_->readNumber(value, 5000) == kNoError) values.push_back(value);
  EXPECT_EQ(values, (std::vector<double>{0, 1024, -12, 40, 40}));
}

TEST_F(SerialLine, ANumberMayComeInPieces) {
  ASSERT_EQ(port_->open(kProbeOptions), kNoError);
  send("10");
  double value = 0;
  EXPECT_EQ(port_->readNumber(value, 50), kDeviceTimeout);  // no CR yet
  send("24\r");
  ASSERT_EQ(port_->readNumber(value, 5000), kNoError);
  EXPECT_EQ(value, 1024);  // the first part was kept
}

TEST_F(SerialLine, ASilentPlotterTimesOut) {
  ASSERT_EQ(port_->open(kProbeOptions), kNoError);
  double value = -1;
  EXPECT_EQ(port_->readNumber(value, 100), kDeviceTimeout);
  EXPECT_EQ(value, -1);
}

TEST_F(SerialLine, AHeldClearToSendTimesTheWriteOut) {
  ASSERT_EQ(port_->open("COM1:9600,N,8,1,RS,CS100,DS,CD"), kNoError);
  tcflow(terminal_side_, TCOOFF);  // the plotter is off line
  EXPECT_EQ(port_->write("\r\n"), kDeviceTimeout);
  tcflow(terminal_side_, TCOON);
  ASSERT_EQ(port_->write("IN;"), kNoError);
  EXPECT_EQ(receive(3), "IN;");  // the bytes that timed out were not sent later
}

// A write held for the long time-out asks its caller while it waits, and stops when told to.
TEST_F(SerialLine, AHeldWriteCanBeGivenUp) {
  struct GiveUpAfter : WriteWait {
    bool giveUp(int stalled_ms) override {
      ++asked;
      longest = std::max(longest, stalled_ms);
      return stalled_ms >= 50;
    }
    int asked = 0;
    int longest = 0;
  };
  ASSERT_EQ(port_->open("COM1:9600,N,8,1,RS,CS65535,DS,CD"), kNoError);
  tcflow(terminal_side_, TCOOFF);
  GiveUpAfter wait;
  EXPECT_EQ(port_->writeOrGiveUp("IN;\r\n", wait), kDeviceTimeout);
  EXPECT_GE(wait.longest, 50);
  EXPECT_GT(wait.asked, 1);  // asked along the way, not only at the end
  tcflow(terminal_side_, TCOON);
  GiveUpAfter never_stalled;
  ASSERT_EQ(port_->writeOrGiveUp("SP0;\r\n", never_stalled), kNoError);
  EXPECT_EQ(receive(6), "SP0;\r\n");  // the bytes given up were not sent later
}

TEST_F(SerialLine, AHungUpLineIsAnIoError) {
  ASSERT_EQ(port_->open(kProbeOptions), kNoError);
  ::close(plotter_side_);
  plotter_side_ = -1;
  double value = 0;
  EXPECT_EQ(port_->readNumber(value, 5000), kDeviceIoError);
  EXPECT_EQ(port_->write("IN;"), kDeviceIoError);
}

TEST_F(SerialLine, RefusesWhatIsNoSerialLine) {
  EXPECT_EQ(port_->open("COM1:9600,N,8,1,XX"), kIllegalFunctionCall);
  EXPECT_EQ(port_->open("COM2:9600,N,8,1"), kDeviceUnavailable);
  EXPECT_FALSE(port_->isOpen());
  EXPECT_EQ(port_->write("\r\n"), kIllegalFunctionCall);

  TermiosSerialPort missing("/dev/nonexistent-serial-line");
  EXPECT_EQ(missing.open(kProbeOptions), kDeviceUnavailable);
  const auto plain = std::filesystem::path(testing::TempDir()) / "serial_not_a_tty";
  std::ofstream(plain) << "x";
  TermiosSerialPort not_a_terminal(plain.string());
  EXPECT_EQ(not_a_terminal.open(kProbeOptions), kDeviceUnavailable);
  EXPECT_FALSE(not_a_terminal.isOpen());
  std::filesystem::remove(plain);
}

}  // namespace
}  // namespace tavi
