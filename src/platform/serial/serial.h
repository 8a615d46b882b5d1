#pragma once
// The serial port: the first COM port of the old PC, where the HP-GL pen plotter hangs.
//
// The system uses it as QuickBASIC's OPEN "COM1:...", PRINT #, INPUT # and CLOSE did: open with an
// option string, write bytes, read one number the device sends back, close. Every call returns an
// error number of errors.h (0 is success); nothing throws.
//
// Backends (they coexist at run time, hence the virtual base):
//   TermiosSerialPort    a real serial line (/dev/ttyS0, /dev/ttyUSB0), raw mode, RTS/CTS.
//   NoSerialPort         no port at all: every open fails with "device unavailable" (68).
// The emulated plotter is no backend of the platform: it is a simulated device with its own port
// in front of it, and the launcher chooses which port the system gets.
//
// Sections: option strings, number fields, the interface, the backends.
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace tavi {

// ---- Option strings -------------------------------------------------------------------------
//
// "COMn:[speed][,[parity][,[data][,[stop]]]][,option...]", letters in any case, blanks around an
// item allowed. The first four items after the colon are positional (an empty item keeps the
// default, so ",,,,CD1500" sets only the carrier-detect time-out); every later item is one of:
//   RS        do not raise request-to-send
//   CS[m]     wait up to m ms for clear-to-send on every write   (absent: 1000, or 0 with RS)
//   DS[m]     wait up to m ms for data-set-ready                  (absent: 1000)
//   CD[m]     wait up to m ms for carrier-detect                  (absent: 0)
//   OP[m]     wait up to m ms at open for DS and CD               (absent: 10 x the larger of them)
//   LF, ASC, BIN, PE, RB[n], TB[n]   accepted and kept (see SerialOptions)
// m is 0 to 65535; a number left out ("DS", "CD") means 0, and 0 means the line is not checked;
// "OP" alone is 10000. n of RB and TB is 1 to 32767 (512 when left out).
// Speeds: 75 110 150 300 600 1200 1800 2400 4800 9600; parity N E O S M; data bits 5 to 8; stop
// bits 1, 1.5 (5 data bits only) or 2. Eight data bits need parity N.
// Defaults of the positional items: 300 baud, even parity, 7 data bits, 1 stop bit.
// Anything else (another device name, an unknown option, a number out of range, an empty option
// item, a missing colon) is a bad option string: illegal function call (5).

enum class Parity : char { kNone = 'N', kEven = 'E', kOdd = 'O', kSpace = 'S', kMark = 'M' };
enum class StopBits { kOne, kOneAndHalf, kTwo };

struct SerialOptions {
  int port_number = 1;  // n of "COMn:", 1 or 2
  int baud = 300;
  Parity parity = Parity::kEven;
  int data_bits = 7;
  StopBits stop_bits = StopBits::kOne;
  bool suppress_rts = false;     // RS
  int cts_timeout_ms = 1000;     // CS; 0 = clear-to-send not checked
  int dsr_timeout_ms = 1000;     // DS; 0 = data-set-ready not checked
  int cd_timeout_ms = 0;         // CD; 0 = carrier-detect not checked
  int open_timeout_ms = 10000;   // OP; how long open waits for DS and CD
  bool line_feed_after_cr = false;  // LF: kept, not applied (it acts only in ASC mode)
  bool ascii_mode = false;          // ASC: kept, the line is used in BIN mode
  bool parity_check = false;        // PE: received bytes are parity checked
  int receive_buffer_bytes = 512;   // RB: kept, the host driver has its own buffers
  int transmit_buffer_bytes = 512;  // TB: kept, as RB
};

// Returns 0 and fills `out`, or returns kIllegalFunctionCall (5) and leaves `out` alone.
[[nodiscard]] ErrorNumber parseSerialOptions(std::string_view text, SerialOptions& out);

// ---- Number fields --------------------------------------------------------------------------
//
// How INPUT # read one number from a COM channel: leading blanks, CRs and LFs are skipped; the
// number ends at a blank, comma, CR or LF (after a blank, further blanks and one comma or CR are
// taken with it); its value is the leading number of the text (sign, digits, point, exponent
// with E or D), 0 when the text is no number. A field ends by force after 255 characters.
// Takes one complete field from the front of `pending` and returns true, or returns false and
// leaves `pending` alone when the field is not complete yet (more bytes may still come).
bool takeNumberField(std::string& pending, double& value);

// ---- The interface --------------------------------------------------------------------------

// Asked while a write waits for the line to take its bytes (clear-to-send held, or the bytes not
// yet gone), about every 10 ms, with how long the line has taken nothing: true gives the write
// up. The caller can poll the keyboard here, so the window goes on and the operator can stop.
struct WriteWait {
  virtual ~WriteWait() = default;
  virtual bool giveUp(int stalled_ms) = 0;
};

struct SerialPort {
  virtual ~SerialPort() = default;

  // Opens with an option string such as "COM1:9600,N,8,1,RS,CS1000,DS,CD". Opening a port that
  // is open closes it first. This platform has one port, COM1: "COM2:" is device unavailable (68).
  [[nodiscard]] virtual ErrorNumber open(std::string_view options) = 0;
  // Writes the bytes as they stand. Waits for clear-to-send as the CS time-out of the open
  // says; a time-out is a device time-out (24) and whatever was not sent is dropped.
  [[nodiscard]] virtual ErrorNumber write(std::string_view bytes) = 0;
  // The same write, asking `wait` while it waits. Given up, it is a device time-out (24) and
  // what was not sent is dropped. A port whose writes never wait writes as write() does.
  [[nodiscard]] virtual ErrorNumber writeOrGiveUp(std::string_view bytes, WriteWait& /*wait*/) {
    return write(bytes);
  }
  // Reads one number field (see takeNumberField), waiting up to `timeout_ms` for it to be
  // complete; nothing complete in time is a device time-out (24). The old INPUT # waited without
  // limit; a limit keeps a silent line from hanging the program.
  [[nodiscard]] virtual ErrorNumber readNumber(double& value, int timeout_ms) = 0;
  // Closing a closed port does nothing.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Writing or reading a port that is not open is an illegal function call (5).
};

// How long the system waits for the plotter's answer to a query: a plotter answers its device
// control queries at once, even with a full buffer.
inline constexpr int kAnswerTimeoutMs = 5000;

// ---- Backends -------------------------------------------------------------------------------

// No serial port installed.
struct NoSerialPort : SerialPort {
  ErrorNumber open(std::string_view options) override;  // 5 for a bad option string, else 68
  ErrorNumber write(std::string_view) override { return kIllegalFunctionCall; }
  ErrorNumber readNumber(double&, int) override { return kIllegalFunctionCall; }
  void close() override {}
  bool isOpen() const override { return false; }
};

// A serial device of the host in raw mode, at the speed, parity, data and stop bits of the option
// string. With a CS time-out the kernel's RTS/CTS flow control (CRTSCTS) holds the output while
// the plotter drops clear-to-send; a write then fails with 24 when no byte has left the port for
// CS ms (a write waits until its bytes have left the driver, so "plotter off" is seen on the
// first write, not later). With CS0 the output is not held, and a stalled line fails after 65535
// ms all the same. RS lowers RTS after the set-up. DS and CD are checked at open, up to the OP
// time, where the driver can read the modem lines; a pseudo-terminal and adapters without them
// skip these checks (CTS stays tested through the output flow). The program never blocks: the
// device is non-blocking and every wait is a poll() with a deadline. Opening a device that is
// missing, busy, not permitted or not a terminal is device unavailable (68); a line that hangs
// up or fails while reading or writing is a device I/O error (57).
struct TermiosSerialPort : SerialPort {
  explicit TermiosSerialPort(std::string device_path);
  ~TermiosSerialPort() override;
  TermiosSerialPort(const TermiosSerialPort&) = delete;
  TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

  ErrorNumber open(std::string_view options) override;
  ErrorNumber write(std::string_view bytes) override;
  ErrorNumber writeOrGiveUp(std::string_view bytes, WriteWait& wait) override;
  ErrorNumber readNumber(double& value, int timeout_ms) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }

  const std::string& devicePath() const { return device_path_; }

 private:
  [[nodiscard]] ErrorNumber writeBytes(std::string_view bytes, WriteWait* wait);
  [[nodiscard]] ErrorNumber waitForOutputToLeave(int no_progress_ms, WriteWait* wait);
  std::string device_path_;
  int fd_ = -1;
  int write_timeout_ms_ = 0;  // no-progress limit of a write: CS, or 65535 when CS is 0
  std::string received_;      // bytes read from the line and not yet taken as a number
};

}  // namespace tavi
