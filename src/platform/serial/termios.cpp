// A host serial device through termios. Termios types stay in this backend.
#include "platform/serial/termios.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

namespace tavi {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kStalledLineMs = 65535;  // the longest CS time-out; the limit when CS is 0
constexpr int kLinePollMs = 10;

SteadyClock::time_point after(int ms) { return SteadyClock::now() + std::chrono::milliseconds(ms); }

int msSince(SteadyClock::time_point start) {
  const auto passed = std::chrono::floor<std::chrono::milliseconds>(SteadyClock::now() - start);
  return static_cast<int>(std::max<int64_t>(0, passed.count()));
}

int msUntil(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

speed_t speedFlag(int baud) {
  switch (baud) {
    case 75: return B75;
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B300;
  }
}

// Waits up to `timeout_ms` for every line of `wanted` (TIOCM_DSR, TIOCM_CAR) to be up. True when
// they are, or when the driver cannot report its modem lines (nothing to wait for then).
bool waitForModemLines(int fd, int wanted, int timeout_ms) {
  const auto deadline = after(timeout_ms);
  for (;;) {
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) < 0) return true;
    if ((lines & wanted) == wanted) return true;
    const int left = msUntil(deadline);
    if (left == 0) return false;
    poll(nullptr, 0, std::min(left, kLinePollMs));
  }
}

}  // namespace

void setLineSettings(const SerialOptions& options, termios& t) {
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL: the carrier is checked here (CD), so the driver must not hang the line up itself.
  t.c_cflag |= CREAD | CLOCAL;
  switch (options.data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (options.parity) {
    case Parity::kNone: break;
    case Parity::kEven: t.c_cflag |= PARENB; break;
    case Parity::kOdd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::kSpace: t.c_cflag |= PARENB | CMSPAR; break;
    case Parity::kMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
  }
  // With five data bits the UART sends one and a half stop bits for CSTOPB.
  if (options.stop_bits != StopBits::kOne) t.c_cflag |= CSTOPB;
  if (options.cts_timeout_ms > 0) t.c_cflag |= CRTSCTS;
  if (options.parity_check) t.c_iflag |= INPCK;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speedFlag(options.baud));
  cfsetospeed(&t, speedFlag(options.baud));
}

TermiosSerialPort::TermiosSerialPort(std::string device_path)
    : device_path_(std::move(device_path)) {}

TermiosSerialPort::~TermiosSerialPort() { close(); }

ErrorNumber TermiosSerialPort::open(std::string_view options) {
  close();
  SerialOptions o;
  if (const ErrorNumber error = parseSerialOptions(options, o)) return error;
  if (o.port_number != 1) return kDeviceUnavailable;

  const int fd = ::open(device_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kDeviceUnavailable;
  termios t{};
  if (tcgetattr(fd, &t) < 0) {
    ::close(fd);
    return kDeviceUnavailable;
  }
  setLineSettings(o, t);
  if (tcsetattr(fd, TCSANOW, &t) < 0) {
    ::close(fd);
    return kDeviceUnavailable;
  }
  tcflush(fd, TCIOFLUSH);  // an open starts with empty buffers
  // OPEN COM raised DTR, and RTS unless RS. Drivers without modem lines refuse; that is fine.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &dtr);
  ioctl(fd, o.suppress_rts ? TIOCMBIC : TIOCMBIS, &rts);

  const int wanted = (o.dsr_timeout_ms > 0 ? TIOCM_DSR : 0) | (o.cd_timeout_ms > 0 ? TIOCM_CAR : 0);
  if (wanted && !waitForModemLines(fd, wanted, o.open_timeout_ms)) {
    ::close(fd);
    return kDeviceTimeout;
  }
  fd_ = fd;
  write_timeout_ms_ = o.cts_timeout_ms > 0 ? o.cts_timeout_ms : kStalledLineMs;
  received_.clear();
  return kNoError;
}

void TermiosSerialPort::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  received_.clear();
}

ErrorNumber TermiosSerialPort::write(std::string_view bytes) { return writeBytes(bytes, nullptr); }

ErrorNumber TermiosSerialPort::writeOrGiveUp(std::string_view bytes, WriteWait& wait) {
  return writeBytes(bytes, &wait);
}

ErrorNumber TermiosSerialPort::writeBytes(std::string_view bytes, WriteWait* wait) {
  if (fd_ < 0) return kIllegalFunctionCall;
  size_t done = 0;
  auto progress = SteadyClock::now();
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      progress = SteadyClock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return kDeviceIoError;
    // The driver's buffer is full: the plotter holds clear-to-send, or the line is slow.
    const int stalled = msSince(progress);
    if (stalled >= write_timeout_ms_ || (wait && wait->giveUp(stalled))) {
      tcflush(fd_, TCOFLUSH);
      return kDeviceTimeout;
    }
    const int left = write_timeout_ms_ - stalled;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, wait ? std::min(left, kLinePollMs) : left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return kDeviceIoError;
  }
  return waitForOutputToLeave(write_timeout_ms_, wait);
}

// A write is done when its bytes have left the driver: a plotter that is off holds clear-to-send
// low, and the bytes that fitted into the buffer must not count as sent.
ErrorNumber TermiosSerialPort::waitForOutputToLeave(int no_progress_ms, WriteWait* wait) {
  int last_queued = -1;
  auto progress = SteadyClock::now();
  for (;;) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) < 0 || queued == 0) return kNoError;
    if (queued != last_queued) {
      last_queued = queued;
      progress = SteadyClock::now();
    }
    const int stalled = msSince(progress);
    if (stalled >= no_progress_ms || (wait && wait->giveUp(stalled))) {
      tcflush(fd_, TCOFLUSH);
      return kDeviceTimeout;
    }
    poll(nullptr, 0, std::min(no_progress_ms - stalled, kLinePollMs));
  }
}

ErrorNumber TermiosSerialPort::readNumber(double& value, int timeout_ms) {
  if (fd_ < 0) return kIllegalFunctionCall;
  const auto deadline = after(timeout_ms);
  bool data_announced = false;
  for (;;) {
    if (takeNumberField(received_, value)) return kNoError;
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      received_.append(buffer, static_cast<size_t>(n));
      data_announced = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return kDeviceIoError;
    if (data_announced) return kDeviceIoError;  // readable yet empty: the line hung up
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, msUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return kDeviceIoError;
    if (ready == 0) return kDeviceTimeout;
    if (!(p.revents & POLLIN)) return kDeviceIoError;  // POLLHUP, POLLERR
    data_announced = true;
  }
}

}  // namespace tavi
