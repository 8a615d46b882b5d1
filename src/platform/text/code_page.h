#pragma once
// The PC character set (code page 437) as Unicode code points: the font is looked up through it,
// screen dumps are written with it, and file names pass through it between the screen (PC
// characters) and the host (UTF-8).
#include <cstdint>
#include <string>
#include <string_view>

namespace tavi {

inline constexpr uint16_t kCodePage437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The PC character of a typed code point: printable ASCII as itself, else its place in the code
// page (graphics characters included); 0 when the code page has none.
inline uint8_t pcCharacterOf(uint32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  for (int c = 1; c < 256; ++c)
    if (kCodePage437[c] == code_point) return static_cast<uint8_t>(c);
  return 0;
}

// The code point of the UTF-8 sequence at text[i], and its length in bytes; length 0 at a
// malformed sequence.
inline uint32_t decodeUtf8(std::string_view text, size_t i, size_t& length) {
  length = 0;
  const auto c = static_cast<unsigned char>(text[i]);
  const int extra = c < 0x80    ? 0
                    : c >= 0xF8 ? -1
                    : c >= 0xF0 ? 3
                    : c >= 0xE0 ? 2
                    : c >= 0xC0 ? 1
                                : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return 0;
  uint32_t u = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    u = (u << 6) | (d & 0x3F);
  }
  length = static_cast<size_t>(extra) + 1;
  return u;
}

inline void appendUtf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// UTF-8 text as PC characters. False (with `out` holding what came before) at a malformed
// sequence or a character the code page does not have.
inline bool pcTextOfUtf8(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    const uint8_t pc = pcCharacterOf(decodeUtf8(text, i, length));
    if (length == 0 || pc == 0) return false;
    out.push_back(static_cast<char>(pc));
    i += length;
  }
  return true;
}

// PC characters as UTF-8: a typed file name as the host spells it.
inline std::string utf8OfPcText(std::string_view pc) {
  std::string out;
  for (char c : pc) appendUtf8(out, kCodePage437[static_cast<uint8_t>(c)]);
  return out;
}

// A host name (UTF-8) as the screen shows it: every character the PC set lacks, and every byte
// of a malformed sequence, becomes "?". True when nothing had to be replaced, so that the name
// can also be typed.
inline bool pcTextOfHostName(std::string_view host_name, std::string& out) {
  out.clear();
  bool exact = true;
  for (size_t i = 0; i < host_name.size();) {
    size_t length = 0;
    const uint8_t pc = pcCharacterOf(decodeUtf8(host_name, i, length));
    exact = exact && length != 0 && pc != 0;
    out.push_back(length != 0 && pc != 0 ? static_cast<char>(pc) : '?');
    i += length != 0 ? length : 1;
  }
  return exact;
}

// The capital of a PC character: the ASCII letters' and those of the accented and Greek letters
// whose capital the PC set also has (ä Ä, é É, ñ Ñ, σ Σ, ...). Every other character, a letter
// without a capital in the set (â, ß) included, stays as it is, so no name loses its accents.
inline uint8_t pcCapital(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x81:
      return 0x9A;  // ü Ü
    case 0x82:
      return 0x90;  // é É
    case 0x84:
      return 0x8E;  // ä Ä
    case 0x86:
      return 0x8F;  // å Å
    case 0x87:
      return 0x80;  // ç Ç
    case 0x91:
      return 0x92;  // æ Æ
    case 0x94:
      return 0x99;  // ö Ö
    case 0xA4:
      return 0xA5;  // ñ Ñ
    case 0xE5:
      return 0xE4;  // σ Σ
    case 0xED:
      return 0xE8;  // φ Φ
    default:
      return c;
  }
}

inline std::string pcCapitals(std::string_view pc) {
  std::string out(pc);
  for (char& c : out) c = static_cast<char>(pcCapital(static_cast<uint8_t>(c)));
  return out;
}

// A host name (UTF-8) with its characters capitalised by the PC set's pairs; characters outside
// the set, and malformed bytes, are kept as they are.
inline std::string hostNameInCapitals(std::string_view host_name) {
  std::string out;
  for (size_t i = 0; i < host_name.size();) {
    size_t length = 0;
    const uint32_t u = decodeUtf8(host_name, i, length);
    const uint8_t pc = length != 0 ? pcCharacterOf(u) : 0;
    if (pc != 0) {
      appendUtf8(out, kCodePage437[pcCapital(pc)]);
    } else {
      length = length != 0 ? length : 1;
      out.append(host_name.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace tavi
