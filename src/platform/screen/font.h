#pragma once
// The console font of the PC character set, one glyph row a byte (bit 7 is the leftmost pixel),
// generated at build time from the system's console fonts.
#include <cstdint>

namespace tavi {

extern const uint8_t kFont8[256][8];
extern const uint8_t kFont14[256][14];
extern const uint8_t kFont16[256][16];

}  // namespace tavi
