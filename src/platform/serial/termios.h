#pragma once
// Inside the termios backend: the line settings an option string gives. Only the backend and its
// test include this; termios types stay out of the platform's headers.
#include <termios.h>

#include "platform/serial/serial.h"

namespace tavi {

// Raw mode at the speed, data bits, parity and stop bits of `options`, RTS/CTS flow control
// when the CS time-out is not 0, polled reads (VMIN = VTIME = 0), modem lines left to us (CLOCAL).
void setLineSettings(const SerialOptions& options, termios& t);

}  // namespace tavi
