#pragma once
// Real port I/O for an installed acquisition card (Linux on x86). The card's registers lie at
// 0x02E2 to 0xC6E3, above the 0x3FF that ioperm() can grant, so access needs iopl(3), which the
// kernel allows only to root or a process with CAP_SYS_RAWIO. There is no fallback: without the
// privilege the caller is told so and the real card is not used.
//
// Interrupts cannot be masked from user space (modern kernels do not give iopl(3) programs the
// interrupt flag); the board's fast scan asks for real-time scheduling instead.
#include <cstdint>
#include <string>

#include "platform/ports/ports.h"

namespace tavi {

// Whether this build can reach ports at all (x86 Linux).
bool x86PortsCompiled();

// Asks the kernel for access to every I/O port. Returns an empty text when granted, otherwise a
// message that says what is missing and what is needed.
std::string requestX86PortAccess();

// inb/outb straight to the hardware; only after requestX86PortAccess() succeeded.
struct X86PortBus : PortBus {
  void portWrite(uint16_t port, uint8_t value) override;
  uint8_t portRead(uint16_t port) override;
};

}  // namespace tavi
