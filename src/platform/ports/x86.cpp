#include "platform/ports/x86.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define TAVI_X86_PORTS 1
#include <sys/io.h>

#include <cerrno>
#include <cstring>
#else
#define TAVI_X86_PORTS 0
#endif

namespace tavi {

#if TAVI_X86_PORTS

bool x86PortsCompiled() { return true; }

std::string requestX86PortAccess() {
  if (iopl(3) == 0) return {};
  const int error = errno;
  std::string message =
      "The acquisition card's I/O ports (0x02E2-0xC6E3) cannot be opened: iopl(3): ";
  message += std::strerror(error);
  if (error == ENOSYS)
    message +=
        ". This kernel has no iopl() (built without CONFIG_X86_IOPL_IOPERM); on a kernel with it, "
        "run";
  else
    message += ". Run";
  message += " as root or give the program CAP_SYS_RAWIO (setcap cap_sys_rawio+ep tavi).";
  return message;
}

void X86PortBus::portWrite(uint16_t port, uint8_t value) { outb(value, port); }
uint8_t X86PortBus::portRead(uint16_t port) { return inb(port); }

#else

bool x86PortsCompiled() { return false; }

std::string requestX86PortAccess() {
  return "The real acquisition card needs port I/O, which this build has only on x86 Linux.";
}

// Never reached: the launcher refuses the real card when access was not granted.
void X86PortBus::portWrite(uint16_t, uint8_t) {}
uint8_t X86PortBus::portRead(uint16_t) { return 0xFF; }

#endif

}  // namespace tavi
