#pragma once
// Fixed-width text fields of records: assignment cuts or pads with blanks on the right; a field
// that was never assigned holds the zero character in every position.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavi {

template <std::size_t Width>
struct FixedText {
  std::array<char, Width> chars{};  // all zero until assigned

  static constexpr std::size_t width() { return Width; }

  void assign(std::string_view text) {
    for (std::size_t i = 0; i < Width; ++i) chars[i] = i < text.size() ? text[i] : ' ';
  }
  FixedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  // All Width characters as stored (zero characters included for a never-assigned field).
  std::string text() const { return std::string(chars.data(), Width); }
  // The stored text without the padding: trailing blanks and zero characters removed.
  std::string trimmed() const {
    std::size_t n = Width;
    while (n > 0 && (chars[n - 1] == ' ' || chars[n - 1] == '\0')) --n;
    return std::string(chars.data(), n);
  }
  bool neverAssigned() const {
    for (char c : chars)
      if (c != '\0') return false;
    return true;
  }
  bool operator==(const FixedText&) const = default;
};

}  // namespace tavi
