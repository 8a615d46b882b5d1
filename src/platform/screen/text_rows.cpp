#include "platform/screen/text_rows.h"

#include <algorithm>

namespace tavi {

TextRows captureTextRows(const Screen& s, int first_line, int last_line) {
  TextRows rows;
  const int columns = s.geometry.text_columns;
  first_line = std::max(first_line, 1);
  last_line = std::min(last_line, s.geometry.text_rows);
  rows.first_line = first_line;
  rows.columns = columns;
  if (last_line < first_line) return rows;
  const auto begin = s.text.begin() + static_cast<long>(first_line - 1) * columns;
  rows.characters.assign(begin, begin + static_cast<long>(last_line - first_line + 1) * columns);
  return rows;
}

void restoreTextRows(Screen& s, const TextRows& rows) {
  if (rows.columns != s.geometry.text_columns || rows.columns == 0) return;  // another mode
  const size_t offset = static_cast<size_t>(rows.first_line - 1) * rows.columns;
  const size_t count = std::min(rows.characters.size(), s.text.size() - std::min(offset, s.text.size()));
  std::copy_n(rows.characters.begin(), count, s.text.begin() + static_cast<long>(offset));
  ++s.version;
}

}  // namespace tavi
